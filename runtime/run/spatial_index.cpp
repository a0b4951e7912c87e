// The instance spatial index: trees, the update queue, the collision-event list,
// lazy indexing of objects, rebuilds, and the CInstance entry points.
#include "runtime/run/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/collision_room_access.h"
#include "runtime/run/run_state.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {

// Keeps instance boxes in three trees made on demand, and instances waiting for work in two linked
// lists. INSTANCE_FLAG_IN_TREE ties an instance to its entry: it is set only after an insertion
// worked, and it decides whether a removal is tried. A query first calls
// SpatialIndex_PrepareObject, which indexes what is missing and says whether a tree search is
// worthwhile, and then one of the search functions. Queued instances have their boxes computed in
// SpatialIndex_ProcessQueued, while a rebuild starts from new trees and goes through the room
// again.
constexpr int32_t kTreeCount = 3;
constexpr int32_t kNodesPerBlock = 1024;
// The in-tree flag belongs here so that an instance already indexed is not inserted a second time.
constexpr uint32_t kExclusionBase = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_TREE |
                                    INSTANCE_FLAG_DESTROYED_KEPT;
// The same set without the in-tree flag, for places that must still deal with an instance that has
// an entry.
constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;

InstanceRTree* g_Trees[kTreeCount] = {};
InstanceListNode g_UpdateQueue{};
InstanceListNode g_CollisionList{};
// Rollback adds the managed flag to this mask for as long as it runs.
uint32_t g_Exclusion = kExclusionBase;

InstanceListNode* Sentinel(InstanceListNode& node) {
  if (node.next == nullptr) node.Detach();  // first use: an empty list links to itself
  return &node;
}

bool RollbackActive() { return g_RollbackManagedChecks; }

uint32_t ObjectFlags(const CInstance* instance) {
  return instance->i_object != nullptr ? instance->i_object->m_flags : 0;
}

// Removes the instance from `tree`: first under `rect`, then under the whole root.
bool RemoveFrom(InstanceRTree* tree, const InstanceRTree::Rect& rect, CInstance* instance) {
  // Remove answers false when it took the entry out, so the result is turned round: RemoveFrom
  // returns true for a removal.
  if (!tree->Remove(rect, instance, &tree->m_root)) return true;
  // An empty root has no entries to build a cover from, and nothing to find.
  if (tree->m_root->count == 0) return false;
  // The cover of the root overlaps every entry, so this finds one stored under a box other than
  // rect, at the cost of a wider walk.
  return !tree->Remove(InstanceRTree::NodeCover(tree->m_root), instance, &tree->m_root);
}

// Takes an instance flagged as in a tree out of it. Its own tree is tried first;
// when its layer class changed since insertion the entry sits in another tree,
// and leaving it there would keep a pointer to a freed instance.
void RemoveEntry(CInstance* instance, const InstanceRTree::Rect& rect) {
  const int32_t own = SpatialIndex_TreeIndexFor(instance);
  if (RemoveFrom(SpatialIndex_GetTree(own), rect, instance)) return;
  for (int32_t t = 0; t < kTreeCount; ++t) {
    // Reads the array directly because SpatialIndex_GetTree would create a tree just to search it.
    if (t != own && g_Trees[t] != nullptr && RemoveFrom(g_Trees[t], rect, instance)) return;
  }
}

void InsertEntry(CInstance* instance) {
  const InstanceRTree::Rect rect = SpatialIndex_RectOf(instance);
  // A box with NaN would never be found again by a removal: keep it out.
  if (!std::isfinite(rect.min[0]) || !std::isfinite(rect.min[1]) || !std::isfinite(rect.max[0]) ||
      !std::isfinite(rect.max[1])) {
    return;
  }
  InstanceRTree* tree = SpatialIndex_GetTree(SpatialIndex_TreeIndexFor(instance));
  bool inserted = false;
  tree->Insert(rect, instance, &tree->m_root, 0, &inserted);
  // Without memory for the nodes the instance stays out: a later query indexes
  // it again.
  if (inserted) instance->i_flags |= INSTANCE_FLAG_IN_TREE;
}

// Lazy insertion of an instance that a query needs.
void IndexNow(CInstance* instance) {
  // The mask includes the in-tree flag, so calling this again for an indexed instance does
  // nothing.
  if ((instance->i_flags & g_Exclusion) != 0) return;
  // InsertEntry reads the stored box, so a stale one has to be computed first.
  if ((instance->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) instance->ComputeBoundingBox(false);
  InsertEntry(instance);
}

// Instances are not touched here: their in-tree flags still speak of the deleted trees, which is
// why SpatialIndex_Rebuild clears them.
void NewTrees() {
  for (InstanceRTree*& tree : g_Trees) {
    delete tree;
    tree = new InstanceRTree(kNodesPerBlock);
  }
}

void EmptyList(InstanceListNode* head) {
  while (head->next != head) head->next->Unlink();
}

template <class F>
void ForEachObject(F f) {
  for (int32_t i = 0; i < g_ObjectNextIndex; ++i) {
    if (CObjectDef* object = Object_Get(i)) f(object);
  }
}

}  // namespace

// ---- Trees -----------------------------------------------------------------------------------

InstanceRTree* SpatialIndex_GetTree(int32_t tree) {
  if (tree < 0 || tree >= kTreeCount) return nullptr;
  if (g_Trees[tree] == nullptr) g_Trees[tree] = new InstanceRTree(kNodesPerBlock);
  return g_Trees[tree];
}

// A box stored as 10, 5, 2, 9 gives min (2, 5) and max (10, 9).
InstanceRTree::Rect SpatialIndex_RectOf(const CInstance* instance) {
  const float* b = instance->i_bbox;
  return InstanceRTree::Rect{{std::min(b[0], b[2]), std::min(b[1], b[3])}, {std::max(b[0], b[2]), std::max(b[1], b[3])}};
}

bool SpatialIndex_IsTracked(const CInstance* instance) {
  const uint32_t objectFlags = ObjectFlags(instance);
  // This object flag is required in every case; the tests at the end are alternatives, of which
  // one is enough.
  if ((objectFlags & OBJECT_DEF_FLAG_BOX_TRACKED) == 0) return false;
  if (RollbackActive() && (instance->i_flags & INSTANCE_FLAG_MANAGED) != 0) return false;
  return (instance->i_flags & INSTANCE_FLAG_SOLID) != 0 ||
         (objectFlags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0 || SpatialIndex_IndexAll();
}

namespace {
// The tree takes no moves while a search walks it; the lock goes with the walk
// however it ends, a callback's raise included (a script may catch it).
struct TreeLock {
  // The earlier state is kept, not assumed to be unlocked, so an inner lock on the same tree does
  // not release the outer one when it ends.
  explicit TreeLock(InstanceRTree* tree) : tree(tree), was(tree->m_locked) { tree->m_locked = true; }
  ~TreeLock() { tree->m_locked = was; }
  TreeLock(const TreeLock&) = delete;
  TreeLock& operator=(const TreeLock&) = delete;
  InstanceRTree* tree;
  bool was;
};
}  // namespace

bool SpatialIndex_Search(int32_t tree, const InstanceRTree::Rect& rect, InstanceRTree::Callback callback,
                         void* user) {
  InstanceRTree* t = SpatialIndex_GetTree(tree);
  if (t == nullptr) return true;
  // The hit count is dropped on return; a caller learns of matches through its callback only.
  int32_t hits = 0;
  const TreeLock lock(t);
  return InstanceRTree::Search(t, t->m_root, rect, &hits, callback, user);
}

bool SpatialIndex_SearchSegment(int32_t tree, float x1, float y1, float x2, float y2,
                                InstanceRTree::Callback callback, void* user) {
  InstanceRTree* t = SpatialIndex_GetTree(tree);
  if (t == nullptr) return true;
  int32_t hits = 0;
  const TreeLock lock(t);
  return InstanceRTree::SearchSegment(t, t->m_root, InstanceRTree::MakeSegment(x1, y1, x2, y2), &hits, callback,
                                      user);
}

// ---- Lists -----------------------------------------------------------------------------------

InstanceListNode* SpatialIndex_UpdateQueueHead() { return Sentinel(g_UpdateQueue); }
InstanceListNode* SpatialIndex_CollisionListHead() { return Sentinel(g_CollisionList); }

// The head is not counted, so pass the list's sentinel; from another node the sentinel would be
// counted as an entry.
int32_t SpatialIndex_ListCount(InstanceListNode* head) {
  int32_t n = 0;
  for (InstanceListNode* p = head->next; p != head; p = p->next) ++n;
  return n;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The node lies inside its instance, so stepping back by the member's offset gives the instance.
// The sentinel lies in no instance and must not be passed, nor may a node of the collision list.
CInstance* SpatialIndex_InstanceOfSpatialNode(InstanceListNode* node) {
  return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(node) - offsetof(CInstance, i_spatialnode));
}
CInstance* SpatialIndex_InstanceOfCollisionNode(InstanceListNode* node) {
  return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(node) - offsetof(CInstance, i_collisionnode));
}
#pragma GCC diagnostic pop

bool SpatialIndex_IndexAll() { return g_SpatialIndexInUse; }

void SpatialIndex_SetIndexAll(bool on) {
  // The object model reads the same state as "keep entries of untracked objects".
  g_SpatialIndexInUse = on;
  g_KeepSpatialEntries = on;
}

uint32_t SpatialIndex_ExclusionMask() { return g_Exclusion; }

// ---- Instance entry points -------------------------------------------------------------------

void CInstance::QueueSpatialUpdate() {
  if (i_object == nullptr) return;
  const uint32_t objectFlags = i_object->m_flags;
  const bool wanted = (objectFlags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0 ||
                      (i_flags & INSTANCE_FLAG_SOLID) != 0;
  if (!wanted) return;
  // New nodes go in at the head, where SpatialIndex_ProcessQueued also takes them, so the latest
  // queued is handled first.
  i_spatialnode.InsertAtHead(SpatialIndex_UpdateQueueHead());
  if ((objectFlags & OBJECT_DEF_FLAG_COLLISIONS) != 0) i_collisionnode.InsertAtHead(SpatialIndex_CollisionListHead());
}

void CInstance::UpdateSpatialEntry(const float oldBox[4]) {
  // An instance that is gone or deactivated and has no entry needs no update.
  if ((i_flags & INSTANCE_FLAG_IN_TREE) == 0 && (i_flags & kGoneOrOff) != 0) return;
  if (i_object == nullptr) return;
  InstanceRTree* tree = SpatialIndex_GetTree(SpatialIndex_TreeIndexFor(this));
  // While a search walks this tree the entry and its flag stay as they are, since moving it would
  // change nodes under the walk.
  if (tree->m_locked || !SpatialIndex_IsTracked(this)) return;
  if ((i_flags & INSTANCE_FLAG_IN_TREE) != 0) {
    // The entry was stored under the earlier box, so that is the one to look under; the instance's
    // current box may differ by now.
    const InstanceRTree::Rect old{{std::min(oldBox[0], oldBox[2]), std::min(oldBox[1], oldBox[3])},
                                  {std::max(oldBox[0], oldBox[2]), std::max(oldBox[1], oldBox[3])}};
    RemoveEntry(this, old);
    // Cleared before the insertion, which sets it again only on success. A new box that is not
    // finite therefore leaves the instance without an entry.
    i_flags &= ~INSTANCE_FLAG_IN_TREE;
  }
  InsertEntry(this);
}

void CInstance::RemoveFromSpatialIndex() {
  if ((i_flags & INSTANCE_FLAG_IN_TREE) != 0) {
    RemoveEntry(this, SpatialIndex_RectOf(this));
    i_flags &= ~INSTANCE_FLAG_IN_TREE;
  }
  // A null list means the node is not linked, so this can be called for instances in one list,
  // both or neither.
  if (i_spatialnode.list != nullptr) i_spatialnode.Unlink();
  if (i_collisionnode.list != nullptr) i_collisionnode.Unlink();
}

void CInstance::EnterSpatialIndex() {
  ComputeBoundingBox(true);
  if (i_object != nullptr && (i_object->m_flags & OBJECT_DEF_FLAG_COLLISIONS) != 0) {
    i_collisionnode.InsertAtHead(SpatialIndex_CollisionListHead());
  }
}

// ---- Index maintenance -----------------------------------------------------------------------

void SpatialIndex_ProcessQueued() {
  InstanceListNode* head = SpatialIndex_UpdateQueueHead();
  while (head->next != head) {
    InstanceListNode* node = head->next;
    // Unlinked before the box is computed, so the loop moves on, and an instance queued again
    // meanwhile is met in a later turn.
    node->Unlink();
    CInstance* instance = SpatialIndex_InstanceOfSpatialNode(node);
    // Instances that went away while queued just leave the queue.
    if ((instance->i_flags & kGoneOrOff) == 0) instance->ComputeBoundingBox(true);
  }
}

void SpatialIndex_Rebuild(bool clearObjectMarks) {
  NewTrees();
  if (g_RunRoom == nullptr) return;
  // This has to come before the walk below, because QueueSpatialUpdate reads the mark to decide
  // whether an instance is wanted.
  if (clearObjectMarks) ForEachObject([](CObjectDef* object) { object->m_flags &= ~OBJECT_DEF_FLAG_TRACKED; });
  CollisionRoom_ForEachActive([](CInstance* instance) {
    // The old entry went with its tree. Left set, this flag would match the exclusion mask and
    // keep the instance from having its box computed below.
    instance->i_flags &= ~INSTANCE_FLAG_IN_TREE;
    instance->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    instance->QueueSpatialUpdate();
    if ((instance->i_flags & g_Exclusion) == 0 && (ObjectFlags(instance) & OBJECT_DEF_FLAG_BOX_TRACKED) != 0) {
      instance->ComputeBoundingBox(true);
    }
    return true;
  });
  // Deactivated instances get no new entries; only their outdated flags are cleared.
  CollisionRoom_ForEachDeactivated([](CInstance* instance) { instance->i_flags &= ~INSTANCE_FLAG_IN_TREE; });
}

void SpatialIndex_Reset() {
  NewTrees();
  // Nodes are unlinked one at a time, so each instance's own node is detached too and not just the
  // sentinel.
  EmptyList(SpatialIndex_UpdateQueueHead());
  EmptyList(SpatialIndex_CollisionListHead());
}

void SpatialIndex_DropTrees() {
  for (InstanceRTree*& tree : g_Trees) {
    delete tree;
    tree = nullptr;
  }
}

int32_t SpatialIndex_PrepareObject(int32_t target, CObjectDef** out) {
  if (out != nullptr) *out = nullptr;
  CObjectDef* object = target >= 0 ? Object_Get(target) : nullptr;
  if (RollbackActive() && object != nullptr &&
      (target >= kTargetFirstInstanceId || (object->m_flags & OBJECT_DEF_FLAG_MANAGED) != 0)) {
    // Managed instances are kept out of the trees and a search would miss them, so the caller
    // scans directly.
    if (out != nullptr) *out = object;
    return 2;
  }
  if (target >= kTargetFirstInstanceId) return 2;
  if (target >= 0) {
    if (object == nullptr) return -1;
    if (out != nullptr) *out = object;
    const int32_t count = object->m_allInstances.count;
    if (count == 0) return -1;
    // With fewer instances than the tree has levels, a direct scan is the shorter way: one
    // instance against a root at level 2 gives 2, while two instances go on to the tree. The
    // object is not marked in the first case.
    if (count < SpatialIndex_GetTree(0)->m_root->level || count < SpatialIndex_GetTree(1)->m_root->level) return 2;
    if ((object->m_flags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0 || SpatialIndex_IndexAll()) {
      return 1;
    }
    // With this mark the next call for the object answers 1 above, without walking its instances
    // again.
    object->m_flags |= OBJECT_DEF_FLAG_TRACKED;
    CollisionRoom_ForEachOfObject(object, [](CInstance* instance) {
      IndexNow(instance);
      return true;
    });
    return 1;
  }
  // Other negative targets match nothing; only kTargetAll goes on.
  if (target != kTargetAll) return -1;
  if (SpatialIndex_IndexAll()) return 1;
  // Stays on after this query, so the next one for all instances returns at the line above.
  SpatialIndex_SetIndexAll(true);
  ForEachObject([](CObjectDef* each) {
    if ((each->m_flags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0) return;
    each->m_flags |= OBJECT_DEF_FLAG_TRACKED;
    for (ObjectInstanceNode* n = each->m_ownInstances.head; n != nullptr; n = n->next) {
      CInstance* instance = n->instance;
      if (instance == nullptr) continue;
      // A mask of 0 or more is used in place of the sprite: mask -1 with sprite 7 tests sprite 7,
      // mask 3 tests 3. If that sprite does not exist, the instance is not indexed here.
      const int32_t sprite = instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex;
      if (Sprite_Exists(sprite)) IndexNow(instance);
    }
  });
  return 1;
}

void SpatialIndex_RollbackStart() {
  // The mask must change before the rebuild, which reads it to choose the instances whose boxes it
  // computes.
  g_Exclusion = kExclusionBase | INSTANCE_FLAG_MANAGED;
  SpatialIndex_Rebuild(true);
}

void SpatialIndex_RollbackEnd() {
  // Again ahead of the rebuild, so that managed instances are no longer passed over.
  g_Exclusion = kExclusionBase;
  SpatialIndex_Rebuild(true);
}
