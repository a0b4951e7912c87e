// The debug overlay: tool windows drawn over the running game with Dear ImGui
// (Debian's 1.86) and the overlay's own plot layer: a main menu bar, eight
// built-in windows and the debug views scripts build. It is tied to the
// graphics frame: its frame begins when the device begins a scene and ends
// when the device ends one, whether or not it is shown, because it also keeps
// the frame's timing bars and figures. The first frame sets it up (ImGui
// context, back ends, windows) even while hidden; nothing tears it down.
// Shown while bit 30 of OverlayFlags is set. Main thread only, but for the
// console's output, which reaches the log under its own mutex.
#pragma once

#include <cstdint>

class KwDebugWindowBase;

// Ties the overlay to the device's frame and the input layer's characters (once).
void DebugOverlay_Install();
// The device's begin and end of a scene.
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
// A character the player typed (also 0); reaches ImGui once it is set up.
void DebugOverlay_AddInputCharacter(uint32_t character);
// Whether the overlay is shown and ImGui wants the mouse, or the keyboard; the
// game's mouse and keyboard events are skipped while it does.
bool DebugOverlay_IsMouseOver();
bool DebugOverlay_IsKeyboardUsed();

bool DebugOverlay_IsInitialised();
// The window list in its fixed order (null before the first frame).
KwDebugWindowBase* DebugOverlay_Windows();
KwDebugWindowBase* DebugOverlay_FindWindow(const char* name);
// Vertices the overlay drew in the last frame (0 when it was not drawn).
int32_t DebugOverlay_LastVertexCount();

// The main menu bar's content (between BeginMainMenuBar and EndMainMenuBar).
void DebugOverlay_MenuBar();
