// The native dialog in the dialog window of a real display: typing into its
// field, buttons that close it only when pressed and let go on them, the window
// manager's close, the five layouts, and labels broken into lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/dialog_object.h"
#include "runtime/platform/display.h"
#include "runtime/run/frame.h"
#include "support/capture_console.h"
#include "support/dialog_driver.h"

namespace {

// A break character stays at the end of the line it closes and counts toward the limit. With limit
// 11, "hello world " would need 12, so the first line ends after "hello " and "world again" fits
// exactly. Empty text gives no lines, while "\n\n" gives two empty ones: a break ends a line and
// opens none after it.
TEST(DialogLines, LabelsBreakAtLineBreaksThenAfterBlanksCommasAndFullStops) {
  const struct {
    const char* text;
    size_t limit;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\ntwo\r\nthree\rfour", 20, {"one", "two", "three", "four"}},
      {"hello world again", 11, {"hello ", "world again"}},
      {"a,b,c,d,e,f", 4, {"a,b,", "c,d,", "e,f"}},
      {"end. Next", 6, {"end. ", "Next"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // no place to break: cut at the limit
      {"", 5, {}},
      {"\n\n", 5, {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Dialog_WrapLines(c.text, c.limit), c.lines) << c.text;
}

TEST(DialogWithoutWindow, NothingOpensAndNoCallbackRuns) {
  ASSERT_FALSE(Dialog_Exists());
  bool called = false;
  char text[16] = "x";
  // The callback would set the flag through its user pointer, so a flag still false afterwards
  // shows that a dialog which cannot open gives no answer at all, not even 0.
  Dialog_ShowInput("T", "P", text, sizeof text, [](void* user, int32_t) { *static_cast<bool*>(user) = true; },
                   &called, false);
  EXPECT_FALSE(Dialog_IsOpen());
  EXPECT_FALSE(called);
  EXPECT_EQ(ErrorForm_Show(nullptr), 1);
}

class DialogWindow : public ::testing::Test {
 protected:
  // The settings are filled in before the display opens, with the same 320 by 240 passed to
  // Display_Open. Events caused by the opening are dispatched here, so that a test starts with its
  // own input.
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(driver_.ok()) << "cannot reach the X display";
    g_WindowSettings = WindowSettings{};
    g_WindowSettings.windowWidth = 320;
    g_WindowSettings.windowHeight = 240;
    Display_Open(320, 240);
    ASSERT_TRUE(Dialog_Exists());
    Window_DispatchEvents();
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when there may be no window to destroy.
    if (g_Window.display != nullptr) Window_Destroy();
    g_WindowSettings = WindowSettings{};
    g_GameRunning = false;
  }

  // Receives the address of result_ as its user pointer. result_ is -1 until the dialog answers,
  // which cannot be confused with the answers 0 and 1.
  static void Closed(void* user, int32_t result) { *static_cast<int32_t*>(user) = result; }
  // An input dialog over this test's buffer, open without blocking.
  void OpenInput(const char* start) {
    // The start text and its terminator must fit in field_, since the copy has no limit of its
    // own. The dialog then edits this same buffer, which lets tests read the text while it is
    // still open.
    std::strcpy(field_, start);
    result_ = -1;
    Dialog_ShowInput("Caption", "Your name?", field_, sizeof field_, Closed, &result_, false);
    ASSERT_TRUE(Dialog_IsOpen());
  }
  // Returns a pointer into the current dialog's own controls, so look the button up after opening
  // the dialog. Null means that no button has this label.
  const DialogControl* ButtonNamed(const char* text) const {
    const DialogObject& d = Dialog_Object();
    for (int32_t i = 0; i < d.count; ++i) {
      if (d.controls[i].kind == kDialogButton && d.controls[i].text == text) return &d.controls[i];
    }
    return nullptr;
  }
  // The centre of a button.
  static int CentreX(const DialogControl* b) { return b->x + b->width / 2; }
  static int CentreY(const DialogControl* b) { return b->y + b->height / 2; }

  DialogDriver driver_;
  char field_[1100] = {};
  int32_t result_ = -1;
};

// "ab" plus "4x2" is "ab4x2", Backspace leaves "ab4x", and 5 makes "ab4x5" with the caret at 5,
// its end. Typing therefore starts behind the text already there.
TEST_F(DialogWindow, KeysEditTheFieldAndOkClosesWithItsText) {
  OpenInput("ab");
  driver_.Type("4x2");
  driver_.Key(XK_BackSpace);
  driver_.Key(XK_5);
  driver_.Key(XK_Shift_L);  // no character: nothing changes
  // Keys travel through the X server and come back as events, so they must be handled before the
  // field is read.
  driver_.Settle();
  EXPECT_STREQ(field_, "ab4x5");
  EXPECT_EQ(Dialog_Object().caret, 5);
  const DialogControl* ok = ButtonNamed("OK");
  ASSERT_NE(ok, nullptr);
  driver_.Click(CentreX(ok), CentreY(ok));
  ASSERT_TRUE(DialogDriver::PumpUntil([&] { return result_ != -1; }));
  EXPECT_EQ(result_, 1);
  EXPECT_FALSE(Dialog_IsOpen());
  EXPECT_STREQ(field_, "ab4x5");
}

TEST_F(DialogWindow, AFullFieldTakesNoMoreAndAnEmptyOneNothingLess) {
  const std::string full(kDialogFieldMaxChars, 'z');
  OpenInput(full.c_str());
  driver_.Type("q");
  driver_.Settle();
  EXPECT_EQ(std::strlen(field_), kDialogFieldMaxChars);
  // Control 1 is the input dialog's field. A scroll above 0 means that the start of the long text
  // has moved out of view.
  EXPECT_GT(Dialog_Object().controls[1].scroll, 0) << "the field shows its end";
  Dialog_Close(0);

  OpenInput("");
  driver_.Key(XK_BackSpace);
  driver_.Key(XK_Delete);
  driver_.Settle();
  EXPECT_STREQ(field_, "");
}

TEST_F(DialogWindow, AButtonLetGoElsewhereDoesNotClose) {
  OpenInput("");
  const DialogControl* cancel = ButtonNamed("Cancel");
  ASSERT_NE(cancel, nullptr);
  // Pressed on Cancel and released at (5, 5), away from it. The later click shows that the
  // abandoned press leaves the button usable.
  driver_.Drag(CentreX(cancel), CentreY(cancel), 5, 5);
  driver_.Settle();
  EXPECT_TRUE(Dialog_IsOpen());
  EXPECT_EQ(result_, -1);
  EXPECT_FALSE(cancel->pressed) << "leaving a pressed button lets it go";
  driver_.Click(CentreX(cancel), CentreY(cancel));
  ASSERT_TRUE(DialogDriver::PumpUntil([&] { return result_ != -1; }));
  EXPECT_EQ(result_, 0);
}

TEST_F(DialogWindow, TheWindowManagersCloseAnswersZero) {
  OpenInput("kept");
  // Capturing starts before the close request, because the message is printed while that request
  // is handled. The answer is 0, the same as Cancel gives.
  CaptureConsole console;
  driver_.CloseWindow();
  ASSERT_TRUE(DialogDriver::PumpUntil([&] { return result_ != -1; }));
  EXPECT_EQ(result_, 0);
  EXPECT_NE(console.text.find("Dialog Window closed\n"), std::string::npos);
}

TEST_F(DialogWindow, LayoutsOfTheFiveDialogs) {
  char user[64] = "ann";
  char password[64] = "pw";
  struct Expected {
    const char* name;
    std::function<void()> show;
    int32_t width, height;
    std::vector<std::string> buttons;
    int fields;
  };
  const Expected cases[] = {
      {"message", [] { Dialog_ShowMessage("C", "Hello", nullptr, nullptr, false); }, 480, 240, {"OK"}, 0},
      {"question", [] { Dialog_ShowQuestion("C", "Sure?", nullptr, nullptr, false); }, 480, 240, {"YES", "NO"}, 0},
      {"login", [&] { Dialog_ShowLogin(user, sizeof user, password, sizeof password, nullptr, nullptr); }, 480, 240,
       {"OK", "Cancel"}, 2},
      {"input", [&] { OpenInput("x"); }, 480, 240, {"OK", "Cancel"}, 1},
      // Modal: with the game not running the event loop ends at once.
      {"error", [] { EXPECT_EQ(Dialog_ShowError("Boom", false), 1); }, 800, 640, {"Abort"}, 0},
      {"error with ignore", [] { Dialog_ShowError("Boom", true); }, 800, 640, {"Abort", "Ignore"}, 0},
  };
  // A modal error dialog has already returned when these checks run, yet with no other dialog
  // beneath it Dialog_Object still describes it. The same checks therefore serve both kinds, and
  // Dialog_Close clears the way for the next case.
  for (const auto& c : cases) {
    c.show();
    const DialogObject& d = Dialog_Object();
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
    std::vector<std::string> buttons;
    int fields = 0;
    for (int32_t i = 0; i < d.count; ++i) {
      if (d.controls[i].kind == kDialogButton) buttons.push_back(d.controls[i].text);
      fields += d.controls[i].kind == kDialogField ? 1 : 0;
    }
    EXPECT_EQ(buttons, c.buttons) << c.name;
    EXPECT_EQ(fields, c.fields) << c.name;
    if (c.fields == 2) { EXPECT_TRUE(d.controls[3].password) << "the login's second field hides its text"; }
    Dialog_Close(0);
  }
}

// The width tells the two dialogs apart: 800 for the error, 480 for the input dialog. Afterwards
// the input dialog must be back, unanswered (result_ still -1), and must take the next key at the
// end of its text.
TEST_F(DialogWindow, AModalDialogOverAnOpenOneGivesItBack) {
  OpenInput("typed");
  g_GameRunning = false;  // the modal loop ends at once
  EXPECT_EQ(Dialog_ShowError("Boom", false), 1);
  ASSERT_TRUE(Dialog_IsOpen());
  EXPECT_EQ(Dialog_Object().width, 480);
  EXPECT_EQ(result_, -1);
  driver_.Type("2");
  driver_.Settle();
  EXPECT_STREQ(field_, "typed2");
}

}  // namespace
