// Sequence elements in a running room: the element's instance starts with the
// room, advances every step after the layers, and each message keyframe the
// head crosses is broadcast once per text to the Broadcast Message events with
// event_data describing it; the map is gone after the broadcast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"
#include "runtime/run/room_sequences.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sprite/sprite.h"

using namespace runtest;

namespace {

class RoomSequences : public RunTrace {};

orvbuild::GameFileBuilder MessageGame() {
  orvbuild::GameFileBuilder b = DefaultGame();
  // obj_a's User 0 row also answers Broadcast Message (Other 76).
  b.object(OBJ_A).on(gamedata::EV_OTHER, 76, R_A_USER0);
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_talk");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  q.messages = {{2, 0, {"hello", "again"}}, {5, 0, {"later"}}};
  orvbuild::Room& r = b.room(0);
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  orvbuild::LayerSprite element{"seq_el", 0, 0, 0};
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back(element);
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

TEST_F(RoomSequences, InstanceTracksCreateShowPlaceAndReleaseTheirInstances) {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_actor");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  orvbuild::SeqTrack actor;
  actor.type = "InstanceTrack";
  orvbuild::SeqKeyframe shown;
  shown.frame = 0;
  shown.length = 5;
  orvbuild::SeqKey key;
  key.a = OBJ_B;
  shown.keys.push_back(key);
  actor.keyframes.push_back(shown);
  orvbuild::SeqTrack position;
  position.type = "RealTrack";
  position.name = "position";
  position.parameter = 14;
  orvbuild::SeqKeyframe at;
  at.frame = 0;
  at.length = 10;
  orvbuild::SeqKey kx, ky;
  kx.value = 30;
  ky.channel = 1;
  ky.value = 40;
  at.keys = {kx, ky};
  position.keyframes.push_back(at);
  actor.subTracks.push_back(position);
  q.tracks.push_back(actor);
  orvbuild::Room& r = b.room(0);
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  orvbuild::LayerSprite element{"seq_el", 0, 100, 50};
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back(element);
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
  // Past its keyframe the instance is hidden but stays in the sequence.
  for (int i = 0; i < 5; ++i) Run_Step();
  EXPECT_EQ(actorInst->i_flags & INSTANCE_FLAG_VISIBLE, 0u);
  EXPECT_NE(actorInst->i_flags & 0x20000u, 0u);
  // At the end the play-once sequence finishes and lets it go.
  for (int i = 0; i < 5; ++i) Run_Step();
  EXPECT_EQ(actorInst->i_flags & 0x20000u, 0u);
}

TEST_F(RoomSequences, StepHandlersAndMomentsCallTheirFunctions) {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_handlers");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  // Builtins stand in for script functions: each call leaves one more map.
  q.functions = {{3, "ds_map_create"}};  // event_step
  q.moments = {{2, 0, "ds_map_create"}};
  orvbuild::Room& r = b.room(0);
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  orvbuild::LayerSprite element{"seq_el", 0, 0, 0};
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back(element);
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

TEST_F(RoomSequences, TheRoomRecordsSequencesPlayOnALayerOfTheirOwn) {
  orvbuild::GameFileBuilder b = DefaultGame();
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_room");
  q.length = 10;
  q.speed = 1;
  q.speedType = 1;
  b.room(0).sequences = {0, 5, -1};  // 5 and -1 name no sequence
  Start(b);
  ASSERT_NE(g_RunRoom, nullptr);
  ASSERT_EQ(g_RunRoom->sequenceElementIds.size(), 1u);
  CLayer* layer = nullptr;
  for (CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next)
    if (l->name != nullptr && std::string(l->name) == "Sequence") layer = l;
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->depth, 0);
  auto* e = static_cast<CLayerSequenceElement*>(g_RunRoom->elementMap.Find(g_RunRoom->sequenceElementIds[0]));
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
  own.length = 4;
  own.speed = 1;
  own.speedType = 1;
  own.loopMode = 1;
  own.messages = {{1, 0, {"tick"}}};
  orvbuild::SeqTrack frames;
  frames.type = "SpriteFramesTrack";
  for (int32_t f : {0, 1}) {
    orvbuild::SeqKeyframe k;
    k.frame = float(2 * f);
    k.length = 2;
    orvbuild::SeqKey key;
    key.a = f;
    k.keys.push_back(key);
    frames.keyframes.push_back(k);
  }
  own.tracks.push_back(frames);
  s.sequence = own;
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_show");
  q.length = 20;
  q.speed = 1;
  q.speedType = 1;
  orvbuild::SeqTrack graphic;
  graphic.type = "GraphicTrack";
  orvbuild::SeqKeyframe shown;
  shown.length = 20;
  shown.keys.push_back(orvbuild::SeqKey{});  // sprite 0
  graphic.keyframes.push_back(shown);
  q.tracks.push_back(graphic);
  orvbuild::Room& r = b.room(0);
  r.add_layer("Instances", 0, gamedata::LAYER_INSTANCES, 0);
  for (orvbuild::Instance& inst : r.instances) inst.layer = "Instances";
  orvbuild::LayerSprite element{"seq_el", 0, 0, 0};
  r.add_layer("Sequences", 9, gamedata::LAYER_ASSETS, 50).sequences.push_back(element);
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
