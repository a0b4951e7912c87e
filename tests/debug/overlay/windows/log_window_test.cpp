// The log window: its text kept within its bound by whole lines, the command
// line split into arguments and run (builtins, builtin variables, unknown
// names, errors), completion candidates and their order, and the history.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/audio/audio.h"
#include "runtime/debug/overlay/windows/log_window.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

using namespace builtin_test;

namespace {

class LogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // No audio here: the asset lookup of an argument asks no sound library.
    g_NoAudio = true;
    KwLogWindow_ClearText();
    previous = g_ConsoleLogHook;
    g_ConsoleLogHook = KwLogWindow_AppendText;  // as the overlay's set-up installs it
  }
  void TearDown() override { g_ConsoleLogHook = previous; }
  // Runs a command line as Enter does, without its echo.
  static std::string Run(const char* line) {
    KwLogWindow_ClearText();
    char text[1024];
    std::snprintf(text, sizeof text, "%s", line);
    char** arguments = nullptr;
    const int32_t count = Console_SplitArguments(text, &arguments);
    KwLogWindow::RunCommand(count, arguments);
    MemoryManager::Free(arguments);
    return KwLogWindow_Text();
  }
  ConsoleLogHook previous = nullptr;
};

TEST_F(LogWindow, TheTextKeepsWithinItsBoundByWholeLines) {
  // 10300 bytes of 20-byte lines: the lines up to byte 60 go (the first line
  // starting beyond it is the 5th, at byte 80).
  std::string lines;
  for (int i = 0; i < 515; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %04d abcdefghi\n", i);
    lines += line;
  }
  ASSERT_EQ(lines.size(), 10300u);
  KwLogWindow_AppendText(lines.c_str());
  const std::string kept = KwLogWindow_Text();
  EXPECT_EQ(kept.size(), 10300u - 80u);
  EXPECT_EQ(kept.substr(0, 9), "line 0004");
  // "\r\n" and "\n\r" are one break each: the line after the cut point
  // starts after the pair, not between its halves.
  KwLogWindow_ClearText();
  const std::string pairs = "ab\r\ncd\n\ref\n" + std::string(10235, 'x');
  KwLogWindow_AppendText(pairs.c_str());
  EXPECT_EQ(KwLogWindow_Text(), "ef\n" + std::string(10235, 'x'));
  // One line longer than the bound, with no break after the cut point, stays whole.
  KwLogWindow_ClearText();
  const std::string longLine = "first\n" + std::string(10300, 'y');
  KwLogWindow_AppendText(longLine.c_str());
  EXPECT_EQ(KwLogWindow_Text().size(), longLine.size());
}

TEST_F(LogWindow, ArgumentsSplitAtBlanksOutsideQuotes) {
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"show_debug_message \"a b\"  12", {"show_debug_message", "\"a b\"", "12"}},
      {"   ", {}},
      {"", {}},
      {"x\ty", {"x", "y"}},
      {"say \"open", {"say", "\"open"}},
  };
  for (const auto& c : cases) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", c.line);
    char** arguments = nullptr;
    const int32_t count = Console_SplitArguments(text, &arguments);
    ASSERT_EQ(count, int32_t(c.arguments.size())) << c.line;
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(arguments[i], c.arguments[size_t(i)]) << c.line;
    MemoryManager::Free(arguments);
  }
}

TEST_F(LogWindow, CommandsRunBuiltinsAndPrintTheirResult) {
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"show_debug_message \"hello there\"", "hello there\nundefined\n"},
      {"abs -4", "4\n"},
      {"string_length \"abc\"", "3\n"},
      {"max 2 0x10", "16\n"},
      {"is_string true", "0\n"},
      {"string_upper text", "TEXT\n"},
      {"nothing_by_this_name 1", "ERROR : unknown command \"nothing_by_this_name\"\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.printed) << c.line;
}

TEST_F(LogWindow, ABuiltinVariableNamePrintsItsValue) {
  const std::string printed = Run("pointer_null");
  EXPECT_FALSE(printed.empty());
  EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
  EXPECT_EQ(printed.back(), '\n');
}

TEST_F(LogWindow, ARaisedErrorPrintsItsMessageAndTheGameGoesOn) {
  const std::string printed = Run("real \"abc\"");
  EXPECT_EQ(printed.rfind("ERROR : ", 0), 0u) << printed;
  EXPECT_GT(printed.size(), std::strlen("ERROR : \n"));
}

TEST_F(LogWindow, CompletionListsNamesStartingWithTheWordFirst) {
  KwLogWindow window;
  const char* line = "sh";
  window.Search(line, 2);
  ASSERT_TRUE(window.popupOpen);
  EXPECT_EQ(window.highlighted, 0);
  ASSERT_GT(window.candidates.Size, 2);
  bool startsBlock = true;
  for (int32_t i = 0; i < window.candidates.Size; ++i) {
    const char* name = window.candidates[i];
    ASSERT_NE(std::strstr(name, "sh"), nullptr) << name;
    const bool starts = std::strncmp(name, "sh", 2) == 0;
    if (!starts) startsBlock = false;
    EXPECT_TRUE(starts || !startsBlock) << name;
    EXPECT_FALSE(starts && !startsBlock) << "a name starting with the word after one that does not: " << name;
    if (i > 0 && starts == (std::strncmp(window.candidates[i - 1], "sh", 2) == 0)) {
      const size_t before = std::strlen(window.candidates[i - 1]), now = std::strlen(name);
      EXPECT_TRUE(before < now || (before == now && std::strcmp(window.candidates[i - 1], name) < 0)) << name;
    }
  }
  // The same length again searches nothing anew; after a blank nothing is found.
  window.candidates.clear();
  window.Search("dr", 2);
  EXPECT_EQ(window.candidates.Size, 0);
  KwLogWindow fresh;
  fresh.Search("x sh", 4);
  EXPECT_EQ(fresh.candidates.Size, 0);
  EXPECT_FALSE(fresh.popupOpen);
  fresh.Search("s", 1);  // shorter than two letters
  EXPECT_EQ(fresh.candidates.Size, 0);
}

TEST_F(LogWindow, HistoryRecallsNewestFirstAndWraps) {
  ImGuiContext* previousContext = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  KwLogWindow window;
  const char* commands[] = {"first", "second", "third"};
  for (const char* command : commands) {
    auto* entry = new LogText(command);
    entry->prev = window.historyLast;
    if (window.historyLast != nullptr) window.historyLast->next = entry;
    else window.historyFirst = entry;
    window.historyLast = entry;
  }
  char buffer[1024] = "";
  auto press = [&](ImGuiKey key) {
    ImGuiInputTextCallbackData data;
    data.EventFlag = ImGuiInputTextFlags_CallbackHistory;
    data.EventKey = key;
    data.Buf = buffer;
    data.BufSize = sizeof buffer;
    data.BufTextLen = int(std::strlen(buffer));
    data.UserData = &window;
    KwLogWindow::InputCallback(&data);
    return std::string(buffer);
  };
  EXPECT_EQ(press(ImGuiKey_UpArrow), "third");
  EXPECT_EQ(press(ImGuiKey_UpArrow), "second");
  EXPECT_EQ(press(ImGuiKey_DownArrow), "third");
  EXPECT_EQ(press(ImGuiKey_DownArrow), "first");  // from the newest to the oldest
  EXPECT_EQ(press(ImGuiKey_UpArrow), "third");    // from the oldest to the newest
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previousContext);
}

}  // namespace
