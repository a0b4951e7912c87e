// Sequence elements in a running room: the element's instance starts with the
// room, advances every step after the layers, and each message keyframe the
// head crosses is broadcast once per text to the Broadcast Message events with
// event_data describing it; the map is gone after the broadcast.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "run_fixture.h"
#include "runtime/platform/game_timer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room_sequences.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/value/function_registry.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_instance_track.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sprite/sprite.h"
#include "support/sequence_tracks.h"

using namespace runtest;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class RoomSequences : public RunTrace {
 protected:
  // obj_a 100001's Broadcast Message events as "step event_type element_id
  // message", `step` read when each is heard.
  void HearElementMessages(std::vector<std::string>& heard, const int32_t& step) {
    On("a.user0", [&heard, &step](CInstance* self) {
      if (CInstance_GetId(reinterpret_cast<QkObjectBase*>(self)) != 100001) return;
      heard.push_back(std::to_string(step) + " " + DsMap_GetString(g_EventDataMap, "event_type") + " " +
                      std::to_string(int(DsMap_GetReal(g_EventDataMap, "element_id"))) + " " +
                      DsMap_GetString(g_EventDataMap, "message"));
    });
  }
};

// The room's instances on a layer "Instances" of their own, and the sequence
// element "seq_el" of sequence 0 at (x, y) on a layer "Sequences" behind them.
void AddSequenceLayers(orvbuild::Room& r, int x, int y) {
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  orvbuild::LayerSprite element{"seq_el", 0, x, y};
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back(element);
}

orvbuild::GameFileBuilder MessageGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  // obj_a's User 0 row also answers Broadcast Message (Other 76).
  b.object(OBJ_A).on(gamedata::EV_OTHER, 76, R_A_USER0);
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_talk"), 10);
  q.messages = {{2, 0, {"hello", "again"}}, {5, 0, {"later"}}};
  AddSequenceLayers(b.room(0), 0, 0);
  return b;
}

}  // namespace

TEST_F(RoomSequences, CrossedMessagesAreBroadcastOncePerText) {
  std::vector<std::string> heard;
  On("a.user0", [&](CInstance* self) {
    heard.push_back(std::to_string(CInstance_GetId(reinterpret_cast<QkObjectBase*>(self))) + " " +
                    DsMap_GetString(g_EventDataMap, "event_type") + " " + DsMap_GetString(g_EventDataMap, "message"));
  });
  Start(MessageGame());
  const int32_t mapsBefore = DsMap_LiveCount();
  for (int i = 0; i < 3; ++i) Run_Step();  // head 1, 2, 3: the keyframe at 2 is crossed once
  const std::vector<std::string> expected = {
      "100001 sequence event hello", "100002 sequence event hello",
      "100001 sequence event again", "100002 sequence event again",
  };
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(g_EventDataMap, -1);
  EXPECT_EQ(DsMap_LiveCount(), mapsBefore);
  heard.clear();
  for (int i = 0; i < 10; ++i) Run_Step();  // on to the end: "later" once, nothing after
  EXPECT_EQ(heard, (std::vector<std::string>{"100001 sequence event later", "100002 sequence event later"}));
}

namespace {

// The default game with a sequence whose instance track shows an obj_b for the
// first 5 of its 10 frames, placed at (30, 40) by the track, on a sequence
// element at (100, 50).
orvbuild::GameFileBuilder ActorGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_actor"), 10);
  orvbuild::SeqTrack actor;
  actor.type = "InstanceTrack";
  orvbuild::SeqKeyframe shown;
  shown.frame = 0;
  shown.length = 5;
  orvbuild::SeqKey key;
  key.a = OBJ_B;
  shown.keys.push_back(key);
  actor.keyframes.push_back(shown);
  actor.subTracks.push_back(seqtest::PositionTrack({seqtest::PositionKey(0, 10, 30, 40)}));
  q.tracks.push_back(actor);
  AddSequenceLayers(b.room(0), 100, 50);
  return b;
}

// The room's first sequence element (null without one).
CLayerSequenceElement* FirstSequenceElement() {
  if (g_RunRoom->sequenceElementIds.empty()) return nullptr;
  return static_cast<CLayerSequenceElement*>(g_RunRoom->elementMap.Find(g_RunRoom->sequenceElementIds[0]));
}

// The instance track of `node` evaluated as the walk stands when it reaches it.
void EvaluateInstanceTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node, const float world[16]) {
  const SequencePathRoot root(seq);
  const SequencePathStep step(node->track);
  SequenceEval_InstanceTrack(seq, inst, node, world, inst->headPosition, node->track);
}

}  // namespace

TEST_F(RoomSequences, InstanceTracksCreateShowPlaceAndReleaseTheirInstances) {
  orvbuild::GameFileBuilder b = ActorGame();
  Start(b);
  Take();
  Run_Step();
  // One obj_b made for the key, placed by the track at the element's offset.
  std::vector<std::string> created;
  for (const std::string& line : Take())
    if (line.rfind("b.create", 0) == 0) created.push_back(line);
  ASSERT_EQ(created.size(), 1u);
  CInstance* actorInst = CInstance_Find(std::stoi(created[0].substr(created[0].find(':') + 1)));
  ASSERT_NE(actorInst, nullptr);
  EXPECT_EQ(actorInst->i_x, 130);
  EXPECT_EQ(actorInst->i_y, 90);
  EXPECT_NE(actorInst->i_flags & INSTANCE_FLAG_VISIBLE, 0u);
  EXPECT_NE(actorInst->i_flags & 0x20000u, 0u);
  ASSERT_NE(actorInst->i_sequenceinstance, nullptr);  // the sequence instance's struct
  // Past its keyframe the instance is hidden but stays in the sequence.
  for (int i = 0; i < 5; ++i) Run_Step();
  EXPECT_EQ(actorInst->i_flags & INSTANCE_FLAG_VISIBLE, 0u);
  EXPECT_NE(actorInst->i_flags & 0x20000u, 0u);
  // At the end the play-once sequence finishes and lets it go.
  for (int i = 0; i < 5; ++i) Run_Step();
  EXPECT_EQ(actorInst->i_flags & 0x20000u, 0u);
  EXPECT_EQ(actorInst->i_sequenceinstance, nullptr);
  // A script's change forces one more update of the finished instance: its walk
  // takes the instance in again, and the update that finds it finished lets go.
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  auto* e = FirstSequenceElement();
  ASSERT_NE(e, nullptr);
  e->changeMask[0] = 1;
  Run_Step();
  EXPECT_EQ(e->changeMask[0], 0u);
  EXPECT_EQ(actorInst->i_flags & 0x20000u, 0u);
  EXPECT_EQ(actorInst->i_sequenceinstance, nullptr);
}

// A node's colour multiplier may be anything a script wrote: the driven
// instance's blend takes each channel clamped, and a channel that is no number
// as 0.
TEST_F(RoomSequences, AnInstanceTracksBlendIsDefinedForAnyMultiplier) {
  Start(ActorGame());
  Run_Step();
  Take();
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  auto* e = FirstSequenceElement();
  ASSERT_NE(e, nullptr);
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  ASSERT_NE(inst, nullptr);
  ASSERT_FALSE(inst->roots.empty());
  TrackEvalNode* node = inst->roots[0];
  const float colour[4] = {NAN, 1e30f, -INFINITY, 1};
  for (int c = 0; c < 4; ++c) node->colormultiply[c] = colour[c];
  node->setMask |= uint64_t(1) << kParamBlendMultiply;
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 130, 90, 0, 1};
  const CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex);
  EvaluateInstanceTrack(seq, inst, node, world);
  CInstance* actor = CInstance_Find(node->instanceID);
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->i_imageblend, 0x00FF00u);
}

// A driven instance whose image speed a track sets takes its image from its
// sprite's own sequence after the node's image progress, at the rate the sprite
// sequence's speed type alone decides (game speed 60): a sprite sequence of one
// frame a step, or of 60 a second, inside a sequence of speed 60 of either type
// runs one frame per frame, so progress 2.5 is in its second key (image 1).
TEST_F(RoomSequences, ADrivenInstancesImageRunsByItsSpriteSequencesSpeedType) {
  orvbuild::GameFileBuilder b = ActorGame();
  orvbuild::Sprite& sprite = b.add_sprite(0, "spr_two", 4, 4);
  sprite.frames = {orvbuild::Image(4, 4), orvbuild::Image(4, 4)};
  orvbuild::SeqSequence own;
  own.name = "spr_two";
  seqtest::OneFramePerStep(own, 4);
  own.loopMode = 1;
  own.tracks.push_back(seqtest::SpriteFramesTrack({0, 1}, 2));
  sprite.sequence = own;
  Start(b);
  Run_Step();
  Take();
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  auto* e = FirstSequenceElement();
  ASSERT_NE(e, nullptr);
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  ASSERT_NE(inst, nullptr);
  ASSERT_FALSE(inst->roots.empty());
  TrackEvalNode* node = inst->roots[0];
  CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex);
  CSprite* spr = Sprite_Get(0);
  ASSERT_NE(spr, nullptr);
  ASSERT_NE(spr->sequence, nullptr);
  EvaluateInstanceTrack(seq, inst, node, kIdentity);
  CInstance* actor = CInstance_Find(node->instanceID);
  ASSERT_NE(actor, nullptr);
  actor->SetSpriteIndex(0);
  node->setMask = uint64_t(1) << kParamImageSpeed;
  node->imagespeed = 1;
  node->imageProgress = 2.5f;
  const double gameSpeed = g_GameTimer.GetFPS();
  g_GameTimer.SetFPS(60);
  const struct {
    int32_t spriteType, playingType;
    float spriteSpeed;
  } cases[] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 60}, {0, 0, 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "sprite type " << c.spriteType << ", playing type " << c.playingType);
    spr->sequence->playbackSpeedType = c.spriteType;
    spr->sequence->playbackSpeed = c.spriteSpeed;
    seq->playbackSpeedType = c.playingType;
    seq->playbackSpeed = 60;
    actor->SetImageIndexRaw(-5);
    EvaluateInstanceTrack(seq, inst, node, kIdentity);
    EXPECT_EQ(actor->i_imageindex, 1);
  }
  g_GameTimer.SetFPS(gameSpeed);
}

// The instance a track drives is the sequence's to draw: the layer it sits on
// passes it over, the sequence element draws it while its keyframe is active.
TEST_F(RoomSequences, InstanceTracksDrawTheirInstancesOnce) {
  orvbuild::GameFileBuilder b = ActorGame();
  b.object(OBJ_B).on(gamedata::EV_DRAW, 0, R_B_DRAW);
  Start(b);
  Run_Step();
  Take();
  const auto draws = [&] {
    const float area[4] = {0, 0, 320, 240};
    Room_DrawLayers(area, kLayerMaskRoomAndView);
    std::vector<std::string> out;
    for (const std::string& line : Take())
      if (line.rfind("b.draw", 0) == 0) out.push_back(line);
    return out;
  };
  EXPECT_EQ(draws().size(), 1u);
  for (int i = 0; i < 6; ++i) Run_Step();
  EXPECT_TRUE(draws().empty()) << "hidden past its keyframe";
}

TEST_F(RoomSequences, StepHandlersAndMomentsCallTheirFunctions) {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_handlers"), 10);
  // Builtins stand in for script functions: each call leaves one more map.
  q.functions = {{3, "ds_map_create"}};  // event_step
  q.moments = {{2, 0, "ds_map_create"}};
  AddSequenceLayers(b.room(0), 0, 0);
  Start(b);
  ASSERT_TRUE(Sequence_Prepare());
  int32_t maps = DsMap_LiveCount();
  auto calls = [&] {
    const int32_t now = DsMap_LiveCount();
    const int32_t n = now - maps;
    maps = now;
    return n;
  };
  // Three steps: event_step each time, and the moment at 2 once (crossed 2 -> 3).
  for (int i = 0; i < 3; ++i) Run_Step();
  EXPECT_EQ(calls(), 4);
  // A paused instance runs no step handler.
  CSequenceInstance* inst = SequenceInstances::Get(0);
  ASSERT_NE(inst, nullptr);
  inst->Pause();
  Run_Step();
  EXPECT_EQ(calls(), 0);
}

// What the sequence's create handler saw of sequence_instance_exists (1).
bool g_playingAtCreate = false;
void ProbePlaying(RValue&, CInstance*, CInstance*, int, RValue*) {
  RValue result, index;
  RValue_SetUndefined(&result);
  RValue_SetReal(&index, 1);
  Function_CallBuiltin(Function_FindBuiltin("sequence_instance_exists"), result, nullptr, nullptr, 1, &index);
  g_playingAtCreate = RValue_ToBool(&result);
}

// A started element is the room's and its instance's before the create handler
// runs: the handler finds its sequence playing.
TEST_F(RoomSequences, ACreateHandlerFindsItsSequencePlaying) {
  orvbuild::GameFileBuilder b = DefaultGame();
  seqtest::OneFramePerStep(b.add_sequence(0, "seq_other"), 10);
  seqtest::OneFramePerStep(b.add_sequence(1, "seq_probed"), 10).functions = {{0, "seq_probe_playing"}};
  AddSequenceLayers(b.room(0), 0, 0);
  Start(b);
  if (Function_FindBuiltin("seq_probe_playing") < 0) Function_Add("seq_probe_playing", ProbePlaying, 0, false);
  ASSERT_TRUE(Sequence_Prepare());
  CLayer* layer = g_RunRoom->GetLayerFromName("Sequences");
  ASSERT_NE(layer, nullptr);
  CLayerSequenceElement* e = Layer_NewSequenceElement();
  e->sequenceIndex = 1;
  e->id = Layer_NextElementId();
  g_playingAtCreate = false;
  g_RunRoom->LinkElementToLayer(layer, e, false);
  g_RunRoom->StartElement(layer, e);
  EXPECT_TRUE(g_playingAtCreate);
  EXPECT_GE(e->sequenceInstance, 0);
}

// The element's speed scale goes to its instance only with the sequence: an
// element naming none plays (nothing) at the instance's own 1.
TEST_F(RoomSequences, TheSpeedScaleComesWithTheSequence) {
  orvbuild::GameFileBuilder b = DefaultGame();
  seqtest::OneFramePerStep(b.add_sequence(0, "seq_scaled"), 10);
  AddSequenceLayers(b.room(0), 0, 0);
  Start(b);
  CLayer* layer = g_RunRoom->GetLayerFromName("Sequences");
  ASSERT_NE(layer, nullptr);
  for (const auto& [sequence, expected] : {std::pair{0, 2.5f}, std::pair{7, 1.0f}}) {
    CLayerSequenceElement* e = Layer_NewSequenceElement();
    e->sequenceIndex = sequence;
    e->speedScale = 2.5f;
    e->id = Layer_NextElementId();
    g_RunRoom->LinkElementToLayer(layer, e, false);
    g_RunRoom->StartElement(layer, e);
    const CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->speedScale, expected) << sequence;
  }
}

TEST_F(RoomSequences, TheRoomRecordsSequencesPlayOnALayerOfTheirOwn) {
  orvbuild::GameFileBuilder b = DefaultGame();
  seqtest::OneFramePerStep(b.add_sequence(0, "seq_room"), 10);
  b.room(0).sequences = {0, 5, -1};  // 5 and -1 name no sequence
  Start(b);
  ASSERT_NE(g_RunRoom, nullptr);
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  CLayer* layer = nullptr;
  for (CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next)
    if (l->name != nullptr && std::string(l->name) == "Sequence") layer = l;
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 0);
  auto* e = FirstSequenceElement();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sequenceIndex, 0);
  for (int i = 0; i < 3; ++i) Run_Step();
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->headPosition, 3);
}

namespace {

// A two-frame sprite whose own sequence (4 frames, looping, one frame per step)
// shows frame 0 then frame 1 and holds the message "tick" at its frame 1,
// shown for 20 frames by a graphic track of the room's sequence.
orvbuild::GameFileBuilder SpriteMessageGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  b.object(OBJ_A).on(gamedata::EV_OTHER, 76, R_A_USER0);
  orvbuild::Sprite& s = b.add_sprite(0, "spr_ticking", 4, 4);
  s.frames = {orvbuild::Image(4, 4), orvbuild::Image(4, 4)};
  orvbuild::SeqSequence own;
  own.name = "spr_ticking";
  seqtest::OneFramePerStep(own, 4);
  own.loopMode = 1;
  own.messages = {{1, 0, {"tick"}}};
  own.tracks.push_back(seqtest::SpriteFramesTrack({0, 1}, 2));
  s.sequence = own;
  // The sprite record's speed is its sequence's, one frame a step.
  s.speed = 1;
  s.speed_type = 1;
  // The showing sequence counts in frames a second, 60 at the game's speed of 60:
  // one frame a step, against which the sprite's own sequence also runs one.
  orvbuild::SeqSequence& q = seqtest::OneFramePerStep(b.add_sequence(0, "seq_show"), 20);
  q.speed = 60;
  q.speedType = 0;
  q.tracks.push_back(seqtest::GraphicTrack(0, 20));
  AddSequenceLayers(b.room(0), 0, 0);
  return b;
}

}  // namespace

// The sprite's own messages are broadcast as "sprite event" after the Step
// events of each step whose time moved on from them (as sequence messages are):
// from local frame 1 of every loop, at steps 2, 6 and 10.
TEST_F(RoomSequences, SpriteMessagesAreBroadcastAsTheirSpritePlays) {
  std::vector<std::string> heard;
  int32_t step = 0;
  On("a.user0", [&](CInstance* self) {
    heard.push_back(std::to_string(step) + " " + std::to_string(CInstance_GetId(reinterpret_cast<QkObjectBase*>(self))) +
                    " " + DsMap_GetString(g_EventDataMap, "event_type") + " " +
                    DsMap_GetString(g_EventDataMap, "message"));
  });
  Start(SpriteMessageGame());
  const CSprite* sprite = Sprite_Get(0);
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->sequence, nullptr);
  const int32_t mapsBefore = DsMap_LiveCount();
  for (step = 1; step <= 10; ++step) Run_Step();
  std::vector<std::string> expected;
  for (int at : {2, 6, 10})
    for (const char* id : {"100001", "100002"}) expected.push_back(std::to_string(at) + " " + id + " sprite event tick");
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(g_EventDataMap, -1);
  EXPECT_EQ(DsMap_LiveCount(), mapsBefore);
}

// A room sprite element whose sprite plays by its own sequence queues that
// sequence's messages too, under the element's id, for the broadcast after the
// Step events (the sequence update of the same step keeps them).
TEST_F(RoomSequences, SpriteElementsQueueTheirSpritesMessages) {
  std::vector<std::string> heard;
  int32_t step = 0;
  HearElementMessages(heard, step);
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  orvbuild::Room& r = b.room(0);
  r.layers.back().sequences.clear();
  r.layers.back().sprites.push_back(orvbuild::LayerSprite{"spr_el", 0, 0, 0});
  Start(b);
  int32_t elementId = -1;
  for (CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next)
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next)
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_SPRITE) elementId = e->id;
  ASSERT_GE(elementId, 0);
  for (step = 1; step <= 6; ++step) Run_Step();
  std::vector<std::string> expected;
  for (int at : {2, 6}) expected.push_back(std::to_string(at) + " sprite event " + std::to_string(elementId) + " tick");
  EXPECT_EQ(heard, expected);
}

// A sprite element whose sprite has a sequence of its own moves that
// sequence's head at the sprite's speed, and shows the frame its current key
// names (no key: -1), never a frame between two keys.
TEST_F(RoomSequences, SpriteElementsShowTheirKeysFrameAtTheSpritesSpeed) {
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  orvbuild::Room& r = b.room(0);
  r.layers.back().sequences.clear();
  r.layers.back().sprites.push_back(orvbuild::LayerSprite{"spr_el", 0, 0, 0});
  Start(b);
  CLayerSpriteElement* element = nullptr;
  for (CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next)
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next)
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_SPRITE) element = static_cast<CLayerSpriteElement*>(e);
  ASSERT_NE(element, nullptr);
  CSprite* sprite = Sprite_Get(0);
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(sprite->sequence, nullptr);
  // The sprite plays half a frame a step (the sequence itself says one); the
  // first key (frame 0) now ends a frame early, leaving a gap before the second.
  sprite->playbackSpeed = 0.5f;
  sprite->playbackSpeedType = 1;
  sprite->sequence->tracks.at(0)->keyframeStore->keyframes.at(0)->length = 1;
  element->animTime = 0;
  element->imageIndex = 0;
  std::vector<float> images;
  for (int i = 0; i < 5; ++i) {
    g_RunRoom->StepLayers();
    images.push_back(element->imageIndex);
  }
  EXPECT_EQ(images, (std::vector<float>{0, -1, -1, 1, 1}));
}

// An instance whose sprite has a sequence of its own plays by its head on that
// sequence: frames as the frames track shows them, Animation End when the
// sequence comes round, and a frame set by a script moves the head there.
TEST_F(RoomSequences, AnInstanceSpriteWithItsOwnSequencePlaysByItsHead) {
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  b.object(OBJ_A).on(gamedata::EV_OTHER, 7, R_A_ANIMEND);
  Start(b);
  CInstance* inst = CInstance_Find(100001);
  ASSERT_NE(inst, nullptr);
  inst->SetSpriteIndex(0);
  inst->i_imagespeed = 1;
  Take();
  std::vector<float> images;
  for (int i = 0; i < 4; ++i) {
    Run_AnimationUpdate(inst);
    images.push_back(inst->i_imageindex);
  }
  // Each frame spans two steps of the head, and the index counts through it.
  EXPECT_EQ(images, (std::vector<float>{0.5f, 1, 1.5f, 0}));
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.animend:100001"})) << "once, when the head wrapped";
  inst->i_imageindex = 1;  // as a script sets it: the head goes to frame 1's keyframe
  Run_AnimationUpdate(inst);
  EXPECT_EQ(inst->i_sequencepos, 3);
  EXPECT_EQ(inst->i_imageindex, 1.5f);
}

// A frame set by a script moves the head by the index's share of the sprite's
// frames, taken of the keyframes: a sprite of four frames whose sequence has two
// keys (images 0 and 1, two long each) shows key 1 from image 2 on; an index
// within the epsilon of the next key starts that key.
TEST_F(RoomSequences, AScriptsFrameMovesTheHeadByItsShareOfTheFrames) {
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  orvbuild::Sprite& four = b.add_sprite(1, "spr_four", 4, 4);
  four.frames = {orvbuild::Image(4, 4), orvbuild::Image(4, 4), orvbuild::Image(4, 4), orvbuild::Image(4, 4)};
  four.sequence = b.sprite(0).sequence;
  four.sequence->name = "spr_four";
  four.speed = 1;
  four.speed_type = 1;
  Start(b);
  CInstance* inst = CInstance_Find(100001);
  ASSERT_NE(inst, nullptr);
  const struct {
    int32_t sprite;
    float index, head;
  } cases[] = {
      {1, 2, 2},           // half the frames: the second key, from its start
      {1, 1.5f, 1.5f},     // three eighths: three quarters into the first key
      {1, 3, 3},           // three quarters: half into the second key
      {1, 1.99999f, 2},    // within the epsilon of the second key
      {1, 1.9999f, 1.9999f},  // not within it: near the first key's end
      {1, -1, 3},          // a negative share counts from the end
      {1, 6, 2},           // past the frames: its share of them
      {0, 1.99999f, 2},    // two frames, two keys: the epsilon is met there too
      {0, 1, 2},
  };
  for (const auto& c : cases) {
    inst->SetSpriteIndex(c.sprite);
    inst->i_sequencepos = 0;
    inst->i_sequencespeed = 1;
    inst->i_imagespeed = 0;  // the head stays where the index put it
    inst->i_imageindex = c.index;
    Run_AnimationUpdate(inst);
    EXPECT_FLOAT_EQ(inst->i_sequencepos, c.head) << "sprite " << c.sprite << " image " << c.index;
  }
  Take();
}

// Animation End of a sprite playing by its own sequence, by the sequence's loop
// mode (4 frames, one a step): repeating, each time the head wraps; ping-pong,
// each time it turns; played once, on the step the head arrives at the end,
// not on the steps it then rests there.
TEST_F(RoomSequences, AnOwnSequenceEndsByItsLoopMode) {
  struct Case {
    int loopMode;
    std::vector<int> endSteps;
  } cases[] = {{1, {4, 8}}, {2, {4, 9}}, {0, {4}}};
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  b.object(OBJ_A).on(gamedata::EV_OTHER, 7, R_A_ANIMEND);
  const orvbuild::Sprite ticking = b.sprite(0);
  for (int k = 0; k < 3; ++k) {
    const std::string name = "spr_mode" + std::to_string(k);
    orvbuild::Sprite& s = b.add_sprite(1 + k, name, 4, 4);
    s.frames = ticking.frames;
    s.sequence = ticking.sequence;
    s.sequence->name = name;
    s.sequence->loopMode = cases[k].loopMode;
  }
  Start(b);
  CInstance* inst = CInstance_Find(100001);
  ASSERT_NE(inst, nullptr);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(cases[k].loopMode);
    inst->SetSpriteIndex(1 + k);
    inst->i_sequencepos = 0;
    inst->i_sequencespeed = 1;
    inst->i_imageindex = 0;
    inst->i_imagespeed = 1;
    Take();
    std::vector<int> ends;
    for (int step = 1; step <= 10; ++step) {
      Run_AnimationUpdate(inst);
      if (!Take().empty()) ends.push_back(step);
    }
    EXPECT_EQ(ends, cases[k].endSteps);
  }
}

// An instance whose sprite plays by its own sequence queues that sequence's
// messages under the instance's layer element id, for the broadcast after the
// Step events.
TEST_F(RoomSequences, AnInstanceSpriteQueuesItsSequencesMessages) {
  orvbuild::GameFileBuilder b = SpriteMessageGame();
  b.room(0).layers.back().sequences.clear();  // only the instance plays the sprite
  Start(b);
  CInstance* inst = CInstance_Find(100002);
  ASSERT_NE(inst, nullptr);
  inst->SetSpriteIndex(0);
  inst->i_imagespeed = 1;
  int32_t elementId = -1;
  for (CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next)
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next)
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->instance == inst)
        elementId = e->id;
  ASSERT_GE(elementId, 0);
  std::vector<std::string> heard;
  int32_t step = 0;
  HearElementMessages(heard, step);
  for (step = 1; step <= 6; ++step) Run_Step();
  std::vector<std::string> expected;
  for (int at : {2, 6}) expected.push_back(std::to_string(at) + " sprite event " + std::to_string(elementId) + " tick");
  EXPECT_EQ(heard, expected);
}
