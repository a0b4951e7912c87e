// What scripts read and write on sequence structs: the settings of sequences and
// instances with their clamps and refused values, track lists and tags,
// keyframes with their channels in channel order, curve channels and points,
// and the refusal of an index on a member that is not an array.
#include <memory>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/gc.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_lists.h"

using namespace builtin_test;

namespace {

orvbuild::GameFileBuilder ScriptGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::SeqCurve& c = b.add_curve(0, "curve_ramp");
  c.channels = {{"x", 0, 16, {{0, 0}, {1, 10}}}};
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_walk");
  q.length = 60;
  for (const char* name : {"first", "second"}) {
    orvbuild::SeqTrack t;
    t.type = "GraphicTrack";
    t.name = name;
    orvbuild::SeqKeyframe k;
    k.frame = 4;
    k.length = 2;
    // Channels written out of order.
    for (int32_t ch : {2, 0, 1}) {
      orvbuild::SeqKey key;
      key.channel = ch;
      key.a = -1;
      k.keys.push_back(key);
    }
    t.keyframes.push_back(k);
    q.tracks.push_back(t);
  }
  orvbuild::SeqTrack gain;
  gain.type = "RealTrack";
  gain.name = "gain";
  gain.parameter = 5;
  q.tracks[0].subTracks.push_back(gain);
  return b;
}

class SequenceScript : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(ScriptGame());
    // After the load, which makes the global object with the collector's root container.
    SetUpBuiltins();
    Take();
    held = std::make_unique<Held>(Call("sequence_get", {Real(0)}));
  }
  void TearDown() override {
    held.reset();
    RunTrace::TearDown();
  }
  const RValue& Seq() const { return held->v; }
  static RValue Copy(const RValue& v) {
    RValue c;
    RValue_CopyNew(&c, &v);
    return c;
  }
  static double Num(const Held& h) { return RValue_ToReal(&h.v); }
  std::unique_ptr<Held> held;
};

TEST_F(SequenceScript, SequenceSettingsKeepTheirRangesAndRefuseAnIndex) {
  EXPECT_EQ(Text(GetMember(Seq(), "name")), "seq_walk");
  const struct {
    const char* member;
    double write, expected;
    bool printed;  // an out-of-range line on the console
  } writes[] = {
      {"loopmode", 2, 2, false},        {"loopmode", 3, 2, true},      {"loopmode", -1, 2, true},
      {"playbackSpeedType", 1, 1, false}, {"playbackSpeedType", 2, 1, true}, {"length", -5, 0, false},
      {"length", 90, 90, false},        {"volume", -1, 0, false},      {"volume", 0.5, 0.5, false},
      {"xorigin", 3.5, 3.5, false},     {"playbackSpeed", 30, 30, false},
  };
  for (const auto& w : writes) {
    CaptureConsole console;
    EXPECT_EQ(SetMember(Seq(), w.member, Real(w.write)), "") << w.member;
    EXPECT_EQ(Num(GetMember(Seq(), w.member)), w.expected) << w.member << " = " << w.write;
    EXPECT_EQ(console.text.find("out-of-bounds value") != std::string::npos, w.printed) << w.member;
  }
  EXPECT_EQ(SetMember(Seq(), "length", Real(1), 0), "trying to index a property which is not an array");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(Seq(), "volume", 0); }),
            "trying to index a property which is not an array");
  EXPECT_EQ(Num(GetMember(Seq(), "length")), 90);
}

TEST_F(SequenceScript, InstanceHeadIsClampedToItsSequenceAndDirectionKeptAtZero) {
  CSequenceInstance* native = SequenceInstances::Create();
  native->sequenceIndex = 0;
  RValue inst;
  RValue_SetUndefined(&inst);
  SequenceScript_SetValue(&inst, native);
  EXPECT_EQ(Call("sequence_get", {Real(0)}).v.obj, GetMember(inst, "sequence").v.obj);
  SetMember(inst, "headPosition", Real(500));
  EXPECT_EQ(native->headPosition, 60);
  EXPECT_EQ(native->previousHead, 60);
  SetMember(inst, "headPosition", Real(-2));
  EXPECT_EQ(Num(GetMember(inst, "headPosition")), 0);
  SetMember(inst, "headDirection", Real(-4));
  SetMember(inst, "headDirection", Real(0));
  EXPECT_EQ(Num(GetMember(inst, "headDirection")), -1);
  SetMember(inst, "volume", Real(-1));
  EXPECT_EQ(native->volume, 0);
  EXPECT_EQ(Num(GetMember(inst, "paused")), 0);
  // "paused" has no setter.
  SetMember(inst, "paused", Real(1));
  EXPECT_FALSE(native->paused);

  // The sequence member: a sequence struct or a listed index; anything else is
  // refused with a console line.
  const struct {
    RValue value;
    const char* line;
    int32_t index;
  } sequences[] = {
      {Real(7), "sequence property - specified sequence does not exist\n", 0},
      {Call("animcurve_get", {Real(0)}).Copy(), "sequence property - specified object is not a sequence\n", 0},
      {Call("sequence_create").Copy(), "setting sequence ID 1!!!\n", 1},
      {Real(0), "setting sequence ID 0!!!\n", 0},
  };
  for (const auto& s : sequences) {
    CaptureConsole console;
    SetMember(inst, "sequence", s.value);
    EXPECT_EQ(console.text, s.line);
    EXPECT_EQ(native->sequenceIndex, s.index);
  }
  native->sequenceIndex = -1;
  EXPECT_EQ(Num(GetMember(inst, "sequence")), -1);
  // The instance goes first: its struct then reads as nothing.
  SequenceInstances::Destroy(native);
  Held gone = GetMember(inst, "headPosition");
  EXPECT_EQ(RValue_Kind(&gone.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(SequenceScript, TracksListTheirSubTracksTagsAndKeyframes) {
  Held tracks = GetMember(Seq(), "tracks");
  ASSERT_EQ(RValue_Kind(&tracks.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(tracks.v.arr->length, 2);
  // In the sequence's own list order.
  const CSequence* native = SequenceManager::GetSequence(0);
  for (int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(Text(GetMember(tracks.v.arr->items[i], "name")), native->tracks[size_t(i)]->name);
  RValue first = tracks.v.arr->items[native->tracks[0]->name == "first" ? 0 : 1];
  EXPECT_EQ(Num(GetMember(first, "type")), 1);
  EXPECT_EQ(GetMember(Seq(), "tracks", 1).v.obj, tracks.v.arr->items[1].obj);
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(Seq(), "tracks", 2); }),
            "trying to access index 2 from an array with 2 elements");
  Held subs = GetMember(first, "tracks");
  ASSERT_EQ(subs.v.arr->length, 1);
  RValue gain = subs.v.arr->items[0];
  EXPECT_EQ(Num(GetMember(gain, "subType")), 5);
  EXPECT_EQ(Num(GetMember(gain, "interpolation")), 0);
  CaptureConsole console;
  SetMember(gain, "interpolation", Real(2));
  EXPECT_NE(console.text.find("Trying to set interpolation property of track to out-of-bounds value 2"),
            std::string::npos);
  SetMember(gain, "interpolation", Real(1));
  EXPECT_EQ(Num(GetMember(gain, "interpolation")), 1);

  // Tags: false twice hides once, true shows again.
  SetMember(first, "visible", Bool(false));
  SetMember(first, "visible", Bool(false));
  EXPECT_EQ(Num(GetMember(first, "visible")), 0);
  SetMember(first, "visible", Bool(true));
  EXPECT_EQ(Num(GetMember(first, "visible")), 1);
  SetMember(first, "enabled", Bool(false));
  EXPECT_EQ(Num(GetMember(first, "enabled")), 0);
  EXPECT_EQ(Num(GetMember(first, "linked")), 0);
  EXPECT_EQ(Num(GetMember(first, "linkedTrack")), -1);

  // Keyframes, and their key objects sorted by channel.
  Held keyframes = GetMember(first, "keyframes");
  ASSERT_EQ(keyframes.v.arr->length, 1);
  RValue keyframe = keyframes.v.arr->items[0];
  EXPECT_EQ(Num(GetMember(keyframe, "frame")), 4);
  EXPECT_EQ(Num(GetMember(keyframe, "length")), 2);
  Held channels = GetMember(keyframe, "channels");
  ASSERT_EQ(channels.v.arr->length, 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Num(GetMember(channels.v.arr->items[i], "channel")), i);
  EXPECT_EQ(GetMember(keyframe, "channels", 2).v.obj, channels.v.arr->items[2].obj);
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(keyframe, "channels", 5); }),
            "Channel with index 5 not found in keyframe");
  SetMember(keyframe, "frame", Real(8));
  EXPECT_EQ(Num(GetMember(keyframe, "frame")), 8);
  Held events = GetMember(Seq(), "messageEventKeyframes");
  EXPECT_EQ(Items(events), "");
}

// Tracks without keyframes (groups, clip masks) read -1 for their keyframes;
// each parameter kind has its own class and prototype.
TEST_F(SequenceScript, TrackClassesAndTracksWithoutAStore) {
  const struct {
    double type;
    const char* className;
    const char* prototype;
  } rows[] = {{1, "SequenceTrack", "SequenceTrackPrototype"},
              {3, "SequenceRealTrack", "SequenceRealTrackPrototype"},
              {4, "SequenceColourTrack", "SequenceColourPrototype"},
              {8, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype"},
              {19, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype"}};
  for (const auto& row : rows) {
    Held track = Call("sequence_track_new", {Real(row.type)});
    ASSERT_EQ(RValue_Kind(&track.v), uint32_t(VALUE_OBJECT)) << row.type;
    EXPECT_STREQ(track.v.obj->m_className, row.className);
    ASSERT_NE(track.v.obj->m_prototype, nullptr);
    EXPECT_STREQ(track.v.obj->m_prototype->m_className, row.prototype);
  }
  for (double type : {8, 11}) {
    Held track = Call("sequence_track_new", {Real(type)});
    Held keyframes = GetMember(track.v, "keyframes");
    EXPECT_EQ(RValue_Kind(&keyframes.v), uint32_t(VALUE_REAL)) << type;
    EXPECT_EQ(Num(keyframes), -1) << type;
  }
}

TEST_F(SequenceScript, CurveChannelsAndPointsAreReadAndWritten) {
  Held curve = Call("animcurve_get", {Real(0)});
  EXPECT_EQ(Text(GetMember(curve.v, "name")), "curve_ramp");
  Held channels = GetMember(curve.v, "channels");
  ASSERT_EQ(channels.v.arr->length, 1);
  RValue x = channels.v.arr->items[0];
  EXPECT_EQ(Text(GetMember(x, "name")), "x");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(x, "points", 2); }),
            "Trying to access entry 2 in an array with 2 elements");
  // Moving the last point is seen by the next evaluation.
  Held last = GetMember(x, "points", 1);
  EXPECT_EQ(Num(Call("animcurve_channel_evaluate", {Copy(x), Real(0.5)})), 5);
  SetMember(last.v, "value", Real(20));
  EXPECT_EQ(Num(Call("animcurve_channel_evaluate", {Copy(x), Real(0.5)})), 10);
}

// Names of the tracks of a list member, in order: "A,B,C".
std::string Names(const RValue& owner) {
  Held list = GetMember(owner, "tracks");
  std::string out;
  for (int32_t i = 0; RValue_Kind(&list.v) == VALUE_ARRAY && i < list.v.arr->length; ++i) {
    if (i > 0) out += ",";
    out += Text(GetMember(list.v.arr->items[i], "name"));
  }
  return out;
}

TEST_F(SequenceScript, TrackListsTakeTheArraysOrderAndTracksMoveBetweenLists) {
  Held made = Call("sequence_create");
  std::vector<std::unique_ptr<Held>> t;
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    t.push_back(std::make_unique<Held>(Call("sequence_track_new", {Real(1)})));
    SetMember(t.back()->v, "name", Str(name));
  }
  auto arr = [&](std::initializer_list<int> which) {
    std::vector<RValue> items;
    for (int w : which) items.push_back(t[size_t(w)]->Copy());
    return Arr(items);
  };
  EXPECT_EQ(SetMember(made.v, "tracks", arr({0, 1, 2})), "");
  EXPECT_EQ(Names(made.v), "A,B,C");
  {
    // Writing back what was read changes nothing.
    Held read = GetMember(made.v, "tracks");
    EXPECT_EQ(SetMember(made.v, "tracks", read.Copy()), "");
    EXPECT_EQ(Names(made.v), "A,B,C");
  }
  EXPECT_EQ(SetMember(made.v, "tracks", t[3]->Copy(), 3), "");  // the index after the last appends
  EXPECT_EQ(SetMember(made.v, "tracks", t[4]->Copy(), 5),
            "Array index 5 passed to tracks property is invalid\nYou can only overwrite an existing entry or add a "
            "new one just following the existing entries");
  EXPECT_EQ(SetMember(made.v, "tracks", t[4]->Copy(), 0), "");  // replaces A
  EXPECT_EQ(Names(made.v), "E,B,C,D");
  // A track listed twice keeps its first place.
  EXPECT_EQ(SetMember(made.v, "tracks", arr({4, 1, 4, 2, 3, 1})), "");
  EXPECT_EQ(Names(made.v), "E,B,C,D");
  EXPECT_EQ(SetMember(made.v, "tracks", Real(3), 0), "Parameter passed to tracks property is not a track");
  EXPECT_EQ(SetMember(made.v, "tracks", Arr({t[1]->Copy(), Real(5)})),
            "Entry 1 in array passed to tracks property is not a track");
  EXPECT_EQ(Names(made.v), "E,B,C,D");

  // A track moves from the sequence into another track; never under itself.
  EXPECT_EQ(SetMember(t[0]->v, "tracks", arr({1})), "");
  EXPECT_EQ(Names(made.v), "E,C,D");
  EXPECT_EQ(Names(t[0]->v), "B");
  EXPECT_EQ(SetMember(t[1]->v, "tracks", arr({0})), "A track cannot be placed under itself");
  EXPECT_EQ(SetMember(t[0]->v, "tracks", t[0]->Copy(), 1), "A track cannot be placed under itself");

  // Dropped tracks go back to their structs; the placed ones outlive the
  // scripts' references through collections.
  EXPECT_EQ(SetMember(made.v, "tracks", arr({3, 0})), "");
  t.clear();
  GC_Collect(4);
  EXPECT_EQ(Names(made.v), "D,A");
  Held a = GetMember(made.v, "tracks", 1);
  EXPECT_EQ(Names(a.v), "B");
}

TEST_F(SequenceScript, KeyframesAndChannelsAreWrittenOfTheirOwnKind) {
  Held track = Call("sequence_track_new", {Real(1)});
  Held other = Call("sequence_track_new", {Real(1)});
  Held k1 = Call("sequence_keyframe_new", {Real(1)});
  Held k2 = Call("sequence_keyframe_new", {Real(1)});
  Held real = Call("sequence_keyframe_new", {Real(3)});
  SetMember(k2.v, "frame", Real(10));
  EXPECT_EQ(SetMember(track.v, "keyframes", Arr({k1.Copy(), k2.Copy()})), "");
  Held frames = GetMember(track.v, "keyframes");
  ASSERT_EQ(frames.v.arr->length, 2);
  EXPECT_EQ(Num(GetMember(frames.v.arr->items[1], "frame")), 10);
  EXPECT_EQ(SetMember(track.v, "keyframes", real.Copy(), 2),
            "Keyframe of another kind of track passed to keyframes property");
  // Keyframes are shared references: another track may list the same one.
  EXPECT_EQ(SetMember(other.v, "keyframes", Arr({k1.Copy()})), "");
  EXPECT_EQ(GetMember(other.v, "keyframes", 0).v.obj, k1.v.obj);
  EXPECT_EQ(GetMember(track.v, "keyframes", 0).v.obj, k1.v.obj);
  EXPECT_EQ(SetMember(track.v, "keyframes", Real(1), 0), "Parameter passed to keyframes property is not a keyframe");
  EXPECT_EQ(SetMember(track.v, "keyframes", Arr({k1.Copy(), Real(2)})),
            "Invalid value found in keyframe array passed to keyframes property");
  // The sequence's event stores say the same in their own names.
  const struct {
    const char* member;
    const char* notKeyframe;
    const char* badIndex;
    const char* invalid;
  } eventStores[] = {{"messageEventKeyframes", "Parameter passed to messageEventKeyframes property is not a keyframe",
                 "Array index 3 passed to messageEventKeyframes property is invalid\nYou can only overwrite an "
                 "existing entry or add a new one just following the existing entries",
                 "Invalid value found in keyframe array passed to messageEventKeyframes property"},
                {"momentKeyframes", "Parameter passed to momentKeyframes property is not a keyframe",
                 "Array index 3 passed to momentKeyframes property is invalid\nYou can only overwrite an existing "
                 "entry or add a new one just following the existing entries",
                 "Invalid value found in keyframe array passed to momentKeyframes property"}};
  for (const auto& e : eventStores) {
    Held message = Call("sequence_keyframe_new", {Real(e.member[0] == 'm' && e.member[1] == 'e' ? 15 : 16)});
    EXPECT_EQ(SetMember(Seq(), e.member, Real(1), 0), e.notKeyframe);
    EXPECT_EQ(SetMember(Seq(), e.member, message.Copy(), 3), e.badIndex);
    EXPECT_EQ(SetMember(Seq(), e.member, Arr({Real(1)})), e.invalid);
  }
  // A store's own member takes whole arrays only.
  {
    RValue storeValue;
    RValue_SetUndefined(&storeValue);
    auto* native = static_cast<CSequenceBaseTrack*>(SequenceScript_Native(&track.v, kSeqKindTrack));
    ASSERT_NE(native, nullptr);
    SequenceScript_SetValue(&storeValue, native->keyframeStore);
    EXPECT_EQ(SetMember(storeValue, "keyframes", k1.Copy(), 0),
              "Can't currently set an individual element of the keyframes property");
    EXPECT_EQ(SetMember(storeValue, "keyframes", Arr({Real(1)})),
              "Invalid value found in keyframe array passed to keyframes property");
    EXPECT_EQ(SetMember(storeValue, "keyframes", Arr({k2.Copy(), k1.Copy()})), "");
    EXPECT_EQ(GetMember(track.v, "keyframes", 0).v.obj, k2.v.obj);
    EXPECT_EQ(SetMember(storeValue, "keyframes", Arr({k1.Copy(), k2.Copy()})), "");
  }

  // Channels: an indexed write renumbers the key; an array is read back in channel order.
  Held a = Call("sequence_keyframedata_new", {Real(1)});
  Held b = Call("sequence_keyframedata_new", {Real(1)});
  Held wrong = Call("sequence_keyframedata_new", {Real(3)});
  EXPECT_EQ(SetMember(k1.v, "channels", a.Copy(), 5), "");
  EXPECT_EQ(Num(GetMember(a.v, "channel")), 5);
  SetMember(b.v, "channel", Real(1));
  EXPECT_EQ(SetMember(k1.v, "channels", Arr({a.Copy(), b.Copy()})), "");
  Held channels = GetMember(k1.v, "channels");
  ASSERT_EQ(channels.v.arr->length, 2);
  EXPECT_EQ(channels.v.arr->items[0].obj, b.v.obj);
  EXPECT_EQ(channels.v.arr->items[1].obj, a.v.obj);
  EXPECT_EQ(SetMember(k1.v, "channels", wrong.Copy(), 0),
            "Keyframe channel of another kind of track passed to channels property");
  // So are keys: another keyframe may hold the same one.
  EXPECT_EQ(SetMember(k2.v, "channels", a.Copy(), 0), "");
  EXPECT_EQ(GetMember(k2.v, "channels", 0).v.obj, a.v.obj);
  {
    Held stillThere = GetMember(k1.v, "channels");
    ASSERT_EQ(RValue_Kind(&stillThere.v), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(stillThere.v.arr->length, 2);
  }
  EXPECT_EQ(SetMember(k1.v, "channels", Arr({Real(1)})),
            "Entry 0 in array passed to channels property is not an keyframe channel");

  // The sequence's event stores take keyframes of their own kinds.
  Held made = Call("sequence_create");
  Held message = Call("sequence_keyframe_new", {Real(15)});
  EXPECT_EQ(SetMember(made.v, "messageEventKeyframes", Arr({message.Copy()})), "");
  EXPECT_EQ(SetMember(made.v, "momentKeyframes", Arr({message.Copy()})),
            "Keyframe of another kind of track passed to momentKeyframes property");
  Held events = GetMember(made.v, "messageEventKeyframes");
  ASSERT_EQ(events.v.arr->length, 1);
  EXPECT_EQ(events.v.arr->items[0].obj, message.v.obj);
}

TEST_F(SequenceScript, KeyMembersOfEveryKindAreReadAndWritten) {
  const struct {
    int32_t type;
    const char* member;
    double write, expected;
  } fields[] = {
      {1, "spriteIndex", 4, 4},   {14, "objectIndex", 2, 2}, {18, "particleSystemIndex", 3, 3},
      {2, "soundIndex", 5, 5},    {2, "emitterIndex", 1, 1}, {2, "playbackMode", 1, 1},
      {13, "imageIndex", 7, 7},   {5, "value", 2, 1},        {17, "wrap", 1, 1},
      {17, "wrapMode", 2, 2},     {17, "origin", 4, 4},      {17, "fontIndex", 9, 9},
      {3, "value", 0.5, 0.5},     {1, "channel", 6, 6},
  };
  for (const auto& f : fields) {
    Held key = Call("sequence_keyframedata_new", {Real(f.type)});
    EXPECT_EQ(SetMember(key.v, f.member, Real(f.write)), "") << f.type << " " << f.member;
    EXPECT_EQ(Num(GetMember(key.v, f.member)), f.expected) << f.type << " " << f.member;
    EXPECT_EQ(SetMember(key.v, f.member, Real(1), 0), "trying to index a property which is not an array");
  }

  Held text = Call("sequence_keyframedata_new", {Real(17)});
  SetMember(text.v, "text", Str("hi"));
  EXPECT_EQ(Text(GetMember(text.v, "text")), "hi");
  SetMember(text.v, "alignmentH", Real(2));
  SetMember(text.v, "alignmentV", Real(0x301));  // only the low byte is kept
  Held h = GetMember(text.v, "alignmentH");
  Held v = GetMember(text.v, "alignmentV");
  EXPECT_EQ(RValue_Kind(&h.v), uint32_t(VALUE_INT32));
  EXPECT_EQ(h.v.i32, 2);
  EXPECT_EQ(v.v.i32, 1);

  // Colours: [alpha, red, green, blue] in 0..1; one byte by index.
  Held colour = Call("sequence_keyframedata_new", {Real(4)});
  EXPECT_EQ(SetMember(colour.v, "colour", Arr({Real(1), Real(1), Real(0), Real(0.5)})), "");
  EXPECT_EQ(Items(GetMember(colour.v, "color")), "1,1,0,0.498039");
  EXPECT_EQ(SetMember(colour.v, "colour", Real(0), 2), "");  // green
  EXPECT_EQ(SetMember(colour.v, "colour", I32(300), 1), "");  // above a byte: 255
  EXPECT_EQ(Num(GetMember(colour.v, "colour", 1)), 1);
  EXPECT_EQ(SetMember(colour.v, "colour", Real(0), 4),
            "Specified array index 4 out of range trying to set colour track key value");
  EXPECT_EQ(SetMember(colour.v, "colour", Arr({Real(1)})), "Invalid array passed to color property");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(colour.v, "colour", 4); }),
            "trying to access index 4 from an array with 4 elements");

  // Curves of the table; a plain value takes the curve away. The key is held
  // as a script's variable would hold it: the collections below run.
  Held real = Call("sequence_keyframedata_new", {Real(3)});
  const GCOwnerScope keepKey(real.v.obj);
  EXPECT_EQ(Num(GetMember(real.v, "curve")), -1);
  Held curve = Call("animcurve_get", {Real(0)});
  EXPECT_EQ(SetMember(real.v, "curve", curve.Copy()), "");
  EXPECT_EQ(GetMember(real.v, "curve").v.obj, curve.v.obj);
  EXPECT_EQ(SetMember(real.v, "curve", Real(9)), "Invalid curve passed to curve property of keyframe channel");
  // A struct that holds no curve is a value like any other: the integer
  // conversion refuses it with its own words, and the curve stays.
  {
    Held plain = Call("json_parse", {Str("{}")});
    const std::string refused = "I32 argument incorrect type " + std::to_string(VALUE_OBJECT);
    EXPECT_EQ(SetMember(real.v, "curve", plain.Copy()), refused);
    RValue sequence;
    RValue_CopyNew(&sequence, &Seq());
    EXPECT_EQ(SetMember(real.v, "curve", sequence), refused);  // a sequence is not a curve
    EXPECT_EQ(GetMember(real.v, "curve").v.obj, curve.v.obj);
  }
  // A curve out of the table becomes the key's own: it keeps it when the
  // script lets go, and evaluation samples it.
  {
    Held own = Call("animcurve_create");
    Call("animcurve_destroy", {own.Copy()});
    EXPECT_EQ(SetMember(real.v, "curve", own.Copy()), "");
    EXPECT_EQ(GetMember(real.v, "curve").v.obj, own.v.obj);
    auto* key = static_cast<CRealTrackKey*>(SequenceScript_Native(&real.v, kSeqKindKeyData));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->hasCurveObject);
    EXPECT_EQ(key->curveIndex, -1);
  }
  for (int i = 0; i < 2; ++i) GC_Collect(4);
  {
    Held kept = GetMember(real.v, "curve");
    EXPECT_EQ(RValue_Kind(&kept.v), uint32_t(VALUE_OBJECT));
  }
  SetMember(real.v, "value", Real(2));
  EXPECT_EQ(Num(GetMember(real.v, "curve")), -1);

  // Nested sequences: a sequence struct or a listed index.
  Held nested = Call("sequence_keyframedata_new", {Real(7)});
  EXPECT_EQ(Num(GetMember(nested.v, "sequence")), -1);
  EXPECT_EQ(SetMember(nested.v, "sequence", Real(0)), "");
  EXPECT_EQ(GetMember(nested.v, "sequence").v.obj, Seq().obj);
  EXPECT_EQ(SetMember(nested.v, "sequence", Real(5)),
            "Invalid sequence passed to sequence property of keyframe channel");
  {
    Held plain = Call("json_parse", {Str("{}")});
    EXPECT_EQ(SetMember(nested.v, "sequence", plain.Copy()),
              "I32 argument incorrect type " + std::to_string(VALUE_OBJECT));
    EXPECT_EQ(SetMember(nested.v, "sequence", curve.Copy()),
              "I32 argument incorrect type " + std::to_string(VALUE_OBJECT));
    EXPECT_EQ(GetMember(nested.v, "sequence").v.obj, Seq().obj);
  }

  // Message texts.
  Held message = Call("sequence_keyframedata_new", {Real(15)});
  EXPECT_EQ(SetMember(message.v, "events", Arr({Str("a"), Str("b")})), "");
  EXPECT_EQ(SetMember(message.v, "events", Str("c"), 2), "");
  EXPECT_EQ(Items(GetMember(message.v, "events")), "a,b,c");
  EXPECT_EQ(SetMember(message.v, "events", Str("d"), 4),
            "Array index 4 passed to events property is invalid\nYou can only overwrite an existing entry or add a "
            "new one just following the existing entries");
  EXPECT_EQ(SetMember(message.v, "events", Arr({Str("x"), Real(1)})),
            "Entry 1 in array passed to events property is not a string");
  EXPECT_EQ(SetMember(message.v, "events", Real(1), 0), "Parameter passed to events property is not a string");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(message.v, "events", 3); }),
            "Trying to access entry 3 in an array with 3 elements");
}

TEST_F(SequenceScript, CurvesAreBuiltFromChannelsAndPointsMadeByScript) {
  Held curve = Call("animcurve_create");
  Held channel = Call("animcurve_channel_new");
  Held p0 = Call("animcurve_point_new");
  Held p1 = Call("animcurve_point_new");
  SetMember(p1.v, "posx", Real(1));
  SetMember(p1.v, "value", Real(8));
  EXPECT_EQ(SetMember(channel.v, "points", Arr({p0.Copy(), p1.Copy()})), "");
  EXPECT_EQ(SetMember(curve.v, "channels", channel.Copy(), 0), "");
  SetMember(channel.v, "name", Str("ramp"));
  EXPECT_EQ(Num(Call("animcurve_get_channel_index", {curve.Copy(), Str("ramp")})), 0);
  EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {channel.Copy(), Real(0.25)})), 2, 1e-4);
  // A point moved by index is seen at once.
  Held p2 = Call("animcurve_point_new");
  SetMember(p2.v, "posx", Real(1));
  SetMember(p2.v, "value", Real(4));
  EXPECT_EQ(SetMember(channel.v, "points", p2.Copy(), 1), "");
  EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {channel.Copy(), Real(0.5)})), 2, 1e-4);
  EXPECT_EQ(SetMember(channel.v, "points", p2.Copy(), 3),
            "Array index 3 passed to points property is invalid\nYou can only overwrite an existing entry or add a "
            "new one just following the existing entries");
  EXPECT_EQ(SetMember(channel.v, "points", Arr({p0.Copy(), Real(1)})),
            "Entry 1 in array passed to points property is not a point");
  EXPECT_EQ(SetMember(curve.v, "channels", Real(1), 0),
            "Parameter passed to channels property is not an animation curve channel");
  EXPECT_EQ(SetMember(curve.v, "channels", Arr({channel.Copy(), Real(1)})),
            "Entry 1 in array passed to channels property is not an animation curve channel");
  EXPECT_EQ(SetMember(curve.v, "channels", channel.Copy(), 2),
            "Array index 2 passed to channels property is invalid\nYou can only overwrite an existing entry or add a "
            "new one just following the existing entries");
  // Writing the name resamples first: the point moved before it is seen.
  SetMember(p2.v, "value", Real(6));
  SetMember(channel.v, "name", Str("ramp"));
  EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {channel.Copy(), Real(0.5)})), 3, 1e-4);
  // Channels and points are shared references: a channel sits in a second
  // curve, a point in a second channel, and a change to the point shows in both.
  Held second = Call("animcurve_create");
  EXPECT_EQ(SetMember(second.v, "channels", Arr({channel.Copy()})), "");
  Held other = Call("animcurve_channel_new");
  EXPECT_EQ(SetMember(other.v, "points", Arr({p2.Copy(), p0.Copy()})), "");
  SetMember(p2.v, "posx", Real(0));
  SetMember(p0.v, "posx", Real(1));
  EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {other.Copy(), Real(0.5)})), 3, 1e-4);
  EXPECT_NEAR(Num(Call("animcurve_channel_evaluate", {channel.Copy(), Real(0.5)})), 3, 1e-4);
  // Destroying the first curve takes it out of the table only: scripts keep it
  // and its channel, which the second curve still lists.
  Call("animcurve_destroy", {curve.Copy()});
  EXPECT_EQ(Num(Call("animcurve_exists", {curve.Copy()})), 0);
  EXPECT_EQ(Num(Call("animcurve_exists", {second.Copy()})), 1);
  EXPECT_EQ(GetMember(curve.v, "channels", 0).v.obj, channel.v.obj);
  EXPECT_EQ(GetMember(second.v, "channels", 0).v.obj, channel.v.obj);
  EXPECT_EQ(Text(GetMember(channel.v, "name")), "ramp");
}

TEST_F(SequenceScript, ClipMasksTakeOneMaskAndOneSubjectInPlace) {
  Held clip = Call("sequence_track_new", {Real(8)});
  Held mask = Call("sequence_track_new", {Real(9)});
  Held mask2 = Call("sequence_track_new", {Real(9)});
  Held subject = Call("sequence_track_new", {Real(10)});
  SetMember(mask.v, "name", Str("M"));
  SetMember(mask2.v, "name", Str("M2"));
  SetMember(subject.v, "name", Str("S"));
  EXPECT_EQ(Num(GetMember(clip.v, "mask")), -1);
  EXPECT_EQ(SetMember(clip.v, "mask", mask.Copy()), "");
  EXPECT_EQ(SetMember(clip.v, "subject", subject.Copy()), "");  // goes first
  EXPECT_EQ(Names(clip.v), "S,M");
  EXPECT_EQ(GetMember(clip.v, "mask").v.obj, mask.v.obj);
  EXPECT_EQ(SetMember(clip.v, "mask", mask2.Copy()), "");  // in the old one's place
  EXPECT_EQ(Names(clip.v), "S,M2");
  EXPECT_EQ(SetMember(clip.v, "mask", subject.Copy()), "Attempting to set mask track to an invalid value");
  EXPECT_EQ(SetMember(clip.v, "subject", Real(3)), "Attempting to set subject track to an invalid value");
  // The replaced mask is loose again and may go elsewhere.
  Held other = Call("sequence_track_new", {Real(8)});
  EXPECT_EQ(SetMember(other.v, "mask", mask.Copy()), "");
  EXPECT_EQ(Names(other.v), "M");
}

// A loose track (made by script, placed nowhere) with a sub-track and a keyframe
// goes with its struct, its sub-track with it; the keyframe, which a script
// still holds, stays with that script (the sanitizers watch the collector's passes).
TEST_F(SequenceScript, LooseTracksGoWithTheirStructsAndTakeTheirPartsAlong) {
  auto sub = std::make_unique<Held>(Call("sequence_track_new", {Real(1)}));
  Held keyframe = Call("sequence_keyframe_new", {Real(1)});
  {
    Held loose = Call("sequence_track_new", {Real(1)});
    EXPECT_EQ(SetMember(loose.v, "tracks", Arr({sub->Copy()})), "");
    EXPECT_EQ(SetMember(sub->v, "keyframes", Arr({keyframe.Copy()})), "");
  }
  sub.reset();
  // Values the test holds are no roots of the collector: a global keeps this one.
  g_GlobalObject->AddValueMember("test_keyframe", &keyframe.v, MEMBER_WRITABLE);
  for (int i = 0; i < 3; ++i) GC_Collect(4);
  Held kept = GetMember(keyframe.v, "frame");
  EXPECT_EQ(RValue_Kind(&kept.v), uint32_t(VALUE_REAL));
  // The loose track's sub-track had no other holder: it went with it.
  EXPECT_EQ(SetMember(keyframe.v, "frame", Real(3)), "");
  // A track taken out of a list belongs to its struct again and may be placed anew.
  Held made = Call("sequence_create");
  Held a = Call("sequence_track_new", {Real(1)});
  g_GlobalObject->AddValueMember("test_track", &a.v, MEMBER_WRITABLE);
  SetMember(made.v, "tracks", Arr({a.Copy()}));
  SetMember(made.v, "tracks", Arr({}));
  for (int i = 0; i < 2; ++i) GC_Collect(4);
  EXPECT_EQ(SetMember(a.v, "name", Str("again")), "");
  EXPECT_EQ(SetMember(made.v, "tracks", Arr({a.Copy()})), "");
  EXPECT_EQ(Names(made.v), "again");
}

// An instance's active tracks are nodes whose members give the track, the values
// the sequence evaluated and the transform scripts may change.
TEST_F(SequenceScript, EvaluationNodesShowTheirTrackAndValues) {
  CSequenceInstance* native = SequenceInstances::Create();
  native->sequenceIndex = 0;
  SequenceInstance_Update(native, SequencePlacement{}, -1, false, false, 60);
  RValue inst;
  RValue_SetUndefined(&inst);
  SequenceScript_SetValue(&inst, native);
  Held nodes = GetMember(inst, "activeTracks");
  ASSERT_EQ(RValue_Kind(&nodes.v), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(nodes.v.arr->length, 2);
  RValue node = nodes.v.arr->items[0];
  EXPECT_EQ(GetMember(node, "track").v.obj, GetMember(Seq(), "tracks", 0).v.obj);
  EXPECT_EQ(Num(GetMember(node, "parent")), -1);
  EXPECT_EQ(Num(GetMember(node, "scalex")), 1);
  EXPECT_EQ(SetMember(node, "posx", Real(12)), "");
  EXPECT_EQ(native->roots[0]->matrix[12], 12);
  EXPECT_EQ(Num(GetMember(node, "matrix", 12)), 12);
  EXPECT_EQ(Items(GetMember(node, "colormultiply")), "1,1,1,1");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(node, "matrix", 16); }),
            "trying to access index 16 from an array with 16 elements");
  EXPECT_EQ(SetMember(node, "posx", Real(1), 0), "trying to index a property which is not an array");
  // What another kind of track picks reads as none: -1, and for the instance an
  // instance reference to noone (-4), even when the node's slot held one before.
  native->roots[0]->instanceID = 100001;
  native->roots[0]->emitterIndex = 3;
  Held instance = GetMember(node, "instanceID");
  ASSERT_EQ(RValue_Kind(&instance.v), uint32_t(VALUE_REF));
  EXPECT_EQ(RValue_RefTag(&instance.v), 0x04000001);
  EXPECT_EQ(int32_t(uint32_t(instance.v.i64)), -4);
  EXPECT_EQ(Num(GetMember(node, "emitterIndex")), -1);
}

}  // namespace

namespace {

// The first root node of a fresh instance of the test sequence (a graphic
// track's), with its marks cleared.
TrackEvalNode* FirstNode(RValue* out) {
  CSequenceInstance* native = SequenceInstances::Create();
  native->sequenceIndex = 0;
  SequenceInstance_Update(native, SequencePlacement{}, -1, false, false, 60);
  RValue_SetUndefined(out);
  SequenceScript_SetValue(out, native->roots[0]);
  native->roots[0]->setMask = 0;
  native->roots[0]->scriptSetFlags = 0;
  return native->roots[0];
}

}  // namespace

// Each value a script writes marks its parameter (and origin and image writes
// their script flag), as a sub-track setting it would; a transform write makes
// the matrix again.
TEST_F(SequenceScript, NodeWritesMarkTheirParameters) {
  RValue value;
  TrackEvalNode* n = FirstNode(&value);
  struct Write {
    const char* member;
    double value;
    int32_t parameter;
    uint8_t flag;
  };
  const Write writes[] = {
      {"posx", 3, 14, 0},        {"posy", 4, 14, 0},       {"rotation", 90, 8, 0},     {"scalex", 2, 15, 0},
      {"scaley", 3, 15, 0},      {"xorigin", 1, 16, 0x1},  {"yorigin", 1, 16, 0x2},    {"gain", 0.5, 5, 0},
      {"pitch", 2, 6, 0},        {"falloffRef", 9, 7, 0},  {"falloffMax", 99, 7, 0},   {"falloffFactor", 3, 7, 0},
      {"imageindex", 2, 18, 0x8}, {"imagespeed", 0.5, 17, 0x4},
  };
  for (const Write& w : writes) {
    n->setMask = 0;
    n->scriptSetFlags = 0;
    EXPECT_EQ(SetMember(value, w.member, Real(w.value)), "") << w.member;
    EXPECT_EQ(n->setMask, uint64_t(1) << w.parameter) << w.member;
    EXPECT_EQ(n->scriptSetFlags, w.flag) << w.member;
    EXPECT_EQ(Num(GetMember(value, w.member)), w.value) << w.member;
  }
  // Scaled (2, 3), turned by 90 degrees about the origin (1, 1), placed at (3, 4).
  EXPECT_NEAR(n->matrix[0], 0, 1e-6);
  EXPECT_NEAR(n->matrix[1], -2, 1e-6);
  EXPECT_NEAR(n->matrix[4], 3, 1e-6);
  // One element of the matrix marks nothing; the whole matrix marks rotation,
  // position and scale.
  n->setMask = 0;
  EXPECT_EQ(SetMember(value, "matrix", Real(7), 13), "");
  EXPECT_EQ(n->matrix[13], 7);
  EXPECT_EQ(n->setMask, 0u);
  EXPECT_EQ(SetMember(value, "matrix", Real(7), 16), "Trying to access index 16 from an array with 16 elements");
  EXPECT_EQ(SetMember(value, "matrix", Arr({Real(1)})), "Invalid array passed to matrix property");
  EXPECT_NEAR(n->matrix[0], 0, 1e-6);  // unchanged by the refused write
  EXPECT_NEAR(n->matrix[1], -2, 1e-6);
  std::vector<RValue> identity;
  for (int k = 0; k < 16; ++k) identity.push_back(Real(k % 5 == 0 ? 1 : 0));
  EXPECT_EQ(SetMember(value, "matrix", Arr(identity)), "");
  EXPECT_EQ(n->matrix[1], 0);
  EXPECT_EQ(n->setMask, (uint64_t(1) << 8) | (uint64_t(1) << 14) | (uint64_t(1) << 15));
}

// Colour factors read and write alpha first, whole (an array, or a colour
// number 0xAARRGGBB) or one by index; the alias spellings name the same values;
// wrong shapes are refused untouched. Whole writes mark the blend parameter.
TEST_F(SequenceScript, NodeColourFactorsAreAlphaFirst) {
  RValue value;
  TrackEvalNode* n = FirstNode(&value);
  EXPECT_EQ(SetMember(value, "colormultiply", Arr({Real(0.5), Real(1), Real(0.25), Real(0)})), "");
  EXPECT_EQ(n->setMask, uint64_t(1) << 10);
  EXPECT_EQ(n->colormultiply[0], 1.0f);
  EXPECT_EQ(n->colormultiply[1], 0.25f);
  EXPECT_EQ(n->colormultiply[2], 0.0f);
  EXPECT_EQ(n->colormultiply[3], 0.5f);
  EXPECT_EQ(Items(GetMember(value, "colourmultiply")), "0.5,1,0.25,0");
  n->setMask = 0;
  EXPECT_EQ(SetMember(value, "colouradd", Real(0.75), 2), "");
  EXPECT_EQ(n->coloradd[1], 0.75f);
  EXPECT_EQ(n->setMask, 0u);
  EXPECT_EQ(Items(GetMember(value, "coloradd")), "0,0,0.75,0");
  EXPECT_EQ(Num(GetMember(value, "coloradd", 2)), 0.75);
  EXPECT_EQ(SetMember(value, "coloradd", Arr({Real(1), Real(1)})), "Invalid array passed to colorAdd property");
  EXPECT_EQ(SetMember(value, "colormultiply", Arr({Real(1)})), "Invalid array passed to colorMultiply property");
  EXPECT_EQ(SetMember(value, "coloradd", Real(1), 4), "Trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(SetMember(value, "coloradd", Real(1), -1), "Trying to access index -1 from an array with 4 elements");
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(value, "coloradd", 4); }),
            "trying to access index 4 from an array with 4 elements");
  EXPECT_EQ(Items(GetMember(value, "coloradd")), "0,0,0.75,0");
  EXPECT_EQ(n->setMask, 0u);
  // A colour number: alpha 0x80 / 255, red 1, green 0, blue 0.
  EXPECT_EQ(SetMember(value, "colormultiply", Real(double(0x80FF0000u))), "");
  EXPECT_NEAR(n->colormultiply[3], 128.0 / 255, 1e-6);
  EXPECT_EQ(n->colormultiply[0], 1.0f);
  EXPECT_EQ(n->colormultiply[1], 0.0f);
  EXPECT_EQ(n->colormultiply[2], 0.0f);
  EXPECT_EQ(n->setMask, uint64_t(1) << 10);
  EXPECT_EQ(SetMember(value, "coloradd", Real(double(0x00000040u))), "");
  EXPECT_NEAR(n->coloradd[2], 64.0 / 255, 1e-6);
  EXPECT_EQ(n->setMask, (uint64_t(1) << 10) | (uint64_t(1) << 9));
}

// Text members belong to text-track nodes: there they read the node's values,
// take writes and mark their parameter; elsewhere they read the default and
// ignore writes.
TEST_F(SequenceScript, TextMembersBelongToTextNodes) {
  RValue graphicValue;
  TrackEvalNode* graphic = FirstNode(&graphicValue);
  Held textTrack = Call("sequence_track_new", {Real(17)});
  auto* text = new TrackEvalNode();
  text->SetTrack(static_cast<CSequenceBaseTrack*>(SequenceScript_Native(&textTrack.v, kSeqKindTrack)));
  ASSERT_NE(text->track, nullptr);
  RValue textValue;
  RValue_SetUndefined(&textValue);
  SequenceScript_SetValue(&textValue, text);
  struct Member {
    const char* name;
    double write;
    double elsewhere;  // what other nodes read
    int32_t parameter;  // -1: marks nothing
  };
  const Member members[] = {
      {"frameSizeX", 50, -1, 20},       {"frameSizeY", 20, -1, 20},      {"characterSpacing", 2, -1, 21},
      {"lineSpacing", 3, -1, 22},       {"paragraphSpacing", 4, -1, 23}, {"thickness", 0.5, 0, 24},
      {"glowStart", 3, 0, 26},          {"glowEnd", 9, 0, 27},           {"outlineDist", 2, 0, 29},
      {"shadowSoftness", 1, 0, 31},     {"shadowOffsetX", 5, 0, 32},     {"shadowOffsetY", 6, 0, 32},
      {"effectsEnabled", 1, 0, -1},     {"glowEnabled", 1, 0, -1},       {"outlineEnabled", 1, 0, -1},
      {"dropShadowEnabled", 1, 0, -1},
  };
  for (const Member& m : members) {
    text->setMask = graphic->setMask = 0;
    EXPECT_EQ(SetMember(textValue, m.name, Real(m.write)), "") << m.name;
    EXPECT_EQ(Num(GetMember(textValue, m.name)), m.write) << m.name;
    EXPECT_EQ(text->setMask, m.parameter < 0 ? 0 : uint64_t(1) << m.parameter) << m.name;
    EXPECT_EQ(SetMember(graphicValue, m.name, Real(m.write)), "") << m.name;
    EXPECT_EQ(Num(GetMember(graphicValue, m.name)), m.elsewhere) << m.name;
    EXPECT_EQ(graphic->setMask, 0u) << m.name;
  }
  EXPECT_EQ(graphic->frameSize[0], 0.0f);
  EXPECT_EQ(graphic->textEffects.thickness, 0.0f);

  // Effect colours: alpha first, each 0..1, kept as the colour word and alpha.
  struct Colour {
    const char* name;
    const char* initially;
    uint32_t TrackEvalTextEffects::*word;
    int32_t parameter;
  };
  const Colour colours[] = {
      {"coreColour", "1,1,1,1", &TrackEvalTextEffects::coreColour, 25},
      {"glowColor", "1,1,1,1", &TrackEvalTextEffects::glowColour, 28},
      {"outlineColour", "1,0,0,0", &TrackEvalTextEffects::outlineColour, 30},
      {"shadowColor", "1,0,0,0", &TrackEvalTextEffects::shadowColour, 33},
  };
  for (const Colour& c : colours) {
    text->setMask = 0;
    EXPECT_EQ(Items(GetMember(textValue, c.name)), c.initially) << c.name;
    EXPECT_EQ(Items(GetMember(graphicValue, c.name)), "0,0,0,0") << c.name;
    // [alpha, red, green, blue]: bytes value x 255 (truncated), alpha as it is.
    EXPECT_EQ(SetMember(textValue, c.name, Arr({Real(0.5), Real(1), Real(0), Real(0.5)})), "") << c.name;
    EXPECT_EQ(text->textEffects.*c.word, 0x007F00FFu) << c.name;
    EXPECT_EQ(text->setMask, uint64_t(1) << c.parameter) << c.name;
    EXPECT_EQ(Num(GetMember(textValue, c.name, 0)), 0.5) << c.name;
    EXPECT_NEAR(Num(GetMember(textValue, c.name, 3)), 127.0 / 255, 1e-6) << c.name;
    text->setMask = 0;
    EXPECT_EQ(SetMember(textValue, c.name, Real(0.25), 2), "") << c.name;  // green
    EXPECT_EQ(text->textEffects.*c.word, 0x007F3FFFu) << c.name;
    EXPECT_EQ(text->setMask, uint64_t(1) << c.parameter) << c.name;
    EXPECT_EQ(SetMember(textValue, c.name, Real(0), 0), "") << c.name;
    // A colour number 0xAARRGGBB: red goes to the low byte, alpha / 255.
    EXPECT_EQ(SetMember(textValue, c.name, Real(double(0x80102030u))), "") << c.name;
    EXPECT_EQ(text->textEffects.*c.word, 0x00302010u) << c.name;
    EXPECT_EQ(SetMember(textValue, c.name, Arr({Real(1)})), "") << c.name;  // kept
    EXPECT_EQ(text->textEffects.*c.word, 0x00302010u) << c.name;
    EXPECT_EQ(SetMember(textValue, c.name, Real(1), 4), "Trying to access index 4 from an array with 4 elements");
  }
  EXPECT_NEAR(text->textEffects.coreAlpha, 128.0 / 255, 1e-6);
  EXPECT_EQ(SetMember(graphicValue, "coreColour", Arr({Real(0), Real(0), Real(0), Real(0)})), "");
  EXPECT_EQ(graphic->textEffects.coreColour, 0xFFFFFFFFu);
  delete text;
}

namespace {

// A room playing, one frame per step, a sequence whose instance track shows an
// obj_b for its first 5 of 10 frames.
orvbuild::GameFileBuilder ActorGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_actor");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  orvbuild::SeqTrack actor;
  actor.type = "InstanceTrack";
  orvbuild::SeqKeyframe shown;
  shown.length = 5;
  orvbuild::SeqKey key;
  key.a = runtest::OBJ_B;
  shown.keys.push_back(key);
  actor.keyframes.push_back(shown);
  q.tracks.push_back(actor);
  orvbuild::Room& r = b.room(0);
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back({"seq_el", 0, 0, 0});
  return b;
}

// Which list a script empties: the sequence's tracks, the instance track's
// keyframes, or the keyframe's channels.
struct ListEdit {
  const char* name;
  int depth;  // 0 the sequence, 1 its track, 2 the track's keyframe
  const char* member;
};

class PlayingSequenceEdits : public runtest::RunTrace, public ::testing::WithParamInterface<ListEdit> {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(ActorGame());
    SetUpBuiltins();
  }
};

// A list write changes the sequence, not the instances playing it: the obj_b
// its key made stays in the room (no instance is made again), and the
// instance plays, draws and ends without reaching what the write let go.
TEST_P(PlayingSequenceEdits, LeaveThePlayingInstanceAsItIs) {
  Take();
  Run_Step();
  std::vector<int32_t> made;
  const auto collectMade = [&] {
    for (const std::string& line : Take())
      if (line.rfind("b.create", 0) == 0) made.push_back(std::stoi(line.substr(line.find(':') + 1)));
  };
  collectMade();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  auto* element = static_cast<CLayerSequenceElement*>(g_RunRoom->elementMap.Find(g_RunRoom->sequenceElementIds[0]));
  ASSERT_NE(element, nullptr);
  CSequenceInstance* playing = SequenceInstances::Get(element->sequenceInstance);
  ASSERT_NE(playing, nullptr);
  const size_t nodes = playing->roots.size();
  ASSERT_EQ(nodes, 1u);
  {
    Held seq = Call("sequence_get", {Real(0)});
    Held track = GetMember(seq.v, "tracks", 0);
    Held keyframe = GetMember(track.v, "keyframes", 0);
    const RValue* targets[] = {&seq.v, &track.v, &keyframe.v};
    ASSERT_EQ(SetMember(*targets[GetParam().depth], GetParam().member, Arr({})), "");
  }
  for (int i = 0; i < 3; ++i) GC_Collect(4);
  for (int i = 0; i < 12; ++i) {
    Run_Step();
    const float area[4] = {0, 0, 320, 240};
    Room_DrawLayers(area, kLayerMaskRoomAndView);
  }
  collectMade();
  EXPECT_EQ(made.size(), 1u);
  EXPECT_NE(CInstance_Find(made[0]), nullptr);
  EXPECT_TRUE(playing->initialised);
  EXPECT_EQ(playing->roots.size(), nodes);
}

INSTANTIATE_TEST_SUITE_P(Lists, PlayingSequenceEdits,
                         ::testing::Values(ListEdit{"Tracks", 0, "tracks"}, ListEdit{"Keyframes", 1, "keyframes"},
                                           ListEdit{"Channels", 2, "channels"}),
                         [](const ::testing::TestParamInfo<ListEdit>& info) { return std::string(info.param.name); });

}  // namespace
