// GUI space: the coordinate system of the GUI pass (the game's GUI size, or the
// application surface's), mapped onto the window through the application
// surface's letterbox or through explicit scales and offsets; its view matrix,
// the inverse (window pixels to GUI) and the part of GUI space the window shows.
#pragma once

#include <cstdint>

struct GuiSettings {
  int32_t width = -1, height = -1;  // negative: the application surface's (or window's) size
  bool maximise = false;
  float offsetX = 2147483648.0f, offsetY = 2147483648.0f;  // 2147483648 = none
  float scaleX = 1.0f, scaleY = 1.0f;
};
extern GuiSettings g_GuiSettings;
// The window-to-GUI matrix of the last transform built into it.
extern float g_WindowToGui[16];

// Builds the GUI view matrix and its inverse; returns the scales and offsets.
void GUI_BuildTransform(float view[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX,
                        float* offsetY);
// Viewport, projection, view matrix and current view area for the GUI pass.
void GUI_SetupPass();
// The view matrix and current view area only (a GUI setting changed mid-pass).
void GUI_ApplyTransform();
// The visible part of GUI space: left, top, right, bottom (whole numbers). Null
// matrices: local ones (the window-to-GUI matrix is then not updated).
void GUI_GetDisplayArea(float* view, float* inverse, float area[4]);
// GUI coordinates to window pixels through the current transform.
float Display_GuiToWindowX(float x);
float Display_GuiToWindowY(float y);
// Back to the start settings (a game starts).
void GUI_ResetSettings();
