// The waiting screen's controller: its starting values and the minigame
// host's, the roster it holds for the pending state, the chat line (typing,
// sending, the mute commands), and leaving; a kick selector or a running
// minigame holds back the keys.
#include <optional>

#include "game/lobby/chat_line_cases.h"
#include "game/lobby/waiting_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::TextOf;
using gametest::Typed;
using gametest::WaitingTest;
using kwl::Value;

int s_waitingResets = 0;
RValue* CountWaitingReset(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_waitingResets;
  return result;
}

class WaitingScreen : public WaitingTest {
 protected:
  void SetUp() override {
    WaitingTest::SetUp();
    m_recorder.emplace();
  }
  void TearDown() override {
    m_recorder.reset();
    WaitingTest::TearDown();
  }
  // Types a line as the player would: the text typed, one step, Enter.
  void SendLine(const std::string& typed) {
    Typed().keyboard_string = typed.c_str();
    Step();
    KeyPress(13);
  }
  std::vector<std::vector<int>> Sent() const { return gametest::Recorded().messages; }
  std::optional<gametest::MessageRecorder> m_recorder;
};

TEST_F(WaitingScreen, CreateSetsTheStartingValuesOfTheScreenAndTheMinigameHost) {
  const game::waiting::Waiting w = Screen();
  EXPECT_EQ(w.sprite_index.num().real(), game::waiting::sprite::spr_waiting_screen);
  for (const auto& [name, value] : {std::pair{"time_minutes", w.time_minutes.num().real()},
                                    std::pair{"time_seconds", w.time_seconds.num().real()},
                                    std::pair{"clockAngle", w.clockAngle.num().real()},
                                    std::pair{"timeFrame", w.timeFrame.num().real()}}) {
    EXPECT_EQ(value, 0) << name;
  }
  for (const Value& flag : {w.draw_clock.value(), w.chatMode.value(), w.voteKick.value(), Host().show.value(),
                            Host().ingame.value()}) {
    EXPECT_EQ(flag.kindOf(), uint32_t(VALUE_BOOL));
    EXPECT_FALSE(flag.truthy());
  }
  EXPECT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, w.players.value(), 1).truthy());
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, w.players.value()).num().real(), 0);
  EXPECT_EQ(kwl::array_length(w.chat.value()).real(), 0);
  EXPECT_EQ(TextOf(w.chatMsg.value()), "");
}

// A client refused while a round runs is sent the round's players at once;
// each becomes a record of the screen (the same id again replaces it).
TEST_F(WaitingScreen, TheRoundsPlayersBecomeItsRecords) {
  Deliver(Admission(false, kLocalId));
  EXPECT_TRUE(Host().show.value().truthy());
  EXPECT_EQ(Screen().sprite_index.num().real(), game::waiting::sprite::spr_waiting_refused);
  Deliver(InRound(3, "knux", false, 2));
  Deliver(Waiting(4, "amy", 7));
  Deliver(InRound(3, "knux", true, 1));
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, Screen().players.value()).num().real(), 2);
  const game::waiting::Record knux(kwl::Place::Of(RecordOf(3)));
  EXPECT_EQ(TextOf(knux.nickname.value()), "knux");
  EXPECT_TRUE(knux.exe.value().truthy());
  EXPECT_EQ(knux.chr.num().real(), 1);
  EXPECT_EQ(knux.icon.num().real(), game::waiting::kInMatchIcon);
  const game::waiting::Record amy(kwl::Place::Of(RecordOf(4)));
  EXPECT_EQ(amy.icon.num().real(), 7);
  EXPECT_EQ(amy.scale.num().real(), 0);
  // Each kind of record is made by its own constructor.
  kwl::Frame frame("test", nullptr, nullptr);
  const auto madeBy = [](const Value& record) {
    return TextOf(kwl::Call(kwl::kFn<"instanceof">, record));
  };
  EXPECT_EQ(madeBy(RecordOf(3)), "___struct___38@net_state_pending@net_state_pending");
  EXPECT_EQ(madeBy(RecordOf(4)), "___struct___39@net_state_pending@net_state_pending");
  Deliver(Chat(4, "hi"));
  Deliver(Chat(8, "nobody"));
  EXPECT_EQ(ChatLines(), std::vector<std::string>{"amy: hi~"});
}

// With two waiting screens each gets a record of its own: a change to one
// screen's record (its scale, which its drawing grows) leaves the other's.
TEST_F(WaitingScreen, EachScreenGetsARecordOfItsOwn) {
  CInstance* second = Instance_CreateDepth(game::waiting::object::obj_menu_waiting, 0, nullptr, nullptr, 0, 0);
  ASSERT_NE(second, nullptr);
  Deliver(InRound(3, "knux", false, 2));
  kwl::Frame frame("test", nullptr, nullptr);
  std::vector<kwl::Value> records;
  kwl::With(kwl::ObjectRef(game::waiting::object::obj_menu_waiting), [&](CInstance* i) {
    records.push_back(kwl::Call(kwl::kFn<"ds_map_find_value">, game::waiting::Waiting(i).players.value(), 3));
    return true;
  });
  ASSERT_EQ(records.size(), 2u);
  game::waiting::Record(kwl::Place::Of(records[0])).scale = 5;
  EXPECT_EQ(game::waiting::Record(kwl::Place::Of(records[1])).scale.num().real(), 0);
  kwl::instance_destroy(kwl::Value(double(second->i_id)));
}

TEST_F(WaitingScreen, CleanUpDestroysThePlayerMap) {
  const Value players = Screen().players.value();
  Event([](CInstance* i) { kwl_Object_obj_menu_waiting_CleanUp_0(i, i); });
  EXPECT_FALSE(kwl::Call(kwl::kFn<"ds_exists">, players, 1).truthy());
}

TEST_F(WaitingScreen, TheChatLineIsTheTypedTextLowerCaseAndAtMost36Characters) {
  struct Case {
    const char* what;
    std::string typed, line, kept;
  };
  std::string cyrillic40, cyrillic36;
  for (int i = 0; i < 40; ++i) cyrillic40 += "\xD0\x94";  // capital De
  for (int i = 0; i < 36; ++i) cyrillic36 += "\xD0\xB4";
  const Case cases[] = {
      {"short", "Hello There", "hello there", "Hello There"},
      {"exactly 36", std::string(36, 'X'), std::string(36, 'x'), std::string(36, 'X')},
      {"longer", std::string(37, 'Q'), std::string(36, 'q'), std::string(36, 'q')},
      {"characters, not bytes", cyrillic40, cyrillic36, cyrillic36},
  };
  Host().show = true;
  Screen().chatMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Typed().keyboard_string = c.typed.c_str();
    Step();
    EXPECT_EQ(TextOf(Screen().chatMsg.value()), c.line);
    EXPECT_EQ(TextOf(Typed().keyboard_string.value()), c.kept);
  }
  // Nothing is taken while the line is closed or the minigame host is hidden.
  for (const auto& [show, open] : {std::pair{true, false}, std::pair{false, true}}) {
    Host().show = show;
    Screen().chatMode = open;
    Screen().chatMsg = "before";
    Typed().keyboard_string = std::string(50, 'Z').c_str();
    Step();
    EXPECT_EQ(TextOf(Screen().chatMsg.value()), "before");
    EXPECT_EQ(TextOf(Typed().keyboard_string.value()), std::string(50, 'Z'));
  }
}

TEST_F(WaitingScreen, EnterOpensTheChatLineAndSendsItsTextOrRunsAMuteCommand) {
  Host().show = true;
  auto chat = [](const std::string& text) { return gametest::ChatSent(kLocalId, text); };
  const std::vector<gametest::ChatLineCase> cases = {
      {"a line is sent filtered and shown at once", "Hello TARD", chat("hello ****"), {"me: hello ****~"}, false},
      {"nothing typed: the line only closes", "", {}, {}, false},
      {"the mute command, typed in capitals", ".MUTE", {}, {"(mute): \\chat is now muted.~~"}, true},
      {"muted: a line is sent but not shown", "still here", chat("still here"), {}, true},
      {"the short command in capitals unmutes", ".M", {}, {"(mute): @chat is now unmuted.~~"}, false},
      {"the command followed by a blank is chat", ".mute ", chat(".mute "), {"me: .mute ~"}, false},
  };
  gametest::ExpectChatLineCases(Screen(), cases, [&](int key) { KeyPress(key); },
                                [&](const std::string& text) { SendLine(text); }, [] { return ChatLines(); });

  // T opens the line once and keeps what was being typed; a T typed into the
  // open line is text.
  Screen().chatMsg = "half";
  KeyPress(84);
  EXPECT_TRUE(Screen().chatMode.value().truthy());
  EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "half");
  Typed().keyboard_string = "half t";
  KeyPress(84);
  EXPECT_TRUE(Screen().chatMode.value().truthy());
  EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "half t");
}

// A kick selector (voteKick) or a running minigame holds back Enter and T; a
// selector or an open chat line holds back the back key, but never the click
// on the leave button.
TEST_F(WaitingScreen, TheKeysWaitForAFreeScreenButTheLeaveButtonAlwaysLeaves) {
  gametest::ScriptDouble reset("kwl_Script_net_reset", &CountWaitingReset);
  struct Case {
    const char* what;
    bool voteKick, ingame, chatMode;
    bool chatKeys, backKey;
  };
  const Case cases[] = {
      {"a free screen", false, false, false, true, true},
      {"a kick selector open", true, false, false, false, false},
      {"a minigame running", false, true, false, false, true},
      {"the chat line open", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterWaitingRoom();
    gametest::Recorded() = gametest::NetRecord();
    const game::waiting::Waiting w = Screen();
    Host().show = true;
    Host().ingame = c.ingame;
    w.voteKick = c.voteKick;
    w.chatMode = c.chatMode;
    w.chatMsg = "ready text";
    KeyPress(84);
    EXPECT_EQ(w.chatMode.value().truthy(), c.chatMode || c.chatKeys);
    w.chatMode = c.chatMode;
    KeyPress(13);
    EXPECT_EQ(w.chatMode.value().truthy(), c.chatKeys ? !c.chatMode : c.chatMode);
    w.chatMode = c.chatMode;
    s_waitingResets = 0;
    StepWith({kB});
    EXPECT_EQ(s_waitingResets, c.backKey ? 1 : 0);
    s_waitingResets = 0;
    StepClicking(240, 160);
    EXPECT_EQ(s_waitingResets, 1);
  }
  // The button's edges count; a pixel beyond them does not.
  for (const auto& [x, y, leaves] : {std::tuple{223, 153, true}, std::tuple{255, 169, true},
                                     std::tuple{222, 160, false}, std::tuple{240, 170, false}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    s_waitingResets = 0;
    StepClicking(x, y);
    EXPECT_EQ(s_waitingResets, leaves ? 1 : 0);
  }
}

}  // namespace
