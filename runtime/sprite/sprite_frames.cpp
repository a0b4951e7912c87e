// Sprites made at run time: frames kept as bitmaps with one texture and one
// owned page entry each, and loading them from decoded or encoded images.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include "runtime/gfx/dds_decode.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/bitmap.h"
#include "runtime/platform/console.h"
#include "runtime/sprite/sprite.h"

// Each slot goes back to -1 but stays in the vector, so a second call finds nothing left to free.
void CSprite::FreeTextures() {
  for (int32_t& id : frameTextures) {
    if (id != -1) GR_Texture_Free(id);
    id = -1;
  }
}

// Old textures go first, so this can be called again after any change to the bitmaps. Afterwards
// frameTextures has one slot per bitmap at the same index, or a single slot for a raw frame.
// Without a device the slots stay at -1, and BuildOwnedEntries copies that -1 into the entries. A
// sprite on data pages returns early and gets no textures of its own.
void CSprite::CreateTextures(bool rawUpload, bool mipFlag) {
  FreeTextures();
  if (onDataPages) return;
  const bool raw = rawUpload && m_rawFrame.block != nullptr;
  frameTextures.assign(raw ? 1 : frameBitmaps.size(), -1);
  // Without a device there is nothing to upload to; the bitmaps still serve
  // masks, copies and saving.
  if (!GR_D3D_Running()) return;
  if (raw) {
    // The texture keeps a copy of the whole block, header included, and
    // decodes it (or, for data no decoder reads, only measures it) when it is
    // uploaded: the DDS header gives the levels `mipFlag` tells of. Raw texels
    // uploaded as they are would leave a texture without its image once the
    // block is forgotten.
    static_cast<void>(mipFlag);
    frameTextures[0] = GR_Texture_CreateFromEncodedCopy(m_rawFrame.block, int32_t(m_rawFrame.length));
    if (preload && frameTextures[0] >= 0) GR_Texture_GetIfResident(frameTextures[0]);
    return;
  }
  for (size_t i = 0; i < frameBitmaps.size(); ++i) {
    frameTextures[i] = GR_Texture_CreateFromBitmap(&frameBitmaps[i]);
    if (preload && frameTextures[i] >= 0) GR_Texture_GetIfResident(frameTextures[i]);
  }
}

// Call this after CreateTextures: the texture ids are copied into the entries here, so entries
// built earlier would go on naming freed textures.
void CSprite::BuildOwnedEntries() {
  if (onDataPages) return;
  // Tracking goes by the address of the first entry, so the old array must be forgotten before
  // assign can move or overwrite it.
  if (!ownedEntries.empty()) TextureHandle_ForgetEntries(ownedEntries.data());
  // The raw frame of a DDS or raw texture load stands for its one bitmap.
  const bool raw = m_rawFrame.block != nullptr;
  const size_t count = raw ? 1 : frameBitmaps.size();
  // The vector gets its full size before the loop takes addresses. Growing it entry by entry could
  // move the storage and leave the pointers in frameEntries dangling.
  ownedEntries.assign(count, TPageEntry{});
  frameEntries.clear();
  for (size_t i = 0; i < count; ++i) {
    const int16_t w = int16_t(raw ? m_rawFrame.width : frameBitmaps[i].GetWidth());
    const int16_t h = int16_t(raw ? m_rawFrame.height : frameBitmaps[i].GetHeight());
    const int32_t texture = i < frameTextures.size() ? frameTextures[i] : -1;
    // The entry covers the whole texture, uncropped and unscaled: a 32 by 48 bitmap on texture 7
    // gives {0, 0, 32, 48, 0, 0, 32, 48, 32, 48, 7}.
    ownedEntries[i] = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)};
    frameEntries.push_back(&ownedEntries[i]);
  }
  // Scripts get these entries as texture handles.
  TextureHandle_TrackEntries(ownedEntries.data(), ownedEntries.size());
}

// Puts all the given entries on one texture, whatever texture they named before. A null array
// gives no entries, whatever the count. The id is not added to frameTextures here, so FreeTextures
// does not free it on account of this call.
void CSprite::TakeOwnedEntries(const TPageEntry* entries, int32_t count, int32_t texture) {
  if (!ownedEntries.empty()) TextureHandle_ForgetEntries(ownedEntries.data());
  ownedEntries.assign(entries, entries + (entries != nullptr ? count : 0));
  frameEntries.clear();
  for (TPageEntry& e : ownedEntries) {
    e.texture = int16_t(texture);
    frameEntries.push_back(&e);
  }
  TextureHandle_TrackEntries(ownedEntries.data(), ownedEntries.size());
}

// Unlike TakeOwnedEntries, this keeps the texture each entry names. The pointers in frameEntries
// are rebuilt because the assignment can move the storage. frameCount is left alone: Merge raises
// it itself after calling this.
void CSprite::SetOwnedEntries(const std::vector<TPageEntry>& entries) {
  if (!ownedEntries.empty()) TextureHandle_ForgetEntries(ownedEntries.data());
  ownedEntries = entries;
  frameEntries.clear();
  for (TPageEntry& e : ownedEntries) frameEntries.push_back(&e);
  TextureHandle_TrackEntries(ownedEntries.data(), ownedEntries.size());
}

namespace {

// Decoded pixels seen as one 32-bit bitmap, without a copy.
class PixelsBitmap : public IBitmap {
 public:
  // Only the pointer is kept, so the pixels must outlive this object.
  PixelsBitmap(const uint8_t* rgba, int32_t width, int32_t height) : m_pixels(rgba), m_width(width), m_height(height) {}
  void SetWidth(int32_t) override {}
  int32_t GetWidth() override { return m_width; }
  void SetHeight(int32_t) override {}
  int32_t GetHeight() override { return m_height; }
  void SetFormat(int32_t) override {}
  int32_t GetFormat() override { return BITMAP_FORMAT_32; }
  uint8_t* Lock(int32_t row, uint8_t** rowPixels, int32_t* pitch) override {
    uint8_t* pixels = const_cast<uint8_t*>(m_pixels);
    // Rows are packed with no padding: at width 10 the pitch is 40 bytes and row 2 starts at byte
    // 80. The return value is the start of the image, not of the row.
    if (rowPixels != nullptr) *rowPixels = pixels + size_t(row) * size_t(m_width) * 4;
    if (pitch != nullptr) *pitch = m_width * 4;
    return pixels;
  }
  void Unlock() override {}
  void CopyFrom(IBitmap*) override {}
  // The pixels belong to whoever passed them in, so there is nothing to release here.
  void Free() override {}
  int32_t Reserved() override { return 0; }
  void Attach(uint8_t*, int32_t) override {}

 private:
  const uint8_t* m_pixels;
  int32_t m_width, m_height;
};

// The loader of one decoded image.
class PixelsLoader : public IBitmapLoader {
 public:
  PixelsLoader(const uint8_t* rgba, int32_t width, int32_t height) : m_rgba(rgba), m_width(width), m_height(height) {}
  int32_t Query() override { return 0; }
  // Null pixels or an empty size count as no image. GetBitmap then returns null, which LoadStrip
  // takes as a failed load.
  int32_t GetCount() override { return m_rgba != nullptr && m_width > 0 && m_height > 0 ? 1 : 0; }
  IBitmap* GetBitmap(int32_t index) override {
    // Each call makes a new object that the caller owns; LoadStrip and LoadFrames hold it in a
    // unique_ptr.
    return index == 0 && GetCount() == 1 ? new PixelsBitmap(m_rgba, m_width, m_height) : nullptr;
  }

 private:
  const uint8_t* m_rgba;
  int32_t m_width, m_height;
};

}  // namespace

// Cuts one image into count frames side by side. Only the bitmaps, size and flags are set here;
// textures, entries, box and masks are left to the caller, as LoadFromPixels does.
void CSprite::LoadStrip(IBitmapLoader* loader, bool removeBack, bool smooth, int32_t count, bool keepAlpha) {
  const std::unique_ptr<IBitmap> image(loader != nullptr ? loader->GetBitmap(0) : nullptr);
  // Name and index are carried across Clear, so the sprite keeps its identity while its contents
  // are replaced.
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  transparent = removeBack;
  this->smooth = smooth;
  if (count < 1) count = 1;
  // Kept alpha comes as it is: no keying, no softening.
  const CBitmap32 whole(image.get(), removeBack && !keepAlpha, smooth && !keepAlpha, keepAlpha);
  if (!whole.HasPixels()) {
    g_Console->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
  } else {
    const int32_t w = whole.GetWidth();
    // The division drops the remainder: a strip 100 wide with count 3 gives frames 33 wide at 0,
    // 33 and 66, and the last column is unused. With width 2 and count 5 the quotient 0 becomes 1,
    // and two frames are cut.
    width = std::max(w / count, 1);
    height = whole.GetHeight();
    // A strip narrower than its frame count gives frames of one column, as
    // many as fit.
    const int32_t frames = std::min(count, w);
    for (int32_t i = 0; i < frames; ++i) frameBitmaps.emplace_back(whole, i * width, 0, width, height);
    frameCount = frames;
  }
}

// Takes one frame from each image of the loader. The sprite's size comes from the first frame, and
// the others are not resized to it here.
void CSprite::LoadFrames(IBitmapLoader* loader, bool removeBack, bool smooth) {
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  transparent = removeBack;
  this->smooth = smooth;
  const int32_t count = loader != nullptr ? std::max(loader->GetCount(), 0) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const std::unique_ptr<IBitmap> image(loader->GetBitmap(i));
    // An image the loader does not deliver still takes its place in the list, so frame numbers
    // match the loader's and frameCount matches the bitmaps.
    frameBitmaps.emplace_back(image.get(), removeBack, smooth);
  }
  frameCount = count;
  if (!frameBitmaps.empty()) {
    width = std::max(frameBitmaps[0].GetWidth(), 1);
    height = std::max(frameBitmaps[0].GetHeight(), 1);
  }
}

// The pixels are borrowed and need to last only until this returns; LoadFromImageData releases
// them straight afterwards.
void CSprite::LoadFromPixels(const uint8_t* rgba, int32_t w, int32_t h, int32_t count, bool precise,
                             bool removeBack, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  PixelsLoader loader(rgba, w, h);
  if (loader.GetCount() > 1) {
    LoadFrames(&loader, removeBack, smooth);
  } else {
    LoadStrip(&loader, removeBack, smooth, count, keepAlpha);
  }
  // These settings come after loading, because the loaders begin with Clear, and before
  // CreateTextures, which reads preload.
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  preload = true;
  collisionKind = precise ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECT;
  originX = xOrigin;
  originY = yOrigin;
  CreateTextures(false, false);
  BuildOwnedEntries();
  ComputeBoundingBox();
  BuildMasks();
}

// Makes a sprite of one frame held only as a texture, with no bitmap. AssignFrom and Merge then
// copy its texture and entry instead of going through bitmaps.
bool CSprite::LoadRawFrame(const RawFrame& frame, int32_t format, bool mipFlag, bool precise, int32_t xOrigin,
                           int32_t yOrigin) {
  // The checks come before any change, so a refused block leaves the sprite as it was. The length
  // limit is there because CreateTextures passes the length on as an int32_t.
  if (frame.width <= 0 || frame.height <= 0 || frame.length > size_t(INT32_MAX)) return false;
  FreeTextures();
  frameBitmaps.clear();
  frameEntries.clear();
  onDataPages = false;
  frameCount = 1;
  width = frame.width;
  height = frame.height;
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  preload = true;
  collisionKind = precise ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECT;
  originX = xOrigin;
  originY = yOrigin;
  rawFormat = format;
  // Set only for the next two calls: a non-null block makes CreateTextures and BuildOwnedEntries
  // work from the raw frame instead of the empty bitmap list.
  m_rawFrame = frame;
  CreateTextures(true, mipFlag);
  BuildOwnedEntries();
  m_rawFrame = RawFrame{};  // the block is the caller's
  ComputeBoundingBox();
  BuildMasks();
  return true;
}

bool CSprite::LoadFromDDS(const uint8_t* bytes, size_t length, bool precise, int32_t xOrigin, int32_t yOrigin) {
  DDSInfo info;
  if (!DDS_ReadHeader(bytes, length, &info)) return false;
  // The image data follows the header (148 bytes with the DX10 extension of
  // BC7 data, else 128): none there is data that cannot be extracted.
  const size_t header = info.format == kDDSFormatBC7 ? 148 : 128;
  // A length equal to the header is refused too, since no byte of image data would follow.
  if (length <= header) return false;
  return LoadRawFrame(RawFrame{bytes, length, info.width, info.height}, info.format, info.mipCount > 1, precise,
                      xOrigin, yOrigin);
}

bool CSprite::LoadFromRawTexture(const uint8_t* bytes, size_t length, bool precise, int32_t xOrigin,
                                 int32_t yOrigin) {
  // The kind no decoder reads: its size from the header, 24 bits each.
  if (length < 13) return false;
  // Three bytes, lowest first: 0x40, 0x01, 0x00 give 64 + 256 = 320. The result cannot be
  // negative, and LoadRawFrame refuses a zero size.
  const int32_t w = int32_t(bytes[7] | bytes[8] << 8 | bytes[9] << 16);
  const int32_t h = int32_t(bytes[10] | bytes[11] << 8 | bytes[12] << 16);
  return LoadRawFrame(RawFrame{bytes, length, w, h}, kRawTextureFormat, false, precise, xOrigin, yOrigin);
}

// The leading bytes choose the path. The first two kinds keep their encoded block for the texture,
// so count, removeBack, smooth and keepAlpha have no effect on them. The others are decoded to
// pixels and go through LoadFromPixels.
bool CSprite::LoadFromImageData(const uint8_t* bytes, size_t length, int32_t count, bool precise, bool removeBack,
                                bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (bytes == nullptr || length < 4) return false;
  if (std::memcmp(bytes, "DDS ", 4) == 0) return LoadFromDDS(bytes, length, precise, xOrigin, yOrigin);
  if (Image_ReadLE32(bytes) == 0x5CA1AB13u) return LoadFromRawTexture(bytes, length, precise, xOrigin, yOrigin);
  int32_t w = 0, h = 0;
  uint8_t* pixels = nullptr;
  // Each decoder is paired with its own release function, and the pixels must go back through that
  // one.
  void (*release)(uint8_t*) = nullptr;
  if (PNG_IsPNG(bytes, length)) {
    pixels = PNG_Decode(bytes, length, &w, &h, 0);
    release = PNG_FreePixels;
  } else if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') {
    pixels = ReadGIF(bytes, length, &w, &h, false);
    release = GIF_FreePixels;
  } else if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    pixels = ReadJPEG(bytes, length, &w, &h);
    release = JPEG_FreePixels;
  }
  // Covers both data of no known kind and a failed decode, so release is never called while null.
  if (pixels == nullptr) return false;
  // An image without area leaves the sprite untouched, but its pixels are still released below.
  const bool usable = w > 0 && h > 0;
  if (usable) LoadFromPixels(pixels, w, h, count, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
  release(pixels);
  return usable;
}

void CSprite::ReplaceFromBitmap(IBitmap* bitmap, bool precise, bool removeBack, bool smooth, bool preloadFlag,
                                int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  frameCount = 1;
  // Kept alpha turns off keying and softening for this frame, while transparent and smooth below
  // still record what was asked for.
  CBitmap32 frame(bitmap, removeBack && !keepAlpha, smooth && !keepAlpha, keepAlpha);
  // The size is read before the frame is moved into the list, and is at least 1 by 1 even for an
  // empty bitmap.
  width = std::max(frame.GetWidth(), 1);
  height = std::max(frame.GetHeight(), 1);
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  transparent = removeBack;
  this->smooth = smooth;
  preload = preloadFlag;
  collisionKind = precise ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECT;
  originX = xOrigin;
  originY = yOrigin;
  frameBitmaps.push_back(std::move(frame));
  CreateTextures();
  BuildOwnedEntries();
  ComputeBoundingBox();
  BuildMasks();
}

// The first frame sets the sprite's size and later ones are resized to it: a 32 by 32 bitmap added
// to a 64 by 64 sprite becomes 64 by 64.
void CSprite::AddFrameFromBitmap(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha) {
  CBitmap32 frame(bitmap, removeBack && !keepAlpha, smooth && !keepAlpha, keepAlpha);
  if (frameCount <= 0) {
    width = std::max(frame.GetWidth(), 1);
    height = std::max(frame.GetHeight(), 1);
  }
  frame.Resize(width, height);
  // Frames and bitmaps stay one to one whatever came before.
  frameBitmaps.resize(size_t(std::max(frameCount, 0)));
  frameBitmaps.push_back(std::move(frame));
  frameCount = int32_t(frameBitmaps.size());
  // All textures are made anew, not just the added one, so texture ids read before this call no
  // longer hold.
  CreateTextures();
  BuildOwnedEntries();
  if (bboxMode != SPRITE_BBOX_AUTOMATIC) {
    ComputeBoundingBox();
  } else {
    bool all = true;
    for (const CBitmap32& b : frameBitmaps) all = all && b.HasPixels();
    // If some frame has no pixels, such as one the resize above padded in, the box stays as it
    // was.
    if (all) {
      float box[4];
      frameBitmaps.back().GetBoundingBox(&box[0], &box[1], &box[2], &box[3]);
      if (frameCount == 1) {
        bboxLeft = box[0], bboxTop = box[1], bboxRight = box[2], bboxBottom = box[3];
      } else {
        // The box only grows: with left and right at 4 and 20, a new frame spanning 2 to 18 gives
        // 2 to 20.
        bboxLeft = std::min(bboxLeft, box[0]), bboxTop = std::min(bboxTop, box[1]);
        bboxRight = std::max(bboxRight, box[2]), bboxBottom = std::max(bboxBottom, box[3]);
      }
    }
  }
  BuildMasks();
}

// All or nothing: the bitmaps are gathered aside and swapped in only when each frame could be
// read, so a failure leaves the old ones in place. Textures, entries and onDataPages are not
// touched; Sprite_Duplicate updates those itself.
bool CSprite::GenerateAllFrameBitmaps() {
  if (kind != SPRITE_KIND_BITMAP) return false;
  std::vector<CBitmap32> made;
  for (int32_t f = 0; f < frameCount; ++f) {
    CBitmap32 b = FrameBitmapOrPage(f);
    if (!b.HasPixels()) return false;
    made.push_back(std::move(b));
  }
  frameBitmaps.swap(made);
  return true;
}

TBitmap* CSprite::GetFrameBitmapForSave(int32_t frame) const {
  // The bitmap list can be shorter than frameCount: a sprite from LoadRawFrame has one frame and
  // no bitmaps.
  if (frame < 0 || frame >= frameCount || kind != SPRITE_KIND_BITMAP || size_t(frame) >= frameBitmaps.size()) {
    return nullptr;
  }
  return frameBitmaps[size_t(frame)].ToTBitmap();
}

std::unique_ptr<IBitmap> Sprite_PixelsAsBitmap(const void* pixels, int32_t width, int32_t height) {
  // The product is taken in 64 bits so that it cannot overflow, and the limit keeps the size at 4
  // bytes a pixel within an int32_t. 23170 by 23170 passes with 536,848,900 pixels; 23171 by 23171
  // exceeds 536,870,911 and gives null.
  if (pixels == nullptr || width <= 0 || height <= 0 || int64_t(width) * height > INT32_MAX / 4) return nullptr;
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(static_cast<const uint32_t*>(pixels), width, height));
  return std::unique_ptr<IBitmap>(loader != nullptr ? loader->GetBitmap(0) : nullptr);
}
