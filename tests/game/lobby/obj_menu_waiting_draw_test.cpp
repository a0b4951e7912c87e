// The waiting screen's drawing, recorded sprite by sprite: which picture each
// record gets, icons widening from nothing, names centred under them, the chat
// panel only while waiting or minigame music plays (a refused client hears
// the waiting music), the clock hand easing and the selector banner in the
// clock's place; and hostile roster, clock and chat
// messages that the screen draws without a script error.
#include <cmath>

#include "game/draw_recorder.h"
#include "game/lobby/waiting_fixture.h"

namespace {

using gametest::DrawRecorder;
using gametest::DrawnSprite;
using gametest::WaitingTest;
using kwl::Value;
namespace sprite = game::waiting::sprite;

constexpr int kLetters = 512;
const kwl::Script waiting_text_spr("kwl_Script_scr_text_spr");

class WaitingDrawing : public WaitingTest {
 protected:
  // The record's icon: sprite and frame drawn at its place in the row.
  static std::vector<DrawnSprite> Icons() {
    std::vector<DrawnSprite> icons;
    for (const DrawnSprite& d : DrawRecorder::Drawn())
      if (d.y == 58 && d.sprite != kLetters) icons.push_back(d);
    return icons;
  }
  static double Width(const char* text) {
    kwl::Frame frame("test", ScreenInstance(), ScreenInstance());
    return waiting_text_spr(-2000, -200, text).num().real();
  }
};

TEST_F(WaitingDrawing, EachRecordShowsItsCharacterOrItsLobbyIcon) {
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    int sprite;
    double frame;
  };
  const Case cases[] = {
      {"the third killer", InRound(3, "k", true, 2), sprite::spr_killer_portrait_0 + 2, 0},
      {"the first killer", InRound(3, "k", true, 0), sprite::spr_killer_portrait_0, 0},
      {"a killer of no known character", InRound(3, "k", true, 5), sprite::spr_lobby_icons, 0},
      {"a survivor: its frame of the survivor sheet", InRound(3, "s", false, 2), sprite::spr_lobby_survivors, 4},
      {"a waiting player: its lobby icon", Waiting(3, "w", 11), sprite::spr_lobby_icons, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterWaitingRoom();
    Deliver(c.message);
    DrawRecorder recorder;
    DrawGui();
    const std::vector<DrawnSprite> icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].sprite, c.sprite);
    EXPECT_EQ(icons[0].frame, c.frame);
    EXPECT_EQ(icons[0].x, 40);
  }
}

TEST_F(WaitingDrawing, IconsWidenFromNothingAndNamesAreCentredUnderThem) {
  Deliver(Waiting(3, "amy", 1));
  Deliver(InRound(kLocalId, "me", false, 1));  // the local player is listed too
  std::vector<double> widths;
  for (int f = 0; f < 7; ++f) {
    DrawRecorder recorder;
    DrawGui();
    const std::vector<DrawnSprite> icons = Icons();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].xscale, icons[1].xscale);
    widths.push_back(icons[0].xscale);
    EXPECT_EQ(icons[0].x, 40);
    EXPECT_EQ(icons[1].x, 120);
  }
  const std::vector<double> expected = {0, 0.2, 0.4, 0.6, 0.8, 1, 1};
  for (size_t f = 0; f < expected.size(); ++f) EXPECT_NEAR(widths[f], expected[f], 1e-9) << "frame " << f + 1;
  // A record that arrives later widens on its own.
  Deliver(Waiting(4, "cream", 2));
  DrawRecorder recorder;
  DrawGui();
  std::vector<double> scales;
  for (const DrawnSprite& d : Icons()) scales.push_back(d.xscale);
  EXPECT_EQ(std::count(scales.begin(), scales.end(), 0.0), 1);
  EXPECT_EQ(std::count(scales.begin(), scales.end(), 1.0), 2);
  // Each name's first glyph starts half the name's width left of its icon's
  // centre, 16 pixels below it; icons follow the map's order.
  const std::vector<DrawnSprite> letters = DrawRecorder::Of(kLetters);
  const Value players = Screen().players.value();
  Value key = kwl::Call(kwl::kFn<"ds_map_find_first">, players);
  for (int i = 0; key.kindOf() != VALUE_UNDEFINED; ++i) {
    const std::string name = gametest::TextOf(game::waiting::Record(kwl::Place::Of(RecordOf(key.integer()))).nickname.value());
    const double left = 40 + 80 * i - Width(name.c_str()) / 2;
    EXPECT_TRUE(std::any_of(letters.begin(), letters.end(),
                            [&](const DrawnSprite& d) { return std::abs(d.x - left) < 1e-9 && d.y == 74; }))
        << name;
    key = kwl::Call(kwl::kFn<"ds_map_find_next">, players, key);
  }
}

TEST_F(WaitingDrawing, TheChatPanelShowsOnlyWhileTheWaitingOrTheMinigameMusicPlays) {
  struct Case {
    const char* what;
    int music;  // -1: none
    bool shown;
  };
  const Case cases[] = {
      {"no music", -1, false},
      {"the waiting music", game::waiting::sound::snd_waiting_music, true},
      {"the minigame music", game::waiting::sound::snd_minigame_music, true},
      {"another track", 26, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Silence();
    if (c.music >= 0) kwl::audio_play_sound(kwl::SoundRef(c.music), 0, true);
    DrawRecorder recorder;
    DrawGui();
    EXPECT_EQ(DrawRecorder::Of(sprite::spr_lobby_chatbox).size(), c.shown ? 1u : 0u);
  }
  Silence();
  // The box: frame 1 while the line is open or holds text.
  kwl::audio_play_sound(kwl::SoundRef(game::waiting::sound::snd_waiting_music), 0, true);
  for (const auto& [open, text, frame] : {std::tuple{false, "", 0.0}, std::tuple{true, "", 1.0},
                                          std::tuple{false, "kept", 1.0}}) {
    Screen().chatMode = open;
    Screen().chatMsg = text;
    DrawRecorder recorder;
    DrawGui();
    const std::vector<DrawnSprite> box = DrawRecorder::Of(sprite::spr_lobby_chatbox);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].frame, frame);
    EXPECT_EQ(box[0].y, 251);
  }
  Silence();
}

// A client refused while a round runs gets the waiting music, through the
// music script, and with it the chat panel.
TEST_F(WaitingDrawing, ARefusedClientHearsTheWaitingMusicAndSeesTheChatPanel) {
  Silence();
  Deliver(Admission(false, kLocalId));
  const kwl::Value music = game::global.music.value();
  EXPECT_TRUE(kwl::audio_is_playing(music));
  EXPECT_EQ(kwl::Call(kwl::kFn<"audio_sound_get_asset">, music).num().real(), game::waiting::sound::snd_waiting_music);
  DrawRecorder recorder;
  DrawGui();
  EXPECT_EQ(DrawRecorder::Of(sprite::spr_lobby_chatbox).size(), 1u);
  Silence();
}

TEST_F(WaitingDrawing, TheClockHandEasesAndTheSelectorBannerTakesTheClocksPlace) {
  DrawRecorder recorder;
  DrawGui();
  EXPECT_TRUE(DrawRecorder::Of(sprite::spr_hud_clock).empty());  // no time message yet
  Deliver(Clock(5000));
  Deliver(Clock(4940));
  EXPECT_EQ(Screen().timeFrame.num().real(), 2);
  double angle = 0;
  for (int f = 0; f < 3; ++f) {
    DrawRecorder::Drawn().clear();
    DrawGui();
    angle += (-90 - angle) * 0.2;
    const std::vector<DrawnSprite> hand = DrawRecorder::Of(sprite::spr_hud_clock_hand);
    ASSERT_EQ(hand.size(), 1u);
    EXPECT_NEAR(hand[0].angle, angle, 1e-9);
    EXPECT_EQ(DrawRecorder::Of(sprite::spr_hud_clock).size(), 1u);
    EXPECT_TRUE(DrawRecorder::Of(sprite::spr_lobby_banner_selector).empty());
  }
  Screen().voteKick = true;
  DrawRecorder::Drawn().clear();
  DrawGui();
  EXPECT_TRUE(DrawRecorder::Of(sprite::spr_hud_clock).empty());
  EXPECT_TRUE(DrawRecorder::Of(sprite::spr_hud_clock_hand).empty());
  const std::vector<DrawnSprite> banner = DrawRecorder::Of(sprite::spr_lobby_banner_selector);
  ASSERT_EQ(banner.size(), 1u);
  EXPECT_GE(banner[0].frame, 0);
  EXPECT_LT(banner[0].frame, 4);
  EXPECT_NEAR(Screen().clockAngle.num().real(), angle, 1e-9);  // the hand waits meanwhile
}

TEST_F(WaitingDrawing, ARunningMinigameHidesTheRow) {
  Deliver(Waiting(3, "amy", 1));
  Host().ingame = true;
  DrawRecorder recorder;
  DrawGui(3);
  EXPECT_TRUE(Icons().empty());
  Host().ingame = false;
  DrawGui();
  ASSERT_EQ(Icons().size(), 1u);
  EXPECT_EQ(Icons()[0].xscale, 0);  // it did not widen while hidden
}

// Whatever the server sends, the screen stores it as it comes and keeps drawing.
TEST_F(WaitingDrawing, HostileMessagesLeaveAScreenThatDrawsWithoutAScriptError) {
  const std::vector<uint8_t> longName(250, 'W');
  const std::vector<std::vector<uint8_t>> messages = {
      InRound(0, "", true, -128),
      InRound(65535, "x", false, 127),
      Join({{0, 5, 200}, U16(7), Text("a"), {255, 255}}),
      Join({{0, 5, 1}, U16(8), longName}),  // no terminator: the rest of the buffer
      Waiting(9, "\\@|~&`", -1),
      {0, 5},                                // nothing after the id
      Clock(65535),
      {0, 32},
      Chat(9, std::string(240, 'c')),
      {0, 126, 9, 0},
      Admission(false, 65535),
      {0, 77, 1, 2, 3},                      // an id the pending state does not know
  };
  for (const auto& m : messages) {
    EXPECT_FALSE(Deliver(m));
    Step();
    DrawGui();
  }
  kwl::audio_play_sound(kwl::SoundRef(game::waiting::sound::snd_waiting_music), 0, true);
  DrawGui(6);
  Silence();
  EXPECT_EQ(Client().state.num().real(), game::client_state::kPending);
  EXPECT_EQ(g_CurrentRoomIndex, game::room::room_waiting);
}

}  // namespace
