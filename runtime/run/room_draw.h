// Drawing a frame of the running room: into the application surface (or the back
// buffer), pre-draw, every visible view through its camera (or the whole room),
// post-draw, the application surface onto the back buffer, the GUI pass, the
// surface-stack check and the cursor sprite. Main thread, inside the frame mutex.
#pragma once

#include <cstdint>

struct RoomDrawState {
  // The switches application_surface_enable and application_surface_draw_enable
  // set, the size kept when the surface was switched off and the GUI-pass flag
  // live with the GUI builtins (runtime/io/gui_display.h).
  int32_t applicationSurfaceWidth = -1, applicationSurfaceHeight = -1;
  bool pendingResize = false;
  int32_t pendingWidth = -1, pendingHeight = -1;
  float viewportScaleX = 1.0f, viewportScaleY = 1.0f;
  int32_t cursorFrame = 0;
  const void* viewSurfaceMarker = nullptr;
  int64_t clearMicroseconds = 0;  // the frame's clear-time statistic
};
extern RoomDrawState g_RoomDraw;

void Room_Draw();
// area: left, top, right, bottom of the current camera's view.
void Room_DrawView(const float area[4], float width, float height);
void Room_PrepareViews();
void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool resetStates);
// Sizes the drawing surface for the running room (room start, saved-game load).
void Room_SetDisplaySize();
void Room_GetViewportScale(float* x, float* y);
// Back to the start state (the game ends or restarts): the application surface
// freed, GUI settings and application-surface switches back to their defaults.
void Room_ResetDrawState();
