// Particle systems on room layers in a running game: a room's particle element
// makes its instance when the room starts and loses it when the room ends;
// script systems keep to a layer of the same name (or their depth) across
// room changes; depth moves wait for the event pass; and the layer passes
// draw systems in layer order.
#include "runtime/particle/particle_layer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "particle_device.h"
#include "run/run_fixture.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/arguments.h"
#include "runtime/script/function_registry.h"
#include "script/script_test_support.h"

using namespace runtest;

namespace {

constexpr int kEffectsLayer = 7;

// Room 0: an "Effects" asset layer (depth 100) whose particle element shows
// asset 0; room 1: a layer "EFFECTS" at depth 300; room 2: no such layer.
orvbuild::GameFileBuilder LayerGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::ParticleEmitterAsset &e = b.add_particle_emitter(0, "em_glow");
  e.mode = 1;
  e.number = 4;
  e.width = e.height = 8;
  b.add_particle_system(0, "ps_glow").emitters = {0};
  orvbuild::Room &r0 = b.room(0);
  r0.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance &inst : r0.instances) inst.layer = "Instances";
  orvbuild::LayerParticles glow;
  glow.name = "glow";
  glow.asset = 0;
  r0.add_layer("Effects", kEffectsLayer, gamedata::LAYER_ASSETS, 100).particles.push_back(glow);
  orvbuild::Room &r1 = b.room(1);
  r1.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance &inst : r1.instances) inst.layer = "Instances";
  r1.add_layer("EFFECTS", 3, gamedata::LAYER_ASSETS, 300);
  b.add_room(2, "room2", 320, 240);
  return b;
}

class ParticleLayers : public RunTrace {
 protected:
  static void Goto(int32_t room) {
    Room_Goto(room);
    Run_ApplyRoomChange();
  }
  // The particle element of the room's layer, or null.
  static CLayerParticleElement *ElementOn(CLayer *layer) {
    for (CLayerElementBase *e = layer->elementHead; e != nullptr; e = e->next) {
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_PARTICLES) return static_cast<CLayerParticleElement *>(e);
    }
    return nullptr;
  }
  static CLayer *LayerOf(int32_t handle) { return g_RunRoom->GetLayerFromID(ParticleSystem_GetLayer(handle)); }
};

// Also when the room is persistent: its element stays, without a system, and
// makes a new one on the return.
class ParticleRoomElements : public ParticleLayers, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Persistence, ParticleRoomElements, ::testing::Bool());

TEST_P(ParticleRoomElements, ARoomElementMakesItsInstanceForEachVisit) {
  orvbuild::GameFileBuilder game = LayerGame();
  game.room(0).persistent = GetParam();
  Start(game);
  CLayer *effects = g_RunRoom->GetLayerFromName("Effects");
  ASSERT_NE(effects, nullptr);
  CLayerParticleElement *element = ElementOn(effects);
  ASSERT_NE(element, nullptr);
  const ParticleSystemInstance *p = ParticleSystem_Get(element->systemHandle);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->asset_index, 0);
  EXPECT_TRUE(p->destroy_at_room_end);
  EXPECT_EQ(p->element_id, element->id);
  EXPECT_EQ(ParticleSystem_GetLayer(p->handle), effects->id);
  EXPECT_EQ(ParticleSystem_ParticleCount(p->handle), 4);  // the burst without a delay
  const int32_t first = p->handle;

  Goto(1);
  EXPECT_EQ(ParticleSystem_Get(first), nullptr);
  EXPECT_TRUE(ParticleSystem_All().empty());
  Goto(0);
  element = ElementOn(g_RunRoom->GetLayerFromName("Effects"));
  ASSERT_NE(element, nullptr);
  ASSERT_NE(ParticleSystem_Get(element->systemHandle), nullptr);
  EXPECT_EQ(ParticleSystem_All().size(), 1u);
}

// An element naming no asset still has a system (an empty one); systems that
// scripts place make none of their own.
TEST_F(ParticleLayers, AnElementWithoutAnAssetShowsAnEmptySystem) {
  orvbuild::GameFileBuilder game = LayerGame();
  orvbuild::LayerParticles none;
  none.asset = -1;
  game.room(0).layers.back().particles.push_back(none);
  Start(game);
  ASSERT_EQ(ParticleSystem_All().size(), 2u);
  int32_t empty = 0;
  for (const ParticleSystemInstance *p : ParticleSystem_All()) {
    if (p->asset_index != -1) continue;
    ++empty;
    EXPECT_EQ(p->EmitterCount(), 0);
    EXPECT_TRUE(p->destroy_at_room_end);
  }
  EXPECT_EQ(empty, 1);
  ParticleSystem_Create(kEffectsLayer, true, -1);
  ParticleSystem_Create(-1, true, -1);
  EXPECT_EQ(ParticleSystem_All().size(), 4u);
}

TEST_F(ParticleLayers, KeptSystemsFollowTheirLayerNameOrTheirDepth) {
  Start(LayerGame());
  const int32_t named = ParticleSystem_Create(kEffectsLayer, true, -1);
  const int32_t atDepth = ParticleSystem_Create(-1, true, -1);
  const int32_t local = ParticleSystem_Create(kEffectsLayer, false, -1);
  ASSERT_GE(named, 0);
  EXPECT_EQ(ParticleSystem_GetLayer(named), kEffectsLayer);
  EXPECT_FLOAT_EQ(ParticleSystem_Get(named)->depth, 100);
  ASSERT_NE(LayerOf(atDepth), nullptr);
  EXPECT_TRUE(LayerOf(atDepth)->dynamic);
  EXPECT_EQ(LayerOf(atDepth)->depth, 0);
  ParticleSystem_SetDepth(atDepth, 200);
  ParticleSystem_SetDepth(atDepth, 250);
  EXPECT_EQ(ParticleSystem_PendingDepthCount(), 1);  // queued once
  EXPECT_EQ(LayerOf(atDepth)->depth, 0);             // moves after the event pass
  Run_Step();
  EXPECT_EQ(ParticleSystem_PendingDepthCount(), 0);
  EXPECT_EQ(LayerOf(atDepth)->depth, 250);

  Goto(1);
  EXPECT_EQ(ParticleSystem_Get(local), nullptr);  // made for the room
  ASSERT_NE(LayerOf(named), nullptr);
  EXPECT_STREQ(LayerOf(named)->name, "EFFECTS");  // found ignoring case
  EXPECT_EQ(LayerOf(named)->depth, 300);
  ASSERT_NE(LayerOf(atDepth), nullptr);
  EXPECT_TRUE(LayerOf(atDepth)->dynamic);
  EXPECT_EQ(LayerOf(atDepth)->depth, 250);

  Goto(2);
  // No layer of that name: a new one at the system's depth, named as before.
  ASSERT_NE(LayerOf(named), nullptr);
  EXPECT_STREQ(LayerOf(named)->name, "EFFECTS");
  EXPECT_FALSE(LayerOf(named)->dynamic);
  EXPECT_EQ(LayerOf(named)->depth, 100);
  EXPECT_EQ(LayerOf(atDepth)->depth, 250);
}

TEST_F(ParticleLayers, MovesClearsAndDestroys) {
  Start(LayerGame());
  const int32_t h = ParticleSystem_Create(kEffectsLayer, true, -1);
  // A layer that does not exist: a run-time layer at the system's depth.
  ParticleSystem_SetLayer(h, 4242);
  ASSERT_NE(LayerOf(h), nullptr);
  EXPECT_TRUE(LayerOf(h)->dynamic);
  EXPECT_EQ(LayerOf(h)->depth, 100);
  ParticleSystem_SetLayer(h, kEffectsLayer);
  EXPECT_EQ(ParticleSystem_GetLayer(h), kEffectsLayer);
  // Clearing moves a system off a layer of another depth to depth 0...
  ParticleSystem_ClearReplacingElement(h);
  ASSERT_NE(LayerOf(h), nullptr);
  EXPECT_EQ(LayerOf(h)->depth, 0);
  const int32_t layer = ParticleSystem_GetLayer(h);
  // ...and keeps it where it is on one of depth 0.
  ParticleSystem_ClearReplacingElement(h);
  EXPECT_EQ(ParticleSystem_GetLayer(h), layer);
  // Destroying takes the element out; the emptied run-time layer goes too.
  ParticleSystem_Destroy(h);
  EXPECT_EQ(g_RunRoom->GetLayerFromID(layer), nullptr);
  EXPECT_EQ(ParticleSystem_GetLayer(h), -1);
  // Creating on a layer that is not there makes nothing.
  EXPECT_EQ(ParticleSystem_Create(4242, true, -1), -1);
}

// A system made and destroyed as the sequence player does it (no layer, then
// destroyed by handle): its element leaves the room with it, so the next
// system to take the handle is shown once, not once more per stale element.
TEST_F(ParticleLayers, DestroyingASystemTakesItsElementOut) {
  Start(LayerGame());
  const auto showing = [](int32_t handle) {
    int32_t count = 0;
    for (CLayer *l = g_RunRoom->layerHead; l != nullptr; l = l->next) {
      for (CLayerElementBase *e = l->elementHead; e != nullptr; e = e->next) {
        if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_PARTICLES &&
            static_cast<CLayerParticleElement *>(e)->systemHandle == handle) {
          ++count;
        }
      }
    }
    return count;
  };
  const int32_t first = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(0), -1, true, nullptr, -1);
  ASSERT_GE(first, 0);
  const int32_t layer = ParticleSystem_GetLayer(first);
  ASSERT_NE(g_RunRoom->GetLayerFromID(layer), nullptr);
  EXPECT_EQ(showing(first), 1);
  for (int round = 0; round < 3; ++round) {
    ParticleSystem_Destroy(first);
    EXPECT_EQ(showing(first), 0);
    EXPECT_EQ(g_RunRoom->GetLayerFromID(layer), nullptr);  // emptied run-time layer
    ASSERT_EQ(ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(0), -1, true, nullptr, -1), first);
    EXPECT_EQ(showing(first), 1);
  }
}

// The layer element's placement enters the system's matrix: what
// layer_particle_x and its siblings set moves, scales and turns the particles.
TEST_F(ParticleLayers, TheElementsTransformEntersTheSystemMatrix) {
  Start(LayerGame());
  const int32_t h = ParticleSystem_Create(kEffectsLayer, true, -1);
  ASSERT_GE(h, 0);
  ParticleSystem_SetPosition(h, 10, 20);
  ParticleSystemInstance *p = ParticleSystem_Get(h);
  const auto set = [&](const char *name, double value) {
    RValue args[2], result;
    RValue_SetReal(&args[0], p->element_id);
    RValue_SetReal(&args[1], value);
    RValue_SetUndefined(&result);
    Function_CallBuiltin(Function_FindBuiltin(name), result, nullptr, nullptr, 2, args);
  };
  // A point of the system's own coordinates, (4, 1), is handed over as
  // position + point.
  const auto mapped = [&](float *x, float *y) {
    ParticleSystem_Update(h, 1.0f / 60);
    const float *m = p->matrix;
    *x = 14 * m[0] + 21 * m[4] + m[12];
    *y = 14 * m[1] + 21 * m[5] + m[13];
  };
  float x = 0, y = 0;
  mapped(&x, &y);
  EXPECT_NEAR(x, 14, 1e-4);
  EXPECT_NEAR(y, 21, 1e-4);
  set("layer_particle_x", 100);
  set("layer_particle_y", 50);
  set("layer_particle_xscale", 2);
  set("layer_particle_yscale", 3);
  set("layer_particle_angle", 90);
  mapped(&x, &y);
  // Scaled (8, 3), turned a quarter counter-clockwise on screen (3, -8), then
  // moved by the position and the element's (110, 70).
  EXPECT_NEAR(x, 113, 1e-4);
  EXPECT_NEAR(y, 62, 1e-4);
  // The system's own angle adds to the element's.
  ParticleSystem_SetAngle(h, -90);
  mapped(&x, &y);
  EXPECT_NEAR(x, 118, 1e-4);
  EXPECT_NEAR(y, 73, 1e-4);
}

// Depths no layer holds (from a script) put the system on the nearest one an
// integer holds, never converting an unrepresentable float.
TEST_F(ParticleLayers, DepthsBeyondIntegersAreClamped) {
  Start(LayerGame());
  const struct {
    float depth;
    int32_t layerDepth;
  } rows[] = {{NAN, 0}, {1e30f, INT32_MAX}, {-INFINITY, INT32_MIN}, {-7.9f, -7}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.depth);
    const int32_t h = ParticleSystem_Create(-1, true, -1);
    ParticleSystem_SetDepth(h, r.depth);
    Run_Step();
    ASSERT_NE(LayerOf(h), nullptr);
    EXPECT_EQ(LayerOf(h)->depth, r.layerDepth);
    ParticleSystem_SetLayer(h, 4242);  // falls back to the depth
    ASSERT_NE(LayerOf(h), nullptr);
    EXPECT_EQ(LayerOf(h)->depth, r.layerDepth);
    ParticleSystem_Destroy(h);
  }
}

// The builtins that name layers: by name (case ignored) or id, with the
// argument's position in the message when there is no such layer.
TEST_F(ParticleLayers, LayerBuiltins) {
  Start(LayerGame());
  script_test::EnableRaising();
  auto call = [](const char *name, std::vector<RValue> args) {
    // The arguments go also when the builtin raises.
    struct Owned {
      std::vector<RValue> &values;
      ~Owned() {
        for (RValue &a : values) RValue_Free(&a);
      }
    } owned{args};
    RValue result;
    RValue_SetUndefined(&result);
    Function_CallBuiltin(Function_FindBuiltin(name), result, nullptr, nullptr, int(args.size()), args.data());
    const int32_t value = RValue_Kind(&result) == VALUE_REF ? int32_t(uint32_t(uint64_t(result.i64)))
                          : RValue_Kind(&result) == VALUE_UNDEFINED ? -100
                                                                    : int32_t(RValue_ToReal(&result));
    RValue_Free(&result);
    return value;
  };
  const size_t before = ParticleSystem_All().size();
  const int32_t h = call("part_system_create_layer", {script_test::Str("effects"), script_test::Bool(true)});
  ASSERT_NE(ParticleSystem_Get(h), nullptr);
  EXPECT_FALSE(ParticleSystem_Get(h)->destroy_at_room_end);
  EXPECT_EQ(call("part_system_get_layer", {script_test::Real(h)}), kEffectsLayer);
  RValue system;
  RValue_SetRef(&system, kParticleSystemRefTag, h);
  EXPECT_EQ(script_test::ErrorOf([&] { call("part_system_create_layer", {script_test::Real(4242)}); }),
            "part_system_create_layer invalid argument 1 layer ID (4242) does not exist");
  EXPECT_EQ(script_test::ErrorOf([&] { call("part_system_create_layer", {script_test::Str("nowhere")}); }),
            "part_system_create_layer invalid argument 1 layer name (nowhere) does not exist");
  EXPECT_EQ(script_test::ErrorOf([&] { call("part_system_layer", {system, script_test::Real(4242)}); }),
            "part_system_layer invalid argument 2 layer ID (4242) does not exist");
  EXPECT_EQ(ParticleSystem_All().size(), before + 1);  // nothing more was made
  EXPECT_EQ(ParticleSystem_GetLayer(h), kEffectsLayer);  // and the system kept its element
  // With an asset: its instance on that layer.
  RValue asset;
  RValue_SetRef(&asset, kParticleAssetRefTag, 0);
  const int32_t fromAsset =
      call("part_system_create_layer", {script_test::Real(kEffectsLayer), script_test::Bool(false), asset});
  ASSERT_NE(ParticleSystem_Get(fromAsset), nullptr);
  EXPECT_EQ(ParticleSystem_Get(fromAsset)->asset_index, 0);
  EXPECT_EQ(ParticleSystem_GetLayer(fromAsset), kEffectsLayer);
  RValue missing;
  RValue_SetRef(&missing, kParticleAssetRefTag, 9);
  EXPECT_EQ(script_test::ErrorOf([&] { call("part_system_create", {missing}); }),
            "part_system_create argument 1 invalid reference to (particle_system_resource) - requested 9");
}

// Two systems at one point on layers of depth 100 (green) and 300 (red): the
// layer of the lower depth is drawn last, so green is on top until the green
// system moves deeper.
TEST_F(ParticleLayers, LayerPassesDrawSystemsInLayerOrder) {
  if (!particletest::EnsureDevice()) GTEST_SKIP() << "no X display";
  orvbuild::GameFileBuilder b = LayerGame();
  b.room(0).add_layer("Back", 8, gamedata::LAYER_ASSETS, 300);
  Start(b);
  particletest::ResetDevice();
  const int32_t type = ParticleType_Create();
  ParticleType *t = ParticleType_Get(type);
  t->shape = 2;
  t->size_wiggle_x = t->size_wiggle_y = 0;
  // The room's own system draws elsewhere: out of the way.
  ParticleSystem_SetAutoDraw(ElementOn(g_RunRoom->GetLayerFromName("Effects"))->systemHandle, false);
  const int32_t front = ParticleSystem_Create(kEffectsLayer, true, -1);
  const int32_t back = ParticleSystem_Create(8, true, -1);
  ParticleSystem_CreateParticlesColour(front, 160, 120, type, 0x00FF00, 1);
  ParticleSystem_CreateParticlesColour(back, 160, 120, type, 0x0000FF, 1);
  const float area[4] = {0, 0, float(particletest::kWidth), float(particletest::kHeight)};
  Room_DrawLayers(area, LAYER_TYPE_ROOM);
  particletest::Rgb c = particletest::PixelAt(160, 120);
  EXPECT_GT(c.g, 200);
  EXPECT_LT(c.r, 50);

  particletest::ResetDevice();
  ParticleSystem_SetLayer(front, 8);
  ParticleSystem_SetLayer(back, kEffectsLayer);
  Room_DrawLayers(area, LAYER_TYPE_ROOM);
  c = particletest::PixelAt(160, 120);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 50);
}

}  // namespace
