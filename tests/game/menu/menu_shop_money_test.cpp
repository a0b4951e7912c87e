// The shop pages' currency counter and support pop-up: the balance as digits
// 11 pixels apart, and the pop-up opened and closed by clicks and keys, its
// links opening the support pages only while it is open.
#include <string>
#include <vector>

#include "menu_scene.h"

#include "../draw_recorder.h"
#include "game/achievements/achievements.h"
#include "game/menu/links.h"
#include "runtime/input/input_state.h"

namespace gametest {
namespace {

constexpr int32_t kObjMoney = 156, kObjSupport = 159;
constexpr int kCounterDigits = 184;

std::vector<std::string>& Opened() {
  static std::vector<std::string> opened;
  return opened;
}
void RecordUrl(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) Opened().push_back(QkGetString(&args[0], 0));
}

class MenuShopMoneyTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("url_open"), &found, &m_urlOpen, &argc);
    Function_Replace("url_open", RecordUrl);
    Opened().clear();
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), 41);
  }
  void TearDown() override {
    Function_Replace("url_open", m_urlOpen);
    MenuTest::TearDown();
  }
  static bool Open() { return Num(Instance_Resolve(kObjSupport), "popup") != 0; }
  BuiltinFn m_urlOpen = nullptr;
};

TEST_F(MenuShopMoneyTest, TheCounterDrawsTheBalanceDigitByDigit) {
  CInstance* counter = Instance_Resolve(kObjMoney);
  ASSERT_NE(counter, nullptr);
  const double x = Num(counter, "x"), y = Num(counter, "y");
  const struct {
    double balance;
    std::vector<double> digits;
  } cases[] = {{0, {0}}, {1234, {1, 2, 3, 4}}, {70, {7, 0}}};
  for (const auto& c : cases) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      game::achievements::Achievements(Instance_Resolve(game::achievements::obj_achivements)).pelcoins = c.balance;
    }
    DrawRecorder recorder;
    Step();
    std::vector<double> digits;
    for (const DrawnSprite& d : DrawRecorder::Of(kCounterDigits)) {
      if (d.y != y) continue;
      EXPECT_EQ(d.x, x + 11 * double(digits.size())) << c.balance;
      digits.push_back(d.frame);
    }
    EXPECT_EQ(digits, c.digits) << c.balance;
  }
}

// The pop-up lies over every shop page's items: the support button stands
// nearer than any of them (a smaller depth is drawn later).
TEST_F(MenuShopMoneyTest, ThePopUpIsDrawnOverEveryShopPagesItems) {
  CInstance* button = Instance_Resolve(kObjSupport);
  ASSERT_NE(button, nullptr);
  for (int32_t object : {game::menu::obj_menu_taunt, game::menu::obj_menu_pet, game::menu::obj_menu_icon,
                         game::menu::obj_menu_skin, game::menu::obj_menu_button}) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    // The shop pages' layers lie from depth -44 to -63.
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      if (i != button && i->i_depth <= -44 && i->i_depth >= -63) {
        EXPECT_LT(button->i_depth, i->i_depth) << object;
      }
      return true;
    });
  }
}

TEST_F(MenuShopMoneyTest, ThePopUpOpensOnTheButtonAndItsLinksOpenThePages) {
  CInstance* button = Instance_Resolve(kObjSupport);
  ASSERT_NE(button, nullptr);
  // The button is drawn away from its place (its mask with it): clicks go to
  // the middle of its box.
  const double bx = (Num(button, "bbox_left") + Num(button, "bbox_right")) / 2,
               by = (Num(button, "bbox_top") + Num(button, "bbox_bottom")) / 2;
  EXPECT_FALSE(Open());
  // Closed, the link areas open nothing.
  Click(110, 210);
  EXPECT_TRUE(Opened().empty());
  EXPECT_FALSE(Open());
  Click(bx, by);
  EXPECT_TRUE(Open());
  Click(bx, by);
  EXPECT_FALSE(Open());
  Click(bx, by);
  ASSERT_TRUE(Open());
  Click(110, 210);
  EXPECT_EQ(Opened(), std::vector<std::string>{game::menu::kSupportUrl});
  EXPECT_FALSE(Open());
  Click(bx, by);
  Click(120, 224);
  EXPECT_EQ(Opened().back(), game::menu::kDonateUrl);
  // Open, a click elsewhere or any key only closes it.
  Click(bx, by);
  Click(300, 20);
  EXPECT_FALSE(Open());
  Click(bx, by);
  ASSERT_TRUE(Open());
  Tap(kDown);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Opened().size(), 2u);
}

}  // namespace
}  // namespace gametest
