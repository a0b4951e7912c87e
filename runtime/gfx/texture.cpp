/*
 * Creates, describes and destroys texture records, each linked into one global list from creation
 * until Texture::Free. A record begins as encoded bytes, whose header alone is read for size and
 * format, as a block of texels, or as a depth or colour target. Targets get their GL objects at
 * once if GL is up, while encoded images wait for a later upload. ReleaseDevice drops the GL
 * objects but keeps the CPU data for re-making them; Free first makes the caches forget the
 * pointer, then releases everything. GL names use both 0 and kGLNone for "no object".
 */
#include "runtime/gfx/texture.h"

#include <cstring>

#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/platform/builtin_images.h"
#include "runtime/gfx/dds_decode.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

Texture* g_TextureList = nullptr;

namespace {
// Made by CreateDefault and cleared by either FreeDefault or Free, so GetDefault returns null
// outside that span.
Texture* s_defaultTexture = nullptr;

struct FormatInfo {
  int32_t bytes;
  uint32_t internalFormat, glFormat, type;
  bool hasGL;
};

uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint32_t ReadLE24(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16); }

void Link(Texture* t) {
  t->next = g_TextureList;
  g_TextureList = t;
}

void Unlink(Texture* t) {
  // Walks the links rather than the nodes, so removing the head needs no special case; a texture
  // that is not in the list leaves it unchanged.
  for (Texture** p = &g_TextureList; *p != nullptr; p = &(*p)->next) {
    if (*p == t) {
      *p = t->next;
      return;
    }
  }
}

void DeleteGLObjects(Texture* t) {
  // Without a loaded GL API there is nothing to call, so the names are only forgotten.
  if (!GLApi_Loaded()) {
    t->glTexture = t->framebuffer = t->stencilBuffer = kGLNone;
    return;
  }
  if (t->HasGLTexture()) g_GL.DeleteTextures(1, &t->glTexture);
  if (t->HasFramebuffer()) g_GL.DeleteFramebuffers(1, &t->framebuffer);
  if (t->stencilBuffer != kGLNone && t->stencilBuffer != 0) g_GL.DeleteRenderbuffers(1, &t->stencilBuffer);
  t->glTexture = t->framebuffer = t->stencilBuffer = kGLNone;
}

void ReportNonResident(Texture* t) {
  // Clearing the flag here makes the debug report come once per stay in video memory, however
  // often this is called.
  if ((t->flags & kTexResident) == 0) return;
  t->flags &= ~kTexResident;
  if (g_TextureDebugLevel != 0) Texture_DebugFlushed(t->textureId, t->width, t->height);
}
}  // namespace

// A power of two has a single bit set, so clearing its lowest bit leaves 0: 16 & 15 is 0, but 12 &
// 11 is 8. Zero and negative sizes are rejected first.
bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

int32_t Texture_Count() {
  int32_t n = 0;
  for (Texture* t = g_TextureList; t != nullptr; t = t->next) ++n;
  return n;
}

namespace Graphics {

int32_t GetMaxTextureSize() { return g_GLCaps.maxTextureSize; }

int32_t ClampTextureSize(int32_t n) { return n < g_GLCaps.maxTextureSize ? n : g_GLCaps.maxTextureSize; }

// Sizes the CPU texel blocks; a format not listed counts as 1 byte per texel.
int32_t BytesPerTexel(int32_t format) {
  switch (format) {
    case 8: return 4;
    case kSurfaceRGBA8: return 4;
    case kSurfaceR16F: return 2;
    case kSurfaceR32F: return 4;
    case kSurfaceRGBA4: return 2;
    case kSurfaceR8: return 1;
    case kSurfaceRG8: return 2;
    case kSurfaceRGBA16F: return 8;
    case kSurfaceRGBA32F: return 16;
    default: return 1;
  }
}

// All three outputs are written even when the result is false, starting from the RGBA8 defaults;
// CreateRenderTarget ignores the result and relies on that.
bool GetSurfaceFormatGL(int32_t format, uint32_t* internalFormat, uint32_t* glFormat, uint32_t* type) {
  const GLCapabilities& c = g_GLCaps;
  uint32_t i = GL_RGBA8, f = GL_RGBA, t = GL_UNSIGNED_BYTE;
  bool ok = true;
  switch (format) {
    case kSurfaceRGBA8: break;
    case kSurfaceR16F:
      // Without sized half-float formats, the internal format must be the same unsized name as the
      // data format, and the type is the OES constant, whose value differs from GL_HALF_FLOAT.
      i = c.sizedHalfFloat ? GL_R16F : GL_RED;
      f = GL_RED;
      t = c.sizedHalfFloat ? GL_HALF_FLOAT : 0x8D61 /* GL_HALF_FLOAT_OES */;
      break;
    case kSurfaceR32F:
      i = c.sizedFloat ? GL_R32F : GL_RED;
      f = GL_RED;
      t = GL_FLOAT;
      break;
    case kSurfaceRGBA4: i = GL_RGBA4; f = GL_RGBA; t = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case kSurfaceR8: i = c.sizedRG ? GL_R8 : GL_RED; f = GL_RED; t = GL_UNSIGNED_BYTE; break;
    case kSurfaceRG8: i = c.sizedRG ? GL_RG8 : GL_RG; f = GL_RG; t = GL_UNSIGNED_BYTE; break;
    case kSurfaceRGBA16F:
      i = c.sizedHalfFloat ? GL_RGBA16F : GL_RGBA;
      t = c.sizedHalfFloat ? GL_HALF_FLOAT : 0x8D61;
      break;
    case kSurfaceRGBA32F: i = c.sizedFloat ? GL_RGBA32F : GL_RGBA; t = GL_FLOAT; break;
    default: ok = format >= 16; break;
  }
  *internalFormat = i;
  *glFormat = f;
  *type = t;
  return ok;
}

bool IsSurfaceFormatSupported(int32_t format) {
  const GLCapabilities& c = g_GLCaps;
  switch (format) {
    case kSurfaceRGBA8:
    case kSurfaceRGBA4: return true;
    // One- and two-channel float support is tracked apart from the four-channel kind, and a
    // single-channel float surface needs both.
    case kSurfaceR16F: return c.halfFloatRGBA && c.halfFloatRG;
    case kSurfaceR32F: return c.floatRGBA && c.floatRG;
    case kSurfaceR8:
    case kSurfaceRG8: return c.integerRG;
    case kSurfaceRGBA16F: return c.halfFloatRGBA;
    case kSurfaceRGBA32F: return c.floatRGBA;
    default: return false;
  }
}

}  // namespace Graphics

void Texture::CheckPowerOfTwo() {
  // The flag is only ever set here, so the size must be known before the call; a size of 0 also
  // counts as not a power of two.
  if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) flags |= kTexNotPowerOfTwo;
}

Texture* Texture::CreateFromFile(const void* data, int32_t length, TextureInfo* info, int32_t format,
                                 bool allowShrink) {
  auto* t = new Texture();
  t->format = format;
  t->encoded = static_cast<const uint8_t*>(data);
  t->encodedLength = length;
  // Bytes inside the game data or a builtin image belong to others; anything else is freed with
  // the texture, so it must come from MemoryManager.
  t->ownsEncoded = data != nullptr && !GameData_Contains(data) && !Graphics_IsBuiltinImage(data);
  if (!allowShrink) t->flags |= kTexExactSize;
  Link(t);
  // May replace the requested format with the one the header implies, so the info below is filled
  // only afterwards. Unrecognised data leaves the size at 0 x 0.
  t->ReadInfo();
  t->CheckPowerOfTwo();
  if (info != nullptr) {
    *info = TextureInfo{};
    info->width = t->width;
    info->height = t->height;
    info->bitsPerTexel = t->format == kSurfaceRGBA8 ? 32 : 16;
    info->format = t->format;
  }
  return t;
}

// The caller keeps (and frees) its bytes, so the texture takes a copy it owns:
// a later re-upload must never read freed file data.
bool Texture::CreateFromFile(const void* data, size_t length, Texture** out, int32_t format, int32_t allowShrink) {
  if (out != nullptr) *out = nullptr;
  // The record keeps the length as a signed 32-bit number, so longer data is refused before
  // anything is allocated.
  if (data == nullptr || length == 0 || length > 0x7FFFFFFF) return false;
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
  if (copy == nullptr) return false;
  std::memcpy(copy, data, length);
  Texture* t = CreateFromFile(copy, static_cast<int32_t>(length), nullptr, format == 0 ? kSurfaceRGBA8 : format,
                              allowShrink != 0);
  if (out != nullptr) *out = t;
  return true;
}

// Recognises the container by its leading bytes and fills in size and format without decoding any
// texels. Data that is too short, or a header that fails to parse, leaves the fields as they were.
void Texture::ReadInfo() {
  const uint8_t* p = encoded;
  const size_t n = encodedLength > 0 ? static_cast<size_t>(encodedLength) : 0;
  if (p == nullptr || n < 4) return;
  int32_t w = 0;
  int32_t h = 0;
  if (std::memcmp(p, "RAW ", 4) == 0) {
    if (n < 16) return;
    width = static_cast<int32_t>(ReadLE32(p + 4));
    height = static_cast<int32_t>(ReadLE32(p + 8));
    format = ReadLE32(p + 12) == 1 ? kSurfaceRGBA4 : kSurfaceRGBA8;
    return;
  }
  if (PNG_IsPNG(p, n)) {
    if (PNG_ReadHeader(p, n, &w, &h)) {
      width = w;
      height = h;
      format = kSurfaceRGBA8;
    }
    return;
  }
  if (std::memcmp(p, "GIF8", 4) == 0) {
    if (n < 10) return;
    // Sizes are little-endian 16-bit: bytes 0x40 0x01 give 64 + 256 = 320.
    width = p[6] | (p[7] << 8);
    height = p[8] | (p[9] << 8);
    format = kSurfaceRGBA8;
    return;
  }
  if (QOIF_ReadHeader(p, n, &w, &h)) {
    width = w;
    height = h;
    format = kSurfaceRGBA8;
    return;
  }
  if (p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
    if (JPEG_ReadHeader(p, n, &w, &h)) {
      width = w;
      height = h;
      format = kSurfaceRGBA8;
    }
    return;
  }
  if (std::memcmp(p, "DDS ", 4) == 0) {
    DDSInfo dds;
    if (!DDS_ReadHeader(p, n, &dds)) return;
    height = dds.height;
    width = dds.width;
    format = kSurfaceRGBA8;  // level 0 is decoded to 8-bit RGBA at upload
    // A file with its own chain records the level count and sets the flag that marks the mip
    // setting as the texture's own.
    if (dds.mipCount > 1) {
      mipValue = dds.mipCount;
      flags |= kTexOwnMips;
    }
    return;
  }
  if (ReadLE32(p) == 0x5ca1ab13u) {
    // The last field read is the 24-bit height in bytes 10 to 12, hence 13 bytes.
    if (n < 13) return;
    width = static_cast<int32_t>(ReadLE24(p + 7));
    height = static_cast<int32_t>(ReadLE24(p + 10));
    format = kSurfaceRGBA8;
    return;
  }
  // This signature sits at byte 44 rather than at the start, so 48 bytes are needed to test it,
  // and height comes before width.
  if (n >= 48 && std::memcmp(p + 44, "PVR!", 4) == 0) {
    height = static_cast<int32_t>(ReadLE32(p + 4));
    width = static_cast<int32_t>(ReadLE32(p + 8));
    format = kSurfaceRGBA8;
  }
}

Texture* Texture::CreateFromPixels(const void* texels, int32_t byteSize, int32_t width, int32_t height,
                                   TextureInfo* info, int32_t format, int32_t flags) {
  // The same clamp is applied again in CreateRenderTarget; doing it here first makes the info
  // report the size really used.
  if (!g_GLCaps.npot) {
    width = Graphics::ClampTextureSize(width);
    height = Graphics::ClampTextureSize(height);
  }
  if (info != nullptr) {
    info->width = width;
    info->height = height;
    info->bitsPerTexel = Graphics::BytesPerTexel(format) * 8;
    info->format = format;
    info->format2 = format;
    info->extra = -1;
  }
  Texture* t = CreateRenderTarget(width, height, 0, flags, format);
  if ((flags & kTargetNoData) == 0 && texels != nullptr) Graphics::CopySurface(t, width, height, texels, byteSize, format);
  return t;
}

// Depth is tested before colour, so a call with both bits gets a depth target. With neither bit
// the texture is a CPU texel block and no GL object is made.
Texture* Texture::CreateRenderTarget(int32_t width, int32_t height, int32_t mipValue, int32_t flags,
                                     int32_t format) {
  auto* t = new Texture();
  t->format = format;
  t->mipValue = mipValue;
  if (width == 0 || height == 0) {
    // An empty size still yields a linked record that Free can take, with names of 0 that the Has
    // tests treat as absent.
    t->glTexture = t->framebuffer = t->stencilBuffer = 0;
    Link(t);
    return t;
  }
  if (!g_GLCaps.npot) {
    width = Graphics::ClampTextureSize(width);
    height = Graphics::ClampTextureSize(height);
  }
  t->width = width;
  t->height = height;
  Link(t);
  // Tests bit 0x80 (kTargetNoData) as the sign of the low byte: 0x82 becomes -126. Such a record
  // has its size but neither storage nor GL objects.
  if (static_cast<int8_t>(flags & 0xFF) < 0) return t;

  const bool gl = GLApi_Loaded() && Graphics::IsInitialised();
  if ((flags & kTargetDepth) != 0) {
    t->flags |= kTexDepthTarget;
    // The depth storage below is allocated without contents, so the first user has to clear it.
    t->uncleared = true;
    if (!gl) return t;
    g_GL.GenTextures(1, &t->glTexture);
    g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
    if (g_GLCaps.packedDepthStencil) {
      g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL,
                      GL_UNSIGNED_INT_24_8, nullptr);
    } else {
      g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                      nullptr);
      // Stencil needs a renderbuffer of its own only when depth and stencil cannot share one
      // texture.
      if (g_GLCaps.separateStencil8) {
        g_GL.GenRenderbuffers(1, &t->stencilBuffer);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, t->stencilBuffer);
        g_GL.RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        g_GL.BindRenderbuffer(GL_RENDERBUFFER, 0);
      }
    }
    g_GL.BindTexture(GL_TEXTURE_2D, 0);
    // The binding was changed directly in GL, so the device must be told that its record of the
    // active stage no longer holds.
    Graphics::MarkActiveStageDirty();
    return t;
  }
  if ((flags & kTargetColour) != 0) {
    t->CheckPowerOfTwo();
    if (!gl) return t;
    uint32_t internalFormat, glFormat, type;
    Graphics::GetSurfaceFormatGL(format, &internalFormat, &glFormat, &type);
    g_GL.GenTextures(1, &t->glTexture);
    g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
    if (format == kSurfaceRGBA8) {
      // Asked for as BGRA data into a base format, drivers store the texture in
      // the window's own texel order, so copying a surface to the window is a
      // plain copy rather than a per-pixel conversion (three times cheaper in
      // the software driver). The texels are 8-bit RGBA either way.
      internalFormat = GL_RGBA;
      glFormat = GL_BGRA;
    }
    // Null data allocates storage with undefined texels; CreateTexture clears them through the new
    // framebuffer.
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, glFormat, type, nullptr);
    CreateTexture(t, width, height);
    return t;
  }
  // Multiplied as size_t because 32-bit arithmetic can overflow: 16384 x 16384 texels of 16 bytes
  // make 4294967296 bytes.
  const size_t bytes = size_t(width) * size_t(height) * size_t(Graphics::BytesPerTexel(format));
  t->pixelBlock = static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
  t->pixels = t->pixelBlock;
  return t;
}

// Needs a loaded GL and storage already allocated for the texture. It leaves the texture bound on
// the active stage, but puts the earlier framebuffer binding back.
void CreateTexture(Texture* t, int32_t width, int32_t height) {
  g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
  Graphics::MarkActiveStageDirty();
  // GL's default minification filter expects mip levels, and with only level 0 present the texture
  // would be incomplete when sampled.
  g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLint previous = 0;
  // Asked of GL itself, so a framebuffer bound outside the target stack is restored correctly too.
  g_GL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  g_GL.GenFramebuffers(1, &t->framebuffer);
  Graphics::BindFramebufferChecked(t->framebuffer, __FILE__, __LINE__);
  g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glTexture, 0);
  g_GL.Viewport(0, 0, width, height);
  g_GL.Scissor(0, 0, width, height);
  g_GL.ClearColor(0, 0, 0, 0);
  g_GL.ClearDepth(1.0);
  g_GL.ClearStencil(0);
  // The scissor test would limit the clear to its rectangle; it is switched on again afterwards
  // whatever its state was before.
  g_GL.Disable(GL_SCISSOR_TEST);
  g_GL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  g_GL.Enable(GL_SCISSOR_TEST);
  Graphics::RestoreViewportGL();
  const GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
  // A failure is only logged: the texture keeps its framebuffer and the caller is not told.
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    g_Console->Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status, status);
  }
  Graphics::BindFramebufferChecked(static_cast<uint32_t>(previous), __FILE__, __LINE__);
}

void Texture::CreateDefault() {
  if (s_defaultTexture != nullptr) return;
  int32_t size = 16;
  // Mirrors the clamp in CreateRenderTarget so that the fill below matches the block: a limit of 8
  // gives 8 x 8 texels, 256 bytes.
  if (!g_GLCaps.npot && g_GLCaps.maxTextureSize < 16) size = g_GLCaps.maxTextureSize;
  s_defaultTexture = CreateRenderTarget(size, size, 0, 0, kSurfaceRGBA8);
  if (s_defaultTexture->pixelBlock != nullptr) {
    // All bytes 0xFF make opaque white.
    std::memset(s_defaultTexture->pixelBlock, 0xFF, size_t(size) * size_t(size) * 4);
  }
}

void Texture::FreeDefault() {
  Texture* t = s_defaultTexture;
  s_defaultTexture = nullptr;
  Free(t);
}

Texture* Texture::GetDefault() { return s_defaultTexture; }

// The encoded bytes and texel block stay, so those textures can be uploaded again. A colour target
// has no CPU copy and loses its contents.
void Texture::ReleaseDevice() {
  if ((flags & kTexResident) != 0) {
    ReportNonResident(this);
    if (textureId >= 0) GR_Texture_NotifyUploaded(textureId);
  }
  flags &= ~kTexHasMips;
  if (HasGLTexture()) {
    // Done while the GL name still exists, before it is deleted below.
    Graphics::ForgetStageTexture(this);
  }
  DeleteGLObjects(this);
  // A re-made GL texture starts with default sampler settings, so the cached ones must not be
  // taken as applied.
  samplerInvalid = true;
  samplerGeneration = 0xFFFFFFFFu;
}

void Texture::Free(Texture* t) {
  if (t == nullptr) return;
  // Everything that may hold this pointer drops it before the delete; otherwise a later texture
  // allocated at the same address could be mistaken for this one.
  g_States.ForgetTexture(t);
  Graphics::ForgetBatchTexture(t);
  OpaqueRegions_Forget(t);
  Graphics::ForgetStageTexture(t);
  if (t == s_defaultTexture) s_defaultTexture = nullptr;
  ReportNonResident(t);
  DeleteGLObjects(t);
  if (t->ownsEncoded) MemoryManager::Free(const_cast<uint8_t*>(t->encoded));
  t->encoded = nullptr;
  t->ownsEncoded = false;
  // The pixels pointer is an alias of this block where CreateRenderTarget sets it, so only the
  // block is freed.
  MemoryManager::Free(t->pixelBlock);
  t->pixelBlock = t->pixels = nullptr;
  Unlink(t);
  delete t;
}

Texture* Texture_CreateRenderTarget(int32_t width, int32_t height, int32_t, int32_t) {
  // Texture::CreateRenderTarget would return an empty record for a zero size; here the caller gets
  // null instead.
  if (width <= 0 || height <= 0) return nullptr;
  return Texture::CreateRenderTarget(width, height, 1, kTargetColour, kSurfaceRGBA8);
}

void Texture_Free(Texture* texture) { Texture::Free(texture); }
