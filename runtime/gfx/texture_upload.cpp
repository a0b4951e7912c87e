// Filling a device texture's GL object: from its encoded image (decoder chosen by
// the data's first bytes), from texels decoded elsewhere (the page loader's jobs)
// or from its CPU texel block; software mip chains; the re-upload test when the
// mip-enable sampler state changes; texel-block copies and sub-rectangle updates.
#include <cstring>
#include <optional>

#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/gfx/dds_decode.h"
#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/qoif_decode.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

// Reuses the texture's GL name when it has one, so a second upload refills the same object. The
// bind goes straight to GL, and the active stage is marked dirty for that reason. The image calls
// that follow in the callers rely on this binding.
void GenAndBind(Texture* t) {
  if (!t->HasGLTexture()) g_GL.GenTextures(1, &t->glTexture);
  g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
  Graphics::MarkActiveStageDirty();
}

// Mode 1 asks for a chain, except that a caller passing `consultOwnMips` leaves out textures
// flagged kTexOwnMips. Mode 2 asks for one just for kTexWantsMips. Other values, such as 0 or the
// -1 that CopySurface passes, give level 0 alone.
bool ChainWanted(const Texture* t, int32_t mipMode, bool consultOwnMips) {
  if (mipMode == 1) return !consultOwnMips || (t->flags & kTexOwnMips) == 0;
  return mipMode == 2 && (t->flags & kTexWantsMips) != 0;
}

// Level 0 from RGBA8 texels, then the chain when the rule asks for it.
void UploadRGBA8(Texture* t, const uint8_t* texels, int32_t w, int32_t h, int32_t mipMode, bool consultOwnMips) {
  GenAndBind(t);
  g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  OpaqueRegions_Scan(t, texels, w, h);
  t->flags |= kTexUploaded;
  // Cleared before the chain is tried: BuildMipChain sets the flag again at its end, and leaves it
  // clear when it cannot get its buffers.
  t->flags &= ~kTexHasMips;
  if (ChainWanted(t, mipMode, consultOwnMips)) t->BuildMipChain(texels, w, h);
}

}  // namespace

// Takes ownership of `decoded` and frees it once GL has its copy. A null buffer means the decoder
// failed: `decodeFailed` is set, which makes Upload refuse the same encoded data next time, and 0
// tells the caller that no texture came of it.
uint32_t Texture::UploadDecoded(uint8_t* decoded, int32_t w, int32_t h, int32_t mipMode, const char* failure) {
  if (decoded == nullptr) {
    g_Console->Output("%s", failure);
    decodeFailed = true;
    return 0;
  }
  Graphics::BindDefaultTexture();
  width = w;
  height = h;
  format = kSurfaceRGBA8;
  UploadRGBA8(this, decoded, w, h, mipMode, false);
  MemoryManager::Free(decoded);
  return glTexture;
}

// A negative length counts as 0; cast directly to size_t it would turn into a huge size and send
// the decoders past the data.
size_t Texture::EncodedSize() const { return size_t(encodedLength > 0 ? encodedLength : 0); }

namespace {

// Level 0 made at its size and filled a band of rows at a time as they are
// decoded, each band looked at for the opaque regions: the page is never whole
// in memory beside the driver's copy of it.
class BandUpload final : public PNG_BandSink {
 public:
  explicit BandUpload(Texture* t) : m_texture(t) {}
  // Makes the storage without texels and leaves the texture bound, which Rows depends on. The size
  // is stored in the texture first because Rows takes its row width from there.
  void Begin(int32_t width, int32_t height) override {
    Graphics::BindDefaultTexture();
    m_texture->width = width;
    m_texture->height = height;
    m_texture->format = kSurfaceRGBA8;
    GenAndBind(m_texture);
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_scan.emplace(m_texture, width, height);
  }
  // Must follow Begin with no other texture bound in between, since nothing is bound here. `y0` is
  // the band's first row in the image.
  void Rows(const uint8_t* rgba, int32_t y0, int32_t count) override {
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, m_texture->width, count, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    m_scan->Rows(rgba, y0, count);
  }
  // The scan exists from the end of Begin on, so it doubles as the mark that a GL texture was made
  // and has to be deleted on failure.
  bool Begun() const { return m_scan.has_value(); }
  void Finish() { m_scan->Finish(); }

 private:
  Texture* m_texture;
  std::optional<OpaqueRegionScan> m_scan;
};

// For a page 2048 texels wide a band takes 2048 * 64 * 4 = 524288 bytes, against 16 MiB for a
// whole 2048 x 2048 page.
constexpr int32_t kBandRows = 64;

}  // namespace

uint32_t Texture::LoadTextureFromPNG(int32_t mipMode) {
  static const char kFailure[] = "LoadTextureFromPNG :: a PNG error occured\n";
  // Whole when the texels are wanted whole (scaled down, or a mip chain made
  // from them) or a device texture is there already (kept as it was should
  // the data fail).
  const bool scaled = (flags & kTexExactSize) == 0 && GR_Texture_GetGlobalScale() != 1;
  if (scaled || ChainWanted(this, mipMode, false) || HasGLTexture() || !PNG_IsPNG(encoded, EncodedSize())) {
    int32_t w = -1, h = -1;
    // The last argument lets the decoder scale the image down; kTexExactSize turns that off.
    uint8_t* decoded = PNG_Decode(encoded, EncodedSize(), &w, &h, (flags & kTexExactSize) == 0 ? 1 : 0);
    return UploadDecoded(decoded, w, h, mipMode, kFailure);
  }
  // Begin overwrites these three before the rows are decoded, so a failure further on in the data
  // needs them to put the texture back.
  const int32_t oldWidth = width, oldHeight = height, oldFormat = format;
  BandUpload upload(this);
  if (!PNG_DecodeBands(encoded, EncodedSize(), kBandRows, upload)) {
    // What a failed whole decode leaves: no device texture, the sizes as they were.
    if (upload.Begun()) {
      // The band path is entered without a device texture, so the name deleted here is the one
      // Begin made. Regions recorded for it go as well, and the stage is marked because the
      // deleted texture was bound there.
      OpaqueRegions_Forget(this);
      g_GL.DeleteTextures(1, &glTexture);
      glTexture = kGLNone;
      Graphics::MarkActiveStageDirty();
    }
    width = oldWidth;
    height = oldHeight;
    format = oldFormat;
    g_Console->Output("%s", kFailure);
    decodeFailed = true;
    return 0;
  }
  upload.Finish();
  // The same flags UploadRGBA8 leaves for level 0 alone; a texture that wants a chain has taken
  // the whole decode above.
  flags |= kTexUploaded;
  flags &= ~kTexHasMips;
  return glTexture;
}

uint32_t Texture::LoadTextureFromQOIF(int32_t mipMode) {
  int32_t w = -1, h = -1;
  uint8_t* decoded = ReadQOIF(encoded, EncodedSize(), &w, &h);
  return UploadDecoded(decoded, w, h, mipMode, "LoadTextureFromQOIF :: a QOIF error occured\n");
}

uint32_t Texture::LoadTextureFromGIF(int32_t mipMode) {
  int32_t w = -1, h = -1;
  uint8_t* decoded = ReadGIF(encoded, EncodedSize(), &w, &h, false);
  return UploadDecoded(decoded, w, h, mipMode, "LoadTextureFromGIF :: a GIF error occured\n");
}

uint32_t Texture::LoadTextureFromJPEG(int32_t mipMode) {
  int32_t w = -1, h = -1;
  uint8_t* decoded = ReadJPEG(encoded, EncodedSize(), &w, &h);
  return UploadDecoded(decoded, w, h, mipMode, "LoadTextureFromJPEG :: a JPEG error occured\n");
}

uint32_t Texture::LoadTextureFromDDS(int32_t mipMode) {
  int32_t w = -1, h = -1;
  const char* refused = nullptr;  // why: not printed, the failure message stands for every reason
  uint8_t* decoded = DDS_Decode(encoded, EncodedSize(), &w, &h, &refused);
  return UploadDecoded(decoded, w, h, mipMode, "LoadTextureFromDDS: error occurred reading from DDS data\n");
}

// Tells whether the levels on the device no longer suit mip mode `m`. Mode 0 wants no chain. Mode
// 2 uploads again when 0x10 is set without 0x20, or 0x20 with neither 0x10 nor 0x400: flags 0x20
// give true, 0x420 false. Mode 1 does so when 0x40 is set without 0x20. With other modes an
// existing texture is kept.
bool Texture::NeedsUpload(int32_t m) const {
  if (!HasGLTexture()) return true;
  if (m == 0) return (flags & kTexHasMips) != 0;
  if (m == 2) return (flags & 0x30u) == 0x10u || (flags & 0x430u) == 0x20u;
  if (m == 1) return (flags & 0x60u) == 0x40u;
  return false;
}

// Picks the source in this order: without encoded data the CPU block, or empty storage if there is
// none; then `texels`, which stay the caller's to free; then the encoded image. False means
// nothing usable was uploaded.
bool Texture::Upload(bool bindDefaultFirst, int32_t mipMode, const uint8_t* texels, int32_t w, int32_t h) {
  if (!GLApi_Loaded() || !Graphics::IsInitialised()) return false;
  // An image that failed once is not decoded again on each draw, but texels decoded elsewhere are
  // still taken.
  if (encoded != nullptr && texels == nullptr && decodeFailed) return false;
  if (bindDefaultFirst) Graphics::BindDefaultTexture();
  // The recorded regions describe the old texels; the paths that scan record new ones below.
  OpaqueRegions_Forget(this);
  uint32_t internalFormat, glFormat, type;
  Graphics::GetSurfaceFormatGL(format, &internalFormat, &glFormat, &type);
  if (encoded == nullptr) {
    GenAndBind(this);
    if (pixelBlock != nullptr) {
      g_GL.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, glFormat, type, pixels);
      // Scan and chain both read four bytes a texel, so the other formats get level 0 alone.
      if (format == kSurfaceRGBA8) {
        OpaqueRegions_Scan(this, pixels, width, height);
        flags |= kTexUploaded;
        flags &= ~kTexHasMips;
        if (ChainWanted(this, mipMode, true)) BuildMipChain(pixels, width, height);
      }
    } else {
      g_GL.TexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, glFormat, type, nullptr);
      if (width > 0 && height > 0 && (flags & kTexDepthTarget) == 0) CreateTexture(this, width, height);
    }
  } else if (texels != nullptr) {
    width = w;
    height = h;
    format = kSurfaceRGBA8;
    UploadRGBA8(this, texels, w, h, mipMode, true);
  } else {
    const size_t n = size_t(encodedLength > 0 ? encodedLength : 0);
    const ImageKind kind = Image_Recognise(encoded, n);
    switch (kind) {
      case ImageKind::RAW: {
        // Header words: width at byte 4, height at 8, kind at 12, texels from 16. Kind 1 has two
        // bytes a texel, the others four. With fewer than 16 bytes the sizes become 0, and the
        // test below refuses them before `n - 16` could wrap. A 256 x 256 image of kind 1 needs 16
        // + 131072 bytes.
        const uint32_t rawKind = n >= 16 ? Image_ReadLE32(encoded + 12) : 0;
        const int32_t rw = n >= 16 ? int32_t(Image_ReadLE32(encoded + 4)) : 0;
        const int32_t rh = n >= 16 ? int32_t(Image_ReadLE32(encoded + 8)) : 0;
        const int32_t bytes = rawKind == 1 ? 2 : 4;
        if (rw <= 0 || rh <= 0 || rw > kImageMaxSide || rh > kImageMaxSide ||
            uint64_t(rw) * uint64_t(rh) * uint64_t(bytes) > n - 16) {
          g_Console->Output("Texture: RAW image of %d x %d is truncated\n", rw, rh);
          decodeFailed = true;
          return false;
        }
        width = rw;
        height = rh;
        if (rawKind == 1) {
          format = kSurfaceRGBA4;
          GenAndBind(this);
          g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, rw, rh, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, encoded + 16);
        } else {
          format = kSurfaceRGBA8;
          UploadRGBA8(this, encoded + 16, rw, rh, mipMode, true);
        }
        break;
      }
      case ImageKind::GIF:
        if (LoadTextureFromGIF(mipMode) == 0) return false;
        break;
      case ImageKind::PNG:
        if (LoadTextureFromPNG(mipMode) == 0) return false;
        break;
      case ImageKind::QOIF:
      case ImageKind::QOZ2:
        if (LoadTextureFromQOIF(mipMode) == 0) return false;
        break;
      case ImageKind::JPEG:
        if (LoadTextureFromJPEG(mipMode) == 0) return false;
        break;
      case ImageKind::DDS:
        // Decoded here to 8-bit RGBA, so every driver can show them.
        if (LoadTextureFromDDS(mipMode) == 0) return false;
        break;
      case ImageKind::ASTC:
        // No decoder on this platform: the size is known, nothing is uploaded.
        return false;
      case ImageKind::PVR: GenAndBind(this); break;
      default:
        g_Console->Output("FAILED: Unknown texture format. %08x\n", n >= 4 ? Image_ReadLE32(encoded) : 0u);
        decodeFailed = true;
        return false;
    }
  }
  // The table is told just when the texture becomes resident, not at a repeated upload while the
  // flag stands. A negative id has no record to notify.
  if ((flags & kTexResident) == 0) {
    flags |= kTexResident;
    if (g_TextureDebugLevel != 0) Texture_DebugUnpacked(textureId, width, height);
    if (textureId >= 0) GR_Texture_NotifyUploaded(textureId);
  }
  CheckPowerOfTwo();
  // A new GL object starts with GL's default filters and wrapping, so the sampler settings have to
  // be sent again at the next use.
  samplerInvalid = true;
  samplerGeneration = 0xFFFFFFFFu;
  return true;
}

// Halves each level from the one before down to 1 x 1 and sends it to the bound texture, so the
// caller binds first. `level0` is only read. A 5 x 3 image gives 2 x 1, then 1 x 1; its last
// column and row do not enter the averages.
void Texture::BuildMipChain(const uint8_t* level0, int32_t w, int32_t h) {
  // Sized for level 1, the largest one made here: 2 * 1 * 4 = 8 bytes for 5 x 3. The later levels
  // fit in the same two buffers.
  const size_t half = size_t(w / 2 > 0 ? w / 2 : 1) * size_t(h / 2 > 0 ? h / 2 : 1) * 4;
  auto* a = static_cast<uint8_t*>(MemoryManager::Alloc(half, __FILE__, __LINE__, false));
  auto* b = static_cast<uint8_t*>(MemoryManager::Alloc(half, __FILE__, __LINE__, false));
  if (a == nullptr || b == nullptr) {
    MemoryManager::Free(a);
    MemoryManager::Free(b);
    return;
  }
  const uint8_t* src = level0;
  uint8_t* dst = a;
  int32_t level = 0;
  while (w > 1 || h > 1) {
    const int32_t nw = w / 2 > 0 ? w / 2 : 1;
    const int32_t nh = h / 2 > 0 ? h / 2 : 1;
    for (int32_t y = 0; y < nh; ++y) {
      for (int32_t x = 0; x < nw; ++x) {
        uint8_t* o = dst + (size_t(y) * size_t(nw) + size_t(x)) * 4;
        if (w == 1 || h == 1) {
          // One texel wide or high: pairs of consecutive texels.
          const size_t i = (w == 1 ? size_t(y) : size_t(x)) * 2;
          const uint8_t* p = src + i * 4;
          for (int k = 0; k < 4; ++k) o[k] = uint8_t((p[k] + p[4 + k]) >> 1);
        } else {
          const uint8_t* p = src + (size_t(2 * y) * size_t(w) + size_t(2 * x)) * 4;
          const uint8_t* q = p + size_t(w) * 4;
          // The sum of four bytes is at most 1020 and is held in an int; the shift rounds down, so
          // 10, 11, 12 and 14 give 47 >> 2 = 11.
          for (int k = 0; k < 4; ++k) o[k] = uint8_t((p[k] + p[4 + k] + q[k] + q[4 + k]) >> 2);
        }
      }
    }
    ++level;
    g_GL.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst);
    w = nw;
    h = nh;
    src = dst;
    // The level just written is the next source, so the other buffer takes the next result.
    dst = dst == a ? b : a;
  }
  flags |= kTexHasMips;
  MemoryManager::Free(a);
  MemoryManager::Free(b);
}

// The result says whether a GL texture exists afterwards. An unsuitable one is released before the
// new upload, so a failed upload does not bring the old one back.
bool Texture::EnsureUploaded(uint32_t mipEnable) {
  const int32_t m = int32_t(mipEnable);
  if (NeedsUpload(m)) {
    if (HasGLTexture()) ReleaseDevice();
    Upload(true, m, nullptr, 0, 0);
  }
  return HasGLTexture();
}

// As EnsureUploaded, with the mip mode sent for stage 0. `texels` go unused when the present
// texture already suits that mode.
bool Texture::EnsureUploadedWith(const uint8_t* texels, int32_t w, int32_t h) {
  const int32_t m = int32_t(g_States.GetSentSamplerState(0, kSS_MipEnable));
  if (NeedsUpload(m)) {
    if (HasGLTexture()) ReleaseDevice();
    Upload(true, m, texels, w, h);
  }
  return HasGLTexture();
}

void Texture::Prefetch() { EnsureUploaded(g_States.GetSentSamplerState(0, kSS_MipEnable)); }

// Sends a changed part of the CPU block to level 0, clipped to the texture. On a 100 x 100
// texture, x -10, y 90, w 30, h 20 becomes 20 x 10 texels at (0, 90). True also covers having
// nothing to send: a region outside, or no GL texture yet, whose first upload takes the whole
// block.
bool Texture::UpdateRegion(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (pixelBlock == nullptr) return false;
  OpaqueRegions_Forget(this);
  const int32_t right = x + w;
  const int32_t bottom = y + h;
  const int32_t x0 = x > 0 ? x : 0;
  const int32_t y0 = y > 0 ? y : 0;
  if (right < 0 || bottom < 0 || x0 >= width || y0 >= height) return true;
  const int32_t x1 = right < width ? right : width;
  const int32_t y1 = bottom < height ? bottom : height;
  const int32_t cw = x1 - x0;
  const int32_t ch = y1 - y0;
  if (cw <= 0 || ch <= 0 || !HasGLTexture()) return true;
  const size_t bpt = size_t(Graphics::BytesPerTexel(format));
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(cw) * size_t(ch) * bpt, __FILE__, __LINE__, false));
  if (block == nullptr) return false;
  // Rows in `pixels` lie a full texture width apart, so the region's rows are gathered one after
  // another for the GL call.
  for (int32_t r = 0; r < ch; ++r) {
    std::memcpy(block + size_t(r) * size_t(cw) * bpt, pixels + (size_t(y0 + r) * size_t(width) + size_t(x0)) * bpt,
                size_t(cw) * bpt);
  }
  Graphics::BindDefaultTexture();
  g_GL.BindTexture(GL_TEXTURE_2D, glTexture);
  Graphics::MarkActiveStageDirty();
  uint32_t internalFormat, glFormat, type;
  Graphics::GetSurfaceFormatGL(format, &internalFormat, &glFormat, &type);
  g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, cw, ch, glFormat, type, block);
  MemoryManager::Free(block);
  return true;
}

// `*mustFree` is true just for a buffer a decoder made. Otherwise the result points into the
// texture's own memory and lasts no longer than that. Test the returned pointer before the sizes:
// the early null returns do not write `outW` and `outH`.
uint8_t* Texture::DecodeToPixels(bool* mustFree, int32_t* outW, int32_t* outH) {
  *mustFree = false;
  int32_t w = width;
  int32_t h = height;
  uint8_t* out = nullptr;
  if (encoded == nullptr) {
    out = pixels;
  } else {
    const size_t n = size_t(encodedLength > 0 ? encodedLength : 0);
    const ImageKind kind = Image_Recognise(encoded, n);
    if (kind == ImageKind::RAW) {
      if (n < 16 || Image_ReadLE32(encoded + 12) == 1) return nullptr;
      const uint64_t need = uint64_t(Image_ReadLE32(encoded + 4)) * Image_ReadLE32(encoded + 8) * 4;
      if (need > n - 16) return nullptr;
      w = int32_t(Image_ReadLE32(encoded + 4));
      h = int32_t(Image_ReadLE32(encoded + 8));
      // Points straight at the encoded bytes, so writing through the result changes the image that
      // a later upload reads.
      out = const_cast<uint8_t*>(encoded + 16);
    } else {
      w = h = -1;
      switch (kind) {
        case ImageKind::PNG: out = PNG_Decode(encoded, n, &w, &h, 0); break;
        case ImageKind::GIF: out = ReadGIF(encoded, n, &w, &h, false); break;
        case ImageKind::JPEG: out = ReadJPEG(encoded, n, &w, &h); break;
        case ImageKind::QOIF:
        case ImageKind::QOZ2: out = ReadQOIF(encoded, n, &w, &h); break;
        case ImageKind::PVR: return nullptr;
        default: g_Console->Output("FAILED\n"); return nullptr;
      }
      *mustFree = out != nullptr;
    }
  }
  if (outW != nullptr) *outW = out != nullptr ? w : 0;
  if (outH != nullptr) *outH = out != nullptr ? h : 0;
  return out;
}

// Uses `texels` as its working buffer: each smaller level overwrites the one before, so the
// caller's image is gone afterwards. Colour type 2 is RGB with three bytes a texel; the rest are
// taken as RGBA.
void Texture::UploadDecodedImage(int32_t colourType, int32_t w, int32_t h, int32_t stride, int32_t bitDepth,
                                 uint8_t* texels) {
  g_Console->Output("width=%d, height=%d, stride=%d bit_depth=%d, color_type=%d", w, h, stride, bitDepth,
                         colourType);
  const bool rgb = colourType == 2;
  OpaqueRegions_Forget(this);
  GenAndBind(this);
  const GLenum f = rgb ? GL_RGB : GL_RGBA;
  // RGB rows are packed: 5 texels take 15 bytes, where GL's default alignment of 4 would step 16
  // and skew the image. The default is put back at the end for the other uploads.
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  g_GL.TexImage2D(GL_TEXTURE_2D, 0, GLint(f), w, h, 0, f, GL_UNSIGNED_BYTE, texels);
  int32_t level = 0;
  // Stops once a side is below 4: 64 x 16 gives 32 x 8, 16 x 4 and 8 x 2.
  while (w >= 4 && h >= 4) {
    const int32_t nw = w / 2;
    const int32_t nh = h / 2;
    if (rgb) {
      HalfTextureRGB(nw, nh, texels, w, h, texels);
    } else {
      HalfTexture32(nw, nh, texels, w, h, texels);
    }
    w = nw;
    h = nh;
    g_GL.TexImage2D(GL_TEXTURE_2D, ++level, GLint(f), w, h, 0, f, GL_UNSIGNED_BYTE, texels);
  }
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

namespace Graphics {

// Copies into the CPU block from the top left corner, cropping what does not fit. An empty source
// or texture counts as done and returns true; a different format or too few bytes is refused
// before anything is changed.
bool CopySurface(Texture* t, int32_t w, int32_t h, const void* texels, int32_t byteSize, int32_t format) {
  if (t == nullptr || t->width == 0 || t->height == 0 || w == 0 || h == 0) return true;
  if (format != t->format) {
    g_Console->Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
    return false;
  }
  const int32_t b = BytesPerTexel(format);
  const int32_t r = h < t->height ? h : t->height;
  const int32_t c = w < t->width ? w : t->width;
  // Just the rows that will be copied must be there, at the source's full width: 300 x 200 RGBA8
  // into 256 x 256 needs 300 * 200 * 4 = 240000 bytes. The 64-bit product keeps large sizes from
  // overflowing.
  if (texels == nullptr || int64_t(byteSize) < int64_t(w) * r * b) {
    g_Console->Output("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
    return false;
  }
  if (t->pixelBlock == nullptr) return false;
  // A smaller source leaves a margin at the right or bottom; clearing first makes it zero instead
  // of old texels.
  if (r < t->height || c < t->width) {
    std::memset(t->pixelBlock, 0, size_t(t->width) * size_t(t->height) * size_t(b));
  }
  const auto* s = static_cast<const uint8_t*>(texels);
  for (int32_t i = 0; i < r; ++i) {
    std::memcpy(t->pixels + size_t(i) * size_t(t->width) * size_t(b), s + size_t(i) * size_t(w) * size_t(b),
                size_t(c) * size_t(b));
  }
  if (!t->HasGLTexture() && GLApi_Loaded() && IsInitialised()) {
    t->ReleaseDevice();
    // Mode -1 matches no case in ChainWanted, so level 0 is sent without a chain.
    t->Upload(true, -1, nullptr, 0, 0);
  }
  return true;
}

}  // namespace Graphics
