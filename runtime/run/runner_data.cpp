// The runner's process-wide data and the room-flow requests.
#include "runtime/run/runner_data.h"

#include <cstring>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/value/instance.h"

int32_t g_RoomViewCurrent = 0;
int32_t g_RunFramesLastSecond = 0;

// Run_InitScoreCaptions assigns these same start values again, so a changed start value has to be
// changed in both places.
int32_t g_RunScore = 0;
int32_t g_RunLives = -1;
double g_RunHealth = 100.0;
bool g_RunShowScore = true;
bool g_RunShowScoreSaved = false;
bool g_RunShowLives = false;
bool g_RunShowHealth = false;
int32_t g_RunCursorSprite = -1;
int32_t g_RunTransitionKind = 0;
char* g_RunSavedGameName = nullptr;
RefString* g_RunCaptionScore = nullptr;
RefString* g_RunCaptionLives = nullptr;
RefString* g_RunCaptionHealth = nullptr;

namespace {

// Drops the old caption's reference and returns a new holder with a count of one and its own copy
// of the text. "Score: " gets length 7; a null copy gets length 0.
RefString* MakeCaption(RefString* old, const char* text) {
  if (old != nullptr) RefString_Release(old);
  char* copy = EngineString_Dup(text, __FILE__, __LINE__);
  return new RefString{copy, 1, copy != nullptr ? int32_t(std::strlen(copy)) : 0};
}

}  // namespace

// Can run again: each old caption is released as its replacement is made. The saved-game name, the
// current view and the frame count keep their values.
void Run_InitScoreCaptions() {
  g_RunCaptionScore = MakeCaption(g_RunCaptionScore, "Score: ");
  g_RunCaptionLives = MakeCaption(g_RunCaptionLives, "Lives: ");
  g_RunCaptionHealth = MakeCaption(g_RunCaptionHealth, "Health: ");
  g_GameRunning = false;
  g_RunScore = 0;
  g_RunLives = -1;
  g_RunHealth = 100.0;
  g_RunShowScore = true;
  g_RunShowScoreSaved = false;
  g_RunShowLives = false;
  g_RunShowHealth = false;
  g_RunCursorSprite = -1;
  g_RunTransitionKind = 0;
}

