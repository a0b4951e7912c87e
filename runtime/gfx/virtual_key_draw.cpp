/*
 * Turns each visible virtual key into two white triangles, scaled from GUI units to the
 * letterboxed part of the window. The drawing sits between DebugDraw_Begin and DebugDraw_End, so a
 * path that passes the first must also reach the second.
 */
#include "runtime/gfx/virtual_key_draw.h"

#include "runtime/gfx/debug_draw.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/io/gui_display.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"

int VirtualKey_Draw() {
  const VirtualKey* keys = VirtualKey_Table();
  if (keys == nullptr || !VirtualKey_AnyVisible() || !Graphics::IsInitialised()) return 0;
  const int32_t width = Window_GetWidth(), height = Window_GetHeight();
  if (width <= 0 || height <= 0) return 0;
  // GUI rectangles scaled into the letterboxed area of the window.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  Window_GetLetterbox(&left, &top, &right, &bottom);
  const float guiWidth = float(g_GuiSettings.width > 0 ? g_GuiSettings.width : width);
  const float guiHeight = float(g_GuiSettings.height > 0 ? g_GuiSettings.height : height);
  // Opposite bars are taken as equal. In a 1920 by 1080 window with left 240, top 0 and a 480 by
  // 360 GUI, both scales are 3 and a key edge at x 10 lands at 270.
  const float sx = float(width - 2 * left) / guiWidth, sy = float(height - 2 * top) / guiHeight;

  // In window pixels, the game's state given back afterwards.
  DebugDraw_Begin();
  const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  int drawn = 0;
  for (int32_t i = 0; i < kVirtualKeyCount; ++i) {
    const VirtualKey& k = keys[i];
    if ((k.flags & kVirtualKeyVisible) == 0) continue;
    auto* v = static_cast<VertexPC*>(
        Graphics::AllocVerts(kPrimTriangleList, white != nullptr ? white->texture : nullptr, kLayoutPositionColour, 6));
    // Leaves the loop, not the function, so that DebugDraw_End still runs; keys already added stay
    // counted.
    if (v == nullptr) break;
    const float x1 = float(k.x1) * sx + float(left), y1 = float(k.y1) * sy + float(top);
    const float x2 = float(k.x2) * sx + float(left), y2 = float(k.y2) * sy + float(top);
    const float xs[6] = {x1, x2, x2, x2, x1, x1}, ys[6] = {y1, y1, y2, y2, y2, y1};
    for (int c = 0; c < 6; ++c) v[c] = VertexPC{xs[c], ys[c], 0.5f, 0xFFFFFFFFu};
    ++drawn;
  }
  DebugDraw_End();
  return drawn;
}
