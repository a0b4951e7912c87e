/*
 * Starts, resizes, resets and stops the graphics device, and keeps the engine's record of the 2D
 * view: its rectangle, culling box, projection range and frustum. Start-up and a change of device
 * size both go through GR_D3D_SetView, which records the view, gets the culling box from SetCull
 * and hands new matrices to GR_SetMatrix. GR_D3D_DeriveViewArea goes the other way, from camera
 * matrices to a rectangle. The frustum is worked out on demand from the stored matrices.
 * GR_D3D_StartFrame and GR_D3D_EndFrame bracket a frame and call the overlay hooks inside it.
 */
#include "runtime/gfx/device_frame.h"

#include <cmath>
#include <cstring>

#include "runtime/gfx/back_buffer_depth.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/platform/display.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/window.h"
#include "runtime/run/runner_data.h"

namespace {
constexpr float kPi = 3.14159265358979f;

int32_t s_deviceWidth = 640;
int32_t s_deviceHeight = 480;
// x, y, width, height; stays at -1 until a running device is given its first viewport.
int32_t s_viewport[4] = {-1, -1, -1, -1};
float s_view[5] = {-1, -1, -1, -1, -1};
// Edges rather than a size: left, top, right, bottom.
float s_cull[4] = {0, 0, 0, 0};
bool s_orthographic = true;
float s_near = 1.0f;
float s_far = 32000.0f;
float s_frustum[6][4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
int32_t s_whiteTexture = -1;
int64_t s_frameEnd = 0;
int64_t s_presentDuration = 0;
_XDisplay* s_display = nullptr;

// An unturned view gets a margin of 0.999 on each side. A turned one gets the upright box around
// the turned rectangle, without the margin.
void SetCull(float x, float y, float w, float h, float angle) {
  if (std::fabs(angle) < 0.001f) {
    s_cull[0] = x - 0.999f;
    s_cull[1] = y - 0.999f;
    s_cull[2] = x + w + 0.999f;
    s_cull[3] = y + h + 0.999f;
    return;
  }
  // The box shares the rectangle's centre. A 640 x 480 view at (0, 0) turned by 90 degrees gives
  // bw = 480 and bh = 640, so the edges are 80, -80, 560, 560.
  const float r = angle * kPi / 180.0f;
  const float s = std::fabs(std::sin(r));
  const float c = std::fabs(std::cos(r));
  const float bw = h * s + w * c;
  const float bh = h * c + w * s;
  s_cull[0] = x + (w - bw) / 2;
  s_cull[1] = y + (h - bh) / 2;
  s_cull[2] = x + (w + bw) / 2;
  s_cull[3] = y + (h + bh) / 2;
}

// The inverse, or the identity for a singular matrix.
void Invert(const float* m, float* out) {
  if (!Matrix_Invert(out, m)) Matrix_BuildIdentity(out);
}

// Each plane is a sum or difference of columns of view * projection, so a point inside gives a*x +
// b*y + c*z + d >= 0. The first four planes bound clip x and y to -w..w. The last two bound z to
// 0..w, which is why the fifth is the z column alone.
void ComputeFrustum() {
  float v[16], p[16], m[16];
  GR_GetMatrix(kMatrixView, v);
  GR_GetMatrix(kMatrixProjection, p);
  Matrix_Multiply(m, v, p);
  const float planes[6][4] = {
      {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},
      {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
      {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
      {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]},
      {m[2], m[6], m[10], m[14]},
      {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
  };
  for (int i = 0; i < 6; ++i) {
    const float length = std::sqrt(planes[i][0] * planes[i][0] + planes[i][1] * planes[i][1] + planes[i][2] * planes[i][2]);
    // Unit normals make the plane equation yield a true distance; a zero normal is left unscaled
    // to avoid dividing by zero.
    const float k = length > 0.0f ? 1.0f / length : 1.0f;
    for (int j = 0; j < 4; ++j) s_frustum[i][j] = planes[i][j] * k;
  }
}
}  // namespace

bool g_GR_D3D_InitFails = false;

bool GR_D3D_Running() { return Graphics::IsInitialised() && GLApi_Loaded(); }

bool GR_D3D_Init(_XDisplay* display, int32_t width, int32_t height, uint32_t flags) {
  if (g_GR_D3D_InitFails) return false;
  s_display = display;
  const int32_t displayWidth = Display_GetWidth();
  const int32_t displayHeight = Display_GetHeight();
  // Takes the smaller of the requested and the display size; a display size of 0 or less counts as
  // unknown. Asking for 1920 on a display 1366 wide gives 1366.
  const int32_t w = displayWidth > 0 && displayWidth <= width ? displayWidth : width;
  const int32_t h = displayHeight > 0 && displayHeight <= height ? displayHeight : height;
  s_deviceWidth = w;
  s_deviceHeight = h;
  const bool ok = Graphics::Init(display, w, h, flags);
  Graphics::ResetTargetStack();
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_Texture_ResetTable();
  // Cleared along with the table, so that the test further down makes a new texture instead of
  // keeping an id from the old table.
  s_whiteTexture = -1;
  g_States.Reset();
  GR_D3D_ResetDeviceState();
  Graphics::Clear(0, 0, 7, 1.0f);
  const int32_t ww = Window_GetWidth();
  const int32_t wh = Window_GetHeight();
  if (GR_D3D_Running()) {
    Graphics::Flush();
    // The first viewport covers the window, whose size may differ from the device size stored
    // above.
    s_viewport[0] = s_viewport[1] = 0;
    s_viewport[2] = ww;
    s_viewport[3] = wh;
    Graphics::SetViewport(0, 0, ww, wh);
  }
  // Done without a running device too, so a headless run still has a view and a culling box.
  GR_D3D_SetView(0, 0, static_cast<float>(ww), static_cast<float>(wh), 0);
  Graphics::InitOverlayTarget();
  if (s_whiteTexture < 0 && ok) {
    const uint8_t white[4] = {255, 255, 255, 255};
    s_whiteTexture = GR_Texture_CreateFromPixels(1, 1, white, 4, 6, 0);
  }
  // Headless: no window was made, so the game runs without drawing.
  return ok || display == nullptr;
}

void GR_D3D_ForgetDisplay() { s_display = nullptr; }

void GR_D3D_ResetDeviceState() {
  if (!GR_D3D_Running()) return;
  g_States.SetRenderState(kRS_BlendEnable, 1);
  Graphics::SetTexture(0, nullptr);
  g_States.SetFilterAllStages(Graphics::InterpolateTextures());
  Graphics::Flush();
  g_States.ApplyAllStates();
}

// The surfaces go before the display is reset, so they are gone even when this returns false.
bool GR_D3D_ResetDevice() {
  Graphics::BackBuffer_ForgetDepthStencil();
  GR_Surface_FreeAll();
  if (!Graphics::ResetDisplay()) return false;
  Graphics::Clear(0, 0, 7, 1.0f);
  g_States.ApplyAllStates();
  return true;
}

void GR_D3D_Shutdown() {
  GR_Texture_Free(s_whiteTexture);
  s_whiteTexture = -1;
  GR_Surface_FreeAll();
  VertexBuffer_FreeAllDeviceBuffers();
}

// Clamps to the known display size. An unchanged size returns early and leaves a custom view or
// viewport alone; a new size replaces the view with the full, unturned area.
void GR_D3D_SetDeviceSize(int32_t width, int32_t height) {
  const int32_t dw = Display_GetWidth();
  const int32_t dh = Display_GetHeight();
  if (dw > 0 && width > dw) width = dw;
  if (dh > 0 && height > dh) height = dh;
  if (width == s_deviceWidth && height == s_deviceHeight) return;
  s_deviceWidth = width;
  s_deviceHeight = height;
  if (GR_D3D_Running()) {
    Graphics::Flush();
    GR_D3D_SetViewport(0, 0, width, height);
  }
  GR_D3D_SetView(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
}

void GR_D3D_GetDeviceSize(int32_t* width, int32_t* height) {
  *width = s_deviceWidth;
  *height = s_deviceHeight;
}

// Ignored while the device is off, so the getter then keeps reporting the earlier values. The
// flush runs before the change, still under the old viewport.
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!GR_D3D_Running()) return;
  Graphics::Flush();
  s_viewport[0] = x;
  s_viewport[1] = y;
  s_viewport[2] = width;
  s_viewport[3] = height;
  Graphics::SetViewport(x, y, width, height);
}

void GR_D3D_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = s_viewport[0];
  *y = s_viewport[1];
  *width = s_viewport[2];
  *height = s_viewport[3];
}

// Changes the culling box alone; GR_D3D_GetView still reports the last view.
void GR_D3D_SetCullArea(float x, float y, float width, float height, float angle) { SetCull(x, y, width, height, angle); }

void GR_D3D_SetViewArea(float left, float top, float right, float bottom) {
  s_cull[0] = left;
  s_cull[1] = top;
  s_cull[2] = right;
  s_cull[3] = bottom;
}

void GR_D3D_GetCullArea(float* left, float* top, float* right, float* bottom) {
  *left = s_cull[0];
  *top = s_cull[1];
  *right = s_cull[2];
  *bottom = s_cull[3];
}

void GR_D3D_SetView(float x, float y, float w, float h, float angle) {
  s_view[0] = x;
  s_view[1] = y;
  s_view[2] = w;
  s_view[3] = h;
  s_view[4] = angle;
  SetCull(x, y, w, h, angle);
  // Turns the up vector against the view angle: 0 degrees gives (0, 1, 0), 90 degrees gives (-1,
  // 0, 0).
  const float r = -angle * kPi / 180.0f;
  // The eye sits 16000 in front of z = 0, so the near and far distances of 1 and 32000 cover z
  // from -15999 to 16000.
  const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
  const float at[3] = {x + w / 2, y + h / 2, 0.0f};
  const float up[3] = {std::sin(r), std::cos(r), 0.0f};
  float view[16], projection[16];
  Matrix_BuildLookAt(view, eye, at, up);
  GR_D3D_SetProjection(true, 1.0f, 32000.0f);
  // The flip is read here once, so the matrix fits the target current at this call.
  Matrix_BuildOrtho(projection, w, -(static_cast<float>(Graphics::TargetFlip()) * h), 1.0f, 32000.0f);
  GR_SetMatrix(kMatrixView, view);
  GR_SetMatrix(kMatrixProjection, projection);
}

void GR_D3D_GetView(float* x, float* y, float* width, float* height, float* angle) {
  *x = s_view[0];
  *y = s_view[1];
  *width = s_view[2];
  *height = s_view[3];
  *angle = s_view[4];
}

// Bookkeeping only: no matrix is built or changed here.
void GR_D3D_SetProjection(bool orthographic, float znear, float zfar) {
  s_orthographic = orthographic;
  s_near = znear;
  s_far = zfar;
}

void GR_D3D_GetProjection(bool* orthographic, float* znear, float* zfar) {
  *orthographic = s_orthographic;
  *znear = s_near;
  *zfar = s_far;
}

// Recovers the view rectangle and culling box from camera matrices. Either inverse may be null and
// is then computed here. The recorded projection range is not touched.
void GR_D3D_DeriveViewArea(const float* v, const float* p, const float* inverseView, const float* inverseViewProjection) {
  // A non-zero p[11] makes clip w depend on z, which means perspective. Such a view has no single
  // rectangle, so the whole room stands in for it, or 1 x 1 when there is no room.
  if (p[11] != 0.0f) {
    float w = 1.0f;
    float h = 1.0f;
    if (g_RunRoom != nullptr) {
      w = static_cast<float>(g_RunRoom->width);
      h = static_cast<float>(g_RunRoom->height);
    }
    s_view[0] = s_view[1] = 0.0f;
    s_view[2] = w;
    s_view[3] = h;
    s_view[4] = 0.0f;
    s_cull[0] = s_cull[1] = -0.999f;
    s_cull[2] = w + 0.999f;
    s_cull[3] = h + 0.999f;
    return;
  }
  float iv[16], q[16], vp[16];
  if (inverseView != nullptr) {
    std::memcpy(iv, inverseView, sizeof iv);
  } else {
    Invert(v, iv);
  }
  if (inverseViewProjection != nullptr) {
    std::memcpy(q, inverseViewProjection, sizeof q);
  } else {
    Matrix_Multiply(vp, v, p);
    Invert(vp, q);
  }
  // The first row of the inverse is the world vector of one clip unit in x, half the view's width.
  // A 640-wide orthographic view gives length 320, doubled to 640.
  const float width = 2.0f * std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  const float yLength = std::sqrt(q[4] * q[4] + q[5] * q[5] + q[6] * q[6]);
  const float height = 2.0f * yLength;
  // The inverse view's translation is the camera position, taken as the centre of the rectangle.
  const float x = iv[12] - width / 2;
  const float y = iv[13] - height / 2;
  float angle = 0.0f;
  if (yLength > 0.0f) {
    const float u = q[4] / yLength;
    float c = q[5] / yLength;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    angle = std::acos(c);
    // acos covers only 0 to 180 degrees, so the sign of u picks the other half: u = -1, c = 0
    // gives 90, then 270.
    if (u < 0.0f) angle = 2.0f * kPi - angle;
  }
  angle = angle / (2.0f * kPi) * 360.0f;
  s_view[0] = x;
  s_view[1] = y;
  s_view[2] = width;
  s_view[3] = height;
  s_view[4] = angle;
  SetCull(x, y, width, height, angle);
}

// Returns 24 floats in static storage, which a later recomputation overwrites; copy them to keep
// them.
const float* GR_GetViewFrustum() {
  if (GR_FrustumStale()) {
    ComputeFrustum();
    GR_ClearFrustumStale();
  }
  return &s_frustum[0][0];
}

void (*g_OverlayBeginFrameHook)() = nullptr;
void (*g_OverlayEndFrameHook)() = nullptr;

bool GR_D3D_StartFrame() {
  if (!GR_D3D_Running()) return false;
  Graphics::BeginFrame();
  if (g_OverlayBeginFrameHook != nullptr) g_OverlayBeginFrameHook();
  return true;
}

bool GR_D3D_EndFrame(bool present) {
  if (!GR_D3D_Running()) return false;
  // The overlay ends its frame whether or not this one is shown: it keeps the
  // frame's timing bars and counters, and itself draws only while drawing is on.
  if (g_OverlayEndFrameHook != nullptr) g_OverlayEndFrameHook();
  Graphics::EndFrame();
  // Taken before presenting, so the frame end time leaves out the wait in Present. Without a
  // present, the last duration stays.
  s_frameEnd = Timing_GetMicroseconds();
  if (present) {
    const int64_t start = Timing_GetMicroseconds();
    Graphics::Present();
    s_presentDuration = Timing_GetMicroseconds() - start;
  }
  return true;
}

// Runs an empty frame past the overlay hooks and leaves both recorded times unchanged.
bool GR_D3D_PresentNow() {
  Graphics::BeginFrame();
  Graphics::EndFrame();
  Graphics::Present();
  return true;
}

bool GR_D3D_GetPixel(int32_t x, int32_t y, uint32_t* result) {
  *result = 0;
  int32_t format = 0;
  // The returned buffer belongs to this function, which frees it after packing. Bytes 10 20 30 FF
  // (hex) become 0xFF302010.
  uint8_t* p = Graphics::ReadScreenPixels(x, y, 1, 1, &format);
  if (p == nullptr) return false;
  *result = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  MemoryManager::Free(p);
  return true;
}

int64_t GR_D3D_GetFrameEndTime() { return s_frameEnd; }
int64_t GR_D3D_GetPresentDuration() { return s_presentDuration; }
int32_t GR_D3D_GetWhiteTexture() { return s_whiteTexture; }

// Textures, surfaces and vertex buffers are released while the device still exists.
void Graphics_Shutdown() {
  GR_D3D_Shutdown();
  Graphics::Shutdown();
}

void Texture_FreeAll() {
  if (TextureLoadManager::Exists()) TextureLoadManager::Get().FreeAll();
  GR_Texture_FreeAll();
  TextureGroup_FreeAll();
  TextureChunks_Free();
}
void Surface_FreeAll() { GR_Surface_FreeAll(); }
