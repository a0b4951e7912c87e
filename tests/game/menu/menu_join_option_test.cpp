// The "-join" option's address among the runner's command-line tokens.
#include <gtest/gtest.h>

#include "game/menu/menu.h"

namespace {

TEST(JoinOption, TakesTheTokenAfterTheSwitchOnlyWhenItIsAnAddress) {
  struct Case {
    std::vector<std::string> tokens;
    const char* address;
  };
  const Case cases[] = {
      {{}, ""},
      {{"orvolith"}, ""},
      {{"orvolith", "-join", "127.0.0.1:8606"}, "127.0.0.1:8606"},
      {{"orvolith", "-headless", "-join", "example.org", "-noaudio"}, "example.org"},
      {{"orvolith", "-join"}, ""},                  // the address left out
      {{"orvolith", "-join", "-headless"}, ""},     // a switch in its place
      {{"orvolith", "-join", ""}, ""},
      {{"orvolith", "join", "example.org"}, ""},    // not the switch
      {{"orvolith", "-join", "a.org", "-join", "b.org"}, "a.org"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& t : c.tokens) shown += t + " ";
    EXPECT_EQ(game::menu::JoinOptionAddress(c.tokens), c.address) << shown;
  }
}

}  // namespace
