// Platform hooks that other start-up steps call at fixed points, and the
// program's own path.
#pragma once

// The running program's path (the target of "/proc/self/exe"), read once and
// cached; "" when it cannot be read.
const char* Platform_GetExeName();

// Does nothing on Linux; called at several start-up steps and every frame.
void Platform_EmptyHook();
// Does nothing on Linux; called by Runner_EarlyInit.
void Platform_EarlyInitHook();
// The platform shows no splash of its own.
bool Platform_SplashEnabled();
// Shuts the audio down at once (an error that ends the game).
void Platform_QuitAudio();
// Platform part of the shutdown: the HTTP back end.
void Platform_Shutdown();
