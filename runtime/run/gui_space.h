// GUI space: the coordinate system of the GUI pass (the game's GUI size, or the
// application surface's), mapped onto the window through the application
// surface's letterbox or through explicit scales and offsets; its view matrix
// and the part of GUI space the window shows.
// The settings (g_GuiSettings) and the window-to-GUI mapping the mouse builtins
// read live with the GUI builtins; the GUI pass refreshes that mapping.
#pragma once

#include "runtime/io/gui_display.h"

// Builds the GUI view matrix (GUI to window coordinates from the window centre)
// and its inverse (window pixels to GUI) from the settings; returns the scales
// and offsets.
void GUI_BuildTransform(float view[16], float inverse[16], float* scaleX, float* scaleY, float* offsetX,
                        float* offsetY);
// Viewport, projection, view matrix and current view area for the GUI pass.
void GUI_SetupPass();
// The view matrix, the current view area and the window-to-GUI mapping only (a
// GUI setting changed mid-pass).
void GUI_ApplyTransform();
// The visible part of GUI space: left, top, right, bottom (whole numbers). A null
// view or inverse: a local one (so the mouse mapping is not touched).
void GUI_GetDisplayArea(float* view, float* inverse, float area[4]);
// GUI coordinates to window pixels through the current transform.
float Display_GuiToWindowX(float x);
float Display_GuiToWindowY(float y);
