/*
 * Gives scripts their calls for the display, frame pacing, vector-sprite settings and the window.
 * A call arrives as an argument array and a result slot. The function converts the arguments with
 * the QkGet helpers, then calls the platform layer or reads and writes a global such as
 * g_RunTiming, g_VectorDraw or g_VectorCache, and puts an answer in the slot if it has one. For
 * several setters, storing the value is the whole of their work. Three tables at the end tie
 * script names to the functions, and three exported functions hand those tables out as groups.
 */
#include "runtime/gfx/builtins/display_builtins.h"

#include <algorithm>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/platform/display.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/script/arguments.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/sprite/vector_draw.h"

// Gives each builtin the one signature that the row tables store, so a function defined with it
// can go straight into a row. The two instance parameters have no names, so a body cannot use
// them. The others are marked maybe_unused because many bodies leave some of them alone.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// Makes the result a 32-bit integer, where Result_SetReal would give a real. The old value is
// released before the fields are overwritten, since afterwards nothing would be left to release it
// by. The cache getters for the limit, the prune age and the byte counts answer this way.
void SetInt32(RValue& result, int32_t value) {
  RValue_Free(&result);
  result.bits = 0;
  result.i32 = value;
  result.flags = 0;
  result.kind = VALUE_INT32;
}

// Brings a script's level or fraction into 0 to 1: 1.5 is stored as 1 and -0.2 as 0.
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Caps at the top alone, which suits byte counts: 3,000,000,000 becomes 2,147,483,647, where a
// bare cast would come out negative. The comparison is done in 64 bits, before the cast narrows
// the value.
int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

// ---- display and frame pacing ----

BUILTIN(F_DisplayGetWidth) { Result_SetReal(result, Display_GetWidth()); }
BUILTIN(F_DisplayGetHeight) { Result_SetReal(result, Display_GetHeight()); }
// Answers from the stored global and does not ask the display.
BUILTIN(F_DisplayGetFrequency) { Result_SetReal(result, g_RefreshRate); }
BUILTIN(F_DisplayGetOrientation) { Result_SetReal(result, 0); }

// Stores the antialias level, and the vsync switch if one was passed, then asks for a reset. With
// one argument the vsync setting is left as it was.
BUILTIN(F_DisplayReset) {
  Graphics::SetAntialias(QkGetInt32(args, 0));
  // The vsync switch is optional.
  if (argc > 1) Graphics::SetVSync(QkGetBool(args, 1) ? 1 : 0);
  // Raised after the settings are stored, so that whoever acts on the request finds the new
  // values. The reset itself is not done in this call.
  g_GraphicsResetRequested = 1;
}

BUILTIN(F_DisplayMouseGetX) { Result_SetReal(result, Display_GetMouseX()); }
BUILTIN(F_DisplayMouseGetY) { Result_SetReal(result, Display_GetMouseY()); }
BUILTIN(F_DisplayMouseSet) { Display_SetMouse(QkGetInt32(args, 0), QkGetInt32(args, 1)); }
// Serves names that answer 0 and do nothing else, among them display_set_ui_visibility and
// window_get_stayontop. It does not look at its arguments, so it fits rows with different argument
// counts.
BUILTIN(F_RealZero) { Result_SetReal(result, 0); }
// Leaves the result as the caller prepared it, so a name bound to this gets no value from here.
BUILTIN(F_Nothing) {}

// Takes 0, 1 or 2. Another number is dropped without an error and the previous method stays. The
// method and pacingEnabled are written together so that they keep agreeing: 0 and 1 turn pacing
// on, 2 turns it off.
BUILTIN(F_DisplaySetTimingMethod) {
  const int32_t method = QkGetInt32(args, 0);
  if (method < 0 || method > 2) return;
  g_RunTiming.displayTimingMethod = method;
  g_RunTiming.pacingEnabled = method != 2;
}
BUILTIN(F_DisplayGetTimingMethod) { Result_SetReal(result, g_RunTiming.displayTimingMethod); }
BUILTIN(F_DisplaySetSleepMargin) { g_SleepMargin = QkGetInt32(args, 0); }
BUILTIN(F_DisplayGetSleepMargin) { Result_SetReal(result, g_SleepMargin); }
BUILTIN(F_DrawEnableDrawevent) { g_DrawEventsEnabled = QkGetBool(args, 0); }

// ---- vector sprites ----

BUILTIN(F_DrawEnableSwfAa) { g_VectorDraw.swfAntialias = QkGetBool(args, 0); }
// The level is separate from the enable switch, so setting one does not change the other. A level
// of 1.5 reads back as 1.
BUILTIN(F_DrawSetSwfAaLevel) { g_VectorDraw.swfLevel = Clamp01(QkGetFloat(args, 0)); }
BUILTIN(F_DrawGetSwfAaLevel) { Result_SetReal(result, g_VectorDraw.swfLevel); }
BUILTIN(F_DrawEnableSvgAa) { g_VectorDraw.svgAntialias = QkGetBool(args, 0); }
BUILTIN(F_DrawSetSvgAaLevel) { g_VectorDraw.svgLevel = Clamp01(QkGetFloat(args, 0)); }
BUILTIN(F_DrawGetSvgAaLevel) { Result_SetReal(result, g_VectorDraw.svgLevel); }
// The limit goes through a cache function, while the prune fraction and age below are plain writes
// to g_VectorCache. Keep to that call, so that whatever the cache does on a new limit still
// happens.
BUILTIN(F_VectorSpriteCacheLimit) { VectorCache_SetLimit(QkGetInt32(args, 0)); }
BUILTIN(F_VectorSpriteCachePruneFraction) { g_VectorCache.pruneFraction = Clamp01(QkGetFloat(args, 0)); }
BUILTIN(F_VectorSpriteCachePruneAge) { g_VectorCache.pruneAge = QkGetInt32(args, 0); }
BUILTIN(F_VectorSpriteCacheGetLimit) { SetInt32(result, g_VectorCache.limit); }
BUILTIN(F_VectorSpriteCacheGetPruneFraction) { Result_SetReal(result, g_VectorCache.pruneFraction); }
BUILTIN(F_VectorSpriteCacheGetPruneAge) { SetInt32(result, g_VectorCache.pruneAge); }
// The byte figures are 32-bit results; the cache's limit is 32-bit, so only a
// cache overdrawn by detached entries could exceed it.
BUILTIN(F_VectorSpriteCacheGetUsed) { SetInt32(result, ClampToInt32(VectorCache_Used())); }
BUILTIN(F_VectorSpriteCacheGetMaxUsed) { SetInt32(result, ClampToInt32(VectorCache_Peak())); }
// The age goes out as a 64-bit integer, so unlike the byte counts above it needs no cap.
BUILTIN(F_VectorSpriteCacheGetOldestEntryAge) { Result_SetInt64(result, VectorCache_OldestEntryAge()); }

// ---- the window ----

BUILTIN(F_WindowGetVisible) { Result_SetReal(result, g_WindowVisible ? 1 : 0); }
BUILTIN(F_WindowSetFullscreen) { Window_SetFullscreen(QkGetBool(args, 0)); }
// The window's on/off getters answer with the real 1 or 0, except window_mouse_get_locked, which
// gives a boolean.
BUILTIN(F_WindowGetFullscreen) { Result_SetReal(result, Window_GetFullscreen() ? 1 : 0); }
BUILTIN(F_WindowSetShowborder) { Window_SetShowBorder(QkGetBool(args, 0)); }
BUILTIN(F_WindowGetShowborder) { Result_SetReal(result, Window_GetShowBorder() ? 1 : 0); }
BUILTIN(F_WindowSetCaption) { Window_SetCaption(QkGetString(args, 0), false); }
BUILTIN(F_WindowGetCaption) { Result_SetText(result, Window_GetCaption()); }
BUILTIN(F_WindowSetMinWidth) { Window_SetMinWidth(QkGetInt32(args, 0)); }
BUILTIN(F_WindowSetMaxWidth) { Window_SetMaxWidth(QkGetInt32(args, 0)); }
BUILTIN(F_WindowSetMinHeight) { Window_SetMinHeight(QkGetInt32(args, 0)); }
BUILTIN(F_WindowSetMaxHeight) { Window_SetMaxHeight(QkGetInt32(args, 0)); }
BUILTIN(F_WindowSetCursor) { Window_SetCursor(QkGetInt32(args, 0)); }
BUILTIN(F_WindowGetCursor) { Result_SetReal(result, Window_GetCursor()); }
// The cast keeps the bit pattern, so an argument of -1 arrives as 0xFFFFFFFF.
BUILTIN(F_WindowSetColour) { Window_SetColour(static_cast<uint32_t>(QkGetInt32(args, 0))); }
BUILTIN(F_WindowGetColour) { Result_SetReal(result, Window_GetColour()); }
BUILTIN(F_WindowEnableBorderlessFullscreen) { Window_EnableBorderlessFullscreen(QkGetBool(args, 0)); }
BUILTIN(F_WindowGetBorderlessFullscreen) { Result_SetReal(result, Window_GetBorderlessFullscreen() ? 1 : 0); }
BUILTIN(F_WindowSetPosition) { Window_SetPosition(QkGetInt32(args, 0), QkGetInt32(args, 1)); }
BUILTIN(F_WindowSetSize) { Window_SetSize(QkGetInt32(args, 0), QkGetInt32(args, 1)); }
BUILTIN(F_WindowSetRectangle) {
  Window_SetRectangle(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2), QkGetInt32(args, 3));
}
BUILTIN(F_WindowCenter) { Window_Centre(); }
BUILTIN(F_WindowGetX) { Result_SetReal(result, Window_GetX()); }
BUILTIN(F_WindowGetY) { Result_SetReal(result, Window_GetY()); }
BUILTIN(F_WindowGetWidth) { Result_SetReal(result, Window_GetWidth()); }
BUILTIN(F_WindowGetHeight) { Result_SetReal(result, Window_GetHeight()); }

// Returns a flat array with eight reals for each visible rectangle. The four arguments go to the
// display call, which supplies a buffer and returns the number of rectangles. Two rectangles give
// 16 entries, the second starting at index 8.
BUILTIN(F_WindowGetVisibleRects) {
  double* rects = nullptr;
  const int32_t count =
      Display_GetVisibleRects(&rects, QkGetReal(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
  // The array is made in the result itself, so it is already the answer while the loop fills it.
  // If it cannot be made, the copying is skipped.
  ArrayRef* array = Array_NewValue(&result, 8 * count);
  if (array != nullptr) {
    for (int32_t i = 0; i < 8 * count; ++i) RValue_SetReal(ArrayRef_ItemAt(array, i), rects[i]);
  }
  // The buffer is this function's to free, and its numbers have been copied by now. Freeing it
  // outside the null check keeps a failed array from leaking it.
  MemoryManager::Free(rects);
}

BUILTIN(F_WindowMinimise) { Window_Minimise(); }
BUILTIN(F_WindowRestore) { Window_Restore(); }
BUILTIN(F_WindowMouseGetX) { Result_SetReal(result, Window_GetMouseX()); }
BUILTIN(F_WindowMouseGetY) { Result_SetReal(result, Window_GetMouseY()); }
BUILTIN(F_WindowMouseSet) { Window_WarpPointer(QkGetInt32(args, 0), QkGetInt32(args, 1)); }
BUILTIN(F_WindowMouseSetLocked) { Window_SetMouseLocked(QkGetBool(args, 0)); }
BUILTIN(F_WindowMouseGetLocked) { Result_SetBool(result, Window_GetMouseLocked()); }
BUILTIN(F_WindowMouseGetDeltaX) { Result_SetReal(result, Window_GetMouseDeltaX()); }
BUILTIN(F_WindowMouseGetDeltaY) { Result_SetReal(result, Window_GetMouseDeltaY()); }
// Argument 0 picks the view. The window_views versions below take no argument and ask for device 0
// instead.
BUILTIN(F_WindowViewMouseGetX) { Result_SetReal(result, Window_ViewMouseX(QkGetInt32(args, 0))); }
BUILTIN(F_WindowViewMouseGetY) { Result_SetReal(result, Window_ViewMouseY(QkGetInt32(args, 0))); }
BUILTIN(F_WindowViewsMouseGetX) { Result_SetReal(result, Window_DeviceMouseRoomX(0)); }
BUILTIN(F_WindowViewsMouseGetY) { Result_SetReal(result, Window_DeviceMouseRoomY(0)); }

// Each row ties a script name to its function and an argument count. The functions index args
// without looking at argc, apart from the optional argument of display_reset, so the count has to
// cover the highest index read: display_mouse_set reads arguments 0 and 1 and has 2.
const BuiltinRow kRows[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_reset", F_DisplayReset, 1},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"display_set_ui_visibility", F_RealZero, 1},
    {"display_set_windows_alternate_sync", F_RealZero, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"draw_enable_drawevent", F_DrawEnableDrawevent, 1},
};

// Anti-aliasing and the cache of vector sprites.
const BuiltinRow kVectorRows[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAa, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel, 0},
    {"draw_enable_svg_aa", F_DrawEnableSvgAa, 1},
    {"draw_set_svg_aa_level", F_DrawSetSvgAaLevel, 1},
    {"draw_get_svg_aa_level", F_DrawGetSvgAaLevel, 0},
    {"vector_sprite_cache_limit", F_VectorSpriteCacheLimit, 1},
    {"vector_sprite_cache_prune_fraction", F_VectorSpriteCachePruneFraction, 1},
    {"vector_sprite_cache_prune_age", F_VectorSpriteCachePruneAge, 1},
    {"vector_sprite_cache_get_limit", F_VectorSpriteCacheGetLimit, 0},
    {"vector_sprite_cache_get_prune_fraction", F_VectorSpriteCacheGetPruneFraction, 0},
    {"vector_sprite_cache_get_prune_age", F_VectorSpriteCacheGetPruneAge, 0},
    {"vector_sprite_cache_get_used", F_VectorSpriteCacheGetUsed, 0},
    {"vector_sprite_cache_get_max_used", F_VectorSpriteCacheGetMaxUsed, 0},
    {"vector_sprite_cache_get_oldest_entry_age", F_VectorSpriteCacheGetOldestEntryAge, 0},
};

// Both spellings of colour and of minimise lead to one function, so a change reaches both names.
// The setters for icons, stay-on-top and sizeable do nothing and their getters answer 0, so a set
// never shows in a later get. A row bound to F_Nothing still carries the argument count of its
// name, such as 3 for window_view_mouse_set.
const BuiltinRow kWindowRows[] = {
    {"window_set_visible", F_Nothing, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_WindowSetShowborder, 1},
    {"window_get_showborder", F_WindowGetShowborder, 0},
    {"window_set_showicons", F_Nothing, 1},
    {"window_get_showicons", F_RealZero, 0},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_get_stayontop", F_RealZero, 0},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_get_sizeable", F_RealZero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_enable_borderless_fullscreen", F_WindowEnableBorderlessFullscreen, 1},
    {"window_get_borderless_fullscreen", F_WindowGetBorderlessFullscreen, 0},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_Nothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_minimise", F_WindowMinimise, 0},
    {"window_minimize", F_WindowMinimise, 0},
    {"window_restore", F_WindowRestore, 0},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_mouse_set_locked", F_WindowMouseSetLocked, 1},
    {"window_mouse_get_locked", F_WindowMouseGetLocked, 0},
    {"window_mouse_get_delta_x", F_WindowMouseGetDeltaX, 0},
    {"window_mouse_get_delta_y", F_WindowMouseGetDeltaY, 0},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Nothing, 2},
};

}  // namespace

// The tables have static storage, so the rows stay valid for the whole run for anything that keeps
// a pointer to them.
BuiltinGroup Display_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup Window_Builtins() { return BuiltinGroup_Of(kWindowRows); }
BuiltinGroup Display_VectorBuiltins() { return BuiltinGroup_Of(kVectorRows); }
