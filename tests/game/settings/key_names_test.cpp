// Key names shown by the options menu, and the key bindings the settings object
// sets at start.
#include <gtest/gtest.h>

#include <string>

#include "../game_session.h"
#include "game/kwl/kwl.h"

// Takes the runtime's script arguments: an instance pair, a result slot, an argument count and an
// array. KeyName calls it directly, and both tests below compare the text it leaves in the result
// slot.
RValue* kwl_Script_scr_controls_keycode_to_key(CInstance* self, CInstance* other, RValue* result, int argc,
                                                RValue** args);

namespace {

// Passes null for both instances, so the name has to come from the code alone. The text goes into
// the returned string before result is destroyed.
std::string KeyName(double code) {
  kwl::Value argument(code);
  RValue* args[1] = {&argument};
  kwl::Value result;
  kwl_Script_scr_controls_keycode_to_key(nullptr, nullptr, &result, 1, args);
  return QkGetString(&result, 0);
}

class KeyNamesTest : public gametest::GameTest {};

TEST_F(KeyNamesTest, NamesEachKeyAsTheMenuShowsIt) {
  const std::pair<double, const char*> cases[] = {
      {-1, "???"},  {8, "backspace"}, {9, "tab"},     {13, "enter"},   {32, "space"},   {16, "shift"},
      {160, "lshift"}, {162, "lctrl"}, {165, "ralt"},  {27, "esc"},     {34, "pdown"},   {33, "pup"},
      {37, "left"}, {38, "up"},        {39, "right"},  {40, "down"},    {45, "insert"},  {46, "delete"},
      {96, "num 0"}, {105, "num 9"},   {112, "f1"},    {115, "f4"},     {123, "f12"},    {65, "a"},
      {90, "z"},    {48, "0"},         {57, "9"},      {59, ";"},       {124, "|"},      {37.000001, "left"},
  };
  for (const auto& [code, name] : cases) EXPECT_EQ(KeyName(code), name) << code;
}

TEST_F(KeyNamesTest, DefaultBindingsAreInForceAfterStart) {
  // Expected values are names, so this test leans on the naming above: KeyA passes when its code
  // reads as "z".
  const std::pair<const char*, const char*> bindings[] = {
      {"KeyLeft", "left"}, {"KeyRight", "right"}, {"KeyUp", "up"},     {"KeyDown", "down"}, {"KeyA", "z"},
      {"KeyB", "x"},       {"KeyC", "c"},         {"KeyEm1", "a"},     {"KeyEm2", "s"},     {"KeyEm3", "d"},
      {"KeyIdle", "w"},    {"KeyHide", "lctrl"},  {"KeyPList", "tab"},
  };
  for (const auto& [global, name] : bindings) {
    KwlValue scratch;
    const kwl::Value code = kwl::Value::Of(*kwl::Place::Global().Peek(kwl::Var(global), &scratch));
    EXPECT_EQ(KeyName(code.num().real()), name) << global;
  }
}

}  // namespace
