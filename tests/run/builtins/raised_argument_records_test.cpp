// Builtins that take a record (a layer or element from its pool, a block, a
// camera, a particle system) read their arguments first: an argument that raises
// in any place costs nothing. Walked over every creating builtin of the layer,
// element, particle, sequence and camera families in the registry.
#include <algorithm>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/gfx/camera.h"
#include "runtime/particle/particle_system.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc.h"

using namespace builtin_test;

namespace {

class RaisedArgumentRecords : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
  }
};

int64_t RecordsOfLayers(const CLayer* layer) {
  int64_t n = 0;
  for (; layer != nullptr; layer = layer->next) n += 1 + layer->elementCount;
  return n;
}

// The layer and element records some room or the kept list holds.
int64_t RecordsHeld() {
  int64_t n = RecordsOfLayers(Layer_KeptHead());
  bool running = false;
  for (int32_t r = 0; r < Room_Count(); ++r) {
    if (const CRoom* asset = Room_Data(r)) n += RecordsOfLayers(asset->layerHead);
    if (const CRoom* live = Room_GetLive(r)) {
      n += RecordsOfLayers(live->layerHead);
      running = running || live == g_RunRoom;
    }
  }
  if (!running && g_RunRoom != nullptr) n += RecordsOfLayers(g_RunRoom->layerHead);
  return n;
}

struct Counts {
  int64_t lostRecords, bytes;
  int32_t cameras, systems;
  bool operator==(const Counts&) const = default;
};
Counts CountsNow() {
  // What the raised error left (its exception value) is the collector's.
  GC_CollectAllAndDispose();
  Counts c{Layer_PoolRecordsOut() - RecordsHeld(), MemoryManager::GetBytesInUse(), 0, 0};
  for (int32_t id = 0; id < g_CameraManager->SlotCount(); ++id) c.cameras += g_CameraManager->OwnsCamera(id) ? 1 : 0;
  for (int32_t h = 0; h < ParticleSystem_SlotCount(); ++h) c.systems += ParticleSystem_Exists(h) ? 1 : 0;
  return c;
}
std::string CountsText(const Counts& c) {
  return "lost " + std::to_string(c.lostRecords) + ", bytes " + std::to_string(c.bytes) + ", cameras " +
         std::to_string(c.cameras) + ", systems " + std::to_string(c.systems);
}

bool TakesARecord(const std::string& name) {
  static const char* const kFamilies[] = {"layer_", "part_", "effect_", "sequence_", "camera_", "animcurve_"};
  bool family = false;
  for (const char* f : kFamilies) family = family || name.rfind(f, 0) == 0;
  return family && (name.find("create") != std::string::npos || name.find("_add") != std::string::npos);
}

TEST_F(RaisedArgumentRecords, ARaisingArgumentInAnyPlaceCostsNoRecord) {
  Start(runtest::DefaultGame());
  CLayer* layer = g_RunRoom->CreateLayer(0, "target", LAYER_TYPE_ROOM);
  Held sequence = Call("sequence_create");
  std::vector<std::string> exercised;
  for (int32_t index = 0; index < Function_Count(); ++index) {
    const BuiltinFunction* f = Function_GetEntry(index);
    if (f == nullptr || f->name == nullptr || !TakesARecord(f->name)) continue;
    int32_t count = f->argc;
    // Arguments that make the call work: the layer first, then numbers (the
    // sequence where a layer sequence takes it); the one at `raising` (none:
    // -1) is a text no number reads.
    const bool layerSequence = std::string(f->name) == "layer_sequence_create";
    const auto args = [&](int32_t raising) {
      std::vector<RValue> out;
      for (int32_t k = 0; k < count; ++k) {
        if (k == raising) out.push_back(script_test::Str("not a number"));
        else if (k == 0) out.push_back(script_test::Real(layer->id));
        else if (k == 3 && layerSequence) out.push_back(sequence.Copy());
        else out.push_back(script_test::Real(0));
      }
      return out;
    };
    // A builtin of any number of arguments is called with the fewest that work.
    bool works = false;
    for (int32_t n = f->argc >= 0 ? f->argc : 1; n <= (f->argc >= 0 ? f->argc : 6) && !works; ++n) {
      count = n;
      works = count > 0 && ErrorOf(f->name, args(-1)) == "";
    }
    if (!works) continue;
    exercised.push_back(f->name);
    for (int32_t at = 0; at < count; ++at) {
      // The first call of an error text makes what reporting keeps of it: the
      // second, measured, costs nothing more unless the builtin lost something.
      const std::string error = ErrorOf(f->name, args(at));
      if (error.empty()) continue;  // the builtin takes a text there
      const Counts before = CountsNow();
      EXPECT_EQ(ErrorOf(f->name, args(at)), error);
      const Counts after = CountsNow();
      EXPECT_EQ(CountsText(after), CountsText(before)) << f->name << " argument " << at << ": " << error;
    }
  }
  // The builtins the walk must have reached with working arguments.
  for (const char* name : {"layer_sprite_create", "layer_background_create", "layer_tilemap_create",
                           "layer_tile_create", "layer_sequence_create", "camera_create_view",
                           "part_system_create_layer", "layer_create"}) {
    EXPECT_NE(std::find(exercised.begin(), exercised.end(), name), exercised.end()) << name;
  }
}

}  // namespace
