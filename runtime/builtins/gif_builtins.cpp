/*
 * Builds animated GIFs for scripts: a GIF is opened with a size, takes frames copied from
 * surfaces, and is then encoded as a whole to a file or a buffer. giflib holds the frames in
 * memory, and its output goes through a write callback into a grow buffer owned by that GIF.
 * Scripts hold a number that indexes a shared slot table, and saving empties the slot whether or
 * not the write succeeds, so a number must not be used after its save. Closing all GIFs discards
 * whatever was never saved.
 */
#include "runtime/builtins/gif_builtins.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/gif_quantise.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// Open GIFs by number; a saved GIF leaves its slot null for the next gif_open.
std::vector<GifFileType*> g_Gifs;

// Each GIF encodes into its own grow buffer, whose number is the user data.
int32_t GifBufferOf(GifFileType* gif) { return int32_t(reinterpret_cast<intptr_t>(gif->UserData)); }

// giflib compares the returned count with the one it asked for and takes a difference as a write
// error, so the full count has to come back.
int WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int count) {
  Buffer_WriteRaw(GifBufferOf(gif), bytes, count);
  return count;
}

// Gives the lowest free number, doubling the table (1, 2, 4, ...) when it is full. The slot stays
// null until the caller stores a GIF in it, so a second call before that would return the same
// number.
int32_t TakeSlot() {
  for (size_t i = 0; i < g_Gifs.size(); ++i) {
    if (g_Gifs[i] == nullptr) return int32_t(i);
  }
  const size_t first = g_Gifs.size();
  g_Gifs.resize(first == 0 ? 1 : first * 2, nullptr);
  return int32_t(first);
}

GifFileType* GifOf(int32_t number) {
  if (number < 0 || size_t(number) >= g_Gifs.size()) return nullptr;
  return g_Gifs[size_t(number)];
}

// giflib copies the colours into the new map, so the local array may go out of scope. The caller
// owns the map, which is null if the allocation fails.
ColorMapObject* MakeFixedPalette() {
  GifColorType colours[256];
  for (int32_t i = 0; i < 256; ++i) {
    const GifPaletteEntry e = GifFixedPaletteColour(i);
    colours[i] = GifColorType{e.red, e.green, e.blue};
  }
  return GifMakeMapObject(256, colours);
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  if (argc < 2) {
    Code_Error("gif_open: must specify dimensions for gif");
    return;
  }
  const int32_t width = QkGetInt32(args, 0);
  const int32_t height = QkGetInt32(args, 1);
  // giflib keeps sizes in 16 bits; anything else would write a damaged file.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    Code_Error("gif_open: dimensions %d x %d are outside 1..65535", width, height);
    return;
  }
  uint8_t background = 0;
  if (argc >= 3) {
    const uint32_t colour = QkGetUint32(args, 2);
    // The colour has red in its lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue. The
    // screen descriptor stores a palette index rather than a colour, hence the lookup.
    background = GifFixedPaletteIndex(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
  }
  const int32_t buffer = Buffer_Create(16384, BUFFER_GROW, 1);
  if (buffer < 0) return;
  int error = 0;
  // The buffer number itself travels as the user data pointer. It is never dereferenced, only cast
  // back when the callback or the clean-up needs the buffer.
  GifFileType* gif = EGifOpen(reinterpret_cast<void*>(intptr_t(buffer)), WriteToBuffer, &error);
  if (gif == nullptr) {
    Buffer_Delete(buffer);
    return;
  }
  gif->SWidth = width;
  gif->SHeight = height;
  gif->SColorResolution = 8;
  gif->SBackGroundColor = background;
  gif->SColorMap = MakeFixedPalette();
  const int32_t slot = TakeSlot();
  g_Gifs[size_t(slot)] = gif;
  Result_SetReal(result, slot);
}

// Loops for ever, then this frame's delay; every frame carries both.
bool AddFrameExtensions(GifFileType* gif, SavedImage* frame, int32_t delay) {
  // Sub-block id 1, then the loop count as a little-endian 16-bit number, where 0 means repeat
  // without end.
  static const uint8_t kLoop[] = {1, 0, 0};
  static const char kNetscape[] = "NETSCAPE2.0";
  // The length 11 leaves out the string's terminator: eight characters of application name and
  // three of authentication code.
  if (GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                           const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(kNetscape))) != GIF_OK ||
      GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3,
                           const_cast<uint8_t*>(kLoop)) != GIF_OK) {
    return false;
  }
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  control.UserInputFlag = false;
  // GIF delays count hundredths of a second, so 5 shows the frame for 50 ms.
  control.DelayTime = delay;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  return EGifGCBToSavedExtension(&control, gif, gif->ImageCount - 1) == GIF_OK;
}

// Drops the last frame again (giflib has no call for it).
void DropLastFrame(GifFileType* gif) {
  SavedImage* frame = &gif->SavedImages[gif->ImageCount - 1];
  GifFreeMapObject(frame->ImageDesc.ColorMap);
  frame->ImageDesc.ColorMap = nullptr;
  free(frame->RasterBits);
  frame->RasterBits = nullptr;
  GifFreeExtensions(&frame->ExtensionBlockCount, &frame->ExtensionBlocks);
  --gif->ImageCount;
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(result, -1);
  GifFileType* gif = GifOf(QkGetInt32(args, 0));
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
  // The offset counts only when both x and y are given; with four arguments the region still
  // starts at 0, 0.
  if (argc >= 5) {
    x = QkGetInt32(args, 3);
    y = QkGetInt32(args, 4);
  }
  // Mode 0 uses the fixed palette and every other mode quantises. Mode 1 samples with 30, mode 3
  // with 1, and the rest, including a missing mode, with 10.
  int32_t sampling = 10;
  const int32_t mode = argc >= 6 ? QkGetInt32(args, 5) : -1;
  if (mode == 1) sampling = 30;
  if (mode == 3) sampling = 1;
  const int32_t width = gif->SWidth, height = gif->SHeight;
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
    // The sum is taken in 64 bits so that a script's extreme offset cannot overflow. With x = -1
    // and a surface 3 wide, a GIF 4 wide skips column 0 and fills columns 1 to 3 from surface
    // columns 0 to 2.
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

  // Allocated with malloc because the raster ends up owned by the saved frame, whose memory is
  // released with free.
  auto* raster = static_cast<GifByteType*>(malloc(pixels));
  ColorMapObject* map = nullptr;
  if (raster == nullptr) return;
  if (mode == 0) {
    map = MakeFixedPalette();
    for (size_t at = 0; at < pixels; ++at) {
      const uint8_t* p = &region[at * 4];
      // Pixels beyond the surface take the background index here, while the quantised modes see
      // them as black.
      raster[at] = inside[at] ? GifFixedPaletteIndex(p[0], p[1], p[2]) : GifByteType(gif->SBackGroundColor);
    }
  } else {
    GifQuantised quantised;
    Gif_Quantise(region.data(), int32_t(pixels), sampling, &quantised);
    GifColorType colours[256];
    for (int32_t i = 0; i < 256; ++i) {
      colours[i] = GifColorType{quantised.palette[i].red, quantised.palette[i].green, quantised.palette[i].blue};
    }
    map = GifMakeMapObject(256, colours);
    std::memcpy(raster, quantised.indices.data(), pixels);
  }
  // Appends a blank frame and raises ImageCount. Until the map and raster are stored in the frame
  // they still belong to this function, so the failure branch frees both; afterwards DropLastFrame
  // does.
  SavedImage* frame = map != nullptr ? GifMakeSavedImage(gif, nullptr) : nullptr;
  if (frame == nullptr) {
    GifFreeMapObject(map);
    free(raster);
    return;
  }
  frame->ImageDesc.Left = 0;
  frame->ImageDesc.Top = 0;
  frame->ImageDesc.Width = width;
  frame->ImageDesc.Height = height;
  frame->ImageDesc.Interlace = false;
  frame->ImageDesc.ColorMap = map;
  frame->RasterBits = raster;
  if (!AddFrameExtensions(gif, frame, delay)) {
    DropLastFrame(gif);
    return;
  }
  Result_SetReal(result, 0);
}

// Encodes the GIF into its buffer and frees it; the buffer number, or -1.
int32_t Finish(int32_t number) {
  GifFileType* gif = GifOf(number);
  if (gif == nullptr) return -1;
  // The slot is emptied and the buffer number read before encoding, since the GIF is gone
  // afterwards. On success the buffer passes to the caller: gif_save deletes it, gif_save_buffer
  // hands its number to the script.
  g_Gifs[size_t(number)] = nullptr;
  const int32_t buffer = GifBufferOf(gif);
  // The whole-file writer closes (and frees) the GIF whether or not it succeeds.
  if (EGifSpew(gif) != GIF_OK) {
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
  Result_SetReal(result, Finish(QkGetInt32(args, 0)));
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
  for (GifFileType*& gif : g_Gifs) {
    if (gif == nullptr) continue;
    // The number must be read before the close frees the GIF, and the buffer deleted after it,
    // because closing still writes through the callback.
    const int32_t buffer = GifBufferOf(gif);
    int error = 0;
    EGifCloseFile(gif, &error);  // frees the GIF; what it writes goes with the buffer
    Buffer_Delete(buffer);
    gif = nullptr;
  }
  g_Gifs.clear();
}
