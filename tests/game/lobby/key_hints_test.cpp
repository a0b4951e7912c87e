// The key hints name the keys bound now: after the Controls page moves jump,
// left or right, every screen's hint (the main menu, the lobby's three screens,
// the connecting screen and the error room) names the new keys.
#include <algorithm>

#include "game/hud/key_hints.h"
#include "game/lobby/lobby_fixture.h"
#include "game/script_double.h"
#include "runtime/script/arguments.h"

void kwl_Object_obj_lobby_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_version_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_message_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_connecting_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::LobbyTest;
using kwl::Value;

constexpr int kJ = 74, kA = 65, kD = 68, kEnter = 13, kLeft = 37, kRight = 39, kZ = 90, kNumpad4 = 100;

std::vector<std::string>& Texts() {
  static std::vector<std::string> texts;
  return texts;
}

// The small text's double: the texts drawn, in order.
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc > 2) {
    const Value text = Value::Of(*args[2]);
    Texts().push_back(text.kindOf() == VALUE_STRING ? QkGetString(&text, 0) : "");
  }
  return result;
}

class KeyHints : public LobbyTest {
 protected:
  static void Bind(int a, int left, int right) {
    game::global.KeyA = a;
    game::global.KeyLeft = left;
    game::global.KeyRight = right;
  }
  void TearDown() override {
    Bind(kZ, kLeft, kRight);
    LobbyTest::TearDown();
  }
  // What one draw event writes in the small text.
  std::vector<std::string> Drawn(void (*draw)(CInstance*, CInstance*)) {
    gametest::ScriptDouble text("kwl_Script_scr_text_spr", RecordText);
    Texts().clear();
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      draw(lobby, lobby);
      return Value();
    });
    return Texts();
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& want) {
    return std::find(texts.begin(), texts.end(), want) != texts.end();
  }
};

TEST_F(KeyHints, TheHintNamesTheKeysBoundNow) {
  const struct {
    int a, left, right;
    const char* text;
  } cases[] = {
      {kZ, kLeft, kRight, "left right choose, z votes"},
      {kJ, kA, kD, "a d choose, j votes"},
      {kEnter, kNumpad4, kRight, "num 4 right choose, enter votes"},
  };
  for (const auto& c : cases) {
    Bind(c.a, c.left, c.right);
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_EQ(game::hud::KeyHintText("{left} {right} choose, {a} votes"), c.text);
  }
}

TEST_F(KeyHints, EveryScreenNamesTheJumpKeyAsItIsBound) {
  Bind(kJ, kA, kD);
  const game::lobby::Lobby lobby = Controller();
  const struct {
    const char* screen;
    int lobbyState;  // -1: not a lobby screen
    void (*draw)(CInstance*, CInstance*);
    const char* hint;
  } cases[] = {
      {"lobby", 0, kwl_Object_obj_lobby_Draw_0, "j ready, t chat, x leaves"},
      {"vote", 1, kwl_Object_obj_lobby_Draw_0, "a d choose, j votes"},
      {"character select", 2, kwl_Object_obj_lobby_Draw_0, "a d choose, j picks"},
      {"main menu", -1, kwl_Object_obj_menu_version_Draw_0, "a d choose, j or enter press"},
      {"error room", -1, kwl_Object_obj_message_Draw_0, "press j or click ok to go back to the menu"},
      {"connecting", -1, kwl_Object_obj_connecting_Draw_0, "press j or escape, or click cancel, to go back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    if (c.lobbyState >= 0) lobby.state = c.lobbyState;
    const std::vector<std::string> texts = Drawn(c.draw);
    EXPECT_TRUE(Has(texts, c.hint)) << testing::PrintToString(texts);
  }
}

TEST_F(KeyHints, TheSmallTextsWidthFollowsTheGlyphsAdvance) {
  // Letters 6 px, the wide ones 8, a blank 5; colour codes take no room.
  EXPECT_EQ(game::hud::SmallTextWidth("ab"), 12);
  EXPECT_EQ(game::hud::SmallTextWidth("m x"), 21);
  EXPECT_EQ(game::hud::SmallTextWidth("@go~"), 12);
  EXPECT_EQ(game::hud::SmallTextWidth("abc\nd"), 18);
}

}  // namespace
