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
  bool uncleared = false;     // a depth target not yet cleared since it was made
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

  // ---- upload (texture_upload.cpp) ----
  // Makes the GL texture: from `texels` (w x h RGBA8, decoded elsewhere) when
  // given, else from the encoded data or the texel block. `mipMode` is the
  // mip-enable sampler state (0 off, 1 on, 2 per texture) or -1 for none. With
  // `bindDefaultFirst` the default texture is bound first so that the upload
  // never disturbs a texture in use. False when nothing could be uploaded.
  bool Upload(bool bindDefaultFirst, int32_t mipMode, const uint8_t* texels, int32_t w, int32_t h);
  // The decoders' uploads: the encoded data decoded (PNG shrunk for the texture
  // scale unless the exact-size flag is set), the default texture bound, the GL
  // texture made as RGBA8 with the chain the mip mode asks for; its name, or 0
  // after the decoder's failure message (the data is not tried again).
  uint32_t LoadTextureFromPNG(int32_t mipMode);
  uint32_t LoadTextureFromQOIF(int32_t mipMode);  // qoif and qoz2
  uint32_t LoadTextureFromGIF(int32_t mipMode);
  uint32_t LoadTextureFromJPEG(int32_t mipMode);
  // DDS level 0 decoded to RGBA8, uploaded as the others are.
  uint32_t LoadTextureFromDDS(int32_t mipMode);
  // Whether the GL texture must be (re)made for mip-enable state m.
  bool NeedsUpload(int32_t m) const;
  // Builds and uploads levels 1.. from level 0 (2 x 2 box filter down to 1 x 1).
  void BuildMipChain(const uint8_t* level0, int32_t w, int32_t h);
  // Re-makes the GL texture when the re-upload test asks; true when one exists.
  bool EnsureUploaded(uint32_t mipEnable);
  // The same with texels decoded elsewhere, under stage 0's mip-enable state.
  bool EnsureUploadedWith(const uint8_t* texels, int32_t w, int32_t h);
  void Prefetch();
  // Re-sends a rectangle of the texel block (clipped); false without texel block.
  bool UpdateRegion(int32_t x, int32_t y, int32_t w, int32_t h);
  // Texels for read-back: the texel block, the texels of "RAW " data, or a decoded
  // copy (then *mustFree is set). Null when none can be had. The image's size
  // goes to *w and *h when given: a decoded copy is full size even when the
  // uploaded texture was reduced by the global texture scale.
  uint8_t* DecodeToPixels(bool* mustFree, int32_t* w = nullptr, int32_t* h = nullptr);
  // Uploads RGB (colour type 2) or RGBA texels with a software chain down to 4.
  void UploadDecodedImage(int32_t colourType, int32_t w, int32_t h, int32_t stride, int32_t bitDepth,
                          uint8_t* texels);

 private:
  size_t EncodedSize() const;
  // The upload of a decoded image (freed here), or the failure message.
  uint32_t UploadDecoded(uint8_t* decoded, int32_t w, int32_t h, int32_t mipMode, const char* failure);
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
// Copies a w x h block of texels of `format` into a texture's texel block (a
// smaller block zeroes the rest first); uploads when there is no GL texture yet.
// False on a format or size mismatch.
bool CopySurface(Texture* texture, int32_t w, int32_t h, const void* texels, int32_t byteSize, int32_t format);
}  // namespace Graphics

bool IsPowerOfTwo(int32_t n);

// The window layer's forms: the screen render target of (width, height), a colour
// target of format 6 (the mip and format words are not used; null for an empty
// size), and freeing it (null is ignored).
Texture* Texture_CreateRenderTarget(int32_t width, int32_t height, int32_t mipFlags, int32_t format);
void Texture_Free(Texture* texture);
