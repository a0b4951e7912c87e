// The menu's display and decoration widgets in the running menu room: the
// credits picture, the build label, the help texts, the links, the animated
// pictures, the achievements list with its arrows, the drifting particles.
#include "menu_scene.h"

#include "game/catalogue/screen_pictures.h"

#include "game/achievements/achievements.h"
#include "game/menu/links.h"
#include "game/settings/settings.h"
#include "runtime/value/function_registry.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/window.h"
#include "runtime/script/variable_access.h"

namespace gametest {
namespace {

constexpr int32_t kObjAboutText = 148, kObjList = 149, kObjArrow = 151, kObjCommunity = 152, kObjLink1 = 154, kObjGif = 162,
                  kObjVersion = 166, kObjParticle = 172, kObjSlider = 178;

class MenuWidgetsTest : public MenuTest {
 protected:
  void Show(int page) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::CallMethod(Menu().changeSubmenu.value(), page);
  }
  static std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> found;
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      found.push_back(i);
      return true;
    });
    return found;
  }
  static void Set(CInstance* i, const char* name, double value) {
    kwl::Frame frame("menu test", nullptr, nullptr);
    kwl::Place::Self(i).SetReal(kwl::Var(name), value);
  }
  // Frames with keys held down throughout.
  void Hold(std::initializer_list<int> keys, int frames) {
    for (int key : keys) IO_KeyDownCode(key);
    Step(frames);
    for (int key : keys) IO_KeyUpCode(key);
  }
};

// With no key the picture drifts up a quarter pixel a frame; down speeds it up,
// up reverses it, both count as down; it wraps 38 pixels beyond the edges.
TEST_F(MenuWidgetsTest, TheCreditsPictureDriftsAndIsSteered) {
  Show(18);
  std::vector<CInstance*> credits = All(game::menu::obj_menu_credits);
  ASSERT_EQ(credits.size(), 1u);
  CInstance* c = credits[0];
  EXPECT_EQ(Num(c, "y"), 196);
  struct Case {
    std::initializer_list<int> keys;
    double moved;
  };
  for (const Case& k : {Case{{}, -0.25}, Case{{kDown}, -2}, Case{{kUp}, 2}, Case{{kUp, kDown}, -2}}) {
    const double before = Num(c, "y");
    Hold(k.keys, 1);
    EXPECT_DOUBLE_EQ(Num(c, "y") - before, k.moved);
  }
  const double height = Num(c, "sprite_height");
  Set(c, "y", -height - 38 + 0.25);  // reaches the top wrap point this frame
  Step();
  EXPECT_DOUBLE_EQ(Num(c, "y"), 270 - 39);
  Set(c, "y", 270 + 38 - 2);  // held up, reaches the bottom wrap point
  Hold({kUp}, 1);
  EXPECT_DOUBLE_EQ(Num(c, "y"), 39 - height);
  // Opening the page again puts it back.
  Show(0);
  Show(18);
  EXPECT_EQ(Num(c, "y"), 196);
}

TEST_F(MenuWidgetsTest, TheLabelAndTheTextsAreSet) {
  std::vector<CInstance*> version = All(kObjVersion);
  ASSERT_EQ(version.size(), 1u);
  EXPECT_EQ(Text(version[0], "version"), "v mod&1101");
  // A help-text widget without a text of its own shows the filler.
  kwl::Frame frame("menu test", nullptr, nullptr);
  const kwl::Value made = kwl::instance_create_depth(10, 10, 0, kwl::ObjectRef(kObjAboutText));
  EXPECT_EQ(Text(Instance_Resolve(int32_t(made.num().real())), "text"), "aaaaaaaaaaaaaaaaaaaaaa");
}

TEST_F(MenuWidgetsTest, EachAnimationShowsItsSprite) {
  for (CInstance* gif : All(kObjGif)) {
    EXPECT_EQ(Num(gif, "sprite_index"), Num(gif, "spr"));
    EXPECT_NE(Num(gif, "spr"), 0);
  }
}

std::vector<std::string>& Opened() {
  static std::vector<std::string> opened;
  return opened;
}
void RecordOpen(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  Opened().push_back(argc > 0 ? QkGetString(&args[0], 0) : "<none>");
}

// url_open recorded in Opened() while this lives; the builtin is put back after.
class RecordedOpens {
 public:
  RecordedOpens() {
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("url_open"), &found, &m_saved, &argc);
    Function_Replace("url_open", &RecordOpen);
    Opened().clear();
  }
  ~RecordedOpens() { Function_Replace("url_open", m_saved); }
  RecordedOpens(const RecordedOpens&) = delete;
  RecordedOpens& operator=(const RecordedOpens&) = delete;

 private:
  BuiltinFn m_saved = nullptr;
};

// A left press on a link asks once for its address; another button or a press
// beside it asks for nothing.
TEST_F(MenuWidgetsTest, ALinkOpensItsAddressOnALeftPress) {
  const RecordedOpens opens;
  CInstance* link = nullptr;
  for (CInstance* i : All(kObjLink1)) {
    if (Text(i, "open_url") == game::menu::kCommunityChatUrl) link = i;
  }
  ASSERT_NE(link, nullptr);
  const double x = Num(link, "x"), y = Num(link, "y");
  Click(x, y);
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], game::menu::kCommunityChatUrl);
  // Held down: no second opening.
  g_IOEventMouseX = int32_t(x);
  g_IOEventMouseY = int32_t(y);
  IO_MouseDownEvent(1);
  Step(3);
  IO_MouseUpEvent(1);
  Step();
  EXPECT_EQ(Opened().size(), 2u);
  // The right button, and a left press beside the link, open nothing.
  IO_MouseDownEvent(2);
  Step();
  IO_MouseUpEvent(2);
  Step();
  Click(x, y - 40);
  EXPECT_EQ(Opened().size(), 2u);
}

// The community picture: half transparent, and a left press on it (not beside
// it) opens the community chat.
TEST_F(MenuWidgetsTest, TheCommunityPictureOpensTheChatOnALeftPressOnIt) {
  const RecordedOpens opens;
  CInstance* picture = nullptr;
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value made = kwl::instance_create_depth(300, 200, -100, kwl::ObjectRef(kObjCommunity));
    picture = Instance_Resolve(int32_t(made.num().real()));
  }
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(Num(picture, "image_alpha"), 0.5);
  Click(310, 210);
  ASSERT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Opened()[0], game::menu::kCommunityChatUrl);
  Click(290, 210);
  Click(310, 240);
  EXPECT_EQ(Opened().size(), 1u);
  EXPECT_EQ(Num(picture, "image_alpha"), 0.5);
}

// The list eases towards its target; the wheel, the keys and the arrows move the
// target within the list's range.
TEST_F(MenuWidgetsTest, TheAchievementsListScrolls) {
  Show(30);
  std::vector<CInstance*> lists = All(kObjList);
  ASSERT_EQ(lists.size(), 1u);
  CInstance* list = lists[0];
  IO_MouseDownEvent(5);  // a notch down
  Step();
  IO_MouseUpEvent(5);
  EXPECT_EQ(Num(list, "tmpScroll"), -48);
  Step();
  EXPECT_NEAR(Num(list, "scroll"), -17.28, 1e-9);  // two frames of easing
  Step();
  EXPECT_NEAR(Num(list, "scroll"), -23.424, 1e-9);
  // Up at the top stays at the top.
  for (int k = 0; k < 3; ++k) {
    IO_MouseDownEvent(4);
    Step();
    IO_MouseUpEvent(4);
  }
  EXPECT_EQ(Num(list, "tmpScroll"), 0);
  // The down key: 8 pixels a frame; both keys: up wins.
  Hold({kDown}, 4);
  EXPECT_EQ(Num(list, "tmpScroll"), -32);
  Hold({kUp, kDown}, 2);
  EXPECT_EQ(Num(list, "tmpScroll"), -16);
  // The flipped arrow, held with the right button, scrolls down; the bottom holds.
  CInstance* down = nullptr;
  for (CInstance* arrow : All(kObjArrow)) {
    if (Num(arrow, "image_yscale") == -1) down = arrow;
  }
  ASSERT_NE(down, nullptr);
  g_ClientWidth = 480;
  g_ClientHeight = 270;
  g_IOEventMouseX = int32_t(Num(down, "x"));
  g_IOEventMouseY = int32_t(Num(down, "y"));
  IO_MouseDownEvent(2);
  Step(2);
  EXPECT_EQ(Num(list, "tmpScroll"), -32);
  const double height = Num(list, "sprite_height");
  Set(list, "tmpScroll", -height + 4);
  Step();
  IO_MouseUpEvent(2);
  EXPECT_EQ(Num(list, "tmpScroll"), -height);
}

// Above the list (which the page starts at y 135) its heading says what it
// shows and how it scrolls: a picture on the page's own layer, seen only there.
TEST_F(MenuWidgetsTest, TheAchievementsPageHeadsItsListWithWhatItShows) {
  constexpr int32_t kHeading = 262;
  std::vector<CInstance*> headings = All(kHeading);
  ASSERT_EQ(headings.size(), 1u);
  Show(30);
  EXPECT_TRUE(LayerVisible("ExtraAchivements"));
  EXPECT_LE(Num(headings[0], "bbox_bottom"), orvgame::MenuPageWindow(7).top);
  EXPECT_GE(Num(headings[0], "bbox_top"), 70) << "clear of the tabs";
  Show(45);
  EXPECT_FALSE(LayerVisible("ExtraAchivements"));
}

// Scrolled to its end, the list shows its last row whole: the row ends at the
// foot of the page's window onto it, above the bottom bar.
TEST_F(MenuWidgetsTest, TheAchievementsListsEndShowsItsLastRowWhole) {
  Show(30);
  std::vector<CInstance*> lists = All(kObjList);
  ASSERT_EQ(lists.size(), 1u);
  const double height = Num(lists[0], "sprite_height");
  constexpr double kFirstRow = 135, kRow = 38, kRows = 50;
  const double lastRowEnd = kFirstRow + kRow * kRows - height;
  const orvgame::MenuWindow window = orvgame::MenuPageWindow(7);
  EXPECT_LE(lastRowEnd, window.bottom);
  EXPECT_GT(lastRowEnd, window.bottom - kRow / 2) << "the list may scroll no further than its end";
}

// Pressed or dragged with any button, the slider takes the fifth under the
// pointer and hands it to the selected touch control (the joystick at first).
TEST_F(MenuWidgetsTest, TheSliderSetsTheSelectedControlsOpacity) {
  Show(5);
  std::vector<CInstance*> sliders = All(kObjSlider);
  ASSERT_EQ(sliders.size(), 1u);
  CInstance* slider = sliders[0];
  Step();
  const double left = Num(slider, "bbox_left"), right = Num(slider, "bbox_right"), y = Num(slider, "y") + 4;
  struct Case {
    double at;  // of the width
    int button;
    double value;
  };
  g_ClientWidth = 480;
  g_ClientHeight = 270;
  for (const Case& c : {Case{0, 1, 0}, Case{0.5, 1, 0.4}, Case{0.99, 2, 0.8}, Case{0.7, 3, 0.6}, Case{0.3, 1, 0.2}}) {
    g_IOEventMouseX = int32_t(left + c.at * (right - left));
    g_IOEventMouseY = int32_t(y);
    IO_MouseDownEvent(c.button);
    Step();
    IO_MouseUpEvent(c.button);
    EXPECT_NEAR(Num(slider, "value"), c.value, 1e-9) << c.at;
    EXPECT_NEAR(Num(slider, "image_index"), c.value * 5, 1e-6) << c.at;
    CInstance* config = Instance_Resolve(game::settings::obj_config);
    EXPECT_NEAR(Num(config, "jOpacity"), c.value, 1e-9) << c.at;
  }
  // Outside it, a press changes nothing.
  Click(left - 20, y);
  EXPECT_NEAR(Num(slider, "value"), 0.2, 1e-9);
}

// A slider squeezed to one whole pixel, where collisions count whole pixels
// (its box's right edge then equals its left): the pointer on it gives no
// fraction, and its value, and the control's opacity it is handed to, stay
// numbers.
TEST_F(MenuWidgetsTest, ASliderWithoutWidthKeepsItsValue) {
  Show(5);
  std::vector<CInstance*> sliders = All(kObjSlider);
  ASSERT_EQ(sliders.size(), 1u);
  CInstance* slider = sliders[0];
  Step();
  const double before = Num(slider, "value");
  const double width = Num(slider, "bbox_right") - Num(slider, "bbox_left");
  const uint64_t options = g_Options.bits;
  g_Options.bits |= uint64_t(1) << kOptionCollisionMode;
  Set(slider, "image_xscale", 1 / width);
  Step();
  const double left = Num(slider, "bbox_left"), right = Num(slider, "bbox_right");
  EXPECT_EQ(left, right) << "the mask has no width";
  g_ClientWidth = 480;
  g_ClientHeight = 270;
  g_IOEventMouseX = int32_t(left);
  g_IOEventMouseY = int32_t(Num(slider, "y") + 4);
  IO_MouseDownEvent(1);
  Step();
  IO_MouseUpEvent(1);
  g_Options.bits = options;
  EXPECT_EQ(Num(slider, "value"), before);
  CInstance* config = Instance_Resolve(game::settings::obj_config);
  EXPECT_EQ(Num(config, "jOpacity"), before);
}

TEST_F(MenuWidgetsTest, TwentyParticlesDriftLeftAndPulse) {
  std::vector<CInstance*> particles = All(kObjParticle);
  ASSERT_EQ(particles.size(), 20u);
  CInstance* p = particles[0];
  const double speed = Num(p, "xspd");
  EXPECT_TRUE(speed == 0.1 || speed == 0.2 || speed == 0.3 || speed == 0.4) << speed;
  Set(p, "x", 0.05);
  const double rest = Num(p, "qk");
  Step();
  EXPECT_NEAR(Num(p, "x"), 0.05 - speed, 1e-6);  // x is kept in single precision
  EXPECT_NEAR(Num(p, "y"), rest, 2 + 1e-9);
  for (CInstance* q : particles) {
    EXPECT_GE(Num(q, "image_alpha"), 0.5);
    EXPECT_LE(Num(q, "image_alpha"), 1);
  }
  // Past the left edge it comes back at the right, at its height.
  Set(p, "x", -15.99);
  Step();
  EXPECT_EQ(Num(p, "x"), 480);
  EXPECT_NEAR(Num(p, "y"), rest, 2 + 1e-9);
}

}  // namespace
}  // namespace gametest
