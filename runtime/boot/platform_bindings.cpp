// The hooks through which lower layers reach the ones above them, installed once
// when the program starts: platform errors become script errors, a closed window
// or a fatal error ends the game, an exposed window draws a frame, an unhandled
// script exception shuts the runner down, a deleted texture group's assets go
// back to their areas, the texture loader's image requests fill sprites, and
// filters cut their quad to the view being drawn.
#include "runtime/audio/audio.h"
#include "runtime/boot/entry.h"
#include "runtime/boot/startup.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/gfx/image_request.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/stop_signals.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer_draw.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"
#include "runtime/text/font_table.h"
#include "runtime/world/background.h"

namespace {

void ReportAsScriptError(const char* message) { Code_Error("%s", message); }
void EndTheGame() { g_GameRunning = false; }
void DrawAFrame() { Run_Frame(); }
// A stop signal leaves a modal loop too, so that the main loop can end the game.
bool EventLoopGoesOn() {
  return (g_GameRunning || g_SplashActive) && !g_CodeErrorAbort && Platform_StopSignal() == 0;
}

bool Bind() {
  g_PlatformHooks.reportError = ReportAsScriptError;
  g_PlatformHooks.quitAudio = Audio_Quit;
  g_PlatformHooks.windowExposed = DrawAFrame;
  g_PlatformHooks.closeRequested = EndTheGame;
  g_PlatformHooks.keepProcessingEvents = EventLoopGoesOn;
  g_UnhandledExceptionShutdown = Runner_Shutdown;
  g_TextureGroupAssetHooks = {Sprite_ReleaseFromGroup, Font_ReleaseFromGroup, Background_ReleaseFromGroup};
  g_ImageRequestHooks = {Sprite_ImageTargetExists, Sprite_FinishAsyncLoad,
                         [](void* skeleton) { SkeletonSprite_Free(static_cast<CSkeletonSprite*>(skeleton)); }};
  g_FilterViewScissor = Layer_FilterViewScissor;
  return true;
}

const bool s_bound = Bind();

}  // namespace
