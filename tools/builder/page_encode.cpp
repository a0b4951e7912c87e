/*
 * Turns an RGBA image into the bytes of a stored texture page, with EncodePage choosing the
 * encoder by format. The qoif encoder walks the pixels once and emits run, index, difference or
 * literal chunks while keeping the same state a decoder rebuilds; the qoz2 encoder compresses that
 * whole result and puts a second header in front. JPEG and GIF go through libjpeg and giflib into
 * memory. Bad sizes in the packed formats and failures from bzip2 or giflib surface as BuildError.
 */
#include "tools/builder/page_encode.h"

#include <bzlib.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <jpeglib.h>

#include "tools/builder/builder.h"

namespace orvbuild {

namespace {

struct Px {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

Px At(const Image& img, size_t i) {
  const uint8_t* p = &img.rgba[i * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Six-bit table slot, so an index chunk is a single byte from 0x00 to 0x3F. Different colours can
// share a slot, hence the full comparison before an index is used.
uint32_t Index(const Px& p) { return uint32_t(p.r ^ p.g ^ p.b ^ p.a) & 63u; }
// The difference wraps modulo 256: from 255 to 0 is +1, not -255, so a step across the byte
// boundary still fits a short chunk.
int Diff(uint8_t to, uint8_t from) { return int(int8_t(uint8_t(to - from))); }

// Writes n repeats of the previous pixel, nothing for 0. Up to 32 take one byte; longer runs store
// n - 33 in 13 bits, so one chunk holds at most 33 + 8191 = 8224. A run of 100 gives 0x60 0x43;
// 8230 gives 0x7F 0xFF for 8224, then 0x45 for the other 6.
void PutRun(std::vector<uint8_t>& out, uint32_t n) {
  while (n > 0) {
    if (n <= 32) {
      out.push_back(uint8_t(0x40 | (n - 1)));
      return;
    }
    const uint32_t take = n > 8224 ? 8224 : n;
    out.push_back(uint8_t(0x60 | ((take - 33) >> 8)));
    out.push_back(uint8_t((take - 33) & 0xFF));
    n -= take;
  }
}

// Twelve bytes, little-endian: magic, 16-bit width, 16-bit height, 32-bit word. Sizes above 65535
// would lose their high bits, which EncodeQoif rules out for both packed formats.
void PutHeader(std::vector<uint8_t>& out, const char* magic, const Image& img, uint32_t word) {
  out.insert(out.end(), magic, magic + 4);
  out.push_back(uint8_t(img.width & 0xFF));
  out.push_back(uint8_t(img.width >> 8));
  out.push_back(uint8_t(img.height & 0xFF));
  out.push_back(uint8_t(img.height >> 8));
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(word >> (8 * i)));
}

}  // namespace

// Leaves out untouched when the name is unknown.
bool ParsePageFormat(const std::string& name, PageFormat& out) {
  static const std::map<std::string, PageFormat> kNames = {{"png", PageFormat::Png},   {"qoif", PageFormat::Qoif},
                                                           {"qoz2", PageFormat::Qoz2}, {"jpeg", PageFormat::Jpeg},
                                                           {"gif", PageFormat::Gif}};
  auto it = kNames.find(name);
  if (it == kNames.end()) return false;
  out = it->second;
  return true;
}

const char* PageFormatName(PageFormat f) {
  switch (f) {
    case PageFormat::Qoif: return "qoif";
    case PageFormat::Qoz2: return "qoz2";
    case PageFormat::Jpeg: return "jpeg";
    case PageFormat::Gif: return "gif";
    default: return "png";
  }
}

std::vector<uint8_t> EncodeQoif(const Image& img) {
  if (img.width < 1 || img.height < 1 || img.width > 0xFFFF || img.height > 0xFFFF)
    throw BuildError("packed page: bad size " + std::to_string(img.width) + " x " + std::to_string(img.height));
  std::vector<uint8_t> out;
  PutHeader(out, "fioq", img, 0);
  // The decoder's state, mirrored: the table starts all zero (alpha 0 too) and is
  // written after difference and literal chunks only.
  Px table[64];
  for (Px& e : table) e = {0, 0, 0, 0};
  // Starts as opaque black, unlike the table's zero entries, so an image that begins with opaque
  // black begins with a run.
  Px prev;
  uint32_t run = 0;
  const size_t n = size_t(img.width) * size_t(img.height);
  for (size_t i = 0; i < n; ++i) {
    const Px px = At(img, i);
    if (px == prev) {
      ++run;
      continue;
    }
    // The pending run has to go out before the chunk for this pixel, since it repeats the pixel
    // before it.
    PutRun(out, run);
    run = 0;
    const uint32_t idx = Index(px);
    if (table[idx] == px) {
      out.push_back(uint8_t(idx));
      prev = px;
      continue;
    }
    const int dr = Diff(px.r, prev.r), dg = Diff(px.g, prev.g), db = Diff(px.b, prev.b), da = Diff(px.a, prev.a);
    // Chunks are tried from shortest to longest. This one packs three 2-bit two's complement
    // differences: +1, 0, -1 gives 0x80 | 0x10 | 0x03 = 0x93.
    if (da == 0 && dr >= -2 && dr <= 1 && dg >= -2 && dg <= 1 && db >= -2 && db <= 1) {
      out.push_back(uint8_t(0x80 | ((dr & 3) << 4) | ((dg & 3) << 2) | (db & 3)));
    } else if (da == 0 && dr >= -16 && dr <= 15 && dg >= -8 && dg <= 7 && db >= -8 && db <= 7) {
      out.push_back(uint8_t(0xC0 | (dr & 0x1F)));
      out.push_back(uint8_t(((dg & 0xF) << 4) | (db & 0xF)));
    } else if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -16 && db <= 15 && da >= -16 && da <= 15) {
      // Three bytes: the tag nibble 0xE, then four signed 5-bit differences, the only difference
      // chunk that can carry an alpha change.
      const uint32_t w = (0xE0u << 16) | (uint32_t(dr & 0x1F) << 15) | (uint32_t(dg & 0x1F) << 10) |
                         (uint32_t(db & 0x1F) << 5) | uint32_t(da & 0x1F);
      out.push_back(uint8_t(w >> 16));
      out.push_back(uint8_t(w >> 8));
      out.push_back(uint8_t(w));
    } else {
      // Only changed channels follow the flag byte, as full values. At least one flag is set,
      // because a pixel equal to prev went into the run.
      const uint8_t flags = uint8_t((px.r != prev.r ? 8 : 0) | (px.g != prev.g ? 4 : 0) | (px.b != prev.b ? 2 : 0) |
                                    (px.a != prev.a ? 1 : 0));
      out.push_back(uint8_t(0xF0 | flags));
      if (flags & 8) out.push_back(px.r);
      if (flags & 4) out.push_back(px.g);
      if (flags & 2) out.push_back(px.b);
      if (flags & 1) out.push_back(px.a);
    }
    table[idx] = px;
    prev = px;
  }
  // A run that reaches the last pixel is still pending here.
  PutRun(out, run);
  return out;
}

std::vector<uint8_t> EncodeQoz2(const Image& img) {
  std::vector<uint8_t> inner = EncodeQoif(img);
  // bzip2 asks for room of 1% plus 600 bytes beyond the input, so incompressible data still fits.
  std::vector<uint8_t> packed(inner.size() + inner.size() / 100 + 700);
  // In: the capacity of packed. Out: the bytes really used, which bound the copy below.
  unsigned int length = unsigned(packed.size());
  const int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &length,
                                          reinterpret_cast<char*>(inner.data()), unsigned(inner.size()), 9, 0, 0);
  if (rc != BZ_OK) throw BuildError("packed page: bzip2 compression failed (" + std::to_string(rc) + ")");
  std::vector<uint8_t> out;
  // The word holds the unpacked size, including the inner qoif header.
  PutHeader(out, "2zoq", img, uint32_t(inner.size()));
  out.insert(out.end(), packed.begin(), packed.begin() + length);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Image& img, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself. The pointer and size are final only
  // after jpeg_finish_compress, and the caller must free the buffer.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(img.width);
  cinfo.image_height = JDIMENSION(img.height);
  cinfo.input_components = 3;
  // jpeg_set_defaults derives its settings from the input colour space, so this has to be set
  // before it.
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = img.at(0, int(cinfo.next_scanline));
    for (int x = 0; x < img.width; ++x) std::memcpy(&row[size_t(x) * 3], src + size_t(x) * 4, 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {
// giflib's output callback: appends to the vector given to EGifOpen as user data. It returns n
// because giflib takes any other count as a failed write.
int WriteGif(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}
}  // namespace

std::vector<uint8_t> EncodeGif(const Image& img) {
  // Palette: index 0 is transparent; exact colours while they fit.
  std::map<uint32_t, int> colours;
  const size_t n = size_t(img.width) * size_t(img.height);
  bool exact = true;
  for (size_t i = 0; i < n && exact; ++i) {
    const Px p = At(img, i);
    if (p.a < 128) continue;
    colours.emplace((uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b, 0);
    // The 256th distinct colour ends the scan, as index 0 is reserved.
    if (colours.size() > 255) exact = false;
  }
  GifColorType palette[256] = {};
  if (exact) {
    int k = 1;
    // Indices follow the map's ascending RGB order, not the order in which the pixels appear.
    for (auto& [rgb, index] : colours) {
      index = k;
      palette[k++] = {GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)};
    }
  } else {
    // The cube fills indices 1 to 1 + 5 * 42 + 6 * 6 + 5 = 252.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 7; ++g)
        for (int b = 0; b < 6; ++b) palette[1 + r * 42 + g * 6 + b] = {GifByteType(r * 51), GifByteType(g * 255 / 6), GifByteType(b * 51)};
  }
  std::vector<GifByteType> raster(n);
  for (size_t i = 0; i < n; ++i) {
    const Px p = At(img, i);
    if (p.a < 128) {
      raster[i] = 0;
    } else if (exact) {
      raster[i] = GifByteType(colours.at((uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | p.b));
    } else {
      // Must match the cube's layout above: (255, 128, 0) falls in steps 5, 3, 0, index 1 + 210 +
      // 18 = 229, whose colour is (255, 127, 0).
      raster[i] = GifByteType(1 + (p.r * 6 / 256) * 42 + (p.g * 7 / 256) * 6 + (p.b * 6 / 256));
    }
  }
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteGif, &error);
  if (gif == nullptr) throw BuildError(std::string("GIF page: ") + GifErrorString(error));
  // Selects GIF89a, which the transparency extension needs.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(256, palette);
  const GifByteType control[4] = {1, 0, 0, 0};  // transparency on, index 0
  bool ok = EGifPutScreenDesc(gif, img.width, img.height, 8, 0, map) == GIF_OK &&
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, img.width, img.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < img.height; ++y) ok = EGifPutLine(gif, &raster[size_t(y) * size_t(img.width)], img.width) == GIF_OK;
  GifFreeMapObject(map);
  // The close comes first in the condition so that the file is closed even when an earlier step
  // failed.
  if (EGifCloseFile(gif, &error) != GIF_OK || !ok) throw BuildError("GIF page: encoding failed");
  return out;
}

std::vector<uint8_t> EncodePage(const Image& img, PageFormat format) {
  switch (format) {
    case PageFormat::Qoif: return EncodeQoif(img);
    case PageFormat::Qoz2: return EncodeQoz2(img);
    case PageFormat::Jpeg: return EncodeJpeg(img);
    case PageFormat::Gif: return EncodeGif(img);
    default: return EncodePng(img);
  }
}

}  // namespace orvbuild
