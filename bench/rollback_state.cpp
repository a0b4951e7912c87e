// Saved states: writing and reading the records of 1,000 instances of 20
// variables each, against a plain memcpy of the same number of bytes in the same
// run; and a rollback of 8 frames in a room of 200 instances (load the state 8
// frames back, re-run and re-save 8 frames).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/rollback/lib/sync.h"
#include "runtime/rollback/state/instance_record.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"

namespace {

std::vector<CInstance*> MakeInstances(int32_t count, int32_t variables) {
  std::vector<CInstance*> instances;
  for (int32_t i = 0; i < count; i++) {
    auto* instance = new CInstance(0, 0, 100001 + i, -1, false);
    instance->i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    for (int32_t v = 0; v < variables; v++) {
      instance->AddRealMember(("var_" + std::to_string(v)).c_str(), i * 0.5 + v, 0);
    }
    instances.push_back(instance);
  }
  return instances;
}

std::vector<uint8_t> Save(const std::vector<CInstance*>& instances) {
  Rollback::StateWriter out;
  Rollback::ValueWriter values({});
  out.S32(static_cast<int32_t>(instances.size()));
  for (CInstance* instance : instances) Rollback::WriteInstanceRecord(out, values, instance);
  return out.Bytes();
}

bool Load(const std::vector<uint8_t>& bytes, const std::vector<CInstance*>& instances) {
  Rollback::StateReader in(bytes.data(), bytes.size());
  Rollback::ValueReader values({});
  int32_t count = 0;
  in.S32(&count);
  for (CInstance* instance : instances) {
    if (!Rollback::ReadInstanceRecord(in, values, instance, false)) return false;
  }
  return true;
}

// A room of instances behind the session listener: each frame moves them.
class Room : public Rollback::SessionListener {
 public:
  explicit Room(std::vector<CInstance*> list) : instances(std::move(list)) {}
  std::vector<CInstance*> instances;
  Rollback::Sync* sync = nullptr;

  void Frame() {
    for (CInstance* instance : instances) instance->i_x += 1;
    sync->IncrementFrame();
  }
  bool SaveGameState(uint8_t** state, int32_t* length, uint8_t** ids, int32_t* idsSize) override {
    std::vector<uint8_t> bytes = Save(instances);
    *state = AllocateBuffer(static_cast<uint32_t>(bytes.size()));
    memcpy(*state, bytes.data(), bytes.size());
    *length = static_cast<int32_t>(bytes.size());
    *ids = nullptr;
    *idsSize = 0;
    return true;
  }
  bool LoadGameState(const uint8_t* state, int32_t length, const uint8_t*, int32_t) override {
    return Load(std::vector<uint8_t>(state, state + length), instances);
  }
  bool CompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  bool DecompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  void LogGameState(const char*, const uint8_t*, int32_t) override {}
  bool DiffGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override { return true; }
  uint8_t* AllocateBuffer(uint32_t size) override { return new uint8_t[size]; }
  void FreeBuffer(uint8_t* block) override { delete[] block; }
  bool AdvanceFrame() override {
    Frame();
    return true;
  }
  bool OnEvent(const Rollback::SessionEvent&) override { return true; }
  bool CheckPlayersReady() override { return true; }
};

}  // namespace

int main() {
  BuiltinVariable_Init();
  std::vector<CInstance*> instances = MakeInstances(1000, 20);
  std::vector<uint8_t> state = Save(instances);
  std::vector<uint8_t> copy(state.size());
  std::printf("state of 1000 instances x 20 variables: %zu bytes\n", state.size());

  constexpr long kRounds = 64;
  double save = bench::ns_per_op([&] { for (long i = 0; i < kRounds; i++) bench::keep(Save(instances).size()); }, kRounds);
  double load = bench::ns_per_op([&] { for (long i = 0; i < kRounds; i++) bench::keep(Load(state, instances)); }, kRounds);
  double plain = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRounds; i++) {
          memcpy(copy.data(), state.data(), state.size());
          bench::keep(copy[i % copy.size()]);
        }
      },
      kRounds);
  std::printf("save: %.1f us, load: %.1f us, memcpy: %.2f us\n", save / 1000, load / 1000, plain / 1000);
  bench::report("save 1000 instances x 20 variables", save, "memcpy of the same bytes", plain);
  bench::report("load 1000 instances x 20 variables", load, "memcpy of the same bytes", plain);

  Room room(MakeInstances(200, 20));
  Rollback::Sync sync(nullptr);
  sync.Init(Rollback::SyncConfig{&room, 8, 0, 0});
  room.sync = &sync;
  sync.SaveCurrentFrame();
  for (int f = 0; f < 16; f++) room.Frame();
  constexpr long kRollbacks = 32;
  double rollback = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kRollbacks; i++) sync.AdjustSimulation(sync._framecount - 8);
      },
      kRollbacks);
  std::printf("rollback of 8 frames, 200 instances: %.3f ms\n", rollback / 1e6);

  for (CInstance* instance : instances) delete instance;
  for (CInstance* instance : room.instances) delete instance;
  return 0;
}
