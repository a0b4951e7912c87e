/*
 * Draws a frame of g_RunRoom in a fixed order, with sizes and scales shared through g_RoomDraw.
 * Room_Draw settles the application surface, runs the pre-draw pass and makes that surface the
 * target when it is in use. The room then goes through DrawViews or DrawWholeRoom, which both set
 * up a camera and end in Room_DrawView. After that the target is reset, post-draw runs, the
 * surface is drawn into the window, and the GUI pass and the cursor follow. Room_PrepareViews has
 * to run after PrepareApplicationSurface and before DrawViews, because it turns the surface size
 * into the viewport scale that DrawViews multiplies the ports by.
 */
#include "runtime/run/room_draw.h"

#include <algorithm>

#include "runtime/gfx/back_buffer_depth.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/surface_upscale.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/view_camera.h"
#include "runtime/gfx/matrices.h"
#include "runtime/platform/display.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/gui_space.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/ui_layer_hooks.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/platform/real_to_int.h"

// Nothing in the drawing path resets this on a room change, so a surface size carries over from
// room to room until Room_ResetDrawState replaces the whole struct.
RoomDrawState g_RoomDraw;

namespace {

int32_t WindowWidth() { return Window_GetWidth(); }
int32_t WindowHeight() { return Window_GetHeight(); }
// The top byte is forced to 255: a window colour of 0x00123456 clears as 0xFF123456.
uint32_t ClearColour() { return Window_GetColour() | 0xFF000000u; }

// The current view area (left, top, right, bottom).
void CurrentArea(float area[4]) { GR_D3D_GetCullArea(&area[0], &area[1], &area[2], &area[3]); }

// The default camera is also made the active one, so a BeginActiveCamera that follows, as in
// DrawWholeRoom, picks up this rectangle.
void PointDefaultCamera(float x, float y, float w, float h) {
  CCamera* camera = Camera_GetDefault();
  camera->SetupView(x, y, w, h, 0);
  g_CameraManager->SetActiveCamera(camera->GetID());
}

// The active camera draws the view: its begin script, its matrices, and the view
// size becomes its view's (else the given size stays).
CCamera* BeginActiveCamera(float* width, float* height) {
  CCamera* camera = g_CameraManager->GetActiveCamera();
  if (camera == nullptr) return nullptr;
  // The script runs before Apply, so what it changes on the camera is in place when the matrices
  // are set and the view size is read.
  camera->RunBeginScript();
  camera->Apply();
  *width = camera->GetViewWidth();
  *height = camera->GetViewHeight();
  return camera;
}

// Call this after the camera is applied: the area is read back from the graphics state at this
// moment, not passed in.
void DrawCurrentView(float width, float height) {
  float area[4];
  CurrentArea(area);
  Room_DrawView(area, width, height);
}

// A pop of the surface stack during the GUI pass brings GUI space back.
bool ReapplyGuiSpace() {
  // Room_Draw installs this as the surface stack's hook. The flag keeps a pop made while views are
  // being drawn from switching them to GUI space.
  if (!g_GuiPassRunning) return false;
  GUI_SetupPass();
  return true;
}

void PrepareApplicationSurface() {
  RoomDrawState& d = g_RoomDraw;
  // The sizes start at -1 and return to it on a reset, so this choice is made once and later
  // frames keep the result.
  if (d.applicationSurfaceWidth <= 0 || d.applicationSurfaceHeight <= 0) {
    // The game's design size, whatever size the window has by then: a window
    // resized before the first frame (a saved window mode) or before a restart
    // must not change the size the views and the GUI are drawn at.
    const bool designed = g_WindowSettings.windowWidth > 0 && g_WindowSettings.windowHeight > 0;
    const int32_t backWidth = Window_GetBackBufferWidth() > 0 ? Window_GetBackBufferWidth() : WindowWidth();
    const int32_t backHeight = Window_GetBackBufferHeight() > 0 ? Window_GetBackBufferHeight() : WindowHeight();
    d.applicationSurfaceWidth = designed ? g_WindowSettings.windowWidth : backWidth;
    d.applicationSurfaceHeight = designed ? g_WindowSettings.windowHeight : backHeight;
  }
  if (g_ApplicationSurfaceEnabled) {
    // Switched on again after a spell without the surface: the branch below had overwritten the
    // size with the window's, so the kept size is restored. With 640x360 kept and a 1920x1080
    // window, the surface comes back at 640x360.
    if (!g_ApplicationSurfaceInUse && g_ApplicationSurfaceKeptWidth > 0 && g_ApplicationSurfaceKeptHeight > 0) {
      d.applicationSurfaceWidth = g_ApplicationSurfaceKeptWidth;
      d.applicationSurfaceHeight = g_ApplicationSurfaceKeptHeight;
    }
    // A surface that has been freed since the last frame is made again at the stored size. A
    // negative id from a failed create is stored as kNoApplicationSurface.
    if (g_ApplicationSurface < 0 || !GR_Surface_Exists(g_ApplicationSurface)) {
      const int32_t id = GR_Surface_Create(d.applicationSurfaceWidth, d.applicationSurfaceHeight, -1, kSurfaceRGBA8);
      GR_Surface_SetApplicationSurface(id >= 0 ? id : kNoApplicationSurface);
      g_BackBufferWidth = d.applicationSurfaceWidth;
      g_BackBufferHeight = d.applicationSurfaceHeight;
    }
    // A resize asked for earlier takes effect here, before the surface becomes a target. There is
    // one pending pair, so the last request wins, and while the surface is switched off the
    // request stays waiting.
    if (d.pendingResize) {
      d.pendingResize = false;
      GR_Surface_Resize(g_ApplicationSurface, d.pendingWidth, d.pendingHeight);
      d.applicationSurfaceWidth = d.pendingWidth;
      d.applicationSurfaceHeight = d.pendingHeight;
    }
  } else {
    // Without the surface the views are drawn straight to the window, so the stored size follows
    // the window and the viewport scale is computed from it.
    d.applicationSurfaceWidth = WindowWidth();
    d.applicationSurfaceHeight = WindowHeight();
    if (GR_Surface_Exists(g_ApplicationSurface)) GR_Surface_Free(g_ApplicationSurface, true);
    GR_Surface_SetApplicationSurface(kNoApplicationSurface);
  }
  // Room_Draw tests this flag, not the enable switch, both when it sets the target and when it
  // resets it, which keeps the two paired.
  g_ApplicationSurfaceInUse = g_ApplicationSurfaceEnabled && GR_Surface_Exists(g_ApplicationSurface);
}

void DrawViews(CRoom* room) {
  RoomDrawState& d = g_RoomDraw;
  // Cleared once before the loop, not per view: views may overlap, and a clear between them would
  // wipe the ones already drawn.
  if (room->viewClear) GR_Draw_Clear(ClearColour());
  for (int32_t i = 0; i < 8; ++i) {
    g_RoomViewCurrent = i;
    const CView* v = room->views[i];
    if (v == nullptr || !v->visible) continue;
    // Kept aside and put back after the view, so that a change made while it is drawn cannot move
    // the next view's port.
    const float sx = d.viewportScaleX, sy = d.viewportScaleY;
    d.viewSurfaceMarker = nullptr;
    float vw, vh;
    // A view with a live surface of its own fills that surface from corner to corner: its port is
    // ignored, and the surface's size stands in as the view size. If the surface is gone, the view
    // falls back to its port.
    if (v->surfaceId != -1 && GR_Surface_Exists(v->surfaceId)) {
      // What is batched so far belongs to the old target and must be drawn before the target
      // changes.
      Graphics::Flush();
      g_CameraManager->SetActiveCamera(v->cameraId);
      GR_Surface_SetTarget(0, v->surfaceId, -1);
      d.viewSurfaceMarker = GR_Surface_GetDeviceTexture(v->surfaceId);
      GR_D3D_SetViewport(0, 0, GR_Surface_GetWidth(v->surfaceId), GR_Surface_GetHeight(v->surfaceId));
      vw = float(GR_Surface_GetWidth(v->surfaceId));
      vh = float(GR_Surface_GetHeight(v->surfaceId));
    } else {
      // Ports are given in game units and scaled to the target, with 0.5 added for rounding: xport
      // 321 at scale 1.5 gives 481.5, plus 0.5 is 482.
      GR_D3D_SetViewport(Real_ToInt32(sx * float(v->xport) + 0.5f), Real_ToInt32(sy * float(v->yport) + 0.5f),
                         Real_ToInt32(sx * float(v->wport) + 0.5f), Real_ToInt32(sy * float(v->hport) + 0.5f));
      vw = float(v->wport);
      vh = float(v->hport);
    }
    g_CameraManager->SetActiveCamera(v->cameraId);
    BeginActiveCamera(&vw, &vh);
    DrawCurrentView(vw, vh);
    // The camera is looked up again instead of keeping the pointer from BeginActiveCamera, because
    // code run by the view may have given the view another camera or removed this one.
    if (CCamera* camera = g_CameraManager->SetActiveCamera(v->cameraId)) camera->RunEndScript();
    g_CameraManager->SetActiveCamera(-1);
    // The marker decides the reset, not v->surfaceId, which the view's own code may have changed
    // by now.
    if (d.viewSurfaceMarker != nullptr) {
      d.viewSurfaceMarker = nullptr;
      GR_Surface_ResetTarget();
    }
    d.viewportScaleX = sx;
    d.viewportScaleY = sy;
  }
  Graphics::Flush();
}

// The camera covers the whole room while the viewport covers the whole surface, so the room is
// stretched to fit: a 1280x720 room on a 640x360 surface is drawn at half size.
void DrawWholeRoom(CRoom* room) {
  RoomDrawState& d = g_RoomDraw;
  g_RoomViewCurrent = 0;
  Graphics::Flush();
  GR_D3D_SetViewport(0, 0, d.applicationSurfaceWidth, d.applicationSurfaceHeight);
  PointDefaultCamera(0, 0, float(room->width), float(room->height));
  float vw = float(d.applicationSurfaceWidth), vh = float(d.applicationSurfaceHeight);
  CCamera* camera = BeginActiveCamera(&vw, &vh);
  DrawCurrentView(vw, vh);
  if (camera != nullptr) camera->RunEndScript();
  g_CameraManager->SetActiveCamera(-1);
}

void GuiPass() {
  // Set for the whole pass, so that ReapplyGuiSpace restores GUI space when a script's surface is
  // popped in the middle of it.
  g_GuiPassRunning = true;
  GUI_SetupPass();
  float area[4];
  if (g_UILayerHooks.layoutAll) {
    // The array serves twice: here it is the GUI's display area for the layout, then CurrentArea
    // overwrites it with the view area the event passes use.
    GUI_GetDisplayArea(nullptr, nullptr, area);
    g_UILayerHooks.layoutAll(area, LAYER_TYPE_GUI);
  }
  CurrentArea(area);
  Room_LayerEventPass(area, 8, 72, kLayerMaskGui);
  Run_ProcessDeferred();
  Room_LayerEventPass(area, 8, 74, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  // Read again, since the events just run may have changed the view that the layers are drawn in.
  CurrentArea(area);
  Room_DrawLayers(area, kLayerMaskGui);
  Run_ProcessDeferred();
  Room_LayerEventPass(area, 8, 64, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  Room_LayerEventPass(area, 8, 73, kLayerMaskGui);
  Run_ProcessDeferred();
  Room_LayerEventPass(area, 8, 75, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  g_GuiPassRunning = false;
}

// The sum is made in 64 bits and clamped: a start of 2147483647 with size 10 stays 2147483647
// instead of wrapping to a negative edge.
int32_t PortEdge(int32_t start, int32_t size) {
  return int32_t(std::clamp<int64_t>(int64_t(start) + size, INT32_MIN, INT32_MAX));
}

// Where the application surface (sw x sh) is drawn in the rectangle x, y, w, h:
// stretched over it, or with keepAspect as large as fits, centred.
void PassRect(float sw, float sh, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect, float* px, float* py,
              float* dw, float* dh) {
  float left = 0, top = 0;
  *dw = float(w);
  *dh = float(h);
  // An empty surface has no aspect to keep and is stretched. For 320x180 in 800x600, c is 450,
  // below 600, so the height becomes 450 and top is 75.
  if (keepAspect && sw > 0 && sh > 0) {
    const float r = sw / sh;
    const float c = float(w) / r;
    if (float(h) > c) {
      *dh = sh / sw * float(w);
      top = (float(h) - *dh) * 0.5f;
    } else if (float(h) < c) {
      *dw = r * float(h);
      // The rectangle is too wide: for 320x180 in 1000x450, c is 562.5, so the width becomes 800
      // and left is 100.
      left = (float(w) - *dw) * 0.5f;
    }
  }
  *px = float(x) + left;
  *py = float(y) + top;
}

// Whether the window's clear before the application surface's pass would
// change nothing anyone sees: the pass is going to write every pixel of the
// window (the surface over the whole of it, every channel written, the scissor
// the whole window), no post-draw event runs between the two to draw or read
// the window, and the window's depth and stencil already hold what the clear
// would write. The software rasteriser spends a tenth of a thousand-sprite
// frame on that clear.
bool WindowClearUnseen(int32_t ww, int32_t wh) {
  // False is the cautious answer: one test that fails is enough to have the window cleared as
  // usual.
  if (!g_ApplicationSurfaceDrawEnabled || !g_ApplicationSurfaceInUse || g_GR_IntelClearWorkaround) return false;
  if (GR_Surface_GetDeviceTexture(g_ApplicationSurface) == nullptr || !Graphics::IsBackBufferTarget()) return false;
  if (!Room_LayerEventPassRunsNothing(8, 77) || !Graphics::BackBuffer_DepthStencilCleared()) return false;
  if ((g_States.GetRenderState(kRS_ColourWriteEnable) & 0xF) != 0xF) return false;
  int32_t sx, sy, sw, sh;
  Graphics::GetScissor(&sx, &sy, &sw, &sh);
  // The scissor may be larger than the window but not smaller, and its far edges are summed in 64
  // bits so that they cannot wrap.
  if (sx > 0 || sy > 0 || int64_t(sx) + sw < ww || int64_t(sy) + sh < wh) return false;
  float px, py, dw, dh;
  PassRect(float(GR_Surface_GetWidth(g_ApplicationSurface)), float(GR_Surface_GetHeight(g_ApplicationSurface)), 0, 0,
           ww, wh, Graphics::KeepAspectRatio(), &px, &py, &dw, &dh);
  // With bars beside the picture this is false, as the pass would not cover them: 320x180 in
  // 800x600 gives py 75, so the clear is needed.
  return px == 0 && py == 0 && dw == float(ww) && dh == float(wh);
}

void DrawCursorSprite(int32_t windowWidth, int32_t windowHeight) {
  const CSprite* cursor = Sprite_Get(g_RunCursorSprite);
  if (cursor == nullptr) return;
  // Window pixels, whatever the views did: the origin at the window's top-left.
  float view[16];
  Matrix_BuildIdentity(view);
  // Moving by half the window puts its centre at zero: in an 800x600 window a mouse at 400, 300
  // lands on 0, 0.
  view[12] = -0.5f * float(windowWidth);
  view[13] = -0.5f * float(windowHeight);
  view[14] = 16000.0f;
  GR_SetMatrix(kMatrixView, view);
  // The cursor is placed in window pixels, so culling meant for a room view could reject it. The
  // old setting is put back after the draw.
  const bool culling = GR_SpriteCulling();
  GR_SetSpriteCulling(false);
  cursor->Draw(0xFFFFFF, float(g_RoomDraw.cursorFrame), float(Window_GetMouseX()), float(Window_GetMouseY()), 1, 1, 0,
               1);
  GR_SetSpriteCulling(culling);
}

}  // namespace

void Room_Draw() {
  RoomDrawState& d = g_RoomDraw;
  g_SurfaceStackEmptiedHook = ReapplyGuiSpace;
  CRoom* room = g_RunRoom;
  if (room == nullptr || !GR_D3D_Running()) return;
  PrepareApplicationSurface();
  const int32_t ww = WindowWidth(), wh = WindowHeight();

  GR_D3D_SetViewport(0, 0, ww, wh);
  PointDefaultCamera(0, 0, float(ww), float(wh));
  d.viewportScaleX = d.viewportScaleY = 1.0f;
  const float window[4] = {0, 0, float(ww), float(wh)};
  // The pass is told whether the room wants its display cleared and returns whether that is
  // already done, which prevents a second clear below.
  const bool cleared = Room_PreDrawPass(window, 8, 76, room->displayClear);
  Run_ProcessDeferred();
  bool deferredClear = false;
  if (room->displayClear && !cleared) {
    if (g_ApplicationSurfaceInUse) {
      // The window is covered by the surface later on, so its clear waits until after the views,
      // when WindowClearUnseen may find it can be dropped.
      deferredClear = true;
    } else {
      GR_Draw_Clear(ClearColour());
    }
  }
  if (g_ApplicationSurfaceInUse) GR_Surface_SetTarget(0, g_ApplicationSurface, -1);
  Room_PrepareViews();
  d.viewSurfaceMarker = nullptr;
  if (room->viewsEnabled) {
    DrawViews(room);
  } else {
    DrawWholeRoom(room);
  }
  if (g_ApplicationSurfaceInUse) {
    const int64_t start = Timing_GetMicroseconds();
    GR_Surface_ResetTarget();
    d.clearMicroseconds += Timing_GetMicroseconds() - start;
  }

  GR_D3D_SetViewport(0, 0, ww, wh);
  GR_D3D_SetView(0, 0, float(ww), float(wh), 0);
  PointDefaultCamera(0, 0, float(ww), float(wh));
  // Post-draw works in window pixels and gets a scale of 1. The views' scale returns afterwards
  // for whoever asks through Room_GetViewportScale.
  const float sx = d.viewportScaleX, sy = d.viewportScaleY;
  d.viewportScaleX = d.viewportScaleY = 1.0f;
  if (deferredClear && !WindowClearUnseen(ww, wh)) GR_Draw_Clear(ClearColour());
  Room_LayerEventPass(window, 8, 77, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  d.viewportScaleX = sx;
  d.viewportScaleY = sy;
  GR_SetDepth(0);
  if (g_ApplicationSurfaceDrawEnabled && g_ApplicationSurfaceInUse) {
    Room_DrawApplicationSurface(g_ApplicationSurface, 0, 0, ww, wh, Graphics::KeepAspectRatio(), true);
  }
  GuiPass();
  // A script set a surface target without resetting it. The frame ends here, so the cursor is not
  // drawn.
  if (GR_Surface_StackDepth() != 0) {
    Code_Error("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n",
               GR_Surface_StackDepth());
    return;
  }
  DrawCursorSprite(ww, wh);
  g_RoomViewCurrent = 0;
}

// Both paths end here, once per visible view or once for the whole room. The order is layout,
// event 72, the layers, then event 73, with the deferred work run after each pass.
void Room_DrawView(const float area[4], float width, float height) {
  const ProfileScope section(kProfileEngine, kProfDrawTheRoom);
  GR_D3D_SetViewArea(area[0], area[1], area[2], area[3]);
  CRoom* room = g_RunRoom;
  if (room != nullptr && room->displayClear) {
    // This clear is repeated for each view drawn, and each adds its time to the same statistic.
    const int64_t start = Timing_GetMicroseconds();
    Graphics::Clear(0, 0, 6, 1.0f);
    g_RoomDraw.clearMicroseconds += Timing_GetMicroseconds() - start;
  }
  if (g_UILayerHooks.layoutAll) {
    // View layers are laid out in a box from 0, 0 with the view's size, not at the view's place in
    // the room.
    const float viewArea[4] = {0, 0, width, height};
    g_UILayerHooks.layoutAll(viewArea, LAYER_TYPE_VIEW);
  }
  Room_LayerEventPass(area, 8, 72, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  Room_DrawLayers(area, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
  Room_LayerEventPass(area, 8, 73, kLayerMaskRoomAndView);
  Run_ProcessDeferred();
}

void Room_PrepareViews() {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  if (!room->viewsEnabled) {
    for (int32_t i = 0; i < 8; ++i) ViewTable_Clear(i);
    g_PortScaleX = g_PortScaleY = 1.0f;
    return;
  }
  // The cameras are updated in a loop of their own, before the table is filled, so the entries
  // hold the views as they stand after the last update.
  for (int32_t i = 0; i < 8; ++i) {
    const CView* v = room->views[i];
    if (v == nullptr || !v->visible) continue;
    g_RoomViewCurrent = i;
    if (CCamera* camera = g_CameraManager->GetCamera(v->cameraId)) camera->Update();
  }
  g_RoomViewCurrent = 0;
  float minX = 999999, maxX = -999999, minY = 999999, maxY = -999999;
  bool any = false;
  for (int32_t i = 0; i < 8; ++i) {
    ViewTable_Clear(i);
    const CView* v = room->views[i];
    if (v == nullptr || !v->visible) continue;
    any = true;
    minX = std::min(minX, float(v->xport));
    // Port and size are added in 64 bits, because scripts can set both to values whose 32-bit sum
    // would overflow.
    maxX = std::max(maxX, float(int64_t(v->xport) + v->wport));
    minY = std::min(minY, float(v->yport));
    maxY = std::max(maxY, float(int64_t(v->yport) + v->hport));
    ViewTable_Set(i, v->surfaceId, v->cameraId, float(v->xport), float(v->yport), float(v->wport), float(v->hport),
                  v->xview, v->yview, v->wview, v->hview, v->angle);
  }
  // Two 320-wide ports side by side span 640; on a 1280-wide surface the scale is 2, and the
  // second port, at 320, is drawn from 640.
  g_RoomDraw.viewportScaleX = float(g_RoomDraw.applicationSurfaceWidth) / (maxX - minX);
  g_RoomDraw.viewportScaleY = float(g_RoomDraw.applicationSurfaceHeight) / (maxY - minY);
  // The mouse's window-to-port step: the design size over the ports' span.
  g_PortScaleX = any ? float(g_WindowSettings.windowWidth) / (maxX - minX) : 1.0f;
  g_PortScaleY = any ? float(g_WindowSettings.windowHeight) / (maxY - minY) : 1.0f;
}

void Room_DrawApplicationSurface(int32_t surface, int32_t x, int32_t y, int32_t w, int32_t h, bool keepAspect,
                                 bool resetStates) {
  Graphics::Flush();
  if (GR_Surface_GetDeviceTexture(surface) == nullptr) return;
  const float sw = float(GR_Surface_GetWidth(surface));
  const float sh = float(GR_Surface_GetHeight(surface));
  Shader* remembered = Shader_GetRequestedShader();
  if (resetStates) {
    // These go straight to the device for this one draw. ApplyAllStates at the end puts back what
    // g_States holds, and the remembered shader is requested again.
    for (int32_t state : {kRS_CullMode, kRS_ZTestEnable, kRS_Lighting, kRS_FogEnable, kRS_BlendEnable,
                          kRS_AlphaTestEnable, kRS_StencilEnable}) {
      Graphics::ApplyRenderState(state, 0);
    }
    Shader_Request(nullptr);
    Shader_Apply();
  }
  float px, py, dw, dh;
  PassRect(sw, sh, x, y, w, h, keepAspect, &px, &py, &dw, &dh);
  // Unscaled at whole pixels with blending and shaders off, the draw is a plain
  // copy, which costs the device about half as much as a textured pass.
  const bool plainCopy = resetStates && dw == sw && dh == sh && px == float(Real_ToInt32(px)) &&
                         py == float(Real_ToInt32(py)) &&
                         GR_Surface_CopyToBackBuffer(surface, Real_ToInt32(px), Real_ToInt32(py));
  // Stretched a whole number of times with nearest texels: on the software
  // rasteriser the processor's copy of each texel into its square of pixels
  // costs a fraction of the draw (the one cost that grows with the window).
  const int32_t scale = sw > 0 ? Real_ToInt32(dw / sw) : 0;
  const bool upscaled = !plainCopy && resetStates && scale >= 2 && dw == sw * float(scale) &&
                        dh == sh * float(scale) && px == float(Real_ToInt32(px)) && py == float(Real_ToInt32(py)) &&
                        g_States.GetSamplerState(0, kSS_MagFilter) != 1 &&
                        GR_Surface_UpscaleToBackBuffer(surface, Real_ToInt32(px), Real_ToInt32(py), scale);
  // The ordinary draw covers what the two copies cannot do: fractional positions, uneven scales,
  // smooth filtering, a caller that keeps its own states, or a copy that reports failure.
  if (!plainCopy && !upscaled) GR_Surface_Draw_Stretched(surface, 0xFFFFFF, px, py, dw, dh, 1.0f);
  Graphics::Flush();
  if (resetStates) {
    g_States.ApplyAllStates();
    Shader_Request(remembered);
    Shader_Apply();
  }
}

void Room_SetDisplaySize() {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  int32_t w = room->width, h = room->height;
  if (room->viewsEnabled) {
    // The size grows from 8x8 to the farthest port edge: visible ports ending at 640 and 1280 give
    // a width of 1280. With no visible view it stays 8x8.
    w = h = 8;
    for (const CView* v : room->views) {
      if (v == nullptr || !v->visible) continue;
      // A script (or a saved game) may set any port; the sum must not wrap.
      w = std::max(w, PortEdge(v->xport, v->wport));
      h = std::max(h, PortEdge(v->yport, v->hport));
    }
  }
  if (Display_GetWidth() > 0) w = std::min(w, Display_GetWidth());
  if (Display_GetHeight() > 0) h = std::min(h, Display_GetHeight());
  // The device is resized only on a real difference, so entering a room of the same size leaves it
  // alone.
  if (w != Window_GetBackBufferWidth() || h != Window_GetBackBufferHeight()) GR_D3D_SetDeviceSize(w, h);
}

void Room_GetViewportScale(float* x, float* y) {
  *x = g_RoomDraw.viewportScaleX;
  *y = g_RoomDraw.viewportScaleY;
}

void Room_ResetDrawState() {
  // The sizes go back to -1, which makes the next frame choose the design size afresh. The old
  // surface is freed below, so it is created again at that size.
  g_RoomDraw = RoomDrawState{};
  GR_Surface_ForgetUpscaleTarget();
  if (GR_Surface_Exists(g_ApplicationSurface)) GR_Surface_Free(g_ApplicationSurface, true);
  GR_Surface_SetApplicationSurface(kNoApplicationSurface);
  // The GUI size stays: only a new load of the game data resets it (Room_Init).
  GuiDisplay_ResetPass();
  g_RunCursorSprite = -1;
  g_RoomViewCurrent = 0;
}
