/*
 * Checks the player table of a rollback game, from the info a script can read to the instances
 * placed in the room. Rollback_AddPlayerInfo fills g_Glue.players, including an avatar sprite, and
 * Rollback_CreatePlayerObjects later makes instances that carry those values and records their ids
 * in playerInstances. The tests set the session kind and player count by hand before adding
 * players. Table and settings are shared through g_Glue, which the fixture resets before and after
 * a test.
 */
#include "runtime/rollback/glue/rollback_players.h"

#include <gtest/gtest.h>

#include "../script/script_test_support.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/run/layer.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

using script_test::ErrorOf;

class RollbackPlayers : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    script_test::EnableRaising();
    g_Glue = GlueState();
  }
  void TearDown() override {
    // Instances made by the code under test may be missing from the fixture's own list, so they
    // are gathered from the room before the base TearDown runs. The lookup keeps an instance from
    // being entered twice.
    for (CInstance* i = m_room.active.head; i != nullptr; i = i->i_roomnext) {
      if (std::find(m_instances.begin(), m_instances.end(), i) == m_instances.end()) m_instances.push_back(i);
    }
    g_Glue = GlueState();
    InstanceFixture::TearDown();
  }
  static std::string Text(QkObjectBase* o, const char* name) {
    const RValue* v = o->FindMember(name);
    // An absent or non-string member gives a marker, which keeps it apart from the empty avatar
    // URL that one test expects.
    return v != nullptr && RValue_Kind(v) == VALUE_STRING ? v->str->text : "<none>";
  }
};

TEST_F(RollbackPlayers, ATableEntryPerPlayerWithACircleAvatar) {
  g_Glue.kind = kKindSyncTest;
  g_Glue.numPlayers = 3;
  // Player 0 is added with false and reads back as "User"; the others are added with true and read
  // back as "Guest".
  for (int32_t p = 0; p < 3; p++) Rollback_AddPlayerInfo(p, p != 0);
  for (int32_t p = 0; p < 3; p++) {
    QkObjectBase* info = Rollback_GetInfoStruct(p);
    EXPECT_EQ(Text(info, "player_name"), "player " + std::to_string(p));
    EXPECT_EQ(Text(info, "player_type"), p == 0 ? "User" : "Guest");
    EXPECT_EQ(Text(info, "player_avatar_url"), "");
    const CSprite* avatar = Sprite_Get(int32_t(info->FindMember("player_avatar_sprite")->real));
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->width, 64);
    EXPECT_EQ(avatar->height, 64);
    EXPECT_EQ(g_Glue.players[p].status, "JOINED");
  }
  EXPECT_EQ(ErrorOf([] { Rollback_GetInfoStruct(3); }), "Info player_id 3 is out of range.");
  // Players are ready once their avatars are larger than a pixel.
  g_Glue.playerInstances = {{0, -1}, {1, -1}, {2, -1}};
  // Readiness does not wait for the instances: all three ids still map to -1 here.
  EXPECT_TRUE(Rollback_Listener()->CheckPlayersReady());
  g_Glue.playerInstances[5] = -1;  // no table entry
  EXPECT_FALSE(Rollback_Listener()->CheckPlayersReady());
}

TEST_F(RollbackPlayers, TheAvatarCircleTakesTheDrawColour) {
  g_Glue.kind = kKindSyncTest;
  g_Glue.numPlayers = 1;
  GR_Draw_SetColour(0x0000FF);  // red
  GR_Draw_SetAlpha(0.5f);
  // Taken before the draw state is reset, since the pixel must match the alpha in force when the
  // avatar was drawn.
  const uint32_t alpha = GR_Draw_GetAlphaByte();
  Rollback_AddPlayerInfo(0, true);
  GR_Draw_SetColour(0xFFFFFF);
  GR_Draw_SetAlpha(1);
  const CSprite* avatar = Sprite_Get(g_Glue.players[0].avatarSprite);
  ASSERT_NE(avatar, nullptr);
  ASSERT_EQ(avatar->frameBitmaps.size(), 1u);
  // Pixels are indexed as row * width + column, so the centre of the 64-pixel-wide bitmap is 32 *
  // 64 + 32 = 2080. Alpha sits in the top byte and red in the lowest.
  const uint32_t* pixels = avatar->frameBitmaps[0].Pixels();
  EXPECT_EQ(pixels[32 * 64 + 32], alpha << 24 | 0x0000FFu);  // the centre
  EXPECT_EQ(pixels[0] >> 24, 0u);                             // a corner, outside the circle
}

TEST_F(RollbackPlayers, PlayerObjectsGetTheirVariablesBeforeTheyAreCreated) {
  AddObject(0, -1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_MANAGED);
  AddObject(1);
  Resolve();
  CaptureConsole console;
  g_Glue.kind = kKindSyncTest;
  g_Glue.numPlayers = 2;
  g_Glue.localPlayer = 0;
  Rollback_AddPlayerInfo(0, false);
  Rollback_AddPlayerInfo(1, true);
  g_Glue.playerInstances = {{0, -1}, {1, -1}};
  EXPECT_EQ(ErrorOf([] { Rollback_CreatePlayerObjects(); }),
            "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
            "function or create Instances layer.");
  m_room.CreateLayer(0, "players", LAYER_TYPE_ROOM);
  g_Glue.playerLayer = "PLAYERS";  // found in another letter case
  g_Glue.playerObject = 0;
  Rollback_CreatePlayerObjects();
  ASSERT_NE(g_Glue.playerInstances[1], -1);
  // Player 1 is the one checked because it is not local: localPlayer is 0, so player_local must be
  // 0 although player_id is 1.
  CInstance* second = CInstance_Find(g_Glue.playerInstances[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(second, "player_name"), "player 1");
  EXPECT_EQ(second->FindMember("player_id")->real, 1);
  EXPECT_EQ(second->FindMember("player_local")->real, 0);
  EXPECT_EQ(Text(second, "player_type"), "Guest");
  EXPECT_EQ(second->FindMember("player_prefs")->kind, VALUE_UNDEFINED);
  EXPECT_NE(second->i_flags & INSTANCE_FLAG_CREATED, 0u);
  EXPECT_NE(console.text.find("Creating 2 player objects in room.\n"), std::string::npos);

  // Two bad objects are treated differently: one that is not managed raises an error, while an
  // index with no object behind it, 9, only writes a console line.
  g_Glue.playerObject = 1;  // not managed
  EXPECT_EQ(ErrorOf([&] { Rollback_CreatePlayerObject(m_room.GetLayerFromName("players"), 0); }),
            "Player objects must be managed when running multiplayer games.");
  g_Glue.playerObject = 9;
  Rollback_CreatePlayerObject(m_room.GetLayerFromName("players"), 0);
  EXPECT_NE(console.text.find("Could not find the provided player object: 9.\n"), std::string::npos);
}

TEST_F(RollbackPlayers, PreferencesLargerThanTheRecordAreRefused) {
  QkObjectBase* prefs = Struct_New();
  // The 900 characters alone exceed the limit of 800, whatever the encoding adds. After the
  // refusal present must still be false, so the record does not count as holding preferences.
  prefs->AddStringMember("bio", std::string(900, 'b').c_str(), 0);
  RValue value;
  value.kind = VALUE_OBJECT;
  value.flags = 0;
  value.obj = prefs;
  PlayerPrefs record;
  const std::string error = ErrorOf([&] { Rollback_PrefsFromStruct(&record, &value); });
  EXPECT_NE(error.find("more than the 800 a player's record holds"), std::string::npos) << error;
  EXPECT_FALSE(record.present);
}

}  // namespace
}  // namespace Rollback
