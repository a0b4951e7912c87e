// Test fixture of the game's tests: the real default data file (built by the
// game_data target) with the game's compiled code, loaded and started headless
// in this process as the runner starts it (load, prepare: the global scripts run,
// first room). Everything the pass made is freed again at the end.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/game_device.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/thread.h"
#include "runtime/run/frame.h"
#include "support/capture_console.h"
#include "support/loaded_game.h"
#include "support/read_file.h"

namespace gametest {

class GameSession {
 public:
  // Loads and starts the game; false (with the console text) when it cannot.
  // The game's save area is a private directory of the session (the settings
  // object writes its file at start); files put there before Start are read.
  GameSession() {
    char pattern[] = "/tmp/orv_game_save.XXXXXX";
    if (mkdtemp(pattern) != nullptr) m_saveArea = pattern;
    LoadSave_SetSaveArea((m_saveArea + "/").c_str());
  }
  ~GameSession() {
    LoadSave_SetSaveArea(nullptr);
    std::error_code ignored;
    if (!m_saveArea.empty()) std::filesystem::remove_all(m_saveArea, ignored);
  }
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;
  const std::string& SaveArea() const { return m_saveArea; }

  bool Start() {
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    g_CommandLine.trace = false;
    g_RunTiming.pacingEnabled = false;
    // Script errors are raised where they happen (on the main thread), so a test
    // fails on any error the game's code meets.
    Thread_MarkMainThread();
    Boot_StartAreas();
    IO_Init();
    // The file is read once a process: a suite starts the game for each test.
    static const std::vector<uint8_t> file =
        testsupport::ReadFileBytes(std::string(ORV_BUILD_DIR) + "/assets/game.unx");
    if (file.empty()) return false;
    std::vector<uint8_t> bytes = file;
    if (!m_game.Load(std::move(bytes))) return false;
    if (!PrepareGame()) return false;
    return m_game.Start();
  }
  void End() {
    m_game.EndPass();
    // The package table lives until the process ends; a test process frees it.
    Extension_Free();
    DLL_FreeAll();
  }
  const std::string& ConsoleText() const { return m_console.text; }

 private:
  std::string m_saveArea;
  CaptureConsole m_console;
  LoadedGame m_game;
};

// A test with the game started.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText(); }
  void TearDown() override { m_session.End(); }
  GameSession m_session;
};

// A game test that reads drawn pixels back from the live device; skipped
// without an X display.
class DeviceGameTest : public GameTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    GameTest::SetUp();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    GameTest::TearDown();
  }
};

}  // namespace gametest
