// Curve and sequence builtins on a loaded game: curves and sequences found by
// struct, reference and name, made and destroyed (never those of the game
// data), channels found and evaluated, tracks, keyframes and keys made by type
// number, the objects a sequence's instance tracks use, and the structs that
// stand for all of them once their native objects are gone.
#include <string>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/value/gc.h"

using namespace builtin_test;

namespace {

constexpr int32_t kObjectTag = 0x01000000;
constexpr int32_t kSequenceTag = 0x01000009;
constexpr int32_t kCurveTag = 0x0100000A;

orvbuild::SeqKeyframe InstanceKey(int32_t object, int32_t channel = 0) {
  orvbuild::SeqKeyframe k;
  k.frame = 0;
  k.length = 5;
  orvbuild::SeqKey key;
  key.channel = channel;
  key.a = object;
  k.keys.push_back(key);
  return k;
}

orvbuild::GameFileBuilder SequenceGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::SeqCurve& c = b.add_curve(0, "curve_ramp");
  c.channels = {{"x", 0, 16, {{0, 0}, {1, 10}}}, {"y", 0, 16, {{0, 4}, {1, 4}}}};
  orvbuild::SeqSequence& walk = b.add_sequence(0, "seq_walk");
  walk.length = 60;
  orvbuild::SeqTrack actors;
  actors.type = "InstanceTrack";
  // obj_b twice (two keyframes) and obj_a once: each object listed once, first
  // use first; a key without an object is left out.
  actors.keyframes = {InstanceKey(runtest::OBJ_B), InstanceKey(runtest::OBJ_A, 1), InstanceKey(-1)};
  actors.keyframes[1].frame = 10;
  actors.keyframes[2].frame = 20;
  orvbuild::SeqTrack nested = actors;
  nested.keyframes = {InstanceKey(runtest::OBJ_B)};
  actors.subTracks.push_back(nested);
  walk.tracks.push_back(actors);
  // A nested sequence's objects, met first: the reader lists tracks in the
  // reverse of their record order.
  orvbuild::SeqTrack inner;
  inner.type = "SequenceTrack";
  inner.keyframes = {InstanceKey(3)};
  walk.tracks.push_back(inner);
  orvbuild::SeqSequence& props = b.add_sequence(3, "seq_props");
  orvbuild::SeqTrack prop = actors;
  prop.subTracks.clear();
  prop.keyframes = {InstanceKey(runtest::OBJ_P)};
  props.tracks.push_back(prop);
  orvbuild::SeqSequence& twice = b.add_sequence(1, "seq_twice");
  twice.length = 30;
  // A track that owns a curve of its own (listed in the curve table after the game's).
  orvbuild::SeqTrack gain;
  gain.type = "RealTrack";
  gain.name = "gain";
  gain.parameter = 5;
  orvbuild::SeqCurve owned;
  owned.name = "curve_owned";
  owned.channels = {{"c", 0, 16, {{0, 1}, {1, 2}}}};
  gain.ownedCurves.push_back(owned);
  twice.tracks.push_back(gain);
  b.add_sequence(2, "seq_twice").length = 40;
  return b;
}

class SequenceBuiltins : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(SequenceGame());
    // After the load, which makes the global object with the collector's root container.
    SetUpBuiltins();
    Take();
  }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  static bool IsStruct(const Held& h) { return RValue_Kind(&h.v) == VALUE_OBJECT && h.v.obj != nullptr; }
};

TEST_F(SequenceBuiltins, CurvesAreFoundEvaluatedAndOnlyScriptCurvesDestroyed) {
  Held curve = Call("animcurve_get", {Ref(kCurveTag, 0)});
  ASSERT_TRUE(IsStruct(curve));
  // One struct per curve, however it is asked for.
  EXPECT_EQ(Call("animcurve_get", {Real(0)}).v.obj, curve.v.obj);
  EXPECT_EQ(Call("animcurve_get", {curve.Copy()}).v.obj, curve.v.obj);

  Held y = Call("animcurve_get_channel", {curve.Copy(), Str("y")});
  EXPECT_EQ(Call("animcurve_get_channel", {curve.Copy(), Real(1)}).v.obj, y.v.obj);
  EXPECT_EQ(Num(Call("animcurve_get_channel", {curve.Copy(), Str("Y")})), -1);  // names match exactly
  EXPECT_EQ(Num(Call("animcurve_get_channel", {Real(7), Real(0)})), -1);        // no such curve: quiet
  EXPECT_EQ(Num(Call("animcurve_get_channel_index", {curve.Copy(), Str("y")})), 1);
  EXPECT_EQ(Num(Call("animcurve_get_channel_index", {curve.Copy(), Str("z")})), -1);

  Held x = Call("animcurve_get_channel", {curve.Copy(), Real(0)});
  const struct {
    double at, expected;
  } samples[] = {{0, 0}, {0.25, 2.5}, {0.5, 5}, {1, 10}, {-1, 0}, {2, 10}};
  for (const auto& s : samples)
    EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {x.Copy(), Real(s.at)})), s.expected, 1e-4) << s.at;

  EXPECT_EQ(Num(Call("animcurve_exists", {curve.Copy()})), 1);
  EXPECT_EQ(Num(Call("animcurve_exists", {Real(99)})), 0);
  EXPECT_EQ(ErrorOf("animcurve_destroy", {curve.Copy()}),
            "animcurve_destroy() - can't delete a curve created in the IDE");
  EXPECT_EQ(Num(Call("animcurve_exists", {Real(0)})), 1);
  // A curve a track owns may go: the track forgets it (the sanitizers watch the
  // track's own end at shutdown).
  ASSERT_EQ(SequenceManager::GetSequence(1)->tracks.size(), 1u);
  ASSERT_EQ(SequenceManager::GetSequence(1)->tracks[0]->curves.size(), 1u);
  ASSERT_EQ(SequenceManager::GetSequence(1)->tracks[0]->curves[0], AnimCurveManager::GetCurve(1));
  EXPECT_EQ(ErrorOf("animcurve_destroy", {Real(1)}), "");
  EXPECT_EQ(Num(Call("animcurve_exists", {Real(1)})), 0);
  EXPECT_TRUE(SequenceManager::GetSequence(1)->tracks[0]->curves.empty());

  // A curve made by script leaves the table; its struct still holds the curve
  // (as a reference would the collected object), and a second destroy does nothing.
  Held made = Call("animcurve_create");
  ASSERT_TRUE(IsStruct(made));
  EXPECT_EQ(Num(Call("animcurve_exists", {made.Copy()})), 1);
  EXPECT_EQ(ErrorOf("animcurve_destroy", {made.Copy()}), "");
  EXPECT_EQ(Num(Call("animcurve_exists", {made.Copy()})), 0);
  Held again = Call("animcurve_get", {made.Copy()});
  EXPECT_EQ(again.v.obj, made.v.obj);
  EXPECT_EQ(ErrorOf("animcurve_destroy", {made.Copy()}), "");
}

TEST_F(SequenceBuiltins, CurveBuiltinsRefuseBadArgumentsWithTheirMessages) {
  Held curve = Call("animcurve_get", {Real(0)});
  Held seq = Call("sequence_get", {Real(0)});
  struct {
    const char* name;
    std::vector<RValue> args;
    const char* message;
  } cases[] = {
      {"animcurve_get", {}, "animcurve_get() - requires a curve ID"},
      {"animcurve_get", {seq.Copy()}, "animcurve_get() - specified curve not valid"},
      {"animcurve_get_channel", {curve.Copy()}, "animcurve_get_channel() - wrong number of arguments"},
      {"animcurve_get_channel", {seq.Copy(), Real(0)},
       "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
      {"animcurve_get_channel", {curve.Copy(), Real(2)},
       "animcurve_get_channel() - specified channel index out of range"},
      {"animcurve_get_channel", {curve.Copy(), Real(-1)},
       "animcurve_get_channel() - specified channel index out of range"},
      {"animcurve_get_channel_index", {curve.Copy()}, "animcurve_get_channel_index() - wrong number of arguments"},
      {"animcurve_get_channel_index", {curve.Copy(), Real(1)},
       "animcurve_get_channel() - second parameter must be channel name"},
      {"animcurve_channel_evaluate", {curve.Copy()}, "animcurve_channel_evaluate() - wrong number of arguments"},
      {"animcurve_channel_evaluate", {curve.Copy(), Real(0.5)},
       "animcurve_channel_evaluate() - first parameter is not valid animation curve channel"},
      {"animcurve_destroy", {}, "animcurve_destroy() - requires a curve ID or object"},
      {"animcurve_exists", {}, "animcurve_exists() - requires an animcurve ID or struct"},
      {"sequence_destroy", {}, "sequence_destroy() - requires a sequence ID or object"},
      {"sequence_destroy", {curve.Copy()}, "sequence_destroy() - specified sequence not valid"},
      {"sequence_destroy", {Real(0)}, "sequence_destroy() - can't delete a sequence created in the IDE"},
      {"sequence_get", {}, "sequence_get() - requires a sequence ID"},
      {"sequence_get", {Str("SEQ_WALK")}, "sequence_get() - specified sequence not valid"},
      {"sequence_exists", {}, "sequence_exists() - requires a sequence ID or struct"},
      {"sequence_track_new", {}, "sequencetrack_new() - requires a type parameter"},
      {"sequence_keyframe_new", {}, "sequencekeyframe_new() - requires a type parameter"},
      {"sequence_keyframedata_new", {}, "sequencekeyframedata_new() - requires a type parameter"},
      {"sequence_get_objects", {}, "sequence_get_objects() - wrong number of arguments"},
      {"sequence_instance_override_object", {Real(0), Real(0)},
       "sequence_instance_override_object() - wrong number of arguments"},
      {"sequence_instance_override_object", {seq.Copy(), Real(0), Real(100001)},
       "sequence_instance_override_object() - specified sequence instance is not valid"},
  };
  // Each call takes its arguments over.
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.name, std::move(c.args)), c.message) << c.name;
  // The game's sequence is still there after the refused destroy.
  EXPECT_EQ(Num(Call("sequence_exists", {Real(0)})), 1);
}

TEST_F(SequenceBuiltins, SequencesAreFoundByFirstExactNameStructOrReference) {
  Held byName = Call("sequence_get", {Str("seq_twice")});
  ASSERT_TRUE(IsStruct(byName));
  EXPECT_EQ(Call("sequence_get", {Ref(kSequenceTag, 1)}).v.obj, byName.v.obj);
  EXPECT_NE(Call("sequence_get", {Real(2)}).v.obj, byName.v.obj);
  EXPECT_EQ(Call("sequence_get", {byName.Copy()}).v.obj, byName.v.obj);
  EXPECT_EQ(Num(GetMember(byName.v, "length")), 30);
  EXPECT_EQ(Num(Call("sequence_exists", {Real(99)})), 0);
  // A name is not a reference: it is read as a number, which it is not.
  EXPECT_NE(ErrorOf("sequence_exists", {Str("seq_walk")}), "");

  Held made = Call("sequence_create");
  ASSERT_TRUE(IsStruct(made));
  EXPECT_EQ(Num(Call("sequence_exists", {made.Copy()})), 1);
  EXPECT_EQ(SetMember(made.v, "name", Str("seq_made")), "");
  EXPECT_EQ(Call("sequence_get", {Str("seq_made")}).v.obj, made.v.obj);
  {
    Held track = Call("sequence_track_new", {Real(1)});
    EXPECT_EQ(SetMember(track.v, "name", Str("kept_track")), "");
    EXPECT_EQ(SetMember(made.v, "tracks", Arr({track.Copy()})), "");
  }
  EXPECT_EQ(ErrorOf("sequence_destroy", {Str("seq_made")}), "");
  EXPECT_EQ(Num(Call("sequence_exists", {made.Copy()})), 0);
  // With the collector on, the struct a script still holds keeps what it had
  // until it is collected (and still holds a sequence); with the collector off
  // the sequence goes at once and its struct holds nothing.
  Held kept = GetMember(made.v, "length");
  EXPECT_EQ(RValue_Kind(&kept.v), uint32_t(VALUE_REAL));
  Held track = GetMember(made.v, "tracks", 0);
  EXPECT_EQ(Text(GetMember(track.v, "name")), "kept_track");
  EXPECT_EQ(Call("sequence_get", {made.Copy()}).v.obj, made.v.obj);
  Held second = Call("sequence_create");
  GC_Enable(false);
  EXPECT_EQ(ErrorOf("sequence_destroy", {second.Copy()}), "");
  GC_Enable(true);
  Held gone = GetMember(second.v, "length");
  EXPECT_EQ(RValue_Kind(&gone.v), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(ErrorOf("sequence_get", {second.Copy()}), "sequence_get() - specified sequence not valid");
}

TEST_F(SequenceBuiltins, TracksKeyframesAndKeysAreMadeByTypeNumber) {
  const struct {
    int32_t type;
    bool track, keyframe, key;
  } types[] = {
      {-1, false, false, false}, {0, false, false, false}, {1, true, true, true},    {2, true, true, true},
      {3, true, true, true},     {7, true, true, true},    {8, true, false, false},  {11, true, false, false},
      {12, false, false, false}, {13, true, true, true},   {14, true, true, true},   {15, false, true, true},
      {16, false, true, true},   {17, true, true, true},   {18, true, true, true},   {19, true, false, false},
      {20, false, false, false},
  };
  for (const auto& t : types) {
    EXPECT_EQ(ErrorOf("sequence_track_new", {Real(t.type)}), t.track ? "" : "Unsupported track type") << t.type;
    EXPECT_EQ(ErrorOf("sequence_keyframe_new", {Real(t.type)}), t.keyframe ? "" : "Unsupported keyframe type")
        << t.type;
    EXPECT_EQ(ErrorOf("sequence_keyframedata_new", {Real(t.type)}), t.key ? "" : "Unsupported keyframe type")
        << t.type;
    if (t.track) { EXPECT_EQ(Num(GetMember(Call("sequence_track_new", {Real(t.type)}).v, "type")), t.type); }
    if (t.keyframe) { EXPECT_EQ(Num(GetMember(Call("sequence_keyframe_new", {Real(t.type)}).v, "frame")), 0); }
    if (t.key) { EXPECT_EQ(Num(GetMember(Call("sequence_keyframedata_new", {Real(t.type)}).v, "channel")), -1); }
  }
  // Channels and points made by script are structs of their own classes.
  EXPECT_TRUE(IsStruct(Call("animcurve_channel_new")));
  EXPECT_TRUE(IsStruct(Call("animcurve_point_new")));
}

TEST_F(SequenceBuiltins, ObjectsOfInstanceTracksAreListedOnceEach) {
  Held objects = Call("sequence_get_objects", {Str("seq_walk")});
  ASSERT_EQ(RValue_Kind(&objects.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(objects.v.arr->length, 3);
  EXPECT_EQ(RValue_RefTag(&objects.v.arr->items[0]), kObjectTag);
  EXPECT_EQ(int32_t(uint32_t(objects.v.arr->items[0].i64)), runtest::OBJ_P);
  EXPECT_EQ(int32_t(uint32_t(objects.v.arr->items[1].i64)), runtest::OBJ_B);
  EXPECT_EQ(int32_t(uint32_t(objects.v.arr->items[2].i64)), runtest::OBJ_A);
  EXPECT_EQ(Items(Call("sequence_get_objects", {Str("seq_twice")})), "");
  // A struct that holds no sequence gives -1 without an error.
  Held curve = Call("animcurve_get", {Real(0)});
  EXPECT_EQ(script_test::ErrorOf([&] { EXPECT_EQ(Num(Call("sequence_get_objects", {curve.Copy()})), -1); }), "");
}

}  // namespace
