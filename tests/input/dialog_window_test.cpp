// Asynchronous dialogs answered in their window on a real display: the player's
// keys and clicks reach the dialog through the X server, its closing completes
// the request, and the next step's "Dialog" event carries the answer.
#include <cstdlib>
#include <map>
#include <string>

#include "../run/run_fixture.h"
#include "builtins/builtin_test_support.h"
#include "runtime/input/dialog_requests.h"
#include "runtime/input/input_query.h"
#include "runtime/platform/dialog_object.h"
#include "runtime/platform/display.h"
#include "support/dialog_driver.h"

using runtest::RunTrace;

namespace {

struct Answer {
  double id = -1;
  std::map<std::string, std::string> texts;
  std::map<std::string, double> numbers;
};

class DialogInWindow : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(driver_.ok());
    builtin_test::SetUpBuiltins();
    g_WindowSettings = WindowSettings{};
    Display_Open(320, 240);
    ASSERT_TRUE(Dialog_Exists());
    Start(runtest::DefaultGame());
    Room_Goto(1);
    Run_ApplyRoomChange();  // room 1 has an obj_b, whose event 63 records the maps
    Take();
    On("b.dialog", [this](CInstance*) {
      Answer a;
      a.id = DsMap_GetReal(g_AsyncLoadMap, "id");
      for (const char* key : {"result", "username", "password"}) {
        if (DsMap_Find(g_AsyncLoadMap, key) != nullptr) a.texts[key] = DsMap_GetString(g_AsyncLoadMap, key);
      }
      for (const char* key : {"value", "status"}) {
        if (DsMap_Find(g_AsyncLoadMap, key) != nullptr) a.numbers[key] = DsMap_GetReal(g_AsyncLoadMap, key);
      }
      answers.push_back(a);
    });
  }
  void TearDown() override {
    Http_ClearQueue();
    if (g_Window.display != nullptr) Window_Destroy();
    g_WindowSettings = WindowSettings{};
    RunTrace::TearDown();
  }
  // Serves the window and the asynchronous events until the n-th answer came.
  bool AnswerCount(size_t n) {
    return DialogDriver::PumpUntil([&] {
      Run_HttpAsyncEvents();
      return answers.size() >= n;
    });
  }
  const DialogControl* ButtonNamed(const char* text) const {
    const DialogObject& d = Dialog_Object();
    for (int32_t i = 0; i < d.count; ++i) {
      if (d.controls[i].kind == kDialogButton && d.controls[i].text == text) return &d.controls[i];
    }
    return nullptr;
  }
  void ClickButton(const char* text) {
    const DialogControl* b = ButtonNamed(text);
    ASSERT_NE(b, nullptr) << text;
    driver_.Click(b->x + b->width / 2, b->y + b->height / 2);
  }

  DialogDriver driver_;
  std::vector<Answer> answers;
};

TEST_F(DialogInWindow, AnIntegerTypedAndConfirmed) {
  builtin_test::Held id = builtin_test::Call("get_integer_async", {script_test::Str("How many?"), script_test::Real(7)});
  ASSERT_TRUE(Dialog_IsOpen());
  driver_.Key(XK_BackSpace);
  driver_.Type("42");
  driver_.Settle();
  ClickButton("OK");
  ASSERT_TRUE(AnswerCount(1));
  EXPECT_EQ(answers[0].id, id.v.real);
  EXPECT_EQ(answers[0].texts["result"], "42");
  EXPECT_EQ(answers[0].numbers["value"], 42);
  EXPECT_EQ(answers[0].numbers["status"], 1);
  EXPECT_FALSE(Dialog_IsOpen());
}

TEST_F(DialogInWindow, AQuestionAnsweredNo) {
  builtin_test::Call("show_question_async", {script_test::Str("Quit?")});
  ClickButton("NO");
  ASSERT_TRUE(AnswerCount(1));
  EXPECT_EQ(answers[0].texts["result"], "");
  EXPECT_EQ(answers[0].numbers["status"], 0);
}

TEST_F(DialogInWindow, ALoginWithItsPassword) {
  builtin_test::Call("get_login_async", {script_test::Str("ann"), script_test::Str("pw")});
  const DialogObject& d = Dialog_Object();
  const DialogControl& password = d.controls[3];
  driver_.Click(password.x + 5, password.y + 5);  // the password field takes the focus
  driver_.Type("x");
  driver_.Settle();
  ClickButton("OK");
  ASSERT_TRUE(AnswerCount(1));
  EXPECT_EQ(answers[0].texts["username"], "ann");
  EXPECT_EQ(answers[0].texts["password"], "pwx");
  EXPECT_EQ(answers[0].numbers["status"], 4);
}

TEST_F(DialogInWindow, AOneLetterLoginKeepsBothFields) {
  builtin_test::Call("get_login_async", {script_test::Str("a"), script_test::Str("b")});
  ClickButton("OK");
  ASSERT_TRUE(AnswerCount(1));
  EXPECT_EQ(answers[0].texts["username"], "a");
  EXPECT_EQ(answers[0].texts["password"], "b");
}

// The field shows the default text cut to what the dialog's text buffer holds,
// and the request stays open until its dialog closes.
TEST_F(DialogInWindow, ALongDefaultTextIsShownCut) {
  const std::string longText(9000, 'q');
  builtin_test::Held id = builtin_test::Call("get_string_async", {script_test::Str("Name?"), script_test::Str(longText.c_str())});
  const DialogObject& d = Dialog_Object();
  const DialogControl* field = nullptr;
  for (int32_t i = 0; i < d.count; ++i) {
    if (d.controls[i].field != nullptr) field = &d.controls[i];
  }
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(std::string(field->field), std::string(8193, 'q'));
  EXPECT_EQ(Dialog_PendingId(), id.v.real);
  EXPECT_EQ(Dialog_PendingState(), kDialogOpen);
  ClickButton("Cancel");
  ASSERT_TRUE(AnswerCount(1));
  EXPECT_EQ(answers[0].texts["result"], "");
  EXPECT_EQ(Dialog_PendingState(), 0);
}

// A message box answers only when closed with OK: closed by its window's close
// button it never completes, and the box behind it is not shown.
TEST_F(DialogInWindow, AMessageBoxClosedByItsWindowNeverAnswersAndKeepsTheNextOneWaiting) {
  const int32_t first = InputQuery_RequestMessage("Game", "one");
  InputQuery_RequestMessage("Game", "two");
  EXPECT_EQ(InputQuery_ShownId(), first);
  driver_.CloseWindow();
  ASSERT_TRUE(DialogDriver::PumpUntil([] { return !Dialog_IsOpen(); }));
  for (int step = 0; step < 20; ++step) {
    driver_.Settle();
    Run_HttpAsyncEvents();
  }
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(Dialog_IsOpen()) << "the second box stays pending";
  EXPECT_EQ(Dialog_PendingState(), 0);
}

// Every dialog of the family takes the title kept when the builtins were
// registered; a caption the script sets later is the game window's alone.
TEST_F(DialogInWindow, TheMessageBoxKeepsItsTitleWhenTheWindowCaptionChanges) {
  builtin_test::Call("show_message_async", {script_test::Str("queued")});
  ASSERT_TRUE(Dialog_IsOpen());
  const std::string title = Dialog_Object().title;
  ClickButton("OK");
  ASSERT_TRUE(AnswerCount(1));
  builtin_test::Call("window_set_caption", {script_test::Str("Renamed by the script")});
  {
    const bool running = g_GameRunning;
    g_GameRunning = false;  // the modal loop ends at once
    builtin_test::Call("show_message", {script_test::Str("modal")});
    g_GameRunning = running;
  }
  EXPECT_NE(title, "Renamed by the script");
  EXPECT_EQ(Dialog_Object().title, title);
  EXPECT_FALSE(Dialog_IsOpen());
}

}  // namespace

#include "support/xlib_words_end.h"
