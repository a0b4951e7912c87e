// The debug overlay: tool windows drawn over the running game with Dear ImGui
// (Debian's 1.86): a main menu, the frame-time window (bars and a graph drawn
// with ImGui's draw lists) and the log console. It is shown while bit 30 of the
// overlay flags is set (0x40000002 opens it with the frame-time window) and
// draws through the runtime's own GL device at the end of every frame.
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/debug/overlay/debug_timing.h"

constexpr uint32_t kOverlayShown = 1u << 30;
enum OverlayWindowBit : uint32_t { kOverlayWindowFrameTime = 1u << 1, kOverlayWindowLog = 1u << 2 };
constexpr int32_t kOverlayFrameHistory = 120;

// Ties the overlay to the graphics frame and the console (once).
void DebugOverlay_Install();
// The graphics back end's begin and end of a scene.
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
// A character the player typed (the input layer's character hook); reaches the
// overlay's text fields once the overlay has been set up.
void DebugOverlay_AddInputCharacter(uint32_t character);
// Whether the overlay takes the mouse or the keyboard this frame.
bool DebugOverlay_IsMouseOver();
bool DebugOverlay_IsKeyboardUsed();
// Frame figures: microseconds of the last frames, oldest first (count up to the history).
int32_t DebugOverlay_FrameTimes(float* out, int32_t capacity);
// Whether the ImGui context exists (made by the first shown frame).
bool DebugOverlay_IsInitialised();
// Lines the log console holds.
int32_t DebugOverlay_LogLineCount();
// Vertices the overlay drew in the last frame (0 when hidden).
int32_t DebugOverlay_LastVertexCount();
