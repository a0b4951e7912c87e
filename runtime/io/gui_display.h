// The GUI layer's size settings, the transform from window pixels to GUI
// positions built from them, and the builtins that set and read them.
#pragma once

#include <cstdint>

#include "runtime/platform/gui_transform.h"
#include "runtime/value/rvalue.h"

class CInstance;

// An offset that was not given.
constexpr float kGuiOffsetNotGiven = 2147483648.0f;

struct GuiSettings {
  int32_t width = -1;  // -1: not set
  int32_t height = -1;
  float xOffset = kGuiOffsetNotGiven;
  float yOffset = kGuiOffsetNotGiven;
  float xScale = 1.0f;
  float yScale = 1.0f;
  bool maximise = false;
};
extern GuiSettings g_GuiSettings;
// Set by the renderer while it draws the GUI layer.
extern bool g_GuiPassRunning;

// Rebuilds g_GuiTransform from the settings, the window and the application
// surface's place in it (the letterbox), and during the GUI pass the pass's view
// too, through the rebuild the GUI pass's owner installs (identity without one).
void Display_BuildGuiTransform();
// Installed by runtime/run/gui_space.
extern void (*g_GuiTransformRebuild)();
// The GUI size, maximise flag, offsets and scales back to their start values
// (a new load of the game data: they outlive game_restart).
void GuiDisplay_ResetSize();
// The GUI pass and application-surface drawing flags back to their start
// values (the end of a game).
void GuiDisplay_ResetPass();
// Both (tests).
void GuiDisplay_Reset();

void F_DisplaySetGuiSize(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplaySetGuiMaximise(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiWidth(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiHeight(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseXToGui(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseYToGui(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseRawX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseRawY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetDpiX(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetDpiY(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceDrawEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceIsDrawEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceEnable(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ApplicationGetPosition(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Whether drawing into the application surface is on, and the surface size kept
// when it was last switched (read by the renderer).
extern bool g_ApplicationSurfaceDrawEnabled;
extern int32_t g_ApplicationSurfaceKeptWidth, g_ApplicationSurfaceKeptHeight;
