// The lobby controller's drawing as far as it moves the screen on: the digit
// pulse, the vote screen's fade-in and cursor lift, the backdrop under the
// vote cursor, the portrait animation, and the fade into the chosen map.
#include "game/lobby/lobby_fixture.h"

void kwl_Object_obj_lobby_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_Draw_64(CInstance* self, CInstance* other);

namespace {

using gametest::LobbyTest;
using kwl::Value;

class LobbyDrawing : public LobbyTest {
 protected:
  // Calls one draw handler directly, once per frame: Draw_64 with gui, otherwise Draw_0, never
  // both. No step event or room change is run in between.
  void Draw(int frames, bool gui = false) {
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    for (int i = 0; i < frames; ++i) {
      Run([&] {
        (gui ? kwl_Object_obj_lobby_Draw_64 : kwl_Object_obj_lobby_Draw_0)(lobby, lobby);
        return Value();
      });
    }
  }
  // The room that global.levels holds for a map, indexed by map id, so the tests need no room
  // numbers of their own.
  static double RoomOfMap(int map) {
    struct Entry : kwl::View {
      using View::View;
      Field<"rid"> rid{*this};
    };
    return Entry(kwl::Place::Of(kwl::array_get(game::global.levels.value(), map))).rid.num().real();
  }
};

TEST_F(LobbyDrawing, TheDigitPulseShrinksBackInTwentyFiveFrames) {
  for (int state : {0, 1, 2}) {
    SCOPED_TRACE(state);
    EnterLobby();
    Controller().state = state;
    // The extra 0.5 is gone after 25 frames, 0.02 a frame on average. The three further frames
    // check that the scale rests at 1 and does not go on shrinking.
    Controller().countScale = 1.5;
    Draw(24);
    EXPECT_GT(Controller().countScale.num().real(), 1.0001);
    Draw(1);
    EXPECT_NEAR(Controller().countScale.num().real(), 1, 1e-9);
    Draw(3);
    EXPECT_NEAR(Controller().countScale.num().real(), 1, 1e-9);
  }
}

TEST_F(LobbyDrawing, TheVoteScreenFadesInAndTheCursorLiftSettles) {
  Deliver(Entered());
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  // Pins the fade's length: equal steps of 0.016 from 0 would give 0.992 after 62 frames and 1.008
  // after 63.
  Draw(62);
  EXPECT_LT(l.mapFade.num().real(), 1);
  Draw(1);
  EXPECT_GE(l.mapFade.num().real(), 1);
  // The lift stops at the first value below zero and is not clamped to it. At 0.32 a frame, 4 is
  // down to 0.16 after 12 frames and -0.16 after 13, where it stays.
  l.mapOff = 4;
  Draw(12);
  EXPECT_GT(l.mapOff.num().real(), 0);
  Draw(1);
  EXPECT_NEAR(l.mapOff.num().real(), -0.16, 1e-9);
  Draw(5);
  EXPECT_NEAR(l.mapOff.num().real(), -0.16, 1e-9);
  // The backdrop shows, darkened, under the vote.
  struct Backdrop : kwl::View {
    using View::View;
    Field<"visible"> visible{*this};
    Field<"image_blend"> image_blend{*this};
  };
  const Backdrop backdrop(Instance_Resolve(game::lobby::object::obj_lobby_prolet));
  EXPECT_TRUE(backdrop.visible.value().truthy());
  // The blend is 64 in each colour channel, about a quarter of full brightness.
  EXPECT_EQ(backdrop.image_blend.num().real(), 4210752);
}

TEST_F(LobbyDrawing, ThePortraitPlaysOnlyInCharacterSelect) {
  const game::lobby::Lobby l = Controller();
  Draw(10);
  EXPECT_EQ(l.charIndex.num().real(), 0);
  const double speed = kwl::Call(kwl::kFn<"sprite_get_speed">, kwl::array_get(l.chars.value(), 0)).num().real();
  // State 3, leaving, plays the portrait too. Each frame adds a sixtieth of the sprite's speed, so
  // a speed of 30 would give 3 after six frames; charIndex is reset because it accumulates.
  for (int state : {2, 3}) {
    l.state = state;
    l.charIndex = 0;
    Draw(6);
    EXPECT_NEAR(l.charIndex.num().real(), 6 * speed / 60, 1e-9) << state;
  }
}

TEST_F(LobbyDrawing, LeavingFadesToBlackAndStartsTheMapOnTheHundredthFrame) {
  const game::lobby::Lobby l = Controller();
  Draw(5, true);  // only when leaving
  EXPECT_EQ(l.fade.num().real(), 0);
  l.state = 3;
  l.nextMap = 12;
  // After 100 frames no room is pending yet; the next draw requests it. The test reads g_NewRoom
  // because nothing here carries the change out.
  Draw(100, true);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
  Draw(1, true);
  EXPECT_EQ(g_NewRoom, RoomOfMap(12));
}

TEST_F(LobbyDrawing, LeavingForAMapOutsideTheRegistryKeepsTheLobby) {
  const game::lobby::Lobby l = Controller();
  l.state = 3;
  l.nextMap = -1;
  // Runs past the 101st draw, where a valid map would have set g_NewRoom.
  Draw(110, true);
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
}

}  // namespace
