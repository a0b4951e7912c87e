// What the idle main menu keeps resident on the device: its own texture group's
// pages and nothing of the default group, whose first page, the largest, is
// what the lobby and every match draw from. A player who is not playing waits
// here, so a sprite or tileset of the menu's on that page costs its whole size.
#include <vector>

#include "../level/whole_session.h"

namespace sessiontest {
namespace {

constexpr int32_t kRoomMenu = 16;
constexpr int kSpace = 32;

// The group's texture pages, as the script functions name them.
std::vector<kwl::Value> PagesOf(const char* group) {
  kwl::Frame frame("test", nullptr, nullptr);
  const kwl::Value pages = kwl::Call(kwl::kFn<"texturegroup_get_textures">, group);
  std::vector<kwl::Value> ids;
  for (int i = 0; i < int(kwl::array_length(pages).real()); ++i) ids.push_back(kwl::array_get(pages, i));
  return ids;
}

bool Ready(const kwl::Value& page) {
  kwl::Frame frame("test", nullptr, nullptr);
  return kwl::Call(kwl::kFn<"texture_is_ready">, page).truthy();
}

class MenuTexturesTest : public WholeSession {};

TEST_F(MenuTexturesTest, TheIdleMenuDrawsFromItsOwnGroupAndNothingOfTheDefault) {
  // The logo skipped with a key, as a player does, then a second of the menu.
  IO_KeyDownCode(kSpace);
  ASSERT_TRUE(Frame());
  IO_KeyUpCode(kSpace);
  ASSERT_TRUE(RunUntil([] { return g_CurrentRoomIndex == kRoomMenu; }, 30));
  for (int f = 0; f < 60; ++f) ASSERT_TRUE(Frame());
  const std::vector<kwl::Value> menu = PagesOf("Menu"), fallback = PagesOf("Default");
  ASSERT_FALSE(menu.empty());
  ASSERT_FALSE(fallback.empty());
  for (size_t i = 0; i < menu.size(); ++i) EXPECT_TRUE(Ready(menu[i])) << "the menu's page " << i << " was never drawn";
  for (size_t i = 0; i < fallback.size(); ++i)
    EXPECT_FALSE(Ready(fallback[i])) << "the idle menu drew from the default group's page " << i;
}

}  // namespace
}  // namespace sessiontest
