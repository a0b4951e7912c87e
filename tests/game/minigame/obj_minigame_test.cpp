// The minigame host: its best score read from and written to the 4-byte file,
// the start key, the pause while the chat line or the kick vote is open, the
// hazards it spawns and the boss it calls, the game over and its reset, and
// the score lines of its GUI.
#include <cmath>

#include "game/minigame/minigame_fixture.h"
#include "game/script_double.h"
#include "runtime/data/buffer_table.h"
#include "runtime/script/code_error.h"
#include "runtime/value/function_registry.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;
using kwl::Value;

// Adds nothing to the fixture, and the game is idle until a case calls StartGame. Many cases run a
// single event of the host with On, which leaves out the rest of a frame; Frames is used where
// alarms and movement have to run too.
class MinigameHost : public MinigameTest {};

TEST_F(MinigameHost, CreateReadsTheBestScoreFromTheFileAndDropsAFileItCannotRead) {
  struct Case {
    const char* name;
    bool present;
    std::vector<uint8_t> bytes;
    double hiscore;
  };
  // The score is an unsigned 32-bit number, lowest byte first: 0x39, 0x30 is 0x3039 = 12345, and
  // four 0xff bytes are 4294967295, not -1. Fewer than four bytes count as no score.
  const Case cases[] = {
      {"no file", false, {}, 0},
      {"a score", true, {0x39, 0x30, 0, 0}, 12345},
      {"the largest", true, {0xff, 0xff, 0xff, 0xff}, 4294967295.0},
      {"a longer file: its first four bytes", true, {0x10, 0x27, 0, 0, 0xaa, 0xbb}, 10000},
      {"a short file", true, {0x10, 0x27}, 0},
      {"an empty file", true, {}, 0},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HiscoreFile());
    if (c.present) WriteHiscore(c.bytes);
    // Runs the Create event again on the host that already exists, so each case reads the file as
    // it has just been laid out.
    On(HostInstance(), kwl_Object_obj_minigame_Create_0);
    EXPECT_EQ(Num(Host().hiscore.value()), c.hiscore) << c.name;
    EXPECT_FALSE(Host().ingame.value().truthy()) << c.name;
    // The host keeps its methods in variables, and a method value has the object kind. Other cases
    // start the game over by calling the one in dead.
    EXPECT_EQ(Host().activate.value().kindOf(), uint32_t(VALUE_OBJECT)) << c.name;
    EXPECT_EQ(Host().dead.value().kindOf(), uint32_t(VALUE_OBJECT)) << c.name;
  }
}

TEST_F(MinigameHost, GameOverWritesOnlyABetterScoreAndRoomEndKeepsOneLeftHalfWay) {
  struct Case {
    const char* name;
    bool byRoomEnd;
    double best, score;
    bool written;
  };
  // Only a strictly higher score is saved, on both ways out. The 70000 needs a third byte: it is
  // 0x011170, stored as 0x70, 0x11, 0x01, 0.
  const Case cases[] = {
      {"game over, a better score", false, 300, 301, true},
      {"game over, the same score", false, 300, 300, false},
      {"game over, a worse score", false, 300, 120, false},
      {"room end, a better score", true, 300, 70000, true},
      {"room end, the same score", true, 300, 300, false},
  };
  for (const Case& c : cases) {
    // With the old file gone, a file found after the event can only have been written by this
    // case.
    std::filesystem::remove(HiscoreFile());
    Host().hiscore = c.best;
    Host().cscore = c.score;
    if (c.byRoomEnd) {
      // Room End saves the score of a game that was left before its game over.
      On(HostInstance(), kwl_Object_obj_minigame_Other_5);
    } else {
      Run([] { return kwl::CallMethod(Host().dead.value()); });
      EXPECT_TRUE(Player().dead.value().truthy()) << c.name;
      EXPECT_EQ(Num(Player().vspeed.value()), -4) << c.name;
      EXPECT_EQ(Num(Host().alarm[0].value()), 120) << c.name;
      EXPECT_FALSE(Host().firstGray.value().truthy()) << c.name;
    }
    EXPECT_EQ(Num(Host().hiscore.value()), c.written ? c.score : c.best) << c.name;
    // Fatal on a mismatch, since the bytes are read back below only if the file is there.
    ASSERT_EQ(HiscoreExists(), c.written) << c.name;
    if (c.written) {
      const auto s = uint32_t(c.score);
      EXPECT_EQ(ReadHiscore(), (std::vector<uint8_t>{uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)}))
          << c.name;
    }
    // Cleared so that the next game-over case sees a flag set by its own call.
    Player().dead = false;
  }
}

// Takes the place of buffer_save and raises a script error on every call.
void RaisingSave(RValue&, CInstance*, CInstance*, int, RValue*) { Code_Error("the disk is gone"); }

// A save that raises at Room End is dropped there, and its buffer goes with it:
// room after room, none is left behind.
TEST_F(MinigameHost, ASaveThatRaisesAtRoomEndLeavesNoBuffer) {
  BuiltinFn saved = nullptr;
  const char* found = nullptr;
  int32_t argc = 0;
  // Fetches the real function first, because the replacement stays in force until it is put back
  // below.
  Function_GetBuiltin(Function_FindBuiltin("buffer_save"), &found, &saved, &argc);
  Function_Replace("buffer_save", RaisingSave);
  int32_t highest = 0, slots = 0;
  // Only the returned number of live buffers matters here; the two output arguments are not
  // checked.
  const int32_t before = Buffer_CountLive(&highest, &slots);
  // Each round beats the best score of 300 and so attempts a save. One buffer left behind per
  // round would make the final count three too high.
  for (int round = 0; round < 3; ++round) {
    Host().hiscore = 300;
    Host().cscore = 301 + round;
    On(HostInstance(), kwl_Object_obj_minigame_Other_5);
    // The new best score stays in the variable even though writing it failed.
    EXPECT_EQ(Num(Host().hiscore.value()), 301 + round);
  }
  // The checks above do not end the test when they fail, so this line is still reached and later
  // cases save with the real function.
  Function_Replace("buffer_save", saved);
  EXPECT_EQ(Buffer_CountLive(&highest, &slots), before);
}

TEST_F(MinigameHost, TheActionKeyStartsAGameThatPlacesThePlayerAndShowsTheLayers) {
  // Values a new game does not start with, so that the checks below prove they were reset.
  Player().x = 300;
  Player().y = 100;
  Host().cscore = 800;
  StartGame();
  const mg::Host h = Host();
  EXPECT_EQ(Num(h.cscore.value()), 0);
  EXPECT_EQ(Num(h.elapsed.value()), 0);
  EXPECT_TRUE(h.firstGray.value().truthy());
  EXPECT_EQ(Num(h.alarm[2].value()), 120);
  // Starting a game moves the host to the layer Minigame2; the end of the game over moves it back
  // to UI.
  EXPECT_EQ(Num(Value(kwl::Call(kwl::kFn<"layer_get_id">, "Minigame2"))), Num(h.layer.value()));
  for (const char* layer : {"Minigame", "Minigame2"}) {
    EXPECT_TRUE(kwl::Call(kwl::kFn<"layer_get_visible">, layer).truthy()) << layer;
  }
  // The player starts with a 10-step cooldown (counted down once since).
  EXPECT_EQ(Num(Player().x.value()), 20);
  EXPECT_EQ(Num(Player().y.value()), 68);
  EXPECT_LE(Num(Player().alarm[0].value()), 10);
  EXPECT_GE(Num(Player().alarm[0].value()), 9);
  // The interval is one of the new game's: 60 to 180 steps, one taken.
  EXPECT_GE(Num(h.interval.value()), 59);
  EXPECT_LE(Num(h.interval.value()), 180);
}

TEST_F(MinigameHost, TheChatLineOrTheKickVoteHoldTheStartKeyAndTheSpawning) {
  const game::waiting::Waiting screen = Screen();
  // Each round opens one of the two and closes the other, so each is shown to hold the host back
  // alone.
  for (const bool chat : {true, false}) {
    screen.chatMode = chat;
    screen.voteKick = !chat;
    Host().interval = 1;
    Tap(KeyA());
    Frames(1);
    EXPECT_FALSE(Host().ingame.value().truthy()) << (chat ? "chat" : "vote");
    // With 1 left, a single counted step would change the interval, so an unchanged 1 shows that
    // the countdown stood still.
    EXPECT_EQ(Num(Host().interval.value()), 1) << (chat ? "chat" : "vote");
  }
}

TEST_F(MinigameHost, SpawnsAHazardAtTheRightEdgeAndGrowsTheDifficultyToFifty) {
  StartGame();
  int spawned = 0;
  for (int i = 0; i < 101; ++i) {
    // One step left makes the next Step event spawn. Running that event alone, without frames,
    // leaves every hazard at its starting place for the checks below.
    Host().interval = 1;
    On(HostInstance(), kwl_Object_obj_minigame_Step_0);
    ++spawned;
  }
  // Only the sum of the two kinds is fixed, not how many there are of each.
  EXPECT_EQ(Count(mg::object::obj_asteroid) + Count(mg::object::obj_asteroid_breakable), spawned);
  // The difficulty stops at 50, however many hazards follow.
  EXPECT_EQ(Num(Host().elapsed.value()), 50);
  // Every hazard starts at x 496 and a height in the field.
  for (int32_t o : {mg::object::obj_asteroid, mg::object::obj_asteroid_breakable}) {
    ForEach(o, [&](CInstance* i) {
      EXPECT_EQ(i->i_x, 496);
      EXPECT_GE(i->i_y, 34);
      EXPECT_LE(i->i_y, 115);
      return true;
    });
  }
  // At 50 the interval is 10 to 30 steps; the background moves 6 pixels a step.
  EXPECT_GE(Num(Host().interval.value()), 10);
  EXPECT_LE(Num(Host().interval.value()), 30);
  // The offset wraps by 512: -510 - 6 = -516, which becomes -4.
  Host().off = -510;
  On(HostInstance(), kwl_Object_obj_minigame_Step_0);
  EXPECT_NEAR(Num(Host().off.value()), -516 + 512, 1e-9);
}

TEST_F(MinigameHost, CallsOneBossAtFiveThousandPointsAndItsCleanUpHalvesTheDifficulty) {
  StartGame();
  struct Case {
    const char* name;
    double score, last;
    bool boss;
    int bosses;
  };
  // What counts is the score gained since the last boss, and the limit is included: 7000 - 2000 =
  // 5000 calls one. At 9000 the boss flag alone prevents a second.
  const Case cases[] = {
      {"4999 since the last", 4999, 0, false, 0},
      {"exactly 5000 since the last", 7000, 2000, false, 1},
      {"a boss present", 9000, 0, true, 0},
  };
  for (const Case& c : cases) {
    Host().cscore = c.score;
    Host().last = c.last;
    Host().boss = c.boss;
    On(HostInstance(), kwl_Object_obj_minigame_Step_0);
    EXPECT_EQ(Count(mg::object::obj_durazezo_eggy), c.bosses) << c.name;
    if (c.bosses == 1) { EXPECT_TRUE(Host().boss.value().truthy()) << c.name; }
    Host().elapsed = 50;
    // Removing the boss runs its clean-up, which halves 50 to 25 and clears the host's flag. Where
    // no boss was called there is nothing to remove, and the 50 stays.
    Destroy(mg::object::obj_durazezo_eggy);
    EXPECT_EQ(Num(Host().elapsed.value()), c.bosses == 1 ? 25 : 50) << c.name;
    // Checked only where a boss was called; in the last case the flag was set by hand, and no boss
    // is there to clear it.
    EXPECT_FALSE(Host().boss.value().truthy() && c.bosses == 1) << c.name;
  }
}

TEST_F(MinigameHost, TheGameOverDelayEndsInIdleWithTheAsteroidsClearedAndThePiecesLeft) {
  StartGame();
  Make(mg::object::obj_asteroid, 300, 40);
  Make(mg::object::obj_asteroid_breakable, 300, 110);
  // A piece thrown high enough to stay in the room for the whole delay.
  mg::Player(Make(mg::object::obj_asteroid_part, 200, 60)).vspeed = -8;
  Run([] { return kwl::CallMethod(Host().dead.value()); });
  // The delay is 120 steps on the host's alarm 0, so the game still counts as running after 119
  // and ends in the next one.
  Frames(119);
  EXPECT_TRUE(Host().ingame.value().truthy());
  Frames(1);
  EXPECT_FALSE(Host().ingame.value().truthy());
  EXPECT_EQ(Count(mg::object::obj_asteroid), 0);
  EXPECT_EQ(Count(mg::object::obj_asteroid_breakable), 0);
  EXPECT_EQ(Count(mg::object::obj_asteroid_part), 1);
  // The fall is undone as well: without zeroed speeds the player would drift on while idle.
  EXPECT_FALSE(Player().dead.value().truthy());
  EXPECT_EQ(Num(Player().vspeed.value()), 0);
  EXPECT_EQ(Num(Player().hspeed.value()), 0);
  for (const char* layer : {"Minigame", "Minigame2"}) {
    EXPECT_FALSE(kwl::Call(kwl::kFn<"layer_get_visible">, layer).truthy()) << layer;
  }
  EXPECT_EQ(Num(Host().layer.value()), Num(kwl::Call(kwl::kFn<"layer_get_id">, "UI")));
}

// The score lines as the host hands them to the sprite-font text.
std::vector<std::string> s_texts;
// Receives the calls meant for the text script and keeps the third argument if it is a string.
// Calls with fewer arguments or another kind of value are passed over.
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc > 2 && RValue_Kind(args[2]) == VALUE_STRING) s_texts.push_back(args[2]->str->text);
  return result;
}

TEST_F(MinigameHost, TheScoreLinesShowAtLeastFiveDigits) {
  const gametest::ScriptDouble text("kwl_Script_scr_text_spr", RecordText);
  StartGame();
  Host().show = true;
  struct Case {
    double score, best;
    const char* text;
  };
  // Zeros fill a score up to five digits, and longer ones are neither cut nor rounded: 300 gives
  // 00300, while 4294967295 is printed in full.
  const Case cases[] = {
      {300, 0, "score 00300\n\\hi~    00000"},
      {123456, 4294967295.0, "score 123456\n\\hi~    4294967295"},
  };
  for (const Case& c : cases) {
    s_texts.clear();
    Host().cscore = c.score;
    Host().hiscore = c.best;
    On(HostInstance(), kwl_Object_obj_minigame_Draw_64);
    // Both lines arrive as one text joined by a line break. The check is fatal because the next
    // line reads the first element.
    ASSERT_EQ(s_texts.size(), 1u);
    EXPECT_EQ(s_texts[0], c.text);
  }
  // Hidden, nothing is drawn.
  s_texts.clear();
  Host().show = false;
  On(HostInstance(), kwl_Object_obj_minigame_Draw_64);
  EXPECT_TRUE(s_texts.empty());
}

}  // namespace
