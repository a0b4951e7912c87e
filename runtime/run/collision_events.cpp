// The collision-event pass: listed instances search their tree for partners,
// pairs are gathered (deduplicated by the pass stamp), then each pair runs its
// two Collision events with solid instances put back to their previous positions.
#include "runtime/run/collision_events.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/event.h"
#include "runtime/run/spatial_index.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"

namespace {

// An instance with one of these flags takes no part in the pass. ManagedPass tests both instances
// of a pair at once by combining their flags first.
constexpr uint32_t kGoneOrOff = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_DESTROYED_KEPT;

// The array outlives a pass: the next pass resets only the count and reuses the capacity.
CollisionPair* g_Pairs = nullptr;
int32_t g_PairCount = 0;
int32_t g_PairCapacity = 0;
// An instance whose i_collisionstamp equals this value has already done its own search in the
// current pass.
int32_t g_PassStamp = 0;

bool LegacyCollision() { return Options_Flag(kOptionCollisionMode); }

bool HasCollisionEventWith(const CInstance* instance, int32_t otherObject) {
  return instance->i_object != nullptr && instance->i_object->HasEvent(EVENT_COLLISION, otherObject);
}

bool Candidate(CInstance* candidate, void* user) {
  return CollisionEvents_Candidate(candidate, static_cast<CInstance*>(user));
}

// Position and path progress go back together, so an instance following a path does not resume
// from a point that disagrees with where it now stands.
void PutBack(CInstance* instance) {
  instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
  CPathAndTimeline* path = instance->i_pathtimeline;
  if (path != nullptr && path->pathIndex >= 0) instance->SetPathPosition(path->pathPositionPrevious);
}

// Steps 3 to 5 of a pair whose instances collide.
void RunCollidingPair(CInstance* a, CInstance* b) {
  // Read before the events run, so event code that changes the solid flag cannot alter which steps
  // below apply to this pair.
  const bool solid = ((a->i_flags | b->i_flags) & INSTANCE_FLAG_SOLID) != 0;
  if (solid) {
    PutBack(a);
    PutBack(b);
  }
  Instance_PerformEvent(a, b, EVENT_COLLISION, b->i_objindex);
  Instance_PerformEvent(b, a, EVENT_COLLISION, a->i_objindex);
  // With speeds still in force after the events, the pair takes its motion again from the restored
  // place. For example, previous x 100 and hspeed 4 gives 104, or 96 if an event reversed the
  // speed. If the two still overlap there, both return to their previous positions.
  if (LegacyCollision() && solid) {
    a->StepPath();
    b->StepPath();
    a->SetPosition(a->i_x + a->i_hspeed, a->i_y + a->i_vspeed);
    b->SetPosition(b->i_x + b->i_hspeed, b->i_y + b->i_vspeed);
    if (a->CollisionInstance(b, false)) {
      PutBack(a);
      PutBack(b);
    }
  }
}

// Rollback games keep managed instances out of the trees: their pairs are found
// by walking the instance lists of every colliding object pair.
void ManagedPass() {
  for (int32_t k = 0; k < CollisionPairs_Count(); ++k) {
    // The low 32 bits hold the first object index and the high 32 bits the second:
    // 0x0000000500000002 means objects 2 and 5.
    const uint64_t pair = CollisionPairs_At(k);
    CObjectDef* a = Object_Get(int32_t(uint32_t(pair)));
    CObjectDef* b = Object_Get(int32_t(pair >> 32));
    if (a == nullptr || b == nullptr) continue;
    if (((a->m_flags | b->m_flags) & OBJECT_DEF_FLAG_MANAGED) == 0) continue;
    // The lists are copied because the events run below can create, destroy or change instances,
    // which would alter the nodes being walked.
    std::vector<CInstance*> first, second;
    for (ObjectInstanceNode* n = a->m_ownInstances.head; n != nullptr; n = n->next) first.push_back(n->instance);
    for (ObjectInstanceNode* n = b->m_ownInstances.head; n != nullptr; n = n->next) second.push_back(n->instance);
    for (CInstance* d : first) {
      for (CInstance* f : second) {
        // Tested for each pair, not once per list, since an earlier pair's events may have
        // destroyed or deactivated either instance.
        if (d == nullptr || f == nullptr || ((d->i_flags | f->i_flags) & kGoneOrOff) != 0) continue;
        if (d->CollisionInstance(f, true)) RunCollidingPair(d, f);
      }
    }
  }
}

}  // namespace

void CollisionEvents_AddPair(CInstance* first, CInstance* second) {
  if (g_PairCount >= g_PairCapacity) {
    // Capacity goes from 0 to 64, then doubles to 128 and so on. If the allocation fails, the old
    // array and count stay valid and only this pair is dropped.
    const int32_t capacity = 2 * std::max(g_PairCapacity, 32);
    auto* pairs = static_cast<CollisionPair*>(
        MemoryManager::Alloc(sizeof(CollisionPair) * size_t(capacity), __FILE__, __LINE__, false));
    if (pairs == nullptr) return;
    if (g_PairCount > 0) std::memcpy(pairs, g_Pairs, sizeof(CollisionPair) * size_t(g_PairCount));
    MemoryManager::Free(g_Pairs);
    g_Pairs = pairs;
    g_PairCapacity = capacity;
  }
  g_Pairs[g_PairCount++] = CollisionPair{first, second};
}

bool CollisionEvents_Candidate(CInstance* candidate, CInstance* searcher) {
  // If A searches first and finds B, the pair is added and A is stamped. When B searches later it
  // meets A with the current stamp and skips it, so the pair runs once.
  if (candidate == searcher || candidate->i_collisionstamp == g_PassStamp) return true;
  // In rollback games the managed pass runs every pair with a managed instance.
  if (g_RollbackManagedChecks && (candidate->i_flags & INSTANCE_FLAG_MANAGED) != 0) return true;
  // An event on either side is enough, because handling the pair performs the event in both
  // directions.
  if (!HasCollisionEventWith(searcher, candidate->i_objindex) &&
      !HasCollisionEventWith(candidate, searcher->i_objindex)) {
    return true;
  }
  CollisionEvents_AddPair(searcher, candidate);
  return true;
}

void CollisionEvents_HandlePair(const CollisionPair& pair) {
  CInstance* a = pair.first;
  CInstance* b = pair.second;
  // Tested again because the search only gathered candidates by rectangle, and the events of
  // earlier pairs may have moved either instance since.
  if (!a->CollisionInstance(b, false)) return;
  if (((a->i_flags | b->i_flags) & INSTANCE_FLAG_DEACTIVATED) != 0) return;
  // The list was emptied after the search, so this puts the partner back on it to search in the
  // next pass.
  if (b->i_object != nullptr && (b->i_object->m_flags & OBJECT_DEF_FLAG_COLLISIONS) != 0) {
    b->i_collisionnode.InsertAtHead(SpatialIndex_CollisionListHead());
  }
  RunCollidingPair(a, b);
}

void Run_CollisionEvents() {
  g_PairCount = 0;
  SpatialIndex_ProcessQueued();

  InstanceListNode* head = SpatialIndex_CollisionListHead();
  std::vector<CInstance*> requeue;
  for (InstanceListNode* node = head->next; node != head;) {
    // Saved first because unlinking the node below would lose the way onward.
    InstanceListNode* next = node->next;
    CInstance* s = SpatialIndex_InstanceOfCollisionNode(node);
    const bool managedInRollback = g_RollbackManagedChecks && (s->i_flags & INSTANCE_FLAG_MANAGED) != 0;
    if ((s->i_flags & kGoneOrOff) != 0 || managedInRollback) {
      node->Unlink();
      node = next;
      continue;
    }
    SpatialIndex_Search(SpatialIndex_TreeIndexFor(s), SpatialIndex_RectOf(s), Candidate, s);
    node->Unlink();
    // An animated precise mask can start to overlap without the instance moving, so such an
    // instance must search again next pass. The mask sprite, when set, decides this instead of the
    // drawn one.
    if ((s->i_flags & INSTANCE_FLAG_PRECISE_BBOX) != 0) {
      const CSprite* sprite = Sprite_Get(s->i_maskindex >= 0 ? s->i_maskindex : s->i_spriteindex);
      if (sprite != nullptr && sprite->frameCount > 1) requeue.push_back(s);
    }
    // Set only after the search, which is what lets later searchers skip this instance.
    s->i_collisionstamp = g_PassStamp;
    node = next;
  }
  ++g_PassStamp;
  while (head->next != head) head->next->Unlink();
  // Added back only now, since the loop above empties the whole list.
  for (CInstance* s : requeue) s->i_collisionnode.InsertAtHead(head);

  // Event code cannot add pairs (no pass runs inside it), so the count is fixed.
  const int32_t count = g_PairCount;
  for (int32_t i = 0; i < count; ++i) CollisionEvents_HandlePair(g_Pairs[i]);

  if (g_RollbackManagedChecks) ManagedPass();
}

int32_t CollisionEvents_PassStamp() { return g_PassStamp; }
int32_t CollisionEvents_PairCount() { return g_PairCount; }
const CollisionPair* CollisionEvents_Pairs() { return g_Pairs; }

void CollisionEvents_Free() {
  MemoryManager::Free(g_Pairs);
  g_Pairs = nullptr;
  g_PairCount = 0;
  g_PairCapacity = 0;
}
