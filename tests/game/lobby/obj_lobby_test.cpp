// The lobby controller: its starting values, the fade-in on an admitted
// connection, and its step: the chat line being typed, the vote cursor and
// vote, the ready flag and leaving, one key per step.
#include "game/lobby/chat_line_cases.h"
#include "game/lobby/lobby_fixture.h"
#include "game/script_double.h"
#include "runtime/input/input_state.h"

// Calls the lobby's Create, Step and key-press event functions directly on the fixture's instance,
// then checks its fields, the messages recorded as sent and the sounds playing. Server messages
// arrive through Deliver, while pressed keys reach Step through the input state that StepWith sets
// up and clears again. Typed text has to pass through a Step before Enter can send it, and voting
// needs the player let in, a vote started and the screen fully faded in. Cases in a table share
// one client and keyboard, so a table either resets what it depends on or relies on its row order.
void kwl_Object_obj_lobby_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_KeyPress_13(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_KeyPress_84(CInstance* self, CInstance* other);

namespace {

using gametest::LobbyTest;
using gametest::TextOf;
using gametest::Typed;
using kwl::Value;

// Key codes as IO_KeyDownCode takes them. A casts the vote while a vote runs and toggles ready
// while the lobby gathers; B leaves.
constexpr int kLobbyLeft = 37, kLobbyRight = 39, kLobbyA = 90, kLobbyB = 88;
constexpr int kCursorSound = 167, kVoteSound = 168, kReadySound = 178;

// Global because CountReset is passed as a plain function and can't capture a test's local; each
// case sets it back to zero.
int s_resets = 0;
// Stands in for the reset script: it counts the call and hands the result slot back unwritten, so
// the client is not reset between cases.
RValue* CountReset(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_resets;
  return result;
}

class LobbyController : public LobbyTest {
 protected:
  // One step of the controller with these keys pressed in it.
  void StepWith(std::initializer_list<int> keys, std::initializer_list<int> held = {}) {
    for (int k : held) IO_KeyDownCode(k);
    for (int k : keys) IO_KeyDownCode(k);
    // Takes the key-downs above into the input state, so it has to run before the Step event reads
    // them.
    IO_StepInput();
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      kwl_Object_obj_lobby_Step_0(lobby, lobby);
      return Value();
    });
    // Releasing the keys and stepping the input once more lets the next call with the same key
    // count as a new press. The ready test relies on this: two calls with A must toggle twice.
    for (int k : keys) IO_KeyUpCode(k);
    for (int k : held) IO_KeyUpCode(k);
    IO_StepInput();
  }
  // The controller's key-press event of Enter (13) or T (84).
  void KeyPress(int key) {
    // Runs the event function without touching the input state, so a Step that follows does not
    // see this key. A value other than 13 runs the handler of T.
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      (key == 13 ? kwl_Object_obj_lobby_KeyPress_13 : kwl_Object_obj_lobby_KeyPress_84)(lobby, lobby);
      return Value();
    });
  }
  // Types a line as the player would: the text typed, one step, Enter.
  void SendLine(const std::string& typed) {
    // Step copies the keyboard text into chatMsg while the line is open, and Enter works on that
    // copy. Without the step between them, Enter would miss the new text. The line must already be
    // open.
    Typed().keyboard_string = typed.c_str();
    StepWith({});
    KeyPress(13);
  }
  // Brings the lobby to a vote that accepts keys. Setting mapFade to 1 skips the fade-in, since
  // the cursor and the vote are ignored below 1.
  void OpenVote() {
    Deliver(Entered());
    Deliver(VoteStarts(1, 2, 3));
    Controller().mapFade = 1;
  }
  void SetUp() override {
    LobbyTest::SetUp();
    m_recorder.emplace();  // the script rows exist once the game has started
  }
  // Undoes SetUp in reverse: the recorder goes before the fixture it was built on.
  void TearDown() override {
    m_recorder.reset();
    LobbyTest::TearDown();
  }
  std::vector<std::vector<int>> Sent() const { return gametest::Recorded().messages; }
  std::optional<gametest::MessageRecorder> m_recorder;
};

TEST_F(LobbyController, CreateSetsTheStartingValues) {
  const game::lobby::Lobby l = Controller();
  const std::pair<const char*, double> numbers[] = {
      {"playerCnt", l.playerCnt.num().real()}, {"countdown", l.countdown.num().real()},
      {"state", l.state.num().real()},         {"nextMap", l.nextMap.num().real()},
      {"fade", l.fade.num().real()},           {"countScale", l.countScale.num().real()},
      {"charIndex", l.charIndex.num().real()}, {"mapOff", l.mapOff.num().real()},
      {"mapFade", l.mapFade.num().real()},     {"mapChosen", l.mapChosen.num().real()},
      {"voteTimer", l.voteTimer.num().real()}, {"charTimer", l.charTimer.num().real()},
      {"map1Votes", l.map1Votes.num().real()}, {"map3", l.map3.num().real()},
  };
  // Matched to the names above by position: the eighth value, 4, belongs to mapOff and the
  // eleventh, 20, to voteTimer. A field added there needs its value at the same place here.
  const double expected[] = {0, -1, 0, -1, 0, 1, 0, 4, 0, 0, 20, 30, 0, 0};
  for (size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(numbers[i].second, expected[i]) << numbers[i].first;
  for (bool flag : {l.isCounting.value().truthy(), l.isReady.value().truthy(), l.chatMode.value().truthy(),
                    l.mapChose.value().truthy(), l.canUse.value().truthy(), l.voteKick.value().truthy()}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_EQ(TextOf(l.chatMsg.value()), "");
  EXPECT_EQ(kwl::array_length(l.chat.value()).real(), 0);
  const Value chars = l.chars.value();
  // Asserted, not just expected, so the loop below does not read past a shorter array.
  ASSERT_EQ(kwl::array_length(chars).real(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(kwl::Call(kwl::kFn<"sprite_exists">, kwl::array_get(chars, i)).truthy()) << i;
  }
}

TEST_F(LobbyController, ALobbyOnAnAdmittedConnectionFadesIn) {
  struct Case {
    bool connected, admitted;
    int nid;
    int fades;
  };
  // Each row after the first breaks one condition: not connected, not admitted, or a negative nid.
  for (const Case& c : {Case{true, true, 5, 1}, Case{false, true, 5, 0}, Case{true, false, 5, 0},
                        Case{true, true, -1, 0}}) {
    SCOPED_TRACE(testing::Message() << c.connected << c.admitted << c.nid);
    const game::NetClient client = Client();
    client.isConnected = c.connected;
    // This is the client's isReady, which stands for admission here; the lobby's own isReady is
    // the flag that A toggles.
    client.isReady = c.admitted;
    client.nid = c.nid;
    // Clears any fade an earlier case left, so the count below holds only what this Create makes.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(game::lobby::object::obj_blackfadeout));
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      kwl_Object_obj_lobby_Create_0(lobby, lobby);
      return Value();
    });
    EXPECT_EQ(kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(game::lobby::object::obj_blackfadeout)).num().real(),
              c.fades);
  }
  Client().isConnected = false;
}

TEST_F(LobbyController, TheVoteCursorWrapsAndWaitsForTheScreen) {
  OpenVote();
  struct Case {
    const char* what;
    int key;
    int chosen;
    bool sound;
  };
  // The rows run in order from cursor 0, each starting where the last one ended: 0 to 2, 2 to 1, 1
  // to 2, then 2 to 0.
  const Case cases[] = {
      {"left of the first map", kLobbyLeft, 2, true}, {"left", kLobbyLeft, 1, true},
      {"right", kLobbyRight, 2, true},                {"right of the last map", kLobbyRight, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Silence();
    // Create already leaves mapOff at 4, so it is zeroed to show that the cursor move itself sets
    // it back.
    Controller().mapOff = 0;
    StepWith({c.key});
    EXPECT_EQ(Controller().mapChosen.num().real(), c.chosen);
    EXPECT_EQ(Controller().mapOff.num().real(), 4);
    EXPECT_EQ(Playing(kCursorSound), c.sound);
  }
  // Just short of a full fade: the cursor must stay on 0 and A must send nothing.
  Controller().mapFade = 0.99;
  StepWith({kLobbyLeft});
  StepWith({kLobbyA});
  EXPECT_EQ(Controller().mapChosen.num().real(), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(LobbyController, AVoteIsCastOnceAndOneKeyActsPerStep) {
  OpenVote();
  StepWith({kLobbyLeft, kLobbyA});  // the cursor moves; no vote in the same step
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Controller().mapChosen.num().real(), 2);
  Silence();
  StepWith({kLobbyA});
  // Message 119 carries the cursor's index, here 2 after the wrap to the left.
  EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 119, 2}}));
  EXPECT_TRUE(Controller().mapChose.value().truthy());
  EXPECT_TRUE(Playing(kVoteSound));
  // Cast: the cursor is still, and the ready toggle refuses the client's vote state.
  StepWith({kLobbyRight});
  StepWith({kLobbyA});
  EXPECT_EQ(Controller().mapChosen.num().real(), 2);
  EXPECT_EQ(Sent().size(), 1u);
  EXPECT_FALSE(Controller().isReady.value().truthy());
}

TEST_F(LobbyController, ReadyTogglesOnlyWhenNothingElseHasTheKeys) {
  struct Case {
    const char* what;
    bool canUse, chatMode, voteKick;
    bool sends;
  };
  const Case cases[] = {
      {"free", true, false, false, true},
      {"before the server let the player in", false, false, false, false},
      {"while typing", true, true, false, false},
      {"while a selector is open", true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    // Empties the record so that Sent holds this case's messages alone.
    gametest::Recorded() = gametest::NetRecord();
    const game::lobby::Lobby l = Controller();
    l.canUse = c.canUse;
    l.chatMode = c.chatMode;
    l.voteKick = c.voteKick;
    // Two presses switch ready on and off again, sending 104 with 1 and then 0. The flag ends
    // false in the refused cases too, so it is the messages that tell them apart.
    StepWith({kLobbyA});
    StepWith({kLobbyA});
    const std::vector<std::vector<int>> both = {{0, 104, 1}, {0, 104, 0}};
    EXPECT_EQ(Sent(), c.sends ? both : std::vector<std::vector<int>>{});
    EXPECT_FALSE(l.isReady.value().truthy());
    EXPECT_EQ(Playing(kReadySound), c.sends);
  }
}

TEST_F(LobbyController, LeavingResetsTheClientOnlyFromAFreeGatheringLobby) {
  // Replaces the script while this object lives, so leaving is counted instead of carried out.
  gametest::ScriptDouble reset("kwl_Script_net_reset", &CountReset);
  struct Case {
    const char* what;
    bool canUse, chatMode, voteKick;
    int state;
    bool leaves;
  };
  const Case cases[] = {
      {"free", true, false, false, 0, true},
      {"not let in yet", false, false, false, 0, false},
      {"typing", true, true, false, 0, false},
      {"selector open", true, false, true, 0, false},
      {"during the vote", true, false, false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_resets = 0;
    const game::lobby::Lobby l = Controller();
    l.canUse = c.canUse;
    l.chatMode = c.chatMode;
    l.voteKick = c.voteKick;
    l.state = c.state;
    StepWith({kLobbyB});
    EXPECT_EQ(s_resets, c.leaves ? 1 : 0);
  }
}

TEST_F(LobbyController, TheChatLineIsTheTypedTextLowerCaseAndAtMost48Characters) {
  struct Case {
    const char* what;
    std::string typed, line, kept;
  };
  // Each letter takes two bytes, so 50 letters are 100 bytes. A limit of 48 bytes would keep only
  // 24 letters, while the expected line keeps 48.
  const std::string cyrillic50 = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "\xD0\x94";  // capital De
    return s;
  }();
  std::string cyrillic48;
  for (int i = 0; i < 48; ++i) cyrillic48 += "\xD0\xB4";
  // The column line is chatMsg after the step, and kept is the keyboard text. Up to 48 characters
  // the keyboard text keeps its capitals; beyond that it is replaced by the cut lower-case line,
  // so 60 Q become 48 q in both.
  const Case cases[] = {
      {"short", "Hello There", "hello there", "Hello There"},
      {"exactly 48", std::string(48, 'X'), std::string(48, 'x'), std::string(48, 'X')},
      {"longer", std::string(60, 'Q'), std::string(48, 'q'), std::string(48, 'q')},
      {"characters, not bytes", cyrillic50, cyrillic48, cyrillic48},
      {"control characters and codes", "/A~\x01", "/a~\x01", "/A~\x01"},
  };
  // Opens the line directly, so these cases test Step without the key-press event of T.
  Controller().chatMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Typed().keyboard_string = c.typed.c_str();
    StepWith({});
    EXPECT_EQ(TextOf(Controller().chatMsg.value()), c.line);
    EXPECT_EQ(TextOf(Typed().keyboard_string.value()), c.kept);
  }
  Controller().chatMode = false;
  Typed().keyboard_string = "Untouched";
  StepWith({});
  EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "Untouched");
}

TEST_F(LobbyController, EnterOpensTheChatLineAndSendsItsTextOrRunsAMuteCommand) {
  Deliver(Entered());
  // Shown lines start with this name, while the message sent carries the local player's id and the
  // text alone.
  game::global.nickname = "me";
  auto chat = [](const std::string& text) { return gametest::ChatSent(kLocalId, text); };
  // The order matters: the mute set by the third row lasts until the fifth lifts it, so the fourth
  // is sent without being shown. Capitals work in .MUTE because Step lowers the line before Enter
  // reads it. A command must start the line, so a leading blank makes it chat.
  const std::vector<gametest::ChatLineCase> cases = {
      {"a line is sent filtered and shown at once", "Hello TARD", chat("hello ****"), {"me: hello ****~"}, false},
      {"nothing typed: the line only closes", "", {}, {}, false},
      {"the mute command, typed in capitals", ".MUTE", {}, {"(mute): \\chat is now muted.~~"}, true},
      {"muted: a line is sent but not shown", "still here", chat("still here"), {}, true},
      {"the short command unmutes", ".m", {}, {"(mute): @chat is now unmuted.~~"}, false},
      {"a command after a blank is chat", " .m", chat(" .m"), {"me:  .m~"}, false},
  };
  gametest::ExpectChatLineCases(Controller(), cases, [&](int key) { KeyPress(key); },
                                [&](const std::string& text) { SendLine(text); }, [] { return ChatLines(); });
}

TEST_F(LobbyController, TheChatKeysWaitForTheGatheringLobbyAndAFreeKeyboard) {
  // Create leaves canUse false, and the chat keys do nothing until this message lets the player
  // in.
  Deliver(Entered());
  // T opens the line once; a T typed into the open line is text.
  KeyPress(84);
  EXPECT_TRUE(Controller().chatMode.value().truthy());
  Typed().keyboard_string = "typing";
  StepWith({});
  KeyPress(84);
  EXPECT_EQ(TextOf(Typed().keyboard_string.value()), "typing");
  // Enter closes it and sends the line.
  KeyPress(13);
  EXPECT_EQ(Sent().size(), 1u);
  struct Case {
    const char* what;
    int state;
    bool canUse, voteKick;
  };
  // Each row breaks a single condition: the state, canUse or voteKick.
  for (const Case& c : {Case{"during the vote", 1, true, false}, Case{"before the server let the player in", 0, false, false},
                        Case{"while a selector is open", 0, true, true}}) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    gametest::Recorded() = gametest::NetRecord();
    const game::lobby::Lobby l = Controller();
    l.state = c.state;
    l.canUse = c.canUse;
    l.voteKick = c.voteKick;
    // Enter sends nothing for an empty line anyway, so text is put in place to make the empty
    // record below meaningful.
    l.chatMsg = "ready text";
    KeyPress(84);
    KeyPress(13);
    EXPECT_FALSE(l.chatMode.value().truthy());
    EXPECT_TRUE(Sent().empty());
  }
}

}  // namespace
