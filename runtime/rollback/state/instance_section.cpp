#include "runtime/rollback/state/instance_section.h"

#include <algorithm>

#include "runtime/platform/console.h"
#include "runtime/rollback/state/instance_record.h"
#include "runtime/rollback/state/value_codec.h"
#include "runtime/run/builtins/instance_builtins.h"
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

void ReportMissing(const ValueReader& values) {
  for (const std::string& line : values.MissingInstances()) g_Console->Output("%s\n", line.c_str());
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

bool WriteInstanceSection(StateWriter& out, std::vector<int32_t>* ids, std::string* error) {
  std::vector<CInstance*> instances = ManagedInstances();
  ids->clear();
  for (CInstance* i : instances) ids->push_back(i->i_id);
  ValueWriter values(*ids);
  out.S32(static_cast<int32_t>(instances.size()));
  for (CInstance* i : instances) {
    if (!WriteInstanceRecord(out, values, i)) {
      *error = values.Error();
      return false;
    }
  }
  return true;
}

bool ApplyInstanceSection(StateReader& in, const std::vector<int32_t>* ids, int64_t rollbackFrame) {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return in.Fail("No room is running to load a saved state into.");
  std::vector<int32_t> order = ids != nullptr ? *ids : std::vector<int32_t>();
  // Sorted lists rather than hash tables: a load every rollback frame should not
  // allocate a node per instance.
  std::vector<int32_t> saved = order;
  std::sort(saved.begin(), saved.end());
  int32_t count = 0;
  if (!ReadCount(in, &count)) return false;
  if (ids != nullptr && order.size() > in.Remaining() / kMinRecordBytes + 1) {
    return in.Fail("Saved state is damaged: its id list names " + std::to_string(order.size()) +
                   " instances, more than the bytes hold.");
  }

  // (id, instance); of two live instances with one id the later in the list wins.
  std::vector<std::pair<int32_t, CInstance*>> live;
  std::vector<CInstance*> doomed;
  for (CInstance* i = room->active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_MANAGED) == 0 || (i->i_flags & INSTANCE_FLAG_MARKED) != 0) continue;
    if (std::binary_search(saved.begin(), saved.end(), i->i_id)) {
      live.emplace_back(i->i_id, i);
    } else if ((i->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) == 0 || i->i_rollbackframe > rollbackFrame) {
      doomed.push_back(i);
    }
  }
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto liveOf = [&](int32_t id) -> CInstance* {
    auto it = std::upper_bound(live.begin(), live.end(), id, [](int32_t key, const auto& e) { return key < e.first; });
    return it != live.begin() && (it - 1)->first == id ? (it - 1)->second : nullptr;
  };
  // Clean Up events may run game code: the list walk is over first.
  for (CInstance* i : doomed) DestroyForGood(i);

  ValueReader values(order);
  auto readNew = [&]() {
    CInstance* fresh = room->CreateInstance(g_ObjectInternalIndex, 0, 0);
    return ReadInstanceRecord(in, values, fresh, true);
  };
  if (ids != nullptr || count == 0) {
    for (int32_t id : order) {
      CInstance* instance = liveOf(id);
      if (instance == nullptr) {
        if (!readNew()) return false;
        continue;
      }
      const bool wasKept = (instance->i_flags & INSTANCE_FLAG_DESTROYED_KEPT) != 0;
      if (!ReadInstanceRecord(in, values, instance, false)) return false;
      Revive(room, instance, wasKept);
    }
  } else {
    for (int32_t n = 0; n < count; n++) {
      if (!readNew()) return false;
    }
  }
  ReportMissing(values);
  return true;
}

bool ReadInstancesDetached(StateReader& in, std::vector<CInstance*>* out) {
  int32_t count = 0;
  if (!ReadCount(in, &count)) return false;
  ValueReader values({});
  for (int32_t n = 0; n < count; n++) {
    auto* instance = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
    out->push_back(instance);
    // Detached instances join no object list: they are compared, never run.
    if (!ReadInstanceRecord(in, values, instance, true, true)) return false;
  }
  return true;
}

}  // namespace Rollback
