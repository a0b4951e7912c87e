// Sanitizer builds only: the OpenGL driver that the first GLX call loads (Mesa's
// DRI or gallium library, through the GLX vendor library) stays loaded until the
// process ends. Closing the display would otherwise unload it, and the one-time
// allocations it keeps in its own globals would be reported by the leak checker as
// unreachable memory of an unknown module.
#pragma once

// Pins every GL driver library that is loaded now, whatever its file is called.
// Does nothing outside sanitizer builds; cheap enough to call after each GLX call
// that may load a driver.
void Platform_KeepGLDriverLoaded();
// Whether a loaded library's path names a GL driver or GLX vendor library.
bool Platform_IsGLDriverPath(const char* path);
