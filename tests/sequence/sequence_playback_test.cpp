#include "runtime/sequence/sequence_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sequence/anim_curve.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/matrix.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/parameter_cache.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_sprite_events.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sprite/sprite.h"

namespace {

class SequencePlayback : public ::testing::Test {
 protected:
  void TearDown() override { Sequence_Shutdown(); }
};

// A real sub-track of `parent` named for a parameter with constant keys
// {frame, length, value of channel 0, value of channel 1}.
struct RealKey {
  float frame, length, v0, v1;
  bool stretch = false;
};
CSequenceBaseTrack* AddReal(CSequenceBaseTrack* parent, const char* name, int32_t interpolation,
                            const std::vector<RealKey>& keys) {
  auto* t = new CSequenceBaseTrack(kTrackReal);
  t->SetName(name);
  t->interpolation = interpolation;
  for (const RealKey& k : keys) {
    ChannelMap map;
    for (int32_t ch = 0; ch < 2; ++ch) {
      auto* key = new CRealTrackKey();
      key->channel = ch;
      key->value = ch == 0 ? k.v0 : k.v1;
      map.Insert(ch, key);
    }
    t->keyframeStore->AddKeyframe(k.stretch, false, map, k.frame, k.length);
  }
  if (parent != nullptr) parent->AddSubTrack(t, true);
  return t;
}

void AddMessage(CSequence* seq, float frame, const char* text) {
  ChannelMap map;
  auto* key = new CMessageEventKey();
  key->channel = 0;
  key->events.push_back(text);
  key->present.push_back(true);
  map.Insert(0, key);
  seq->messageEvents->AddKeyframe(false, false, map, frame, 0);
}

}  // namespace

TEST_F(SequencePlayback, ParameterTrackValuesAtChosenFrames) {
  CSequenceBaseTrack* hold = AddReal(nullptr, "gain", 0, {{10, 5, 3, 0}});
  CSequenceBaseTrack* stepped = AddReal(nullptr, "gain", 0, {{0, 1, 0, 0}, {10, 1, 10, 0}});
  CSequenceBaseTrack* lerped = AddReal(nullptr, "gain", 1, {{0, 1, 0, 0}, {10, 1, 10, 0}});
  CSequenceBaseTrack* stretched = AddReal(nullptr, "gain", 1, {{0, 1, 0, 0, true}, {10, 1, 10, 0}});
  const struct {
    CSequenceBaseTrack* track;
    float head, expected;
  } cases[] = {
      {hold, 0, 3},      {hold, 12, 3},    {hold, 99, 3},     {stepped, 5, 0},      {lerped, 5, 5},
      {lerped, 10, 10},  {stretched, 5, 0}, {stretched, 9.9f, 0}, {lerped, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    float v = -100;
    ASSERT_TRUE(ParameterTrack_GetValue(c.track, 0, &v, c.head, 60)) << c.head;
    EXPECT_NEAR(v, c.expected, 1e-5f) << "head " << c.head;
  }
  // Changing a key is seen at the next lookup through the stamps.
  float v = 0;
  auto* key = static_cast<CRealTrackKey*>(*hold->keyframeStore->keyframes[0]->channels.Find(0));
  key->value = 8;
  key->SetDirty();
  ASSERT_TRUE(ParameterTrack_GetValue(hold, 0, &v, 12, 60));
  EXPECT_EQ(v, 8);
  float integral = 0;
  CSequenceBaseTrack* single = AddReal(nullptr, "image_speed", 0, {{0, 0, 2, 0}});
  ParameterTrack_GetValue(single, 0, &v, 0, 60);
  ASSERT_TRUE(ParameterTrack_IntegrateChannel(single, 0, &integral, 3, 7));
  EXPECT_EQ(integral, 8);
  ASSERT_TRUE(ParameterTrack_IntegrateChannel(single, 0, &integral, 7, 3));
  EXPECT_EQ(integral, 0);
  for (CSequenceBaseTrack* t : {hold, stepped, lerped, stretched, single}) delete t;
}

TEST_F(SequencePlayback, ColourKeysRoundTripThroughTheirChannels) {
  auto* t = new CSequenceBaseTrack(kTrackColour);
  t->SetName("blend_multiply");
  ChannelMap map;
  auto* key = new CColorTrackKey();
  key->channel = 0;
  key->colour = 0x80FF8040u;
  map.Insert(0, key);
  t->keyframeStore->AddKeyframe(false, false, map, 0, 10);
  uint32_t colour = 0;
  ASSERT_TRUE(ColourTrack_GetValue(t, &colour, 3, 60));
  EXPECT_EQ(colour, 0x80FF8040u);
  float alpha = 0;
  ASSERT_TRUE(ParameterTrack_GetValue(t, 0, &alpha, 3, 60));
  EXPECT_NEAR(alpha, 128.0f / 255.0f, 1e-6f);
  delete t;
}

// A colour key sampled from a curve: each channel's value times 255 is made a
// whole number first, and only what lies outside 0 to 254 becomes 255, so a
// value just below 0 gives 0.
TEST_F(SequencePlayback, ColourCurveChannelsTruncateBeforeTheirRangeIsTested) {
  auto* t = new CSequenceBaseTrack(kTrackColour);
  t->SetName("blend_multiply");
  auto* curve = new CAnimCurve();
  // alpha, red, green, blue, in 0 to 255 units (colour curves are scaled by 1/255).
  for (const float v : {-0.5f, -3.0f, 300.0f, 64.9f}) {
    auto* channel = new CAnimCurveChannel();
    for (const float x : {0.0f, 1.0f}) {
      auto* point = new CCurvePoint();
      point->posx = x;
      point->value = v;
      channel->AddPoint(point);
    }
    curve->AddChannel(channel);
  }
  ChannelMap map;
  auto* key = new CColorTrackKey();
  key->channel = 0;
  key->SetOwnCurve(curve);
  map.Insert(0, key);
  t->keyframeStore->AddKeyframe(false, false, map, 0, 10);
  uint32_t colour = 0;
  ASSERT_TRUE(ColourTrack_GetValue(t, &colour, 3, 60));
  EXPECT_EQ(colour, 0x0040FFFFu);
  delete t;
}

// Keyframe lengths and positions a script sets can be anything: a curve key's
// span is still a whole number of frames, never undefined.
TEST_F(SequencePlayback, CurveKeysOfUnboundedLengthsStillSample) {
  const float inf = INFINITY, nan = NAN;
  const struct {
    float frame, length;
    bool stretch;
  } cases[] = {{0, inf, false}, {0, nan, false}, {0, 1e30f, false}, {-1e30f, 5, true}, {nan, 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    auto* t = new CSequenceBaseTrack(kTrackReal);
    t->SetName("gain");
    auto* curve = new CAnimCurve();
    auto* channel = new CAnimCurveChannel();
    for (const float x : {0.0f, 1.0f}) {
      auto* point = new CCurvePoint();
      point->posx = x;
      point->value = 2;
      channel->AddPoint(point);
    }
    curve->AddChannel(channel);
    ChannelMap map;
    auto* key = new CRealTrackKey();
    key->channel = 0;
    key->SetOwnCurve(curve);
    map.Insert(0, key);
    t->keyframeStore->AddKeyframe(c.stretch, false, map, c.frame, c.length);
    float v = 0;
    ParameterTrack_GetValue(t, 0, &v, 3, 60);
    delete t;
  }
}

TEST_F(SequencePlayback, NodesTakeParameterValuesAndCombineWithTheirParent) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 60;
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  AddReal(group, "position", 1, {{0, 1, 0, 0}, {10, 1, 100, 50}});
  AddReal(group, "gain", 0, {{0, 60, 0.5f, 0}});
  auto* child = new CSequenceBaseTrack(kTrackGroup);
  AddReal(child, "gain", 0, {{0, 60, 0.8f, 0}});
  AddReal(child, "ROTATION", 0, {{0, 60, 90, 0}});
  group->AddSubTrack(child, true);
  auto* hidden = new CSequenceBaseTrack(kTrackGroup);
  hidden->disabled = true;
  group->AddSubTrack(hidden, true);
  seq->AddTrack(group, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  float identity[16];
  SeqMatrix_Identity(identity);
  const struct {
    float head, x, y;
  } frames[] = {{0, 0, 0}, {5, 50, 25}, {10, 100, 50}};
  for (const auto& f : frames) {
    SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, f.head, f.head, 1, identity, false);
    ASSERT_EQ(inst->roots.size(), 1u);
    TrackEvalNode* n = inst->roots[0];
    EXPECT_FLOAT_EQ(n->posx, f.x) << f.head;
    EXPECT_FLOAT_EQ(n->posy, f.y) << f.head;
    EXPECT_FLOAT_EQ(n->world[12], f.x) << f.head;
    // The disabled sub-track has no node; the child multiplies the parent's gain.
    ASSERT_EQ(n->children.size(), 1u);
    TrackEvalNode* c = n->children[0];
    EXPECT_FLOAT_EQ(c->gain, 0.4f);
    EXPECT_FLOAT_EQ(c->rotation, 90);
    // The child's origin point (0, 0) rotated 90 degrees stays at the parent's position.
    EXPECT_NEAR(c->world[12], f.x, 1e-4f);
    EXPECT_NEAR(c->world[0], 0, 1e-6f);
  }
}

// The world a node hands its children is the whole 4 by 4 product of its
// matrix and its parent's world: elements a script writes outside the 2D part
// (here the last column) reach the children too.
TEST_F(SequencePlayback, WorldsAreTheWholeProductOfTheMatrices) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 60;
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  group->AddSubTrack(new CSequenceBaseTrack(kTrackGroup), true);
  seq->AddTrack(group, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  float root[16];
  SeqMatrix_Identity(root);
  root[12] = 7;
  SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, 0, 0, 1, root, false);
  ASSERT_EQ(inst->roots.size(), 1u);
  TrackEvalNode* n = inst->roots[0];
  ASSERT_EQ(n->children.size(), 1u);
  // As a script's write of the node's "matrix" leaves it until the next pass.
  const float written[16] = {2, 0, 0, 0.5f, 0, 1, 3, 0, 0, 0, 1, 0, 10, 20, 0, 2};
  std::copy(std::begin(written), std::end(written), n->matrix);
  SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, 0, 0, 1, root, false);
  float expected[16];
  Matrix_Multiply(expected, written, root);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(n->world[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(n->children[0]->world[i], expected[i]) << i;  // its own matrix is the identity
  }
}

// Link targets come from the data file: two sub-tracks naming each other must
// not hang the parameter pass, and each keeps its own keys.
TEST_F(SequencePlayback, LinksThatLoopResolveToTheTrackItself) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 60;
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  CSequenceBaseTrack* a = AddReal(group, "gain", 0, {{0, 60, 0.25f, 0}});
  CSequenceBaseTrack* b = AddReal(group, "pitch", 0, {{0, 60, 2, 0}});
  a->hasLink = b->hasLink = true;
  a->linkTargetId = b->trackId;
  b->linkTargetId = a->trackId;
  seq->AddTrack(group, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  float identity[16];
  SeqMatrix_Identity(identity);
  SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, 1, 0, 1, identity, false);
  ASSERT_EQ(inst->roots.size(), 1u);
  EXPECT_FLOAT_EQ(inst->roots[0]->gain, 0.25f);
  EXPECT_FLOAT_EQ(inst->roots[0]->pitch, 2);
  EXPECT_EQ(a->LastLinked(), a);
  EXPECT_EQ(a->ResolvedStore(), a->keyframeStore);
}

TEST_F(SequencePlayback, SpriteFramesImageIndex) {
  auto* t = new CSequenceBaseTrack(kTrackSpriteFrames);
  auto add = [&](float frame, float length, bool stretch, int32_t image) {
    ChannelMap map;
    auto* key = new CSpriteFramesTrackKey();
    key->channel = 0;
    key->imageIndex = image;
    map.Insert(0, key);
    t->keyframeStore->AddKeyframe(stretch, false, map, frame, length);
  };
  add(10, 4, false, 3);
  EXPECT_FLOAT_EQ(SpriteFramesTrack_GetImageIndexAt(t, 11), 3.25f);
  EXPECT_FLOAT_EQ(SpriteFramesTrack_GetImageIndexAt(t, 5), -1);
  t->keyframeStore->keyframes[0]->stretch = true;
  add(14, 4, false, 7);
  EXPECT_FLOAT_EQ(SpriteFramesTrack_GetImageIndexAt(t, 12), 5);
  delete t;
}

// A graphic key's sprite plays its own sequence by the game's speed, and its
// messages are looked for with the frame rate measured over the last second:
// in a game of speed 60 that runs at 30, a ping-pong sprite sequence whose move
// this frame (a sixtieth of a frame: speed 1 inside a sequence of speed 60) is
// shorter than one measured frame's has bounced, and passed its message at
// frame 0 on the way.
TEST_F(SequencePlayback, SpriteMessagesTakeTheMeasuredFrameRate) {
  CSequence own;
  own.length = 10;
  own.loopMode = kLoopPingPong;
  own.playbackSpeed = 1;
  own.playbackSpeedType = kSpeedFramesPerSecond;
  auto* frames = new CSequenceBaseTrack(kTrackSpriteFrames);
  ChannelMap frameKeys;
  auto* frameKey = new CSpriteFramesTrackKey();
  frameKey->channel = 0;
  frameKeys.Insert(0, frameKey);
  frames->keyframeStore->AddKeyframe(false, false, frameKeys, 0, 10);
  own.AddTrack(frames, true);
  AddMessage(&own, 0, "bounce");
  CSprite sprite;
  sprite.frameCount = 2;
  sprite.sequence = &own;

  CSequence playing;
  playing.length = 20;
  playing.playbackSpeed = 60;
  playing.playbackSpeedType = kSpeedFramesPerStep;
  auto* graphic = new CSequenceBaseTrack(kTrackGraphic);
  ChannelMap keys;
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  keys.Insert(0, key);
  graphic->keyframeStore->AddKeyframe(false, false, keys, 0, 20);
  playing.AddTrack(graphic, true);

  const double speed = g_GameTimer.GetFPS();
  g_GameTimer.SetFPS(60);
  CSequenceInstance* inst = SequenceInstances::Create();
  TrackEvalNode node(nullptr);
  for (const auto& [measured, heard] : {std::pair{30.0, size_t(1)}, std::pair{120.0, size_t(0)}}) {
    SCOPED_TRACE(measured);
    SequenceEvents_ClearSpriteMessages();
    SequenceEval_GraphicSpriteEvents(&node, inst, &playing, &sprite, graphic->keyframeStore, 0, measured, 3, 2, 1);
    EXPECT_EQ(SequenceEvents_SpriteMessages().size(), heard);
  }
  SequenceEvents_ClearSpriteMessages();
  g_GameTimer.SetFPS(speed);
  sprite.sequence = nullptr;
}

// How fast a sprite's own sequence runs inside the sequence playing it turns on
// the sprite sequence's speed type alone: a sprite sequence counted per game
// step runs the game's speed times faster, whatever the playing sequence counts
// in. Game speed 60, sprite sequence speed 2, playing sequence speed 4: 30 or
// one half of the sprite's frames per playing frame.
struct SpriteRateCase {
  int32_t spriteType, playingType;
  float rate;
};
const SpriteRateCase kSpriteRateCases[] = {
    {kSpeedFramesPerStep, kSpeedFramesPerStep, 30},
    {kSpeedFramesPerStep, kSpeedFramesPerSecond, 30},
    {kSpeedFramesPerSecond, kSpeedFramesPerStep, 0.5f},
    {kSpeedFramesPerSecond, kSpeedFramesPerSecond, 0.5f},
};

TEST_F(SequencePlayback, ASpritesOwnSequenceRunsByItsOwnSpeedType) {
  CSequence own, playing;
  own.length = 1000;
  own.playbackSpeed = 2;
  playing.playbackSpeed = 4;
  for (const SpriteRateCase& c : kSpriteRateCases) {
    SCOPED_TRACE(testing::Message() << "sprite type " << c.spriteType << ", playing type " << c.playingType);
    own.playbackSpeedType = c.spriteType;
    playing.playbackSpeedType = c.playingType;
    EXPECT_FLOAT_EQ(SpriteSequence_Rate(&playing, &own, 60), c.rate);
    EXPECT_FLOAT_EQ(SpriteSequence_LocalTime(&playing, &own, 6, 60), 6 * c.rate);
  }
  // A stopped playing sequence holds the sprite at its start.
  playing.playbackSpeed = 0;
  EXPECT_EQ(SpriteSequence_LocalTime(&playing, &own, 6, 60), 0);
}

// The same rate picks the sprite messages: the walk moving from frame 4 to 6 of
// the playing sequence moves the sprite sequence from 120 to 180 at rate 30, and
// from 2 to 3 at rate one half.
TEST_F(SequencePlayback, ASpritesMessagesAreThoseItsOwnSpeedTypeReaches) {
  CSequence own;
  own.length = 1000;
  own.playbackSpeed = 2;
  auto* frames = new CSequenceBaseTrack(kTrackSpriteFrames);
  ChannelMap frameKeys;
  auto* frameKey = new CSpriteFramesTrackKey();
  frameKey->channel = 0;
  frameKeys.Insert(0, frameKey);
  frames->keyframeStore->AddKeyframe(false, false, frameKeys, 0, 1000);
  own.AddTrack(frames, true);
  AddMessage(&own, 2.5f, "slow");
  AddMessage(&own, 150, "fast");
  CSprite sprite;
  sprite.frameCount = 2;
  sprite.sequence = &own;

  CSequence playing;
  playing.length = 100;
  playing.playbackSpeed = 4;
  auto* graphic = new CSequenceBaseTrack(kTrackGraphic);
  ChannelMap keys;
  auto* key = new CGraphicTrackKey();
  key->channel = 0;
  keys.Insert(0, key);
  graphic->keyframeStore->AddKeyframe(false, false, keys, 0, 100);
  playing.AddTrack(graphic, true);

  const double speed = g_GameTimer.GetFPS();
  g_GameTimer.SetFPS(60);
  CSequenceInstance* inst = SequenceInstances::Create();
  TrackEvalNode node(nullptr);
  for (const SpriteRateCase& c : kSpriteRateCases) {
    SCOPED_TRACE(testing::Message() << "sprite type " << c.spriteType << ", playing type " << c.playingType);
    own.playbackSpeedType = c.spriteType;
    playing.playbackSpeedType = c.playingType;
    SequenceEvents_ClearSpriteMessages();
    SequenceEval_GraphicSpriteEvents(&node, inst, &playing, &sprite, graphic->keyframeStore, 0, 60, 6, 4, 1);
    std::vector<std::string> heard;
    for (const SequenceMessage& m : SequenceEvents_SpriteMessages())
      heard.push_back(static_cast<const CMessageEventKey*>(m.keyframe->FirstKey())->events.at(0));
    EXPECT_EQ(heard, std::vector<std::string>{c.rate > 1 ? "fast" : "slow"});
  }
  SequenceEvents_ClearSpriteMessages();
  g_GameTimer.SetFPS(speed);
  sprite.sequence = nullptr;
}

TEST_F(SequencePlayback, HeadRules) {
  CSequence seq;
  const struct {
    const char* what;
    int32_t mode;
    float length, head, direction;
    float headAfter, directionAfter;
    bool finished, wrapped;
  } cases[] = {
      {"once, forward past the end", kLoopOnce, 30, 31, 1, 30, 1, true, true},
      {"once, backward past the start", kLoopOnce, 30, -1, -1, 0, -1, true, true},
      {"once, backward at the end", kLoopOnce, 30, 31, -1, 30, -1, false, false},
      {"loop backward from 0.5 by 1", kLoopRepeat, 30, -0.5f, -1, 29.5f, -1, false, true},
      {"loop forward past the end", kLoopRepeat, 30, 32, 1, 2, 1, false, true},
      {"loop of length 0", kLoopRepeat, 0, 3, 1, 3, 1, false, true},
      {"ping-pong past the end", kLoopPingPong, 10, 12, 1, 8, -1, false, true},
      {"ping-pong below the start", kLoopPingPong, 10, -3, -1, 3, 1, false, true},
      {"ping-pong inside", kLoopPingPong, 10, 4, -1, 4, -1, false, false},
  };
  for (const auto& c : cases) {
    seq.loopMode = c.mode;
    seq.length = c.length;
    float head = c.head, direction = c.direction;
    bool finished = true, wrapped = false;
    Sequence_WrapHead(&seq, &head, &direction, &finished, &wrapped);
    EXPECT_FLOAT_EQ(head, c.headAfter) << c.what;
    EXPECT_EQ(direction, c.directionAfter) << c.what;
    EXPECT_EQ(finished, c.finished) << c.what;
    EXPECT_EQ(wrapped, c.wrapped) << c.what;
  }
}

TEST_F(SequencePlayback, PlaybackAdvancesByModeAndFiresEachMessageOnce) {
  const struct {
    const char* what;
    int32_t mode, speedType;
    float speed, speedScale, direction;
    int steps;
    float headAfter;
    bool finished;
    std::vector<std::string> messages;  // in the order delivered
  } cases[] = {
      {"per step, forward, once", kLoopOnce, kSpeedFramesPerStep, 1, 1, 1, 12, 10, true, {"a", "b", "end"}},
      {"per second at 60 steps: 30 fps is half a frame a step", kLoopOnce, kSpeedFramesPerSecond, 30, 1, 1, 4, 2,
       false, {"a"}},
      {"double speed scale", kLoopOnce, kSpeedFramesPerStep, 1, 2, 1, 3, 6, false, {"a", "b"}},
      {"looping twice round", kLoopRepeat, kSpeedFramesPerStep, 1, 1, 1, 25, 5, false,
       {"a", "b", "end", "a", "b", "end", "a", "b"}},
      {"backward from the end", kLoopOnce, kSpeedFramesPerStep, 1, 1, -1, 12, 0, true, {"end", "b", "a"}},
      {"ping-pong bounces back over the end once", kLoopPingPong, kSpeedFramesPerStep, 1, 1, 1, 17, 3, false,
       {"a", "b", "end", "b"}},
  };
  for (const auto& c : cases) {
    CSequence* seq = SequenceManager::CreateSequence();
    seq->length = 10;
    seq->loopMode = c.mode;
    seq->playbackSpeed = c.speed;
    seq->playbackSpeedType = c.speedType;
    AddMessage(seq, 0, "a");
    AddMessage(seq, 4, "b");
    AddMessage(seq, 10, "end");
    CSequenceInstance* inst = SequenceInstances::Create();
    inst->sequenceIndex = seq->index;
    inst->speedScale = c.speedScale;
    inst->headDirection = c.direction;
    if (c.direction < 0) inst->headPosition = 10;
    std::vector<std::string> delivered;
    for (int i = 0; i < c.steps; ++i) {
      SequenceEvents_Clear();
      SequenceInstance_Update(inst, SequencePlacement{}, 7, false, false, 60);
      for (const SequenceMessage& m : SequenceEvents_Messages()) {
        EXPECT_EQ(m.elementId, 7);
        delivered.push_back(static_cast<CMessageEventKey*>(m.keyframe->FirstKey())->events[0]);
      }
    }
    EXPECT_FLOAT_EQ(inst->headPosition, c.headAfter) << c.what;
    EXPECT_EQ(inst->finished, c.finished) << c.what;
    EXPECT_EQ(delivered, c.messages) << c.what;
    // A refresh before drawing moves nothing and queues nothing.
    SequenceEvents_Clear();
    const float head = inst->headPosition;
    SequenceInstance_Update(inst, SequencePlacement{}, 7, true, false, 60);
    EXPECT_EQ(inst->headPosition, head) << c.what;
    EXPECT_TRUE(SequenceEvents_Messages().empty()) << c.what;
    Sequence_Shutdown();
  }
}

TEST_F(SequencePlayback, PausedInstanceIsEvaluatedOnceThenHeld) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 10;
  seq->playbackSpeedType = kSpeedFramesPerStep;
  seq->playbackSpeed = 1;
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  AddReal(group, "position", 1, {{0, 1, 0, 0}, {10, 1, 10, 0}});
  seq->AddTrack(group, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  inst->Pause();
  SequenceInstance_Update(inst, SequencePlacement{}, 1, false, false, 60);
  ASSERT_EQ(inst->roots.size(), 1u);
  EXPECT_EQ(inst->headPosition, 0);
  SequenceInstance_Update(inst, SequencePlacement{}, 1, false, false, 60);
  EXPECT_EQ(inst->headPosition, 0);
  inst->Resume();
  SequenceInstance_Update(inst, SequencePlacement{}, 1, false, false, 60);
  EXPECT_EQ(inst->headPosition, 1);
  EXPECT_FLOAT_EQ(inst->roots[0]->posx, 1);
}

TEST_F(SequencePlayback, NestedSequencesPlayAtTheirLocalTime) {
  CSequence* inner = SequenceManager::CreateSequence();
  inner->length = 20;
  inner->playbackSpeedType = kSpeedFramesPerStep;
  inner->playbackSpeed = 2;  // twice as fast as the outer one
  auto* group = new CSequenceBaseTrack(kTrackGroup);
  AddReal(group, "position", 1, {{0, 1, 0, 0}, {20, 1, 20, 0}});
  inner->AddTrack(group, true);
  CSequence* outer = SequenceManager::CreateSequence();
  outer->length = 30;
  outer->playbackSpeedType = kSpeedFramesPerStep;
  outer->playbackSpeed = 1;
  auto* nested = new CSequenceBaseTrack(kTrackSequence);
  ChannelMap map;
  auto* key = new CSequenceTrackKey();
  key->channel = 0;
  key->sequence = inner->index;
  map.Insert(0, key);
  nested->keyframeStore->AddKeyframe(false, false, map, 10, 8);
  outer->AddTrack(nested, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = outer->index;
  const struct {
    float head;
    bool active;
    float innerX;  // the nested group's position at the local head
  } cases[] = {{5, false, 0}, {12, true, 4}, {16, true, 12}, {19, false, 12}};
  for (const auto& c : cases) {
    inst->previousHead = inst->headPosition;
    inst->headPosition = c.head;
    float identity[16];
    SeqMatrix_Identity(identity);
    SequenceEval_UpdateTracks(outer, inst, inst->roots, nullptr, outer->tracks, c.head, inst->previousHead, 1,
                              identity, false);
    ASSERT_EQ(inst->roots.size(), 1u);
    TrackEvalNode* n = inst->roots[0];
    EXPECT_EQ(n->sequence != nullptr, c.active) << c.head;
    if (!c.active) continue;
    EXPECT_EQ(n->sequenceID, inner->index);
    ASSERT_EQ(n->children.size(), 1u);
    EXPECT_FLOAT_EQ(n->children[0]->posx, c.innerX) << c.head;
  }
}

// Text-effect sub-tracks of a text track write the node's effect values, and the
// values that differ from "no effect" switch their effects on.
TEST_F(SequencePlayback, TextEffectValuesSwitchTheirEffectsOn) {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = 60;
  auto* text = new CSequenceBaseTrack(kTrackText);
  {
    ChannelMap map;
    auto* key = new CTextTrackKey();
    key->channel = 0;
    map.Insert(0, key);
    text->keyframeStore->AddKeyframe(false, false, map, 0, 60);
  }
  AddReal(text, "texteffect_thickness", 0, {{0, 60, 0.5f, 0}});
  AddReal(text, "texteffect_glowEnd", 0, {{0, 60, 0, 0}});  // written, but 0: no glow
  AddReal(text, "textEffect_shadowOffset", 0, {{0, 60, 2, -3}});
  seq->AddTrack(text, true);
  CSequenceInstance* inst = SequenceInstances::Create();
  inst->sequenceIndex = seq->index;
  float identity[16];
  SeqMatrix_Identity(identity);
  SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, 1, 1, 1, identity, false);
  ASSERT_EQ(inst->roots.size(), 1u);
  const TrackEvalTextEffects& e = inst->roots[0]->textEffects;
  EXPECT_FLOAT_EQ(e.thickness, 0.5f);
  EXPECT_FLOAT_EQ(e.shadowOffsetX, 2);
  EXPECT_FLOAT_EQ(e.shadowOffsetY, -3);
  EXPECT_TRUE(e.effectsEnabled);
  EXPECT_TRUE(e.dropShadowEnabled);
  EXPECT_FALSE(e.glowEnabled);
  EXPECT_FALSE(e.outlineEnabled);
  // The switches follow the values at every walk, also one that evaluates
  // nothing (the head stayed): a value a script set switches its effect on.
  inst->roots[0]->textEffects.glowStart = 4;
  inst->roots[0]->setMask |= uint64_t(1) << 26;
  SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, 1, 1, 1, identity, false);
  EXPECT_TRUE(e.glowEnabled);
}

// Without any text-effect value a walk only turns the summary switch off: the
// three effect switches keep what a script wrote.
TEST_F(SequencePlayback, NoTextEffectValueLeavesTheEffectSwitchesAlone) {
  TrackEvalNode n;
  n.textEffects.effectsEnabled = n.textEffects.glowEnabled = true;
  n.textEffects.outlineEnabled = n.textEffects.dropShadowEnabled = true;
  SequenceEval_TextEffectFlags(&n);
  EXPECT_FALSE(n.textEffects.effectsEnabled);
  EXPECT_TRUE(n.textEffects.glowEnabled);
  EXPECT_TRUE(n.textEffects.outlineEnabled);
  EXPECT_TRUE(n.textEffects.dropShadowEnabled);
}
