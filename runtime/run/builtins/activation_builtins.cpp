/*
 * Switches room instances between active and deactivated at a script's request. Each handler reads
 * its arguments and, for bulk work, first gathers matching instances into a vector, then changes
 * their flags. The activate handlers go through ActivateOne, which records the instance in the
 * activation change set. While that set is not empty an instance may sit on the list that no
 * longer fits its flags, so the gathering functions then walk both room lists. The table at the
 * end binds script names to handlers.
 */
#include "runtime/run/builtins/activation_builtins.h"

#include <vector>

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/run/spatial_index.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"

namespace {

constexpr uint32_t kLiveMask = 0x100003;
constexpr uint32_t kDestroyedMask = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT;

// The masked bits must equal the deactivated flag exactly, so an instance with any other bit of
// the mask set does not qualify.
bool DeactivatedOnly(const CInstance* i) { return (i->i_flags & kLiveMask) == INSTANCE_FLAG_DEACTIVATED; }

// The candidates of one tree, gathered afresh for every call (the room's lists
// and flags change between calls); the storage is kept.
std::vector<CInstance*>& ActiveCandidates(int32_t tree) {
  // The returned reference is to shared storage: the next call overwrites the list, so a caller
  // must finish with it first. Without a room the list is empty.
  static std::vector<CInstance*> out;
  out.clear();
  if (g_RunRoom == nullptr) return out;
  auto take = [&](CInstance* i) {
    if (Instance_IsLive(i->i_flags) && SpatialIndex_InTree(i, tree)) out.push_back(i);
  };
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) take(i);
  // Instances activated during this step still sit on the deactivated list.
  if (ActivationChangeSet_Count() > 0) {
    for (CInstance* i = g_RunRoom->deactivated.head; i != nullptr; i = i->i_roomnext) take(i);
  }
  return out;
}

std::vector<CInstance*>& DeactivatedCandidates(int32_t tree) {
  // Separate from the storage of ActiveCandidates, so gathering one kind leaves the other list
  // intact.
  static std::vector<CInstance*> out;
  out.clear();
  if (g_RunRoom == nullptr) return out;
  auto take = [&](CInstance* i) {
    if (DeactivatedOnly(i) && SpatialIndex_InTree(i, tree)) out.push_back(i);
  };
  // Instances deactivated during this step still sit on the active list.
  if (ActivationChangeSet_Count() > 0) {
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) take(i);
  }
  for (CInstance* i = g_RunRoom->deactivated.head; i != nullptr; i = i->i_roomnext) take(i);
  return out;
}

// The tree named by the argument beyond the registered ones, else the caller's.
int32_t TreeArg(CInstance* self, int argc, RValue* args, int index) {
  // With index 1, a call with two arguments reads args[1], while a call with one falls back to the
  // caller's tree.
  return argc > index ? QkGetInt32(args, index) : SpatialIndex_TreeIndexFor(self);
}

// Keeps an instance from being entered in the change set twice. The instance's state is not tested
// here; callers decide whether it may be activated.
void ActivateOne(CInstance* i) {
  if (!ActivationChangeSet_Contains(i)) ActivationChangeSet_Add(i);
  i->SetDeactivated(false);
}

// The region of the region builtins and its outside test.
struct Region {
  float x1, y1, x2, y2;
  // The box is ordered left, top, right, bottom. Touching does not count as outside: for a region
  // ending at x 100, a box starting at 100 is in and one starting at 101 is out.
  bool OutsideBox(const float box[4]) const { return box[0] > x2 || y1 > box[3] || box[1] > y2 || x1 > box[2]; }
  bool OutsidePoint(float x, float y) const { return y > y2 || x > x2 || y < y1 || x1 > x; }
};

// Scripts pass a corner and a size: 10, 20, 30, 40 becomes the region from (10,20) to (40,60).
Region RegionArgs(RValue* args) {
  const float left = QkGetFloat(args, 0), top = QkGetFloat(args, 1);
  return {left, top, left + QkGetFloat(args, 2), top + QkGetFloat(args, 3)};
}

void F_DeactivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  const bool notme = QkGetBool(args, 0);
  for (CInstance* i : ActiveCandidates(TreeArg(self, argc, args, 1))) {
    // Tested again because the list was gathered before the earlier Deactivate calls of this loop.
    if (Instance_IsLive(i->i_flags)) i->Deactivate();
  }
  CInstance* me = Instance_Cast(Instance_AsObject(self));
  // The caller is not skipped above but switched back on afterwards, unless it is marked as
  // destroyed.
  if (notme && me != nullptr && (me->i_flags & kDestroyedMask) == 0) me->Activate();
}

void F_DeactivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  const int32_t tree = TreeArg(self, argc, args, 1);
  // Matches are collected first, so that deactivating them cannot disturb the iterator while it is
  // still walking.
  std::vector<CInstance*> matched;
  WithIterator it;
  WithIterator::Init(&it, QkGetInt32(args, 0), self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* i = Instance_Cast(o);
    if (i != nullptr && Instance_IsLive(i->i_flags) && SpatialIndex_InTree(i, tree)) matched.push_back(i);
  }
  for (CInstance* i : matched) i->Deactivate();
}

void F_DeactivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  const Region region = RegionArgs(args);
  const bool inside = QkGetBool(args, 4), notme = QkGetBool(args, 5);
  for (CInstance* i : ActiveCandidates(TreeArg(self, argc, args, 6))) {
    i->UpdateBoundingBox(true);
    // With inside true this picks boxes that touch the region, with inside false those wholly
    // outside it. The box is refreshed just before, since the test reads the stored edges.
    if (region.OutsideBox(i->i_bbox) != inside) i->Deactivate();
  }
  CInstance* me = Instance_Cast(Instance_AsObject(self));
  // Applies only if the caller is now deactivated; one that the region test left alone needs
  // nothing.
  if (notme && me != nullptr && DeactivatedOnly(me)) me->Activate();
}

void F_ActivateAll(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  for (CInstance* i : DeactivatedCandidates(TreeArg(self, argc, args, 0))) {
    if (DeactivatedOnly(i)) ActivateOne(i);
  }
}

void F_ActivateObject(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  const int32_t target = QkGetInt32(args, 0);
  const int32_t tree = TreeArg(self, argc, args, 1);
  // Self and other are taken directly: neither the tree nor the deactivated state is checked, only
  // that the instance is not destroyed.
  if (target == kInstanceSelf || target == kInstanceOther) {
    CInstance* i = Instance_Cast(Instance_AsObject(target == kInstanceSelf ? self : other));
    if (i != nullptr && (i->i_flags & kDestroyedMask) == 0) ActivateOne(i);
    return;
  }
  // Targets from 100000 up are looked up as instance ids, again without regard to the tree.
  // Smaller ones are object indices or the special value for all.
  if (target >= 100000) {
    CInstance* i = CInstance_Find(target);
    if (i != nullptr && DeactivatedOnly(i)) ActivateOne(i);
    return;
  }
  if (target != kInstanceAll && (target < 0 || !Object_Exists(target))) return;
  for (CInstance* i : DeactivatedCandidates(tree)) {
    // An object index also matches instances of objects that descend from it.
    if (target == kInstanceAll || Object_IsOrDescendsFrom(i->i_objindex, target)) ActivateOne(i);
  }
}

void F_ActivateRegion(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  const Region region = RegionArgs(args);
  const bool inside = QkGetBool(args, 4);
  for (CInstance* i : DeactivatedCandidates(TreeArg(self, argc, args, 5))) {
    bool outside;
    // Instances with neither mask nor sprite have no box to test, so their position is used as a
    // point.
    if (Sprite_Get(i->i_maskindex) != nullptr || Sprite_Get(i->i_spriteindex) != nullptr) {
      i->UpdateBoundingBox(true);
      outside = region.OutsideBox(i->i_bbox);
    } else {
      outside = region.OutsidePoint(i->i_x, i->i_y);
    }
    if (outside != inside && DeactivatedOnly(i)) ActivateOne(i);
  }
}

}  // namespace

// Builtin_AtLeast carries the minimum argument count for its handler. instance_activate_all goes
// without it, because its only argument is optional and TreeArg copes with none.
const BuiltinRow kActivationBuiltins[] = {
    {"instance_deactivate_all", Builtin_AtLeast<F_DeactivateAll, 1>, 1},
    {"instance_deactivate_object", Builtin_AtLeast<F_DeactivateObject, 1>, 1},
    {"instance_deactivate_region", Builtin_AtLeast<F_DeactivateRegion, 6>, 6},
    {"instance_activate_all", F_ActivateAll, 0},
    {"instance_activate_object", Builtin_AtLeast<F_ActivateObject, 1>, 1},
    {"instance_activate_region", Builtin_AtLeast<F_ActivateRegion, 5>, 5},
};
const size_t kActivationBuiltinCount = sizeof(kActivationBuiltins) / sizeof(kActivationBuiltins[0]);
