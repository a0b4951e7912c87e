// Surfaces: off-screen images known by a small id (a render-target colour
// texture, optionally with a depth texture), their table, and the stack through
// which drawing is redirected into a surface and back. The application surface,
// into which the room is drawn, is an ordinary surface whose id is kept here.
#pragma once

#include <cstdint>

class Texture;

struct Surface {
  int32_t id = -1;
  int32_t colourTexture = -1;  // texture id; -1 once released
  int32_t depthTexture = -1;   // -1 when the surface has none
  int32_t width = 0, height = 0;
};

struct SurfaceStackEntry {
  int32_t viewport[4];
  float view[5];  // x, y, width, height, angle
  float viewMatrix[16];
  float projectionMatrix[16];
  int32_t cameraId;  // -1 no camera was active; -2 that camera was destroyed since
  uint8_t spriteCulling;
  int32_t colourTargets[4];
  int32_t depthTarget;
};

constexpr int32_t kSurfaceStackSize = 17;
constexpr int32_t kNoApplicationSurface = int32_t(0xFEEEDEADu);

// The application surface's id (kNoApplicationSurface when there is none); room
// drawing owns it.
extern int32_t g_ApplicationSurface;
// Names the application surface (its size is cached from its record).
void GR_Surface_SetApplicationSurface(int32_t id);

// ---- table ----
// Ids handed out so far (the next new id): a surface reference below it names a
// slot of the table. Reference checks read it.
extern int32_t g_SurfaceCount;
// Surfaces that exist now (raised on creation, lowered on freeing); the
// resource counts report it.
extern int32_t g_SurfaceLiveCount;
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t reuseId, int32_t format);
int32_t GR_Surface_CreateForVideo(int32_t width, int32_t height, int32_t reuseId, int32_t planeKind);
Surface* GR_Surface_Get(int32_t id);
bool GR_Surface_Exists(int32_t id);
bool GR_Surface_IsValidFormat(int32_t format);
const char* GR_Surface_FormatName(int32_t format);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
int32_t GR_Surface_GetDepthTexture(int32_t id);
// The device texture of the colour texture, or null.
Texture* GR_Surface_GetDeviceTexture(int32_t id);
bool GR_Surface_HasDepth(int32_t id);
int32_t GR_Surface_GetFormat(int32_t id);
bool GR_Surface_IsInUse(int32_t id);
void GR_Surface_Free(int32_t id, bool force);
bool GR_Surface_ReleaseTextures(int32_t id);
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
void GR_Surface_FreeAll();
void GR_Surface_ForgetCamera(int32_t cameraId);
// surface_depth_disable: whether new surfaces get a depth texture (on at start).
void GR_Surface_SetDepthBuffers(bool on);
bool GR_Surface_GetDepthBuffers();

// ---- targets ----
bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId);
bool GR_Surface_ResetTarget();
int32_t GR_Surface_GetTarget();
int32_t GR_Surface_GetTargetExt(int32_t stage);
int32_t GR_Surface_GetTargetDepth();
int32_t GR_Surface_StackDepth();
// Room drawing's hook: called when a reset empties the stack; true when it
// re-applied the GUI space (the GUI pass is running), which ends the reset.
extern bool (*g_SurfaceStackEmptiedHook)();

// ---- drawing (angles in degrees) ----
void GR_Surface_Draw_Simple(int32_t id, float x, float y);
void GR_Surface_Draw_Ext(int32_t id, uint32_t colour, float x, float y, float xScale, float yScale, float rotation,
                         float alpha);
void GR_Surface_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float width, float height, float alpha);
void GR_Surface_Draw_Part(int32_t id, uint32_t colour, float left, float top, float width, float height, float x,
                          float y, float xScale, float yScale, float alpha);
void GR_Surface_Draw_General(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                             float width, float height, float x, float y, float xScale, float yScale, float rotation,
                             float alpha);
void GR_Surface_Draw_Tiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float xOrigin, float yOrigin,
                           float x, float y, float xScale, float yScale, float regionLeft, float regionTop,
                           float regionWidth, float regionHeight, float alpha);

// Copies the whole surface onto the back buffer with its top-left corner at
// window pixel (x, y), as a blend-free 1:1 draw of it would; false (nothing done)
// when a plain copy cannot stand in for that draw (another target is current,
// channels are masked, no device copy). Callers switch blending and shaders off
// first: the copy does neither.
bool GR_Surface_CopyToBackBuffer(int32_t id, int32_t x, int32_t y);

// ---- read-back ----
// A new width x height x 4 block (rows top down; memory manager, caller frees)
// holding that rectangle of the surface, transparent black outside it. Null when
// graphics are off, the surface is missing or not of format 6.
uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
// The rectangle of a 4-byte colour texture read as GR_Surface_Screenshot_Part
// reads it, without its checks or message: null for no size or a failed read.
// The caller bounds the size.
uint8_t* GR_Surface_ReadRect(Texture* texture, int32_t x, int32_t y, int32_t width, int32_t height);
