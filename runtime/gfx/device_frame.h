// The engine-level face of the graphics device: start-up, the frame bracket,
// device reset, the device size, viewport, the 2D view with its culling
// rectangle and frustum, and the view area derived from camera matrices.
#pragma once

#include <cstdint>

struct _XDisplay;

// Starts the device on the current GL context. Without a window (headless) the
// device stays off and start-up goes on; with a window whose context cannot be
// used it fails.
bool GR_D3D_Init(_XDisplay* display, int32_t width, int32_t height, uint32_t flags);
// Makes GR_D3D_Init fail (tests of a start whose device does not come up).
extern bool g_GR_D3D_InitFails;
// Forgets the display handle given to GR_D3D_Init.
void GR_D3D_ForgetDisplay();
void GR_D3D_ResetDeviceState();
bool GR_D3D_ResetDevice();
void GR_D3D_Shutdown();
void GR_D3D_SetDeviceSize(int32_t width, int32_t height);
void GR_D3D_GetDeviceSize(int32_t* width, int32_t* height);
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GR_D3D_SetView(float x, float y, float width, float height, float angle);
void GR_D3D_GetView(float* x, float* y, float* width, float* height, float* angle);
void GR_D3D_SetCullArea(float x, float y, float width, float height, float angle);
// Culling rectangle (the current view area): left, top, right, bottom.
void GR_D3D_GetCullArea(float* left, float* top, float* right, float* bottom);
// Sets the current view area as it is (no margins): left, top, right, bottom.
void GR_D3D_SetViewArea(float left, float top, float right, float bottom);
void GR_D3D_DeriveViewArea(const float* view, const float* projection, const float* inverseView,
                           const float* inverseViewProjection);
// The 6 planes (a, b, c, d), recomputed when the view or projection changed.
const float* GR_GetViewFrustum();
// (orthographic, near, far) of the current projection, as the view set-up
// records it (and code that sets its own projection).
void GR_D3D_SetProjection(bool orthographic, float znear, float zfar);
void GR_D3D_GetProjection(bool* orthographic, float* znear, float* zfar);
void GR_D3D_SetProjection(bool orthographic, float znear, float zfar);
bool GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
// The debug overlay's begin and end of a scene (installed by the overlay; null
// until then): called after the device begins a frame and before it ends one.
extern void (*g_OverlayBeginFrameHook)();
extern void (*g_OverlayEndFrameHook)();
bool GR_D3D_PresentNow();
// The back-buffer pixel at (x, y) as 0xAABBGGRR; false (and 0) when nothing can be read.
bool GR_D3D_GetPixel(int32_t x, int32_t y, uint32_t* result);
int64_t GR_D3D_GetFrameEndTime();
int64_t GR_D3D_GetPresentDuration();
// Texture id of the 1 x 1 white texture the 2D primitives draw with (-1: none).
int32_t GR_D3D_GetWhiteTexture();
// Whether graphics are running (the device started on a live context).
bool GR_D3D_Running();

// Shutdown steps under the names the start-up sequence calls.
void Graphics_Shutdown();
void Texture_FreeAll();
void Surface_FreeAll();
