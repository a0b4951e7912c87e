// The OpenGL device: the one dynamic vertex batch every immediate draw goes
// through, device capabilities and lifecycle, render-state and sampler
// application, texture stages, clear and read-back. Main thread only; the GL
// context is current there.
#pragma once

#include <cstddef>
#include <cstdint>

class CDS_Map;
class Texture;
struct VertexFormat;

// Primitive types of the drawing code.
enum PrimitiveType : int32_t {
  kPrimPointList = 1,
  kPrimLineList = 2,
  kPrimLineStrip = 3,
  kPrimTriangleList = 4,
  kPrimTriangleStrip = 5,
  kPrimTriangleFan = 6,
};

// Built-in vertex layouts, given by their stride.
constexpr int32_t kLayoutPositionColour = 16;          // x y z, colour
constexpr int32_t kLayoutTextureColourPosition = 24;   // u v, colour, x y z
constexpr int32_t kLayoutPositionNormalColourTex = 36; // x y z, nx ny nz, colour, u v
constexpr int32_t kVertexFormatHandleBit = 0x1000000;

// The 24-byte vertex: texture coordinate first, position last.
struct VertexTCP {
  float u, v;
  uint32_t colour;  // bytes R, G, B, A
  float x, y, z;
};
static_assert(sizeof(VertexTCP) == 24);

struct VertexPC {
  float x, y, z;
  uint32_t colour;
};
static_assert(sizeof(VertexPC) == 16);

// What the driver offers (read once by Graphics::Init).
struct GLCapabilities {
  int32_t major = 1, minor = 0;
  char glslVersion[64] = "0";
  int32_t maxTextureSize = 2048;
  bool vbos = true;
  // Buffers mapped once for good (GL 4.4, or the extension).
  bool bufferStorage = false;
  // Fences (GL 3.2, or the extension).
  bool sync = false;
  bool npot = true;
  bool depthTextures = true;
  bool packedDepthStencil = false;
  bool separateStencil8 = false;
  bool anisotropic = false;
  int32_t maxAnisotropy = 1;
  bool halfFloatRGBA = false, floatRGBA = false, halfFloatRG = false, floatRG = false, integerRG = false;
  bool sizedHalfFloat = false, sizedFloat = false, sizedRG = false;
};
extern GLCapabilities g_GLCaps;

// Statistics of the batch.
struct BatchStats {
  int64_t drawCalls = 0;
  int32_t largestBatch = 0;
  int64_t drawnVertices = 0;
  int64_t textureSwitches = 0;
  int64_t clears = 0;
};
extern BatchStats g_BatchStats;

// Device part of a vertex buffer (the vertex-buffer record owns it).
struct DeviceVertexBuffer {
  int32_t layout = 0;
  int32_t stride = 0;
  int32_t count = 0;
  uint32_t usage = 0;  // bit 1: rewritten often
  uint32_t* glBuffer = nullptr;

  bool CreateDeviceBuffer(int32_t layout, int32_t vertexCount, uint32_t usageFlags);
  void UploadDeviceBuffer(const void* bytes, size_t size);
  bool HasDeviceBuffer() const;
  void FreeDeviceBuffer();
};

namespace Graphics {

// ---- vertex batch ----
// Room for `count` vertices in the batch; null when its block cannot grow to
// hold them (the failure is reported as out of memory, which raises unless
// errors are swallowed).
void* AllocVerts(int32_t primitiveType, Texture* texture, int32_t layout, int32_t count, int32_t* firstIndex = nullptr);
// The same for vertices whose colours have alpha 255 and whose texels on
// `texture` are all opaque (with `ringOpaque`, the texels around them too): the
// batch they go into is drawn with blending off when the blend sent is the
// default one and the texels it reads are those (nearest-texel sampling unless
// the ring is opaque, no mip levels), since it would write the same pixels.
void* AllocOpaqueVerts(int32_t primitiveType, Texture* texture, int32_t layout, int32_t count, bool ringOpaque);
void UnallocVerts(int32_t count);
// Whether `count` vertices of the layout go into the batch's block as it is
// (after a flush), without growing it.
bool BatchHolds(int32_t layout, int32_t count);
int32_t GetMaxVerts();
int32_t GetMaxBatchBytes();
bool SupportsFrozenBuffers();
void Flush();
void DrawPrimitives(int32_t primitiveType, int32_t count, int32_t first, const void* data, int32_t layout);
void DrawVertexBuffer(int32_t primitiveType, int32_t count, int32_t byteOffset, int32_t layout, Texture* texture,
                      DeviceVertexBuffer* buffer);
void DrawIfAny(int32_t primitiveType, int32_t count, const void* data, int32_t layout);
void ResetBatch();
// Frees the batch's block, dropping what it holds: the next reservation grows a
// new one (the device's shutdown; tests of a block that cannot grow).
void ReleaseBatchBlock();
// The streaming buffer of memory draws: forgotten when a new context starts,
// deleted with the device objects.
void ForgetVertexStream();
void ReleaseVertexStream();
void CloseStripJoin();
// Stride of a layout value; an unknown format handle prints its message and gives 1.
int32_t LayoutStride(int32_t layout);
// The batch as it stands (for tests and the overlay): type, count, texture.
int32_t BatchType();
int32_t BatchCount();
Texture* BatchTexture();
// The batch storage (vertices reserved so far start here).
const uint8_t* BatchMemory();
// Clears the batch texture when it is `texture` (the texture is going away).
void ForgetBatchTexture(Texture* texture);

// ---- device lifecycle and capabilities ----
bool Init(void* window, int32_t width, int32_t height, uint32_t flags);
// True from a successful Init until Shutdown.
bool IsInitialised();
void DetectCapabilities();
// The detection over given strings; probeAnisotropy is asked only when the
// extension is listed and returns the maximum, or 0 when the driver refuses.
void DetectCapabilitiesFrom(const char* version, const char* glsl, const char* extensions,
                            int32_t (*probeAnisotropy)());
void InitOverlayTarget();
void BeginFrame();
void EndFrame();
bool Present();
bool InFrame();
int64_t FrameCount();
void Shutdown();
void ReleaseDeviceObjects();
void RestoreDeviceObjects();
void SetVSync(int32_t value);
void SetAntialias(int32_t level);
bool ResetDisplay();
int32_t GetBlendSupportLevel();
bool IsVersionAtLeast(int32_t major, int32_t minor);
bool HasExtension(const char* list, const char* name);
void CheckGLError(const char* label);
// Adds the driver's "GL_VERSION", "GL_VENDOR", "GL_RENDERER", "GL_EXTENSIONS"
// and "GL_SHADING_LANGUAGE_VERSION" texts and the number "GL_MAX_TEXTURE_SIZE"
// (1024 when the driver gives none) to the map.
void GetDeviceInfo(CDS_Map* map);
void BeforeModalDialog();
// Start-up options: bit 3 of the flags (interpolate textures), bit 4 (keep aspect).
bool InterpolateTextures();
bool KeepAspectRatio();
// Set while Shutdown releases every texture.
bool ReleasingAll();

// ---- render-state application ----
void ApplyRenderState(int32_t state, uint32_t value);
uint32_t MapBlendFactor(uint32_t value);
uint32_t MapAlphaBlendFactor(uint32_t value);
uint32_t MapBlendEquation(uint32_t value);
uint32_t MapCompareFunc(uint32_t value);
uint32_t MapStencilOp(uint32_t value);
int32_t MapFrontFace(uint32_t cullMode);
float MapFilter(bool linear);
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
void GetScissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height);
// Sends the remembered viewport and scissor to GL again.
void RestoreViewportGL();

// Values the device keeps from the render states for the shaders and the matrices.
struct FixedFunctionState {
  bool alphaTest = false;
  uint32_t srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha;
  uint32_t cullMode = 0;
  uint32_t alphaRef = 0;
  bool fog = false;
  float fogColour[4] = {0, 0, 0, 1};
  float fogStart = 0.0f, fogEnd = 1.0f;
  bool lighting = false;
  uint32_t stencilFail, stencilZFail, stencilPass, stencilFunc;
  int32_t stencilRef = 0;
  uint32_t stencilReadMask = 0xFFFFFFFFu;
  uint32_t blendEquation, blendEquationAlpha;
};
const FixedFunctionState& GetFixedFunctionState();

// ---- texture stages and samplers ----
void SetTexture(int32_t stage, Texture* texture);
// The stage of the applied script shader's base texture, 0 on the default path.
int32_t BaseTextureStage();
void SetSamplerStateDevice(int32_t stage, int32_t state, uint32_t value);
void ReapplySampler(int32_t stage);
void ApplySampler();
void BindDefaultTexture();
void MarkStageDirty(int32_t stage);
void MarkActiveStageDirty();
void SetTextureIfChanged(int32_t stage, Texture* texture);
void RebindAllStages();
// Rebinds the dirty stages below `samplerCount` (before a draw).
void RebindDirtyStages(int32_t samplerCount);
Texture* GetStageTexture(int32_t stage);
int32_t GetActiveStage();
// Activates a stage (glActiveTexture only when it is not the active one).
void ActivateStage(int32_t stage);
uint32_t SamplerGeneration();
// Removes a texture from the stage table (release and free paths).
void ForgetStageTexture(Texture* texture);
// Empties the stage table (device start).
void ResetStages();

// ---- clear and read-back ----
// flags: bit 0 colour, bit 1 depth, bit 2 stencil; colour bytes R, G, B, A; depth -1..1.
void Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth);
// Read-back and pixel transfer: pixel_transfer.h.

}  // namespace Graphics

// Clears the current target to a colour (0xAABBGGRR) with depth 1 and stencil 0
// (primitives.h).
void GR_Draw_Clear(uint32_t colour);

// "-intel": Graphics::Clear draws a full-target quad instead of glClear.
extern bool g_GR_IntelClearWorkaround;
extern bool g_GR_IntelWorkaround;
// Set when GR_D3D_EndFrame left the buffer swap to the main loop.
extern bool g_GR_SwapLeftToMainLoop;
