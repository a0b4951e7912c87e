// Test fixture of the main menu: the game started headless, the menu room
// entered, frames run whole (input update, step, draw), keys and mouse clicks
// fed through the input state. The network client's join script is replaced by
// a recorder, so a join is seen with its arguments whatever that script does.
#pragma once

#include <string>
#include <vector>

#include "../game_session.h"
#include "game/menu/menu.h"

namespace gametest {

struct JoinCall {
  std::string address;
  bool secondUndefined;
};

class MenuTest : public ::testing::Test {
 public:
  static std::vector<JoinCall> s_joins;

 protected:
  void SetUp() override;
  void TearDown() override;

  // Key codes of the default bindings and the fixed keys.
  static constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kConfirm = 90, kBack = 88, kEnter = 13,
                       kEscape = 27;

  // A key pressed for one frame (down before the frame's input update, up after).
  void Tap(int key);
  // A key as a player presses it: down for one frame with the character it
  // types (0: none), as the window's event pump gives both.
  void Press(int key, uint32_t typed);
  // Characters typed into the text buffer, one frame each.
  void Type(const std::string& text);
  // Characters removed from the end of the text buffer (Backspace), one frame each.
  void Erase(int count);
  // A left click at a room position during the next frame.
  void Click(double x, double y);
  void Step(int frames = 1);

  static game::menu::Controller Menu();
  // The first widget of the object (with its descendants) on a shown layer, on
  // that page, row and column (column any: -2).
  static CInstance* WidgetAt(int32_t object, int page, int row, int column = -2);
  static double Num(CInstance* instance, const char* name);
  static std::string Text(CInstance* instance, const char* name);
  static bool LayerVisible(const char* layer);

  GameSession m_session;
  // Set by a fixture's constructor: the test starts where the game does, on the
  // start-up logo, instead of in the menu room.
  bool m_startOnTheLogo = false;

 private:
  std::vector<int> m_tapped;
  void* m_savedJoin = nullptr;
};

}  // namespace gametest
