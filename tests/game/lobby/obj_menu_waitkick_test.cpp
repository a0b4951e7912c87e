// The kick selector of the waiting screen: opened by the pending state's
// messages 18, 19 and 20 with its message id, it offers every listed player
// but the local one, moves and wraps with Left and Right, sends the choice or
// closes, and holds the waiting screen's keys while open, up to the frame that
// closes it.
#include <optional>

#include "game/draw_recorder.h"
#include "game/lobby/waiting_fixture.h"
#include "game/script_double.h"

void kwl_Object_obj_menu_waitkick_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::DrawRecorder;
using gametest::TextOf;
using gametest::WaitingTest;
using kwl::Value;

int s_kickResets = 0;
RValue* CountKickReset(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_kickResets;
  return result;
}

struct Selector : kwl::View {
  using View::View;
  Field<"packet"> packet{*this};
  Field<"ind"> ind{*this};
};

struct KickTyped : kwl::View {
  KickTyped() : View(kwl::Place::Builtins()) {}
  Field<"keyboard_string"> keyboard_string{*this};
};

enum Key { kLeft, kRight, kAccept, kBack };

class WaitKick : public WaitingTest {
 protected:
  void SetUp() override {
    WaitingTest::SetUp();
    m_recorder.emplace();
  }
  void TearDown() override {
    m_recorder.reset();
    WaitingTest::TearDown();
  }
  static std::vector<CInstance*> Selectors() {
    std::vector<CInstance*> out;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(game::waiting::object::obj_menu_waitkick), [&](CInstance* i) {
      out.push_back(i);
      return true;
    });
    return out;
  }
  static int Code(Key k) {
    switch (k) {
      case kLeft: return game::global.KeyLeft.value().integer();
      case kRight: return game::global.KeyRight.value().integer();
      case kAccept: return game::global.KeyA.value().integer();
      default: return game::global.KeyB.value().integer();
    }
  }
  // One frame: the keys pressed in it, the screen's Step (when asked), then
  // every selector's Draw.
  void Frame(std::initializer_list<Key> keys, bool screenStep = false) {
    for (Key k : keys) IO_KeyDownCode(Code(k));
    IO_StepInput();
    if (screenStep) Event([](CInstance* i) { kwl_Object_obj_menu_waiting_Step_0(i, i); });
    for (CInstance* s : Selectors()) {
      Run([&] {
        kwl_Object_obj_menu_waitkick_Draw_0(s, s);
        return Value();
      });
    }
    for (Key k : keys) IO_KeyUpCode(Code(k));
    IO_StepInput();
  }
  // The screen lists the local player and two others (ids 3 and 4).
  void ListThree() {
    Deliver(Waiting(3, "amy", 1));
    Deliver(Waiting(kLocalId, "me", 2));
    Deliver(Waiting(4, "cream", 3));
  }
  // The others in the order the selector offers them.
  std::vector<int> Offered() {
    std::vector<int> ids;
    const Value players = Screen().players.value();
    Value key = kwl::Call(kwl::kFn<"ds_map_find_first">, players);
    while (key.kindOf() != VALUE_UNDEFINED) {
      if (key.integer() != kLocalId) ids.push_back(key.integer());
      key = kwl::Call(kwl::kFn<"ds_map_find_next">, players, key);
    }
    return ids;
  }
  std::vector<std::vector<int>> Sent() const { return gametest::Recorded().messages; }
  std::optional<gametest::MessageRecorder> m_recorder;
};

TEST_F(WaitKick, EachMessageOpensASelectorWithItsIdPromptAndFlag) {
  for (const auto& [id, packet] : {std::pair{19, 129}, std::pair{18, 128}, std::pair{20, 130}}) {
    SCOPED_TRACE(id);
    EnterWaitingRoom();
    KickTyped().keyboard_string = "half typed";
    for (uint8_t flag : {0, 1}) {  // the flag byte does not matter
      Deliver({flag, uint8_t(id)});
    }
    const std::vector<CInstance*> selectors = Selectors();
    ASSERT_EQ(selectors.size(), 2u);
    EXPECT_EQ(Selector(selectors[0]).packet.num().real(), packet);
    EXPECT_EQ(Selector(selectors[0]).ind.num().real(), 0);
    EXPECT_TRUE(Screen().voteKick.value().truthy());
    EXPECT_EQ(TextOf(KickTyped().keyboard_string.value()), "");
    EXPECT_EQ(ChatLines(), (std::vector<std::string>{"\\()~: choose the player~", "\\()~: (press \\x~ to cancel)~",
                                                      "\\()~: choose the player~", "\\()~: (press \\x~ to cancel)~"}));
  }
}

TEST_F(WaitKick, TheKeysWalkTheOtherPlayersAndTheChoiceIsSent) {
  struct Case {
    const char* what;
    std::vector<std::vector<Key>> frames;  // before the confirming one
    int chosen;                            // index into the offered players
  };
  const Case cases[] = {
      {"the first at once", {}, 0},
      {"left at the first selects the last", {{kLeft}}, 1},
      {"right on the last selects the first", {{kRight}, {kRight}}, 0},
      {"left and right together stay", {{kLeft, kRight}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterWaitingRoom();
    ListThree();
    Deliver({0, 18});
    const std::vector<int> offered = Offered();
    ASSERT_EQ(offered.size(), 2u);
    gametest::Recorded() = gametest::NetRecord();
    for (const auto& keys : c.frames) {
      DrawRecorder recorder;
      if (keys.size() == 2) {
        Frame({keys[0], keys[1]});
      } else {
        Frame({keys[0]});
      }
      const auto marker = DrawRecorder::Of(game::waiting::sprite::spr_selection_marker);
      ASSERT_EQ(marker.size(), 1u);
      EXPECT_EQ(marker[0].y, 58);
      EXPECT_EQ(marker[0].x, 40 + 80 * Selector(Selectors()[0]).ind.num().real());
    }
    // The confirm sends the player selected before this frame's keys move it.
    Frame({kAccept, kRight});
    const int nid = offered[size_t(c.chosen)];
    EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 128, nid & 0xFF, nid >> 8}}));
    EXPECT_TRUE(Selectors().empty());
    EXPECT_FALSE(Screen().voteKick.value().truthy());
  }
}

TEST_F(WaitKick, ASelectorWithNobodyToOfferClosesAtOnceAndSendsNothing) {
  for (bool localListed : {false, true}) {
    SCOPED_TRACE(localListed);
    EnterWaitingRoom();
    if (localListed) Deliver(InRound(kLocalId, "me", false, 1));
    Deliver({0, 19});
    Frame({kAccept});
    EXPECT_TRUE(Selectors().empty());
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(Screen().voteKick.value().truthy());
    EXPECT_EQ(ChatLines().size(), 2u);  // the prompt stays
  }
}

TEST_F(WaitKick, TwoSelectorsSendOneMessageEachAndTheFirstToCloseFreesTheScreen) {
  ListThree();
  Deliver({0, 19});
  Deliver({0, 20});
  ASSERT_EQ(Selectors().size(), 2u);
  const std::vector<CInstance*> both = Selectors();
  // The first one closes alone: the screen is free though the second is open.
  IO_KeyDownCode(Code(kBack));
  IO_StepInput();
  Run([&] {
    kwl_Object_obj_menu_waitkick_Draw_0(both[0], both[0]);
    return Value();
  });
  IO_KeyUpCode(Code(kBack));
  IO_StepInput();
  EXPECT_EQ(Selectors().size(), 1u);
  EXPECT_FALSE(Screen().voteKick.value().truthy());
  // With a second one open again, one confirm sends from each.
  const int open = Selector(Selectors()[0]).packet.value().integer();
  Deliver({0, 18});
  gametest::Recorded() = gametest::NetRecord();
  Frame({kAccept});
  const int first = Offered()[0];
  std::vector<std::vector<int>> sent = Sent();
  std::sort(sent.begin(), sent.end());
  std::vector<std::vector<int>> expected = {{0, 128, first & 0xFF, first >> 8}, {0, open, first & 0xFF, first >> 8}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(Selectors().empty());
}

// Step events run before Draw events: the back key that cancels the selector
// does not also leave the waiting screen, and an open selector holds the key.
TEST_F(WaitKick, TheBackKeyThatCancelsTheSelectorDoesNotLeaveTheScreen) {
  gametest::ScriptDouble reset("kwl_Script_net_reset", &CountKickReset);
  ListThree();
  Deliver({0, 19});
  s_kickResets = 0;
  Frame({kBack}, true);
  EXPECT_EQ(s_kickResets, 0);
  EXPECT_TRUE(Selectors().empty());
  EXPECT_TRUE(Sent().empty());
  // Free again, the back key leaves.
  Frame({kBack}, true);
  EXPECT_EQ(s_kickResets, 1);
}

}  // namespace
