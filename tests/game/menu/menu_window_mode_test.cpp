// The options page's window mode: Left and Right on its row step the mode and
// the window takes the mode's size, whatever the screen's size (the window
// layer fits it to the screen).
#include <string>
#include <utility>
#include <vector>

#include "menu_scene.h"

#include "game/settings/settings.h"
#include "runtime/value/function_registry.h"

namespace gametest {
namespace {

constexpr int kOptionsPage = 2, kModeRow = 1, kKeyLeft = 37, kKeyRight = 39;

// What the window builtins were asked, and the screen they report.
std::vector<std::pair<double, double>>& Sizes() {
  static std::vector<std::pair<double, double>> sizes;
  return sizes;
}
double g_screenWidth = 1920, g_screenHeight = 1080;

// Stands in for the builtin and only notes the request, so no real resize happens through it; a
// call with fewer than two arguments leaves no entry.
void RecordSize(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc >= 2) Sizes().push_back({RValue_ToReal(&args[0]), RValue_ToReal(&args[1])});
}
void ScreenWidth(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_screenWidth); }
void ScreenHeight(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, g_screenHeight); }

class MenuWindowModeTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    for (auto& [name, fn, saved] : m_replaced) {
      const char* found = nullptr;
      int32_t argc = 0;
      Function_GetBuiltin(Function_FindBuiltin(name), &found, saved, &argc);
      Function_Replace(name, fn);
    }
    // The list is static and outlives each fixture, so entries from an earlier test are dropped
    // here.
    Sizes().clear();
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), kOptionsPage);
    Step();
    kwl::CallMethod(Menu().buttonSelected.value(), kModeRow, -1, 0, false);
    Step();
  }
  void TearDown() override {
    for (auto& [name, fn, saved] : m_replaced) Function_Replace(name, *saved);
    MenuTest::TearDown();
  }
  static game::settings::Config Config() {
    return game::settings::Config(kwl::Place::Target(game::settings::obj_config));
  }
  BuiltinFn m_size = nullptr, m_width = nullptr, m_height = nullptr;
  struct Replaced {
    const char* name;
    BuiltinFn fn;
    // Points at the fixture's own member, which SetUp fills and TearDown reads.
    BuiltinFn* saved;
  };
  Replaced m_replaced[3] = {{"window_set_size", RecordSize, &m_size},
                            {"display_get_width", ScreenWidth, &m_width},
                            {"display_get_height", ScreenHeight, &m_height}};
};

TEST_F(MenuWindowModeTest, StepsTheModeAndSizesTheWindow) {
  struct Case {
    int key;
    double screenWidth, screenHeight;
    int mode;
    std::pair<double, double> size;  // {0, 0}: full screen, no size asked
  };
  // The cases form a chain: each press starts from the mode the case before left, and the first
  // needs mode 0. Right goes 0, 1, 2, 3 and wraps to 0; Left from 0 wraps to 3. Modes 0 to 2 ask
  // for 480 x 270 times mode + 1, so mode 2 gives 1440 x 810, even on a 1280 x 800 screen.
  const Case cases[] = {
      {kKeyRight, 1920, 1080, 1, {960, 540}},    {kKeyRight, 1920, 1080, 2, {1440, 810}},
      {kKeyRight, 1920, 1080, 3, {0, 0}},        {kKeyRight, 1920, 1080, 0, {480, 270}},
      {kKeyLeft, 1920, 1080, 3, {0, 0}},         {kKeyLeft, 1280, 800, 2, {1440, 810}},
      {kKeyLeft, 1024, 768, 1, {960, 540}},      {kKeyRight, 1024, 768, 2, {1440, 810}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " on " + std::to_string(int(c.screenWidth)));
    g_screenWidth = c.screenWidth;
    g_screenHeight = c.screenHeight;
    // Cleared before the key, so the count below covers this press alone.
    Sizes().clear();
    Tap(c.key);
    Step();
    EXPECT_EQ(Config().screenMode.num().real(), c.mode);
    if (c.size.first > 0) {
      // Exactly one request per step; the assertion also guards the index below.
      ASSERT_EQ(Sizes().size(), 1u);
      EXPECT_EQ(Sizes()[0], c.size);
    } else {
      EXPECT_TRUE(Sizes().empty());
    }
  }
}

}  // namespace
}  // namespace gametest
