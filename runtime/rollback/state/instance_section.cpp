#include "runtime/rollback/state/instance_section.h"

#include <algorithm>
#include <string>

#include "runtime/rollback/state/rollback_deserialize.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace Rollback {

namespace {

// Every record takes at least its fixed fields (the path is optional).
constexpr size_t kMinRecordBytes = 200;

bool ReadCount(StateReader& in, int32_t* count) {
  if (!in.S32(count)) return false;
  if (*count < 0 || static_cast<size_t>(*count) > in.Remaining() / kMinRecordBytes + 1) {
    return in.Fail("Saved state is damaged: " + std::to_string(*count) + " instances do not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  return true;
}

// Destroys for good: Clean Up runs, Destroy does not.
void DestroyForGood(CInstance* instance) {
  if ((instance->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) != 0 && g_PendingDestroyCount > 0) --g_PendingDestroyCount;
  instance->i_flags &= ~INSTANCE_FLAG_DESTROYED_KEPT;
  Instance_DestroyOne(instance, false, true);
}

// A kept-destroyed instance whose saved record says it was alive comes back to
// the layer its layer id names when that layer no longer holds it.
void Revive(CRoom* room, CInstance* instance, bool wasKept) {
  if (wasKept && (instance->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) == 0 && g_PendingDestroyCount > 0) {
    --g_PendingDestroyCount;
  }
  if (instance->i_layerid == -1 || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) != 0) return;
  if (CLayer* layer = room->GetLayerFromID(instance->i_layerid)) room->AddInstanceToLayer(layer, instance);
}

// A record read into an instance of the internal object made for it; a damaged
// one takes the instance away again, so that nothing unmanaged is left behind.
bool ReadNew(CRoom* room, StateReader& in, RollbackDeserializer& reader) {
  CInstance* fresh = room->CreateInstance(g_ObjectInternalIndex, 0, 0);
  if (reader.ReadInstance(in, fresh, true)) return true;
  room->RemoveInstance(fresh, true, true, true);
  return false;
}

}  // namespace

bool IsManagedInstance(const CInstance* instance) {
  return (instance->i_flags & (INSTANCE_FLAG_MANAGED | INSTANCE_FLAG_DESTROYED_KEPT | INSTANCE_FLAG_MARKED)) ==
         INSTANCE_FLAG_MANAGED;
}

std::vector<CInstance*> ManagedInstances() {
  std::vector<CInstance*> out;
  if (g_RunRoom == nullptr) return out;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if (IsManagedInstance(i)) out.push_back(i);
  }
  return out;
}

bool Rollback_DeserializeInstances(StateReader& in, const std::vector<int32_t>* ids) {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return in.Fail("No room is running to load a saved state into.");
  const int64_t rollbackFrame = Rollback_GetFrame();
  static const std::vector<int32_t> kNone;
  const std::vector<int32_t>& order = ids != nullptr ? *ids : kNone;
  // Sorted lists rather than hash tables: a load every rollback frame should not
  // allocate a node per instance. The lists mostly come sorted already (ids
  // grow in creation order, and so does the room's list), and lookups go in
  // the same order: each looks first where the last one left off.
  std::vector<int32_t> saved = order;
  if (!std::is_sorted(saved.begin(), saved.end())) std::sort(saved.begin(), saved.end());
  int32_t count = 0;
  if (!ReadCount(in, &count)) return false;
  if (ids != nullptr && order.size() > in.Remaining() / kMinRecordBytes + 1) {
    return in.Fail("Saved state is damaged: its id list names " + std::to_string(order.size()) +
                   " instances, more than the bytes hold.");
  }

  // (id, instance); of two live instances with one id the later in the list wins.
  std::vector<std::pair<int32_t, CInstance*>> live;
  std::vector<CInstance*> doomed;
  // An instance of the state that was deleted since (still in the list until
  // the end of the frame) is read back like any other: its saved flags make it
  // live again, with its id.
  size_t savedNext = 0;
  const auto isSaved = [&](int32_t id) {
    if (savedNext < saved.size() && saved[savedNext] == id) {
      savedNext++;
      return true;
    }
    const auto it = std::lower_bound(saved.begin(), saved.end(), id);
    if (it == saved.end() || *it != id) return false;
    savedNext = static_cast<size_t>(it - saved.begin()) + 1;
    return true;
  };
  for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_MANAGED) == 0) continue;
    if (isSaved(i->i_id)) {
      live.emplace_back(i->i_id, i);
    } else if ((i->i_flags & INSTANCE_FLAG_MARKED) == 0 &&
               ((i->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) == 0 || i->i_rollbackframe > rollbackFrame)) {
      doomed.push_back(i);
    }
  }
  const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (!std::is_sorted(live.begin(), live.end(), byId)) std::stable_sort(live.begin(), live.end(), byId);
  size_t liveNext = 0;
  const auto liveOf = [&](int32_t id) -> CInstance* {
    // The last entry of the id's run, where the last lookup left off when it is there.
    size_t at = liveNext;
    if (at >= live.size() || live[at].first != id || (at + 1 < live.size() && live[at + 1].first == id)) {
      auto it = std::upper_bound(live.begin(), live.end(), id, [](int32_t key, const auto& e) { return key < e.first; });
      if (it == live.begin() || (it - 1)->first != id) return nullptr;
      at = static_cast<size_t>(it - live.begin()) - 1;
    }
    liveNext = at + 1;
    return live[at].second;
  };
  // Clean Up events may run game code: the list walk is over first.
  for (CInstance* i : doomed) DestroyForGood(i);

  RollbackDeserializer reader(order);
  bool ok = true;
  if (ids != nullptr || count == 0) {
    for (size_t n = 0; n < order.size() && ok; n++) {
      CInstance* instance = liveOf(order[n]);
      if (instance == nullptr) {
        ok = ReadNew(room, in, reader);
        continue;
      }
      const bool wasKept = (instance->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) != 0;
      ok = reader.ReadInstance(in, instance, false);
      if (ok) Revive(room, instance, wasKept);
    }
  } else {
    for (int32_t n = 0; n < count && ok; n++) ok = ReadNew(room, in, reader);
  }
  if (ok) reader.ResolvePendingInstances();
  reader.RaiseErrors(in);
  return ok;
}

bool Rollback_ReadInstancesDetached(StateReader& in, std::vector<CInstance*>* out) {
  int32_t count = 0;
  if (!ReadCount(in, &count)) return false;
  // Without an id list positions are kept as ids.
  RollbackDeserializer reader({});
  bool ok = true;
  for (int32_t n = 0; n < count && ok; n++) {
    auto* instance = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
    out->push_back(instance);
    ok = reader.ReadInstance(in, instance, true);
  }
  reader.RaiseErrors(in);
  return ok;
}

}  // namespace Rollback
