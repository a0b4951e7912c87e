// Test helper: reads a whole GIF back with the system decoder, so tests check
// what any viewer would see rather than the bytes the encoder chose.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct GifColour {
  int r, g, b;
};

struct GifFrameRead {
  int width = 0, height = 0;
  int delay = -1;              // hundredths of a second, -1 without a control block
  int transparent = -2;        // the control block's transparent index (-1 none)
  bool loops = false;          // carries the looping application extension
  std::vector<GifColour> pixels;  // through the frame's (or the global) colour table
};

struct GifRead {
  bool ok = false;
  std::string header;  // "GIF87a" / "GIF89a"
  int width = 0, height = 0, background = -1;
  std::vector<GifColour> globalMap;
  std::vector<GifFrameRead> frames;
};

inline GifRead ReadGif(const std::vector<uint8_t>& bytes) {
  GifRead out;
  if (bytes.size() >= 6) out.header.assign(reinterpret_cast<const char*>(bytes.data()), 6);
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
  } source{&bytes};
  auto reader = [](GifFileType* gif, GifByteType* into, int count) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(size_t(count), s->bytes->size() - s->at);
    std::memcpy(into, s->bytes->data() + s->at, n);
    s->at += n;
    return int(n);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&source, reader, &error);
  if (gif == nullptr) return out;
  // A GIF without frames is complete, though the decoder reports the missing image.
  const bool slurped = DGifSlurp(gif) == GIF_OK || (gif->ImageCount == 0 && gif->Error == D_GIF_ERR_NO_IMAG_DSCR);
  if (slurped) {
    out.ok = true;
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    out.background = gif->SBackGroundColor;
    if (gif->SColorMap != nullptr) {
      for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        out.globalMap.push_back({c.Red, c.Green, c.Blue});
      }
    }
    for (int f = 0; f < gif->ImageCount; ++f) {
      const SavedImage& image = gif->SavedImages[f];
      GifFrameRead frame;
      frame.width = image.ImageDesc.Width;
      frame.height = image.ImageDesc.Height;
      GraphicsControlBlock control;
      if (DGifSavedExtensionToGCB(gif, f, &control) == GIF_OK) {
        frame.delay = control.DelayTime;
        frame.transparent = control.TransparentColor;
      }
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& id = image.ExtensionBlocks[e];
        const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
        if (id.Function == APPLICATION_EXT_FUNC_CODE && id.ByteCount == 11 &&
            std::memcmp(id.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1 &&
            data.Bytes[1] == 0 && data.Bytes[2] == 0) {
          frame.loops = true;
        }
      }
      const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
      for (int p = 0; p < frame.width * frame.height; ++p) {
        const GifColorType& c = map->Colors[image.RasterBits[p]];
        frame.pixels.push_back({c.Red, c.Green, c.Blue});
      }
      out.frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}
