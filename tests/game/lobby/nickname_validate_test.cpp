// The nickname check: a name of colour codes and blanks only is replaced.
#include <gtest/gtest.h>

#include <string>

#include "../game_session.h"
#include "game/kwl/kwl.h"

RValue* kwl_Script_scr_nickname_validate(CInstance* self, CInstance* other, RValue* result, int argc,
                                          RValue** args);

namespace {

// Calls the script directly, without instances. The answer comes back through result, and is
// copied into the std::string before result goes out of scope.
std::string Validate(const char* name) {
  kwl::Value argument(name);
  RValue* args[1] = {&argument};
  kwl::Value result;
  kwl_Script_scr_nickname_validate(nullptr, nullptr, &result, 1, args);
  return QkGetString(&result, 0);
}

bool IsFallback(const std::string& name) {
  // The last character is one backslash, escaped. One to four digits must follow: a name ending in
  // \42 passes, the bare prefix or five digits do not.
  const std::string prefix = "/player~ \\";
  if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return false;
  const std::string number = name.substr(prefix.size());
  return number.size() <= 4 && number.find_first_not_of("0123456789") == std::string::npos;
}

class NicknameTest : public gametest::GameTest {};

TEST_F(NicknameTest, KeepsUsableNamesAndReplacesTheOthers) {
  // One usable character is enough, as in "~a", and a kept name comes back unchanged, outer blanks
  // included. Non-ASCII letters count as usable, but the last replaced name shows that not every
  // non-ASCII character does.
  const char* kept[] = {"bob", "~a", " bob ", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD", "\\player /12"};
  for (const char* name : kept) EXPECT_EQ(Validate(name), name);
  const char* replaced[] = {"", "   ", "~&@", "\\/|`", "\xE2\x84\x96 ~"};
  for (const char* name : replaced) EXPECT_TRUE(IsFallback(Validate(name))) << name << " -> " << Validate(name);
}

}  // namespace
