// Builtins that take a record (a layer or element from its pool, a block, a
// camera, a particle system, a texture group) read their arguments first: an
// argument that raises in any place costs nothing. Walked over every creating
// builtin of the layer, element, particle, sequence and camera families in the
// registry, and the creating builtins of other families in a table of their own
// working arguments.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/particle/particle_system.h"
#include "runtime/sprite/sprite.h"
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
  int32_t cameras, systems, groups, sprites;
  bool operator==(const Counts&) const = default;
};
Counts CountsNow() {
  // What the raised error left (its exception value) is the collector's.
  GC_CollectAllAndDispose();
  Counts c{Layer_PoolRecordsOut() - RecordsHeld(), MemoryManager::GetBytesInUse(), 0, 0, 0, Sprite_Count()};
  for (int32_t id = 0; id < g_CameraManager->SlotCount(); ++id) c.cameras += g_CameraManager->OwnsCamera(id) ? 1 : 0;
  for (int32_t h = 0; h < ParticleSystem_SlotCount(); ++h) c.systems += ParticleSystem_Exists(h) ? 1 : 0;
  for (int32_t g = 0; g < TextureGroup_Count(); ++g) c.groups += TextureGroup_Get(g) != nullptr ? 1 : 0;
  return c;
}
std::string CountsText(const Counts& c) {
  return "lost " + std::to_string(c.lostRecords) + ", bytes " + std::to_string(c.bytes) + ", cameras " +
         std::to_string(c.cameras) + ", systems " + std::to_string(c.systems) + ", groups " +
         std::to_string(c.groups) + ", sprites " + std::to_string(c.sprites);
}

// A builtin walked: its arguments with the one at `raising` (none: -1) a text
// no number reads, how many there are, how many leading places it reads before
// it takes its record (a raise past them may keep what it made), and what a
// working call made, undone after each call.
struct Walked {
  std::string name;
  std::function<std::vector<RValue>(int32_t raising)> args;
  int32_t count;
  int32_t readFirst;
  std::function<void()> undo;
};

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
  std::vector<Walked> walked;
  // The registry's families: the layer first, then numbers (the sequence where
  // a layer sequence takes it).
  const auto familyArgs = [&](const std::string& name, int32_t count) {
    return [&, layerSequence = name == "layer_sequence_create", count](int32_t raising) {
      std::vector<RValue> out;
      for (int32_t k = 0; k < count; ++k) {
        if (k == raising) out.push_back(script_test::Str("not a number"));
        else if (k == 0) out.push_back(script_test::Real(layer->id));
        else if (k == 3 && layerSequence) out.push_back(sequence.Copy());
        else out.push_back(script_test::Real(0));
      }
      return out;
    };
  };
  for (int32_t index = 0; index < Function_Count(); ++index) {
    const BuiltinFunction* f = Function_GetEntry(index);
    if (f == nullptr || f->name == nullptr || !TakesARecord(f->name)) continue;
    // A builtin of any number of arguments is called with the fewest that work.
    for (int32_t n = f->argc >= 0 ? f->argc : 1; n <= (f->argc >= 0 ? f->argc : 6); ++n) {
      if (n > 0 && ErrorOf(f->name, familyArgs(f->name, n)(-1)) == "") {
        walked.push_back({f->name, familyArgs(f->name, n), n, n, [] {}});
        break;
      }
    }
  }
  // The builtins the walk must have reached with working arguments.
  for (const char* name : {"layer_sprite_create", "layer_background_create", "layer_tilemap_create",
                           "layer_tile_create", "layer_sequence_create", "camera_create_view",
                           "part_system_create_layer", "layer_create"}) {
    EXPECT_NE(std::find_if(walked.begin(), walked.end(), [&](const Walked& w) { return w.name == name; }),
              walked.end())
        << name;
  }

  // Creating builtins of other families, with arguments of their own.
  Held buffer = Call("buffer_create", {script_test::Real(16), script_test::Real(1), script_test::Real(1)});
  // The sources: a fresh array each call (the collector owns arrays no script holds).
  const auto sources = [&] { return Call("array_create", {script_test::Real(1), buffer.Copy()}).Copy(); };
  const auto text = [](int32_t raising, int32_t k, const char* value) {
    return script_test::Str(k == raising ? "not a number" : value);
  };
  // The arguments given, then zeros up to `count`; the one at `raising` a text.
  const auto numbers = [](int32_t raising, int32_t count, std::vector<RValue> given = {}) {
    given.resize(size_t(count), script_test::Real(0));
    if (raising >= 0) {
      RValue_Free(&given[size_t(raising)]);
      given[size_t(raising)] = script_test::Str("not a number");
    }
    return given;
  };
  const double callable = Function_FindBuiltin("abs");
  Held map = Call("ds_map_create");
  std::vector<Walked> others;
  // Only the name is read before the group is made: a group stays when a
  // source is missing (holding those before it) or its definition fails.
  others.push_back({"texturegroup_add",
                    [&](int32_t raising) {
                      return std::vector<RValue>{text(raising, 0, "walked_group"),
                                                 raising == 1 ? text(raising, 1, "") : sources(),
                                                 text(raising, 2, "{}")};
                    },
                    3, 1, [] {
                      for (const char* name : {"walked_group", "not a number"}) {
                        Call("texturegroup_delete", {script_test::Str(name)});
                      }
                    }});
  // A surface that is not there makes an empty sprite.
  others.push_back({"sprite_create_from_surface",
                    [&](int32_t raising) { return numbers(raising, 9, {script_test::Real(0), script_test::Real(0),
                                                                        script_test::Real(0), script_test::Real(4),
                                                                        script_test::Real(4)}); },
                    9, 9, [] {}});
  others.push_back({"dbg_button",
                    [&](int32_t raising) {
                      return numbers(raising, 4, {script_test::Str("go"), script_test::Real(callable),
                                                  script_test::Real(150), script_test::Real(25)});
                    },
                    4, 4, [] {}});
  others.push_back({"dbg_sprite_button",
                    [&](int32_t raising) { return numbers(raising, 11, {script_test::Real(callable)}); }, 11, 11,
                    [] {}});
  others.push_back({"ds_map_secure_save_buffer",
                    [&](int32_t raising) { return numbers(raising, 2, {map.Copy(), buffer.Copy()}); }, 2, 2,
                    [] {}});
  for (Walked& w : others) {
    EXPECT_EQ(ErrorOf(w.name.c_str(), w.args(-1)), "") << w.name;
    w.undo();
    walked.push_back(std::move(w));
  }

  for (const Walked& w : walked) {
    for (int32_t at = 0; at < w.readFirst; ++at) {
      // The first call of an error text makes what reporting keeps of it: the
      // second, measured, costs nothing more unless the builtin lost something.
      const std::string error = ErrorOf(w.name.c_str(), w.args(at));
      w.undo();
      if (error.empty()) continue;  // the builtin takes a text there
      const Counts before = CountsNow();
      EXPECT_EQ(ErrorOf(w.name.c_str(), w.args(at)), error) << w.name << " argument " << at;
      const Counts after = CountsNow();
      w.undo();
      EXPECT_EQ(CountsText(after), CountsText(before)) << w.name << " argument " << at << ": " << error;
    }
  }
}

}  // namespace
