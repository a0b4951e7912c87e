// Sequence elements made, placed, played and destroyed by the layer builtins in
// the running room: the element keeps its placement and the properties scripts
// override, the instance its play state; a sequence destroyed while it plays
// leaves its elements playing nothing.
#include <cmath>
#include <limits>
#include <string>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"

using namespace builtin_test;

namespace {

constexpr int32_t kLayerTag = 0x08000006;

orvbuild::GameFileBuilder ElementGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_walk");
  q.length = 60;
  q.speed = 1;
  q.speedType = 1;
  // Builtins stand in for the handlers: each call leaves one more map.
  q.functions = {{1, "ds_map_create"}};  // event_destroy
  b.add_sequence(1, "seq_idle").length = 10;
  // An instance track alone: obj_b shown for the whole sequence.
  orvbuild::SeqSequence& actor = b.add_sequence(2, "seq_actor");
  actor.length = 60;
  actor.speed = 1;
  actor.speedType = 1;
  orvbuild::SeqTrack track;
  track.type = "InstanceTrack";
  orvbuild::SeqKeyframe shown;
  shown.length = 60;
  orvbuild::SeqKey key;
  key.a = runtest::OBJ_B;
  shown.keys.push_back(key);
  track.keyframes.push_back(shown);
  actor.tracks.push_back(track);
  return b;
}

class LayerSequenceBuiltins : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(ElementGame());
    // After the load, which makes the global object with the collector's root container.
    SetUpBuiltins();
    ASSERT_TRUE(Sequence_Prepare());
    Take();
    Held layer = Call("layer_create", {Real(10), Str("Seqs")});
    layerId = int32_t(uint32_t(layer.v.i64));
  }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  int32_t NewElement(RValue sequence, double x = 0, double y = 0) {
    return int32_t(Num(Call("layer_sequence_create", {Str("Seqs"), Real(x), Real(y), sequence})));
  }
  static CLayerSequenceElement* ElementOf(int32_t id) {
    auto* e = static_cast<CLayerElementBase*>(g_RunRoom->GetElementFromID(id));
    return e != nullptr && LayerElement_Kind(e->kind) == LAYER_ELEMENT_SEQUENCE
               ? static_cast<CLayerSequenceElement*>(e)
               : nullptr;
  }
  static CSequenceInstance* InstanceOf(int32_t id) {
    const CLayerSequenceElement* e = ElementOf(id);
    return e != nullptr ? SequenceInstances::Get(e->sequenceInstance) : nullptr;
  }
  int32_t layerId = -1;
};

TEST_F(LayerSequenceBuiltins, ElementsAreMadeOnALayerAndStartAtOnceInTheRunningRoom) {
  EXPECT_EQ(ErrorOf("layer_sequence_create", {Str("Nowhere"), Real(0), Real(0), Str("seq_walk")}),
            "layer_sequence_create() - could not find specified layer in current room");
  EXPECT_EQ(ErrorOf("layer_sequence_create", {Str("Seqs"), Real(0), Real(0), Str("SEQ_WALK")}),
            "layer_sequence_create() - couldn't find specified sequence\n");
  EXPECT_EQ(ErrorOf("layer_sequence_create", {Str("Seqs"), Real(0), Real(0)}),
            "layer_sequence_create() - wrong number of arguments");
  EXPECT_EQ(ErrorOf("sequence_instance_exists", {}), "sequence_instance_exists() - wrong number of arguments");

  Held none = Call("sequence_instance_exists", {Real(0)});
  EXPECT_EQ(RValue_Kind(&none.v), uint32_t(VALUE_BOOL));
  EXPECT_EQ(none.v.real, 0);

  const int32_t id = NewElement(Str("seq_walk"), 12.5, -3);
  ASSERT_GE(id, 0);
  EXPECT_EQ(Num(Call("layer_sequence_get_x", {Real(id)})), 12.5);
  EXPECT_EQ(Num(Call("layer_sequence_get_y", {Real(id)})), -3);
  EXPECT_EQ(Num(Call("layer_sequence_exists", {Ref(kLayerTag, layerId), Real(id)})), 1);
  EXPECT_EQ(Num(Call("layer_sequence_exists", {Str("Seqs"), Undef()})), 0);
  EXPECT_EQ(Num(Call("layer_sequence_exists", {Str("Seqs"), Real(id + 100)})), 0);
  Held found = Call("sequence_instance_exists", {Real(0)});
  EXPECT_EQ(RValue_Kind(&found.v), uint32_t(VALUE_BOOL));
  EXPECT_EQ(found.v.real, 1);
  EXPECT_EQ(Call("sequence_instance_exists", {Real(1)}).v.real, 0);

  // Started at once: it plays on the next step.
  ASSERT_NE(InstanceOf(id), nullptr);
  Run_Step();
  EXPECT_EQ(Num(Call("layer_sequence_get_headpos", {Real(id)})), 1);
  EXPECT_EQ(Num(Call("layer_sequence_get_length", {Real(id)})), 60);
  EXPECT_EQ(Call("layer_sequence_get_sequence", {Real(id)}).v.obj, Call("sequence_get", {Real(0)}).v.obj);
  Held inst = Call("layer_sequence_get_instance", {Real(id)});
  EXPECT_EQ(Num(GetMember(inst.v, "headPosition")), 1);
  // Through a sequence struct too.
  Held seq = Call("sequence_get", {Str("seq_idle")});
  const int32_t idle = NewElement(seq.Copy());
  EXPECT_EQ(Num(Call("layer_sequence_get_length", {Real(idle)})), 10);
}

TEST_F(LayerSequenceBuiltins, SettersStoreOverrideAndWarnForMissingElements) {
  const int32_t id = NewElement(Str("seq_walk"));
  const struct {
    const char* setter;
    const char* getter;
    double value;
    uint16_t flag;
  } setters[] = {
      {"layer_sequence_x", "layer_sequence_get_x", 7, 0x4000},
      {"layer_sequence_y", "layer_sequence_get_y", -2, 0x4000},
      {"layer_sequence_angle", "layer_sequence_get_angle", 45, 0x0100},
      {"layer_sequence_xscale", "layer_sequence_get_xscale", 2, 0x8000},
      {"layer_sequence_yscale", "layer_sequence_get_yscale", 0.5, 0x8000},
      {"layer_sequence_alpha", nullptr, 0.25, 0x0400},
      {"layer_sequence_blend", nullptr, 255, 0x0400},
  };
  for (const auto& s : setters) {
    ElementOf(id)->overrideFlags = 0;
    Call(s.setter, {Real(id), Real(s.value)});
    EXPECT_EQ(ElementOf(id)->overrideFlags, s.flag) << s.setter;
    if (s.getter != nullptr) { EXPECT_EQ(Num(Call(s.getter, {Real(id)})), s.value) << s.getter; }
    CaptureConsole console;
    EXPECT_EQ(Num(Call(s.setter, {Real(id + 100), Real(1)})), -1);
    EXPECT_NE(console.text.find(std::string(s.setter) + "() - invalid sequence element specified"), std::string::npos)
        << console.text;
  }
  EXPECT_EQ(ElementOf(id)->alpha, 0.25f);
  EXPECT_EQ(ElementOf(id)->blend, 255u);
  // Getters of a missing element give their defaults.
  EXPECT_EQ(Num(Call("layer_sequence_get_x", {Real(id + 100)})), -1);
  EXPECT_EQ(Num(Call("layer_sequence_get_headdir", {Real(id + 100)})), 1);
  EXPECT_EQ(Num(Call("layer_sequence_is_paused", {Real(id + 100)})), -1);
  EXPECT_EQ(ErrorOf("layer_sequence_get_x", {}), "layer_sequence_get_x() - wrong number of arguments");
}

TEST_F(LayerSequenceBuiltins, HeadDirectionPauseAndPlayGoThroughTheInstance) {
  const int32_t id = NewElement(Str("seq_walk"));
  const struct {
    double set, expected;
  } heads[] = {{-5, 0}, {500, 60}, {12.5, 12.5}};
  for (const auto& h : heads) {
    Call("layer_sequence_headpos", {Real(id), Real(h.set)});
    EXPECT_EQ(Num(Call("layer_sequence_get_headpos", {Real(id)})), h.expected) << h.set;
    EXPECT_EQ(InstanceOf(id)->previousHead, float(h.expected));
  }
  // The head where it already is (current and previous) is not a move; a move
  // marks the element dirty.
  ElementOf(id)->changeMask[0] = ElementOf(id)->changeMask[1] = 0;
  Call("layer_sequence_headpos", {Real(id), Real(12.5)});
  EXPECT_EQ(ElementOf(id)->changeMask[1], 0u);
  Call("layer_sequence_headpos", {Real(id), Real(13)});
  EXPECT_NE(ElementOf(id)->changeMask[1], 0u);

  Call("layer_sequence_headdir", {Real(id), Real(0)});
  EXPECT_EQ(Num(Call("layer_sequence_get_headdir", {Real(id)})), 1);
  Call("layer_sequence_headdir", {Real(id), Real(-3)});
  EXPECT_EQ(Num(Call("layer_sequence_get_headdir", {Real(id)})), -1);

  Call("layer_sequence_speedscale", {Real(id), Real(2)});
  EXPECT_EQ(Num(Call("layer_sequence_get_speedscale", {Real(id)})), 2);
  Call("layer_sequence_pause", {Real(id)});
  EXPECT_EQ(Num(Call("layer_sequence_is_paused", {Real(id)})), 1);
  Run_Step();
  EXPECT_EQ(Num(Call("layer_sequence_get_headpos", {Real(id)})), 13);  // paused: no move
  Call("layer_sequence_play", {Real(id)});
  EXPECT_EQ(Num(Call("layer_sequence_is_paused", {Real(id)})), 0);

  // Playing a finished instance starts it again from its end or its start.
  CSequenceInstance* inst = InstanceOf(id);
  inst->finished = true;
  Call("layer_sequence_play", {Real(id)});
  EXPECT_EQ(inst->headPosition, 59);
  EXPECT_EQ(Num(Call("layer_sequence_is_finished", {Real(id)})), 0);
  inst->finished = true;
  inst->headDirection = 1;
  Call("layer_sequence_play", {Real(id)});
  EXPECT_EQ(inst->headPosition, 0);
  EXPECT_EQ(inst->previousHead, 0);

  // A play-once instance that finished plays on once a script puts its head
  // back inside: the element is dirty, so the next update runs and clears finished.
  Call("layer_sequence_headpos", {Real(id), Real(60)});
  Run_Step();
  ASSERT_EQ(Num(Call("layer_sequence_is_finished", {Real(id)})), 1);
  Call("layer_sequence_headpos", {Real(id), Real(30)});
  Run_Step();
  EXPECT_EQ(Num(Call("layer_sequence_is_finished", {Real(id)})), 0);
  Run_Step();
  EXPECT_GT(inst->headPosition, 30);
}

TEST_F(LayerSequenceBuiltins, DestroyRunsTheHandlerAndLeavesOtherKindsAlone) {
  const int32_t id = NewElement(Str("seq_walk"));
  const int32_t background = int32_t(Num(Call("layer_background_create", {Str("Seqs"), Real(-1)})));
  const int32_t maps = DsMap_LiveCount();
  Call("layer_sequence_destroy", {Real(background)});
  Run_Step();
  EXPECT_EQ(Num(Call("layer_background_exists", {Str("Seqs"), Real(background)})), 1);
  EXPECT_EQ(DsMap_LiveCount(), maps);

  Call("layer_sequence_destroy", {Real(id)});
  EXPECT_EQ(DsMap_LiveCount(), maps + 1);  // the destroy handler ran at once
  // Waiting for removal it is no longer a sequence element.
  EXPECT_EQ(Num(Call("layer_sequence_exists", {Str("Seqs"), Real(id)})), 0);
  Run_Step();
  EXPECT_EQ(Num(Call("layer_sequence_exists", {Str("Seqs"), Real(id)})), 0);
  EXPECT_EQ(Call("sequence_instance_exists", {Real(0)}).v.real, 0);
}

// A sequence made by script with a graphic track whose keyframe holds a sprite
// key, playing in an element, is destroyed: the element's instance keeps what
// it holds (its nodes and their tracks), finds no sequence on later steps, and
// nothing freed is read (the sanitizers watch).
TEST_F(LayerSequenceBuiltins, ASequenceDestroyedWhilePlayingLeavesItsElementsInstanceAsItIs) {
  Held made = Call("sequence_create");
  CSequence* native = nullptr;
  std::vector<int32_t> ids;
  SequenceManager::ListIds(&ids);
  for (int32_t i : ids)
    if (!SequenceManager::GetSequence(i)->fromGameData) native = SequenceManager::GetSequence(i);
  ASSERT_NE(native, nullptr);
  native->length = 20;
  native->playbackSpeed = 1;
  native->playbackSpeedType = kSpeedFramesPerStep;
  auto* track = new CSequenceBaseTrack(kTrackGraphic);
  ChannelMap keys;
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  keys.Insert(0, key);
  track->keyframeStore->AddKeyframe(false, false, keys, 0, 20);
  native->AddTrack(track, true);

  const int32_t id = NewElement(made.Copy());
  Held inst = Call("layer_sequence_get_instance", {Real(id)});
  for (int i = 0; i < 3; ++i) Run_Step();
  const size_t roots = InstanceOf(id)->roots.size();
  ASSERT_NE(roots, 0u);
  EXPECT_EQ(ErrorOf("sequence_destroy", {made.Copy()}), "");
  EXPECT_EQ(InstanceOf(id)->roots.size(), roots);
  for (int i = 0; i < 3; ++i) Run_Step();
  EXPECT_EQ(Num(Call("layer_sequence_get_length", {Real(id)})), -1);
  // The instance names a sequence index that no longer holds one.
  Held index = GetMember(inst.v, "sequence");
  EXPECT_EQ(RValue_Kind(&index.v), uint32_t(VALUE_REAL));
  Call("layer_sequence_destroy", {Real(id)});
  Run_Step();
}

// Hostile numbers from script leave a playing element sound: the head stays in
// the sequence or reads as NaN, and steps go on (the sanitizers watch).
TEST_F(LayerSequenceBuiltins, HostileSpeedsAndHeadsKeepTheElementSound) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Held seq = Call("sequence_get", {Real(0)});
  for (int32_t loop : {0, 1, 2}) {
    SetMember(seq.v, "loopmode", Real(loop));
    const int32_t id = NewElement(Str("seq_walk"));
    const struct {
      double speed, head;
    } cases[] = {{inf, 0}, {-inf, 30}, {nan, 10}, {1e30, 1e30}, {-1e30, -1e30}};
    for (const auto& c : cases) {
      Call("layer_sequence_speedscale", {Real(id), Real(c.speed)});
      Call("layer_sequence_headpos", {Real(id), Real(c.head)});
      Run_Step();
      Run_Step();
      const double head = Num(Call("layer_sequence_get_headpos", {Real(id)}));
      EXPECT_TRUE(std::isnan(head) || (head >= 0 && head <= 60)) << loop << " " << c.speed << " " << head;
    }
    Call("layer_sequence_destroy", {Real(id)});
    Run_Step();
  }
}

// An instance track without parameter tracks places its instance only where
// the element was changed by script (position, angle, scale); the instance
// points back at the sequence instance while it is driven, and pausing lets it go.
TEST_F(LayerSequenceBuiltins, InstanceTracksApplyWhatScriptsChangedOnTheElement) {
  const int32_t id = NewElement(Str("seq_actor"), 100, 50);
  Run_Step();
  CSequenceInstance* inst = InstanceOf(id);
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(inst->driven.size(), 1u);
  CInstance* actor = CInstance_Find(inst->driven.begin()->second.instanceId);
  ASSERT_NE(actor, nullptr);
  ASSERT_NE(actor->i_sequenceinstance, nullptr);
  EXPECT_EQ(actor->i_sequenceinstance, static_cast<QkObjectBase*>(inst->scriptObject));
  EXPECT_NE(actor->i_flags & 0x820000u, 0u);
  EXPECT_EQ(actor->i_x, 0);
  EXPECT_EQ(actor->i_imageangle, 0);
  Call("layer_sequence_x", {Real(id), Real(200)});
  Run_Step();
  EXPECT_EQ(actor->i_x, 200);
  EXPECT_EQ(actor->i_y, 50);
  EXPECT_EQ(actor->i_imageangle, 0);
  Call("layer_sequence_angle", {Real(id), Real(90)});
  Call("layer_sequence_xscale", {Real(id), Real(2)});
  Run_Step();
  EXPECT_NEAR(actor->i_imageangle, 90, 1e-4);
  EXPECT_NEAR(actor->i_imagescalex, 2, 1e-5);
  Call("layer_sequence_pause", {Real(id)});
  EXPECT_EQ(actor->i_sequenceinstance, nullptr);
  EXPECT_EQ(actor->i_flags & 0x20000u, 0u);
}

}  // namespace
