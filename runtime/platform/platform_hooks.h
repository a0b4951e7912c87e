// Platform hooks that other start-up steps call at fixed points, the program's
// own path, and the hooks through which the platform tells the layers above it
// what it cannot handle itself: they install them, the platform never calls up.
#pragma once

// Installed by the start-up layer; each default is harmless without it.
struct PlatformHooks {
  // An error the game must see (allocation failure, a job-token misuse); may not
  // return. Default: the text on standard error.
  void (*reportError)(const char* message);
  // An error ends the game: the audio stops at once. Default: nothing.
  void (*quitAudio)();
  // The window was exposed and wants a frame drawn. Default: nothing.
  void (*windowExposed)();
  // The window manager asked to close the window. Default: nothing.
  void (*closeRequested)();
  // Whether the modal event loop (Window_ProcessEvents) goes on. Default: false.
  bool (*keepProcessingEvents)();
};
extern PlatformHooks g_PlatformHooks;

// Formats a message and hands it to g_PlatformHooks.reportError.
void Platform_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The running program's path (the target of "/proc/self/exe"), read once and
// cached; "" when it cannot be read.
const char* Platform_GetExeName();

// Does nothing on Linux; called at several start-up steps and every frame.
void Platform_EmptyHook();
// Does nothing on Linux; called by Runner_EarlyInit.
void Platform_EarlyInitHook();
// The platform shows no splash of its own.
bool Platform_SplashEnabled();
// Shuts the audio down at once (an error that ends the game), through the hook.
void Platform_QuitAudio();
// Platform part of the shutdown: the HTTP back end.
void Platform_Shutdown();

// Release mode (the release_mode builtin): a process-wide flag, stored here for
// the builtins that have two implementations to read.
void Runner_SetReleaseMode(bool release);
bool Runner_GetReleaseMode();
