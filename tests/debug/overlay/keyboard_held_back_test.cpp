// Keys typed into the overlay are not the game's: while the overlay's command
// line has the keyboard, the step's keyboard events run for no instance; with
// the overlay hidden they run again.
#include <algorithm>
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "support/temp_dir.h"

#include <unistd.h>

namespace {

class KeyboardHeldBack : public runtest::RunTrace {
 protected:
  // A press and release of engine key `code` as the step sees it, with the
  // step's keyboard events; true when the instance's key-press event ran.
  bool PressReachesTheGame(int32_t code) {
    IO_KeyDownCode(code);
    IO_StepInput();
    Run_KeyboardEvents();
    IO_KeyUpCode(code);
    IO_StepInput();
    const std::vector<std::string> trace = Take();
    return std::find(trace.begin(), trace.end(), "a.user0:100001") != trace.end();
  }
};

TEST_F(KeyboardHeldBack, KeysGoToTheOverlayWhileItsCommandLineHasThem) {
  TempDir dir("orv-overlay-keys");
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.object(runtest::OBJ_A).on(gamedata::EV_KEYPRESS, 65, runtest::R_A_USER0);
  Start(b);
  Take();
  OverlayFlags = 0;
  EXPECT_TRUE(PressReachesTheGame(65));
  // The overlay shown with its log: the command line takes the keyboard.
  OverlayFlags = 0x40000000u | 0x4;
  g_DrawEventsEnabled = true;
  for (int i = 0; i < 3; ++i) {
    DebugOverlay_BeginFrame();
    DebugOverlay_EndFrame();
  }
  ASSERT_TRUE(DebugOverlay_IsKeyboardUsed());
  EXPECT_FALSE(PressReachesTheGame(65));
  OverlayFlags = 0;
  EXPECT_TRUE(PressReachesTheGame(65));
  EXPECT_EQ(chdir(previous), 0);
}

}  // namespace
