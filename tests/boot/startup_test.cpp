// The start-up and shutdown sequence: the builtin families in their order, the
// start-up trace, the shutdown order, a failing graphics start, and the runner
// program started on a built file (with a window when a display is there).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/boot/command_line_apply.h"
#include "runtime/boot/init_functions.h"
#include "runtime/boot/startup.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/builtin_rows.h"
#include "runtime/builtins/store_flag.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/function_registry.h"
#include "tests/boot/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/builder/builder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string g_startupLog;
void CaptureStartupLog(const char* text) { g_startupLog += text; }

// Position of each text in order inside `log`; fails at the first one missing or
// out of order.
::testing::AssertionResult InOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    size_t found = log.find(line, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "\"" << line << "\" missing or out of order in:\n" << log;
    }
    at = found + line.size();
  }
  return ::testing::AssertionSuccess();
}

std::string WriteGame(const std::string& dir, const std::string& project, int width, int height,
                      bool withRoom = false) {
  orvbuild::GameFileBuilder b;
  b.header().project = project;
  b.header().display_name = project + " Window";
  b.header().window_width = static_cast<uint32_t>(width);
  b.header().window_height = static_cast<uint32_t>(height);
  int init = b.add_code("kwl_GlobalScript_init");
  b.add_code("kwl_Script_helper");
  b.add_script(0, "kwl_Script_helper", 1);
  b.add_global_script(init);
  b.add_function(0, "show_debug_message");
  b.add_function(1, "instance_create_depth");
  b.add_variable(0, "score_total");
  // Without a room the game ends as it starts, so the runner goes straight on to
  // its shutdown (and to the next game); with one it runs until the window closes.
  if (withRoom) b.add_room(0, "room_a", 64, 64);
  std::vector<uint8_t> bytes = b.build();
  std::string path = dir + "/" + project + ".unx";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

const std::vector<std::string> kStartUpTrace = {
    "Create Error Form\n", "Get Resolution\n", "Get Header Information\n", "InitKwLFunctions\n", "Fini\n",
    "Create Window\n", "Init Graphics\n", "GR_D3D_Init()\n", "Tileset_InitTextures()\n", "Sprite_InitTextures()\n",
    "IO Init\n", "Process Messages\n", "Splash!\n", "Start Frame\n", "Part Create Textures\n",
    "Debug Init Remote Interface\n", "VM Init\n", "Create Load Form\n", "Do The Work\n", "LoadGameData()\n",
    "Variable_Global_Init()\n", "PrepareGame()\n", "Audio_Init()\n", "Game_Prepare()\n", "Script_Prepare() \n",
    "script = ", "TimeLine_Prepare() \n", "Object_Prepare() \n",
    "Room_Prepare() \n", "Finished PrepareGame() \n", "Run_Start\n", "Done g_EffectsManager.Init()\n",
    "Done RenderStateManager\n",
    "Done ObjectLists\n", "Done Extension_Initialize\n"};

TEST(InitKwLFunctions, RegistersTheFamiliesInOrderOnce) {
  Console_EnableDebugOutput();
  g_ConsoleLogHook = CaptureStartupLog;
  g_startupLog.clear();
  Function_Reset();
  InitKwLFunctions();
  EXPECT_EQ(g_startupLog,
            "Game..Math..Graphic..File..Resource..Interaction..3D..Particle..Misc..Time..DS..Sound..Physics..Gamepad.."
            "Buffers..Networking..Shaders..Orvo..Multiplayer..Fini\n");
  // Families in order: an earlier family's builtin has a lower index.
  const char* ordered[] = {"instance_create_depth", "abs", "draw_sprite", "file_text_open_read", "sprite_get_width",
                           "show_message", "matrix_build", "part_system_create", "show_debug_message",
                           "time_source_create", "ds_map_create", "audio_play_sound", "physics_world_create",
                           "gamepad_is_supported", "buffer_create", "network_create_socket", "shader_set",
                           "layer_get_id", "rollback_define_player"};
  int32_t previous = -1;
  for (const char* name : ordered) {
    int32_t index = Function_FindBuiltin(name);
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  EXPECT_GE(Function_FindBuiltin("exception_unhandled_handler"), 0);
  EXPECT_GE(Function_FindBuiltin("@@string@@"), 0);
  EXPECT_GE(Function_FindBuiltin("external_call"), 0);

  // A row without a function says once that it is not built and returns
  // undefined (the test names its own).
  static const BuiltinRow notBuilt[] = {{"orv_test_not_built", nullptr, -1}};
  const BuiltinGroup groups[] = {BuiltinGroup_Of(notBuilt)};
  Builtin_RegisterFamily("Test", groups);
  g_startupLog.clear();
  RValue result;
  RValue_SetReal(&result, 1);
  const int32_t stub = Function_FindBuiltin("orv_test_not_built");
  EXPECT_TRUE(Function_CallBuiltin(stub, result, nullptr, nullptr, 0, nullptr));
  EXPECT_TRUE(Function_CallBuiltin(stub, result, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
  EXPECT_EQ(g_startupLog, "orv_test_not_built is not built yet\n");

  // A second pre-scan in the same pass registers nothing twice.
  const int32_t count = Function_Count();
  InitKwLFunctions();
  EXPECT_EQ(Function_Count(), count);

  // With the store flag the external-call builtins are left out.
  Function_Reset();
  g_StoreFlag = true;
  InitKwLFunctions();
  g_StoreFlag = false;
  EXPECT_LT(Function_FindBuiltin("external_call"), 0);
  EXPECT_GE(Function_FindBuiltin("show_debug_message"), 0);
  g_ConsoleLogHook = nullptr;
}

// The whole table as the runner builds it (the early start-up's camera builtins,
// then every family), with and without the store flag: no name may be offered
// twice, or one of its two rows (a stub before the real builtin, or two real
// ones) can never be called.
TEST(InitKwLFunctions, RegistersEveryNameOnce) {
  for (const bool storeFlag : {false, true}) {
    Function_Reset();
    g_StoreFlag = storeFlag;
    Camera_RegisterBuiltins();
    InitKwLFunctions();
    g_StoreFlag = false;
    std::string twice;
    for (const char* name : Function_RegisteredTwice()) twice += std::string(name) + " ";
    EXPECT_EQ(twice, "") << "store flag " << storeFlag;
  }
}

TEST(StartUp, ReleaseModeIsKept) {
  Runner_SetReleaseMode(true);
  EXPECT_TRUE(Runner_GetReleaseMode());
  Runner_SetReleaseMode(false);
  EXPECT_FALSE(Runner_GetReleaseMode());
}

// Runs one whole pass in a child process (the sequence touches every global of
// the runtime): early init, start-up, end of game and shutdown.
class StartUpPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
    ASSERT_FALSE(m_temp.Path().empty());
    m_dir = m_temp.Path();
    m_game = WriteGame(m_dir, "StartTest", 320, 240);
  }

  // In the child: one pass, its trace in g_startupLog.
  void RunPass(bool failGraphics) {
    Console_EnableDebugOutput();
    g_ConsoleLogHook = CaptureStartupLog;
    Runner_ParseCommandLine(("-headless -trace -game " + m_game).c_str());
    LoadSave_SetBundleRoot((m_dir + "/").c_str());
    g_GR_D3D_InitFails = failGraphics;
    Runner_EarlyInit();
    Runner_StartUp();
    Runner_EndGame();
    Runner_Shutdown();
  }

  TempDir m_temp{"orv_startup"};
  std::string m_dir;
  std::string m_game;
};

TEST_F(StartUpPassTest, TraceFollowsItsOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RunPass(false);
        // The effects manager's line comes right before the render state's.
        bool ok = InOrder(g_startupLog, kStartUpTrace) && g_startupLog.find("Wallpaper Network") == std::string::npos &&
                  g_startupLog.find("Done g_EffectsManager.Init()\nDone RenderStateManager\n") != std::string::npos;
        if (!ok) std::fprintf(stderr, "%s\n", g_startupLog.c_str());
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The start-up's remote-interface step is its trace alone: a run that asks for
// the debugger link ("-debugger") has none made by the start-up's steps.
TEST_F(StartUpPassTest, TheRemoteInterfaceStepOnlyTraces) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Console_EnableDebugOutput();
        g_ConsoleLogHook = CaptureStartupLog;
        Runner_ParseCommandLine(("-headless -trace -debugger -game " + m_game).c_str());
        Boot_ApplyCommandLine();
        LoadSave_SetBundleRoot((m_dir + "/").c_str());
        Runner_EarlyInit();
        Runner_StartUp();
        bool ok = DebugLink_Server() == nullptr &&
                  g_startupLog.find("Debug Init Remote Interface\nVM Init\n") != std::string::npos &&
                  g_startupLog.find("Trying debugger server port") == std::string::npos;
        if (!ok) std::fprintf(stderr, "%s\n", g_startupLog.c_str());
        Runner_EndGame();
        Runner_Shutdown();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(StartUpPassTest, AFailingGraphicsStartEndsTheStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        g_GameRunning = false;
        RunPass(true);
        bool ok = g_startupLog.find("Init Graphics\nGR_D3D_Init()\n") != std::string::npos &&
                  g_startupLog.find("Tileset_InitTextures()") == std::string::npos &&
                  g_startupLog.find("Failed to start the graphics device") == std::string::npos &&
                  g_startupLog.find("IO Init") == std::string::npos && g_startupLog.find("Run_Start") == std::string::npos &&
                  !g_GameRunning && Runner_StartFailed();
        if (!ok) std::fprintf(stderr, "%s\n", g_startupLog.c_str());
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- The runner program ------------------------------------------------------


TEST(RunnerProgram, RunsABuiltGameThenTheExitGameInTheSameProcess) {
  if (!fs::exists(std::string(ORV_BUILD_DIR) + "/orvolith")) GTEST_SKIP() << "runner not built";
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
  char pattern[] = "/tmp/orv_runner.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string first = WriteGame(dir, "FirstGame", 320, 240);
  const std::string second = WriteGame(dir, "SecondGame", 200, 100);
  std::ofstream(dir + "/options.ini") << "[Linux]\nDisplayName=Options Caption\n";

  std::string out;
  const int status = RunProgram("-headless -trace -wallpaper -debugoutput " + dir + "/debug.txt -game " + first +
                                    " -exit " + second,
                                &out);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> firstPass = kStartUpTrace;
  firstPass.insert(firstPass.begin() + 17, "Wallpaper Network\n");  // after "VM Init"
  EXPECT_TRUE(InOrder(out, firstPass));
  EXPECT_TRUE(InOrder(out, {"Script_Free called with 1 and global 1\n", "RunnerLoadGame: " + second,
                            "Do The Work\n", "Run_Start\n", "Script_Free called with 1 and global 1\n"}));
  EXPECT_EQ(out.find("Unable to find function"), std::string::npos) << out;
  // -headless or not, each game opens its window.
  EXPECT_NE(out.find("CreateDesktopWindow 320,240"), std::string::npos) << out;
  EXPECT_NE(out.find("CreateDesktopWindow 200,100"), std::string::npos) << out;
  fs::remove_all(dir);
}

// Without a display the runner ends at its window, -headless or not: the X
// display's message and status 1, and no game starts.
TEST(RunnerProgram, WithoutADisplayTheRunnerEndsAtItsWindow) {
  if (!fs::exists(std::string(ORV_BUILD_DIR) + "/orvolith")) GTEST_SKIP() << "runner not built";
  TempDir dir("orv_runner_nodisplay");
  ASSERT_FALSE(dir.Path().empty());
  const std::string game = WriteGame(dir.Path(), "NoDisplay", 320, 240);
  for (const char* switches : {"-headless ", ""}) {
    SCOPED_TRACE(switches);
    std::string out;
    const int status = RunProgram(std::string(switches) + "-trace -game " + game, &out, "env -u DISPLAY ");
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("Cannot open X Display\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("No X display"), std::string::npos) << out;
    EXPECT_EQ(out.find("Run_Start"), std::string::npos) << out;
  }
}

// The top-level window (or a child of one) whose name is `name`, or 0.
unsigned long FindWindowNamed(Display* display, unsigned long window, const char* name, int depth) {
  char* text = nullptr;
  if (XFetchName(display, window, &text) != 0 && text != nullptr) {
    bool match = std::string(text) == name;
    XFree(text);
    if (match) return window;
  }
  if (depth == 0) return 0;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  unsigned long found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindowNamed(display, children[i], name, depth - 1);
  if (children != nullptr) XFree(children);
  return found;
}

TEST(RunnerProgram, ClosingTheWindowEndsTheMainLoop) {
  if (!fs::exists(std::string(ORV_BUILD_DIR) + "/orvolith")) GTEST_SKIP() << "runner not built";
  const char* displayName = std::getenv("DISPLAY");
  if (displayName == nullptr || displayName[0] == '\0') GTEST_SKIP() << "no X display";
  char pattern[] = "/tmp/orv_runner_close.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string game = WriteGame(dir, "Closable", 160, 120, true);

  // The window manager's part: once the window is there, ask it to close.
  std::thread closer([] {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    // Windows of tests running beside this one come and go during the search;
    // Xlib's default handler would end this process at the first vanished one.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    unsigned long window = 0;
    while (window == 0 && std::chrono::steady_clock::now() < until) {
      window = FindWindowNamed(display, DefaultRootWindow(display), "Closable Window", 3);
      if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (window != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames of the main loop
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, window, False, NoEventMask, &event);
      XFlush(display);
    }
    XCloseDisplay(display);
  });
  std::string out;
  const int status = RunProgram("-game " + game, &out);
  closer.join();
  EXPECT_EQ(status, 0) << out;
  EXPECT_TRUE(InOrder(out, {"CreateDesktopWindow 160,120", "Run_Start\n", "Script_Free called with 1 and global 1\n"}));
  fs::remove_all(dir);
}

}  // namespace

#include "support/xlib_words_end.h"
