// Device textures: the GL texture object of a page, image, font sheet, surface or
// the screen, with the CPU-side data it is (re)made from. Every record is linked
// in one list of all textures. GL objects are made lazily, at first use.
#pragma once

#include <cstddef>
#include <cstdint>

// Surface formats (index).
constexpr int32_t kSurfaceRGBA8 = 6;
constexpr int32_t kSurfaceR16F = 9;
constexpr int32_t kSurfaceR32F = 10;
constexpr int32_t kSurfaceRGBA4 = 11;
constexpr int32_t kSurfaceR8 = 12;
constexpr int32_t kSurfaceRG8 = 13;
constexpr int32_t kSurfaceRGBA16F = 14;
constexpr int32_t kSurfaceRGBA32F = 15;

constexpr uint32_t kGLNone = 0xFFFFFFFFu;

// Flag bits of a texture.
constexpr uint32_t kTexExactSize = 0x2;
constexpr uint32_t kTexNotPowerOfTwo = 0x4;
constexpr uint32_t kTexWantsMips = 0x10;
constexpr uint32_t kTexHasMips = 0x20;
constexpr uint32_t kTexUploaded = 0x40;
constexpr uint32_t kTexResident = 0x80;
constexpr uint32_t kTexKeep = 0x100;
constexpr uint32_t kTexDepthTarget = 0x200;
constexpr uint32_t kTexOwnMips = 0x400;

// Render-target creation flags.
constexpr int32_t kTargetColour = 0x2;
constexpr int32_t kTargetDepth = 0x4;
constexpr int32_t kTargetNoData = 0x80;

struct TextureInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerTexel = 0;
  int32_t format = 0;
  int32_t format2 = 0;
  int32_t extra = 0;
};

struct SamplerCache {
  int32_t magFilter = -1, minFilter = -1, mipFilter = -1, wrapU = -1, wrapV = -1;
  float minLod = -1.0f, maxLod = -1.0f, lodBias = -1.0f;
  int32_t anisotropy = -1;
};

class Texture {
 public:
  int32_t format = kSurfaceRGBA8;
  int32_t width = 0;
  int32_t height = 0;
  int32_t mipValue = 0;
  int32_t textureId = -1;
  int32_t reserved = 1;
  uint32_t flags = 0;
  uint32_t glTexture = kGLNone;
  uint32_t framebuffer = kGLNone;
  uint32_t stencilBuffer = kGLNone;
  uint8_t* pixelBlock = nullptr;
  uint8_t* pixels = nullptr;
  const uint8_t* encoded = nullptr;
  int32_t encodedLength = 0;
  // Decided when the bytes are handed over: game-data and builtin images are not ours.
  bool ownsEncoded = false;
  Texture* next = nullptr;
  SamplerCache sampler;
  bool samplerInvalid = true;
  bool decodeFailed = false;  // the data could not be decoded: not tried again
  uint32_t samplerGeneration = 0xFFFFFFFFu;

  bool HasGLTexture() const { return glTexture != kGLNone && glTexture != 0; }
  bool HasFramebuffer() const { return framebuffer != kGLNone && framebuffer != 0; }

  // Refers to (and takes ownership of) encoded image bytes; no GL object yet.
  static Texture* CreateFromFile(const void* data, int32_t length, TextureInfo* info, int32_t format,
                                 bool allowShrink);
  // The process entry's form: (bytes, length, out texture, 0, 1); true when made.
  static bool CreateFromFile(const void* data, size_t length, Texture** out, int32_t format, int32_t allowShrink);
  void ReadInfo();
  static Texture* CreateFromPixels(const void* texels, int32_t byteSize, int32_t width, int32_t height,
                                   TextureInfo* info, int32_t format, int32_t flags);
  static Texture* CreateRenderTarget(int32_t width, int32_t height, int32_t mipValue, int32_t flags, int32_t format);
  static void CreateDefault();
  static void FreeDefault();
  static Texture* GetDefault();

  void ReleaseDevice();
  // Destroys the texture completely (null is ignored).
  static void Free(Texture* texture);
  void CheckPowerOfTwo();

  // Uploads level 0 (and a mip chain when `mips`); false when the data cannot be decoded.
  bool Upload(bool mips);
  // Uploads when there is no GL texture or the mip chain does not match the
  // mip-enable state `mipEnable`; true when a GL texture exists afterwards.
  bool EnsureUploaded(uint32_t mipEnable);
  bool WantsMips(uint32_t mipEnable) const;
};

// Head of the list of all textures (newest first).
extern Texture* g_TextureList;
int32_t Texture_Count();

// Gives a colour render target its framebuffer (cleared to transparent black).
void CreateTexture(Texture* texture, int32_t width, int32_t height);

namespace Graphics {
int32_t GetMaxTextureSize();
int32_t ClampTextureSize(int32_t n);
bool GetSurfaceFormatGL(int32_t format, uint32_t* internalFormat, uint32_t* glFormat, uint32_t* type);
int32_t BytesPerTexel(int32_t format);
bool IsSurfaceFormatSupported(int32_t format);
// Copies texels into a texture's CPU block (and its GL texture when it has one).
bool CopySurface(Texture* texture, const void* texels, int32_t byteSize);
}  // namespace Graphics

bool IsPowerOfTwo(int32_t n);

// The window layer's forms: the screen render target of (width, height), a colour
// target of format 6 (the mip and format words are not used; null for an empty
// size), and freeing it (null is ignored).
Texture* Texture_CreateRenderTarget(int32_t width, int32_t height, int32_t mipFlags, int32_t format);
void Texture_Free(Texture* texture);
