/*
 * Holds the GUI layer's size settings and the transform from window pixels to GUI positions, and
 * implements the builtins that work on them, on mouse positions and on the application surface's
 * switches. The size setters start from fresh default settings, so nothing from an earlier call
 * survives. The mouse builtins use the transform as it was last built, while the width and height
 * getters compute from the settings directly, so the two can differ until the next rebuild.
 */
#include "runtime/io/gui_display.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/input/input_state.h"
#include "runtime/io/runner_interface.h"
#include "runtime/platform/display.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/script/arguments.h"

GuiSettings g_GuiSettings;
bool g_GuiPassRunning = false;
float g_GuiTransform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool g_ApplicationSurfaceDrawEnabled = true;
int32_t g_ApplicationSurfaceKeptWidth = 0;
int32_t g_ApplicationSurfaceKeptHeight = 0;

namespace {

// The size the GUI layer has when no size was set: the window when maximised or
// without an application surface, else the application surface (the back buffer).
int32_t DefaultGuiWidth() {
  return g_GuiSettings.maximise || !g_ApplicationSurfaceEnabled ? g_WindowWidth : Window_GetBackBufferWidth();
}
int32_t DefaultGuiHeight() {
  return g_GuiSettings.maximise || !g_ApplicationSurfaceEnabled ? g_WindowHeight : Window_GetBackBufferHeight();
}

// The GUI pass builds the transform from the settings when it starts; a change
// made during the pass takes effect at once, any other at the next pass.
void SettingsChanged() {
  if (g_GuiPassRunning) Display_BuildGuiTransform();
}

// A scale of 0 counts as 1, which keeps the division in GuiExtent away from zero.
float ScaleOrOne(float scale) { return scale == 0.0f ? 1.0f : scale; }

void SetMouseToGui(RValue& result, RValue* args, bool wantX) {
  const int32_t device = QkGetInt32(args, 0);
  // For a device outside 0 to 9 the result is left as the caller passed it in; the raw mouse
  // builtins answer 0 instead.
  if (device < 0 || device > 9) return;
  const float x = float(g_MouseWindowX[device]);
  const float y = float(g_MouseWindowY[device]);
  // Rounds down rather than towards zero, so -0.5 becomes -1. Both coordinates go in because the
  // transform may mix them.
  RValue_SetReal(&result, std::floor(wantX ? Display_WindowToGuiX(x, y) : Display_WindowToGuiY(x, y)));
}

}  // namespace

void (*g_GuiTransformRebuild)() = nullptr;

void Display_BuildGuiTransform() {
  // An installed rebuild does the whole job; the identity below is only the fallback without one.
  if (g_GuiTransformRebuild != nullptr) {
    g_GuiTransformRebuild();
    return;
  }
  std::memset(g_GuiTransform, 0, sizeof g_GuiTransform);
  g_GuiTransform[0] = g_GuiTransform[5] = g_GuiTransform[10] = g_GuiTransform[15] = 1.0f;
}

float Display_WindowToGuiX(float x, float y) {
  const float* m = g_GuiTransform;
  // Elements 0 and 4 weigh x and y, and element 12 is the shift: with 0.5, 0 and 10, window x 100
  // gives 60.
  return x * m[0] + y * m[4] + m[12];
}

float Display_WindowToGuiY(float x, float y) {
  const float* m = g_GuiTransform;
  return x * m[1] + y * m[5] + m[13];
}

void Display_WindowToGui(float* outX, float* outY, float x, float y) {
  *outX = Display_WindowToGuiX(x, y);
  *outY = Display_WindowToGuiY(x, y);
}

// Rebuilds at once, whether or not the GUI pass is running, unlike the script setters.
void GuiDisplay_ResetSize() {
  g_GuiSettings = GuiSettings();
  Display_BuildGuiTransform();
}

void GuiDisplay_ResetPass() {
  g_GuiPassRunning = false;
  g_ApplicationSurfaceDrawEnabled = true;
}

void GuiDisplay_Reset() {
  // The pass flag has to be cleared first: the size reset rebuilds the transform, and a rebuild
  // during the pass takes in the pass's view too.
  GuiDisplay_ResetPass();
  GuiDisplay_ResetSize();
}

void F_DisplaySetGuiSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, 0);
  // Assigning a default object also clears the maximise flag, scales and offsets of an earlier
  // call. A negative width or height set below reads as not set in the getters.
  g_GuiSettings = GuiSettings();
  g_GuiSettings.width = QkGetInt32(args, 0);
  g_GuiSettings.height = QkGetInt32(args, 1);
  SettingsChanged();
}

void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  g_GuiSettings = GuiSettings();
  g_GuiSettings.maximise = true;
  // Exactly two arguments are taken as a pair of scales. With another count, each value given is
  // stored as it is and the rest keep their defaults; an omitted offset stays at
  // kGuiOffsetNotGiven, distinct from a given 0.
  if (argc == 2) {
    // (-1, -1) keeps the scales at 1.
    const float x = QkGetFloat(args, 0);
    const float y = QkGetFloat(args, 1);
    if (x != -1.0f || y != -1.0f) {
      g_GuiSettings.xScale = x;
      g_GuiSettings.yScale = y;
    }
  } else {
    if (argc >= 1) g_GuiSettings.xScale = QkGetFloat(args, 0);
    if (argc >= 2) g_GuiSettings.yScale = QkGetFloat(args, 1);
    if (argc >= 3) g_GuiSettings.xOffset = QkGetFloat(args, 2);
    if (argc >= 4) g_GuiSettings.yOffset = QkGetFloat(args, 3);
  }
  SettingsChanged();
}

// (int)(size / scale), kept within the integer range: a script may set a scale so
// small, or not a number at all, that the quotient has no integer.
double GuiExtent(int32_t size, float scale) {
  // For example, 1280 at scale 1.5 gives 853.33, which ends as 853.
  const float q = float(size) / ScaleOrOne(scale);
  // Only a NaN differs from itself. It must be caught before the clamp, which would let it
  // through.
  if (!(q == q)) return 0;
  return std::trunc(std::clamp(double(q), double(INT32_MIN), double(INT32_MAX)));
}

void F_DisplayGetGuiWidth(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // A width of 0 counts as set; only a negative one falls back to the default. Maximised in a
  // window 1280 wide with an x scale of 2, the answer is 640.
  const int32_t w = g_GuiSettings.width >= 0 ? g_GuiSettings.width : DefaultGuiWidth();
  RValue_SetReal(&result, GuiExtent(w, g_GuiSettings.xScale));
}

void F_DisplayGetGuiHeight(RValue& result, CInstance*, CInstance*, int, RValue*) {
  const int32_t h = g_GuiSettings.height >= 0 ? g_GuiSettings.height : DefaultGuiHeight();
  RValue_SetReal(&result, GuiExtent(h, g_GuiSettings.yScale));
}

void F_DeviceMouseXToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetMouseToGui(result, args, true); }
void F_DeviceMouseYToGui(RValue& result, CInstance*, CInstance*, int, RValue* args) { SetMouseToGui(result, args, false); }

void F_DeviceMouseRawX(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t device = QkGetInt32(args, 0);
  // The range check guards the array index, so a bad device answers 0 without touching the table.
  RValue_SetReal(&result, device >= 0 && device <= 9 ? g_MouseWindowX[device] : 0);
}

void F_DeviceMouseRawY(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t device = QkGetInt32(args, 0);
  RValue_SetReal(&result, device >= 0 && device <= 9 ? g_MouseWindowY[device] : 0);
}

void F_DisplayGetDpiX(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Display_GetDpiX()); }
void F_DisplayGetDpiY(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, Display_GetDpiY()); }

void F_ApplicationSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Truth is a real above 0.5, so 0.5 itself switches drawing off.
  g_ApplicationSurfaceDrawEnabled = QkGetReal(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsDrawEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, g_ApplicationSurfaceDrawEnabled ? 1 : 0);
}

void F_ApplicationSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // The back buffer size is recorded before the flag changes, while the old setting still applies.
  // When the surface is not in use, the size kept earlier stays.
  if (g_ApplicationSurfaceInUse) {
    g_ApplicationSurfaceKeptWidth = Window_GetBackBufferWidth();
    g_ApplicationSurfaceKeptHeight = Window_GetBackBufferHeight();
  }
  g_ApplicationSurfaceEnabled = QkGetReal(args, 0) > 0.5;
}

void F_ApplicationSurfaceIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, g_ApplicationSurfaceEnabled ? 1 : 0);
}

void F_ApplicationGetPosition(RValue& result, CInstance*, CInstance*, int, RValue*) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  Window_GetLetterbox(&left, &top, &right, &bottom);
  const double box[4] = {double(left), double(top), double(right - left), double(bottom - top)};
  RValue_MakeRealArrayFrom(&result, 4, box);
}
