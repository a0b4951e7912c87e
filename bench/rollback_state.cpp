// Saved states through the engine's session listener over a running room:
// saving and loading 1,000 managed instances of 20 variables each (the whole
// state: frame, room, instance section, inputs, generator state; loading
// matches every record to its live instance by id), against a plain memcpy of
// the same number of bytes in the same run; and a rollback of 8 frames in a
// room of 200 instances (load the state 8 frames back, re-run and re-save 8
// frames).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/rollback/lib/sync.h"
#include "runtime/run/room.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {

Rollback::KwSessionListener& Listener() { return *Rollback::Rollback_Listener(); }

// A room of managed instances, made the running room.
CRoom* MakeRoom(int32_t count, int32_t variables, int32_t firstId) {
  auto* room = new CRoom();
  for (int32_t i = 0; i < count; i++) {
    auto* instance = new CInstance(0, 0, firstId + i, 0, true);
    instance->i_flags = (instance->i_flags & ~INSTANCE_FLAG_BBOX_DIRTY) | INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MANAGED;
    for (int32_t v = 0; v < variables; v++) {
      instance->AddRealMember(("var_" + std::to_string(v)).c_str(), i * 0.5 + v, 0);
    }
    Instance_TableAdd(instance);
    room->active.Append(instance);
  }
  room->instanceCount = room->active.count;
  return room;
}

struct Saved {
  std::vector<uint8_t> bytes, ids;
};

Saved Save() {
  uint8_t *bytes = nullptr, *ids = nullptr;
  int32_t length = 0, idsSize = 0;
  Listener().SaveGameState(&bytes, &length, &ids, &idsSize);
  Saved s{std::vector<uint8_t>(bytes, bytes + length), std::vector<uint8_t>(ids, ids + idsSize)};
  Listener().FreeBuffer(bytes);
  Listener().FreeBuffer(ids);
  return s;
}

Rollback::Sync* g_sync = nullptr;

// One frame of the rollback room: every instance moves.
bool Frame() {
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) i->i_x += 1;
  Rollback::g_Glue.currentFrame++;
  g_sync->IncrementFrame();
  return true;
}

}  // namespace

int main() {
  BuiltinVariable_Init();
  Object_CreateTable();
  Object_Add(new CObjectDef(0));
  Object_ResolveAll();
  g_ObjectInternalIndex = 0;
  Rollback::g_Glue.lastFrameInputs.assign(4, 0);

  g_RunRoom = MakeRoom(1000, 20, 100001);
  Saved state = Save();
  std::vector<uint8_t> copy(state.bytes.size());
  std::printf("state of 1000 instances x 20 variables: %zu bytes\n", state.bytes.size());

  constexpr long kRounds = 64;
  // The save as a session makes it: the listener's block, handed back.
  double save = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRounds; i++) {
          uint8_t *bytes = nullptr, *ids = nullptr;
          int32_t length = 0, idsSize = 0;
          Listener().SaveGameState(&bytes, &length, &ids, &idsSize);
          bench::keep(length);
          Listener().FreeBuffer(bytes);
          Listener().FreeBuffer(ids);
        }
      },
      kRounds);
  double load = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRounds; i++) {
          bench::keep(Listener().LoadGameState(state.bytes.data(), int32_t(state.bytes.size()), state.ids.data(),
                                               int32_t(state.ids.size())));
        }
      },
      kRounds);
  double plain = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRounds; i++) {
          memcpy(copy.data(), state.bytes.data(), state.bytes.size());
          bench::keep(copy[i % copy.size()]);
        }
      },
      kRounds);
  std::printf("save: %.1f us, load: %.1f us, memcpy: %.2f us\n", save / 1000, load / 1000, plain / 1000);
  bench::report("save 1000 instances x 20 variables", save, "memcpy of the same bytes", plain);
  bench::report("load 1000 instances x 20 variables", load, "memcpy of the same bytes", plain);

  CRoom* big = g_RunRoom;
  g_RunRoom = MakeRoom(200, 20, 200001);
  Rollback::Sync sync(nullptr);
  sync.Init(Rollback::SyncConfig{&Listener(), 8, 0, 0});
  g_sync = &sync;
  Rollback::g_Glue.advanceFrame = Frame;
  sync.SaveCurrentFrame();
  for (int f = 0; f < 16; f++) Frame();
  constexpr long kRollbacks = 32;
  double rollback = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRollbacks; i++) sync.AdjustSimulation(sync._framecount - 8);
      },
      kRollbacks);
  std::printf("rollback of 8 frames, 200 instances: %.3f ms\n", rollback / 1e6);

  delete g_RunRoom;
  delete big;
  g_RunRoom = nullptr;
  return 0;
}
