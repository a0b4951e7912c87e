#include "runtime/gfx/builtins/gif_builtins.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/gif_quantise.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

constexpr int64_t kGifMostPixels = int64_t(8192) * 8192;

// One frame as it will be written: its palette and one palette index a pixel.
struct GifFrame {
  GifColorType palette[256];
  std::vector<uint8_t> raster;
  int32_t delay;  // hundredths of a second
};

// An open GIF: the encoder is opened at once (so a failure shows at gif_open),
// the frames are kept here and handed to it when the GIF is saved.
struct OpenGif {
  GifFileType* file = nullptr;
  int32_t width = 0, height = 0;
  uint8_t background = 0;
  std::vector<GifFrame> frames;
};

// Open GIFs by number; a saved GIF leaves its slot null for the next gif_open.
std::vector<std::unique_ptr<OpenGif>> g_Gifs;

// Each GIF encodes into its own grow buffer, whose number is the user data.
int32_t GifBufferOf(GifFileType* file) { return int32_t(reinterpret_cast<intptr_t>(file->UserData)); }

// The GIF holds a use of its buffer while it is open, so a script cannot delete
// the number and have the GIF written into a buffer made in its place.
void HoldBuffer(int32_t index, int32_t change) {
  MutexGuard guard(Buffer_AllocMutex());
  if (IBuffer* b = Buffer_Get(index)) b->useCount += change;
}

int WriteToBuffer(GifFileType* file, const GifByteType* bytes, int count) {
  Buffer_WriteRaw(GifBufferOf(file), bytes, count);
  return count;
}

int32_t TakeSlot() {
  for (size_t i = 0; i < g_Gifs.size(); ++i) {
    if (g_Gifs[i] == nullptr) return int32_t(i);
  }
  const size_t first = g_Gifs.size();
  g_Gifs.resize(first == 0 ? 1 : first * 2);
  return int32_t(first);
}

OpenGif* GifOf(int32_t number) {
  if (number < 0 || size_t(number) >= g_Gifs.size()) return nullptr;
  return g_Gifs[size_t(number)].get();
}

void FixedPalette(GifColorType (&colours)[256]) {
  for (int32_t i = 0; i < 256; ++i) {
    const GifPaletteEntry e = GifFixedPaletteColour(i);
    colours[i] = GifColorType{e.red, e.green, e.blue};
  }
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  if (argc < 2) {
    Code_Error("gif_open: must specify dimensions for gif");
    return;
  }
  const int32_t width = QkGetInt32(args, 0);
  const int32_t height = QkGetInt32(args, 1);
  // A GIF keeps its sizes in 16 bits; anything else would write a damaged file.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    Code_Error("gif_open: dimensions %d x %d are outside 1..65535", width, height);
    return;
  }
  // Every frame is captured into buffers of the GIF's size, four bytes a pixel
  // and more: past 8192 x 8192 pixels they would take gigabytes.
  if (int64_t(width) * int64_t(height) > kGifMostPixels) {
    Code_Error("gif_open: dimensions %d x %d are more than %lld pixels", width, height,
               static_cast<long long>(kGifMostPixels));
    return;
  }
  auto gif = std::make_unique<OpenGif>();
  gif->width = width;
  gif->height = height;
  if (argc >= 3) {
    const uint32_t colour = QkGetUint32(args, 2);
    gif->background = GifFixedPaletteIndex(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
  }
  const int32_t buffer = Buffer_Create(16384, BUFFER_GROW, 1);
  if (buffer < 0) return;
  int error = 0;
  gif->file = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), WriteToBuffer, &error);
  if (gif->file == nullptr) {
    Buffer_Delete(buffer);
    return;
  }
  HoldBuffer(buffer, 1);
  const int32_t slot = TakeSlot();
  g_Gifs[size_t(slot)] = std::move(gif);
  Result_SetReal(result, slot);
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  OpenGif* gif = GifOf(QkGetInt32(args, 0));
  const int32_t surface = QkGetInt32(args, 1);
  if (gif == nullptr || !GR_Surface_Exists(surface)) return;
  const int32_t format = GR_Surface_GetFormat(surface);
  if (format != kSurfaceRGBA8) {
    g_Console->Output("gif_add_surface - can't add surface with format %s, must be %s\n", GR_Surface_FormatName(format),
                      GR_Surface_FormatName(kSurfaceRGBA8));
    return;
  }
  const int32_t delay = QkGetInt32(args, 2);
  int32_t x = 0, y = 0;
  if (argc >= 5) {
    x = QkGetInt32(args, 3);
    y = QkGetInt32(args, 4);
  }
  // Mode 0 is the fixed palette; the others train with a sampling factor.
  const int32_t mode = argc >= 6 ? QkGetInt32(args, 5) : -1;
  const int32_t sampling = mode == 1 ? 30 : mode == 3 ? 1 : 10;
  const int32_t width = gif->width, height = gif->height;
  const size_t pixels = size_t(width) * size_t(height);
  if (mode != 0 && pixels < size_t(kGifMinQuantisedPixels)) {
    Code_Error("Gif too small");
    return;
  }
  Texture* texture = GR_Surface_GetDeviceTexture(surface);
  const int32_t sw = GR_Surface_GetWidth(surface), sh = GR_Surface_GetHeight(surface);
  uint8_t* read = texture != nullptr ? Graphics::ReadSurfacePixels(texture, 0, 0, sw, sh) : nullptr;
  if (read == nullptr) {
    Result_SetReal(result, 0);
    return;
  }
  // The captured region, black where it leaves the surface.
  std::vector<uint8_t> region(pixels * 4, 0);
  std::vector<bool> inside(pixels, false);
  for (int32_t j = 0; j < height; ++j) {
    const int64_t sy = int64_t(y) + j;
    if (sy < 0 || sy >= sh) continue;
    for (int32_t i = 0; i < width; ++i) {
      const int64_t sx = int64_t(x) + i;
      if (sx < 0 || sx >= sw) continue;
      const size_t at = size_t(j) * size_t(width) + size_t(i);
      std::memcpy(&region[at * 4], read + (size_t(sy) * size_t(sw) + size_t(sx)) * 4, 4);
      inside[at] = true;
    }
  }
  MemoryManager::Free(read);

  GifFrame frame;
  frame.delay = delay;
  frame.raster.resize(pixels);
  if (mode == 0) {
    FixedPalette(frame.palette);
    for (size_t at = 0; at < pixels; ++at) {
      const uint8_t* p = &region[at * 4];
      frame.raster[at] = inside[at] ? GifFixedPaletteIndex(p[0], p[1], p[2]) : gif->background;
    }
  } else {
    GifQuantised quantised;
    Gif_Quantise(region.data(), int32_t(pixels), sampling, &quantised);
    for (int32_t i = 0; i < 256; ++i) {
      frame.palette[i] = GifColorType{quantised.palette[i].red, quantised.palette[i].green, quantised.palette[i].blue};
    }
    frame.raster = std::move(quantised.indices);
  }
  gif->frames.push_back(std::move(frame));
  Result_SetReal(result, 0);
}

// Loops for ever, then the frame's delay without a transparent colour; every
// frame carries both.
bool PutFrameExtensions(GifFileType* file, int32_t delay) {
  static const uint8_t kLoop[] = {1, 0, 0};
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType controlBytes[4];
  const size_t controlLength = EGifGCBToExtension(&control, controlBytes);
  return EGifPutExtensionLeader(file, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(file, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(file, 3, kLoop) == GIF_OK && EGifPutExtensionTrailer(file) == GIF_OK &&
         EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(controlLength), controlBytes) == GIF_OK;
}

// Writes the whole file: the screen with the fixed palette, then each frame
// with its extensions and its own colour table.
bool Encode(const OpenGif& gif) {
  GifFileType* file = gif.file;
  EGifSetGifVersion(file, true);
  GifColorType fixed[256];
  FixedPalette(fixed);
  ColorMapObject* screen = GifMakeMapObject(256, fixed);
  const bool ok = screen != nullptr &&
                  EGifPutScreenDesc(file, gif.width, gif.height, 8, gif.background, screen) == GIF_OK;
  GifFreeMapObject(screen);
  if (!ok) return false;
  for (const GifFrame& frame : gif.frames) {
    ColorMapObject* map = GifMakeMapObject(256, frame.palette);
    bool written = map != nullptr && PutFrameExtensions(file, frame.delay) &&
                   EGifPutImageDesc(file, 0, 0, gif.width, gif.height, false, map) == GIF_OK;
    GifFreeMapObject(map);
    for (int32_t row = 0; written && row < gif.height; ++row) {
      written = EGifPutLine(file, const_cast<GifPixelType*>(&frame.raster[size_t(row) * size_t(gif.width)]),
                            gif.width) == GIF_OK;
    }
    if (!written) return false;
  }
  return true;
}

// Encodes the GIF into its buffer and frees it; the buffer number, or -1.
int32_t Finish(int32_t number) {
  std::unique_ptr<OpenGif> gif = std::move(g_Gifs[size_t(number)]);
  const int32_t buffer = GifBufferOf(gif->file);
  const bool encoded = Encode(*gif);
  int error = 0;
  // Closing writes the trailer and frees the encoder whatever happened before.
  const bool closed = EGifCloseFile(gif->file, &error) == GIF_OK;
  HoldBuffer(buffer, -1);
  if (!encoded || !closed) {
    Buffer_Delete(buffer);
    return -1;
  }
  return buffer;
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, -1);
  const int32_t number = QkGetInt32(args, 0);
  if (GifOf(number) == nullptr) return;
  const char* name = QkGetString(args, 1);
  const int32_t buffer = Finish(number);
  if (buffer < 0) return;
  IBuffer* b = Buffer_Get(buffer);
  const bool saved = b != nullptr && b->Save(name, 0, -1);
  Buffer_Delete(buffer);
  if (!saved) {
    g_Console->Output("gif_save - could not write %s\n", name != nullptr ? name : "");
    return;
  }
  Result_SetReal(result, 0);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t number = QkGetInt32(args, 0);
  Result_SetReal(result, GifOf(number) != nullptr ? Finish(number) : -1);
}

const BuiltinRow kGifRows[] = {
    {"gif_open", F_GifOpen, -1},
    {"gif_add_surface", F_GifAddSurface, 3},
    {"gif_save", F_GifSave, 2},
    {"gif_save_buffer", F_GifSaveBuffer, 1},
};

}  // namespace

BuiltinGroup Gif_Builtins() { return BuiltinGroup_Of(kGifRows); }

void Gif_CloseAll() {
  for (std::unique_ptr<OpenGif>& gif : g_Gifs) {
    if (gif == nullptr) continue;
    const int32_t buffer = GifBufferOf(gif->file);
    int error = 0;
    EGifCloseFile(gif->file, &error);  // what it writes goes with the buffer
    HoldBuffer(buffer, -1);
    Buffer_Delete(buffer);
    gif.reset();
  }
  g_Gifs.clear();
}
