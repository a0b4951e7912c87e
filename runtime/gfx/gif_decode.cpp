/*
 * Decodes the first image of a GIF held in memory into RGBA pixels the size of the GIF's screen,
 * using giflib. ReadGIF feeds the library from the buffer, has the first image read as palette
 * indices, composes these onto the screen and can then give transparent edge pixels a colour.
 * Pixel and raster memory comes from MemoryManager, and the caller releases the result with
 * GIF_FreePixels. Later images in the data are not read.
 */
#include "runtime/gfx/gif_decode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "runtime/gfx/image_kind.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct Source {
  const uint8_t* data;
  size_t length;
  size_t at;
};

// Delivers the requested bytes only when that many remain.
int Read(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<Source*>(gif->UserData);
  // Since at never passes length, the subtraction cannot wrap. Returning 0 for a short read makes
  // giflib report an error instead of using a partly filled buffer.
  if (count < 0 || size_t(count) > s->length - s->at) return 0;
  std::memcpy(out, s->data + s->at, size_t(count));
  s->at += size_t(count);
  return count;
}

// The raster belongs to ReadGIF, which frees it on success and failure alike. The colour map
// belongs to giflib and is valid only until the file is closed. A transparent value of -1 matches
// no index, as indices run from 0 to 255.
struct FirstImage {
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;
  int transparent = -1;
  const ColorMapObject* colours = nullptr;
  uint8_t* raster = nullptr;  // width x height indices, rows top to bottom
};

// Reads records up to and including the first image; false when there is none
// that can be read.
bool ReadFirstImage(GifFileType* gif, FirstImage& image) {
  image.screenWidth = gif->SWidth;
  image.screenHeight = gif->SHeight;
  // The sides are bounded before they are multiplied into allocation sizes.
  if (image.screenWidth <= 0 || image.screenHeight <= 0 || image.screenWidth > kImageMaxSide ||
      image.screenHeight > kImageMaxSide) {
    return false;
  }
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    if (type == TERMINATE_RECORD_TYPE) {
      return false;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      // The last graphics control block before the image wins.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] == 4 && (block[1] & 1) != 0) {
        // giflib puts the block's length in byte 0, so the four data bytes are 1 to 4: flags
        // first, transparent index last.
        image.transparent = block[4];
      }
      // The remaining sub-blocks have to be consumed up to the null that ends them, or the next
      // record would be read from the middle of the extension.
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 || d.Width > kImageMaxSide || d.Height > kImageMaxSide) {
      return false;
    }
    image.left = d.Left;
    image.top = d.Top;
    image.width = d.Width;
    image.height = d.Height;
    // The image's own colour map goes before the screen's. Both can be missing; Compose then
    // writes nothing and the picture stays transparent.
    image.colours = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    // Stored in image before any row is decoded, so that a failure halfway still leaves ReadGIF
    // the pointer to free.
    image.raster = static_cast<uint8_t*>(
        MemoryManager::Alloc(size_t(d.Width) * size_t(d.Height), __FILE__, __LINE__, false));
    if (image.raster == nullptr) {
      return false;
    }
    if (d.Interlace) {
      static const int kStart[4] = {0, 4, 2, 1};
      static const int kStep[4] = {8, 8, 4, 2};
      // Interlaced rows arrive in four passes. With a height of 10 they are rows 0 and 8, then 4,
      // then 2 and 6, then 1, 3, 5, 7 and 9, so each row is written once.
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < d.Height; y += kStep[pass]) {
          if (DGifGetLine(gif, image.raster + size_t(y) * size_t(d.Width), d.Width) == GIF_ERROR) return false;
        }
      }
    } else {
      for (int y = 0; y < d.Height; ++y) {
        if (DGifGetLine(gif, image.raster + size_t(y) * size_t(d.Width), d.Width) == GIF_ERROR) return false;
      }
    }
    return true;
  }
}

// The image is placed at its position on the screen and clipped to it; screen
// pixels outside the image stay transparent black.
void Compose(const FirstImage& image, uint8_t* out) {
  if (image.colours == nullptr) return;
  const int32_t count = image.colours->ColorCount;
  const GifColorType* table = image.colours->Colors;
  for (int32_t y = 0; y < image.height; ++y) {
    const int32_t sy = image.top + y;
    if (sy < 0 || sy >= image.screenHeight) continue;
    const uint8_t* row = image.raster + size_t(y) * size_t(image.width);
    for (int32_t x = 0; x < image.width; ++x) {
      const int32_t sx = image.left + x;
      if (sx < 0 || sx >= image.screenWidth) continue;
      const uint8_t v = row[x];
      uint8_t* o = out + (size_t(sy) * size_t(image.screenWidth) + size_t(sx)) * 4;
      // An index beyond the table leaves the colour bytes as they were, yet the pixel still
      // becomes opaque unless it is the transparent index.
      if (v < count) {
        o[0] = table[v].Red;
        o[1] = table[v].Green;
        o[2] = table[v].Blue;
      }
      o[3] = v == image.transparent ? 0 : 255;
    }
  }
}

}  // namespace

bool GIF_ReadHeader(const void* data, size_t length, int32_t* width, int32_t* height) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Ten bytes cover the six-byte signature and the two 16-bit sizes. Both output pointers must be
  // valid, and they are left untouched on failure.
  if (p == nullptr || length < 10 || std::memcmp(p, "GIF8", 4) != 0) return false;
  *width = int32_t(Image_ReadLE16(p + 6));
  *height = int32_t(Image_ReadLE16(p + 8));
  return true;
}

void GIF_FillTransparentEdges(uint8_t* pixels, int32_t w, int32_t h) { GIF_FillTransparentEdgesIn(pixels, w, h, 0, 0, w, h); }

// Total area of the regions passed to the edge fill, after clipping. Relaxed order is enough, as
// no other data is published through it.
std::atomic<uint64_t> g_GifEdgeFillPixels{0};

void GIF_FillTransparentEdgesIn(uint8_t* pixels, int32_t w, int32_t h, int32_t left, int32_t top, int32_t right,
                                int32_t bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, w);
  bottom = std::min(bottom, h);
  // Clipping can leave right below left; without this test the negative difference would turn into
  // a huge unsigned count.
  if (right > left && bottom > top) {
    g_GifEdgeFillPixels.fetch_add(uint64_t(right - left) * uint64_t(bottom - top), std::memory_order_relaxed);
  }
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      uint8_t* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
      if (p[3] != 0) continue;
      uint32_t sum[3] = {0, 0, 0};
      uint32_t n = 0;
      for (int32_t dy = -1; dy <= 1; ++dy) {
        const int32_t yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t xx = x + dx;
          if (xx < 0 || xx >= w) continue;
          const uint8_t* q = pixels + (size_t(yy) * size_t(w) + size_t(xx)) * 4;
          // Filled pixels keep alpha 0, so they are skipped here too and the result does not
          // depend on the order of the scan. Neighbours are taken from the whole picture, not just
          // the region.
          if (q[3] == 0) continue;
          sum[0] += q[0];
          sum[1] += q[1];
          sum[2] += q[2];
          ++n;
        }
      }
      if (n == 0) continue;
      // Plain average of the neighbours that are not fully transparent: reds of 200 and 100 give
      // 300 / 2 = 150. Alpha stays 0, so the colour shows only where filtering blends the pixel
      // with its neighbours.
      p[0] = uint8_t(sum[0] / n);
      p[1] = uint8_t(sum[1] / n);
      p[2] = uint8_t(sum[2] / n);
    }
  }
}

uint8_t* ReadGIF(const void* data, size_t length, int32_t* width, int32_t* height, bool fillTransparentEdges) {
  // Set first, so that a failed read leaves -1 in both sizes.
  if (width != nullptr) *width = -1;
  if (height != nullptr) *height = -1;
  Source source{static_cast<const uint8_t*>(data), data != nullptr ? length : 0, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, Read, &error);
  FirstImage image;
  uint8_t* out = nullptr;
  if (gif != nullptr && ReadFirstImage(gif, image)) {
    // Compose skips pixels outside the image, so the buffer has to start out zeroed.
    out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(image.screenWidth) * size_t(image.screenHeight) * 4,
                                                     __FILE__, __LINE__, true));
    if (out != nullptr) {
      Compose(image, out);
      // Only pixels within one of the image can have an opaque neighbour: the rest
      // of a screen far larger than its image (cheap to declare) stays as it is.
      if (fillTransparentEdges) {
        // The region is the image grown by one pixel on each side, with right and bottom
        // exclusive: left 5 and width 10 give columns 4 to 15.
        GIF_FillTransparentEdgesIn(out, image.screenWidth, image.screenHeight, image.left - 1, image.top - 1,
                                   image.left + image.width + 1, image.top + image.height + 1);
      }
    }
  }
  MemoryManager::Free(image.raster);
  // Closed only after Compose, which reads the colour map that giflib owns.
  if (gif != nullptr) DGifCloseFile(gif, &error);
  if (out == nullptr) {
    g_Console->Output("ReadGIF :: a GIF error occured\n");
    return nullptr;
  }
  if (width != nullptr) *width = image.screenWidth;
  if (height != nullptr) *height = image.screenHeight;
  return out;
}

void GIF_FreePixels(uint8_t* pixels) { MemoryManager::Free(pixels); }
