/*
 * Keeps pixels in memory-manager blocks that begin with a header describing them, so one block can
 * be copied or handed over whole. A bitmap has no block until its first Lock, which sizes it from
 * the width, height and format set beforehand; CopyFrom and Attach instead take the size from a
 * block's header. BitmapLoader keeps one 32-bit block and gives out copies of it through Attach.
 * Whichever object holds a block frees it.
 */
#include "runtime/platform/bitmap.h"

#include <cstring>
#include <new>

#include "runtime/platform/memory_manager.h"

namespace {

int32_t BitsOf(int32_t format) {
  switch (format) {
    case BITMAP_FORMAT_1: return 1;
    case BITMAP_FORMAT_4: return 4;
    case BITMAP_FORMAT_8: return 8;
    case BITMAP_FORMAT_15: return 15;
    case BITMAP_FORMAT_16: return 16;
    case BITMAP_FORMAT_24: return 24;
    default: return 32;
  }
}

// The inverse of BitsOf, used to recover a format from a copied header; an unlisted depth becomes
// 32 bits.
int32_t FormatOf(int32_t bits) {
  switch (bits) {
    case 1: return BITMAP_FORMAT_1;
    case 4: return BITMAP_FORMAT_4;
    case 8: return BITMAP_FORMAT_8;
    case 15: return BITMAP_FORMAT_15;
    case 16: return BITMAP_FORMAT_16;
    case 24: return BITMAP_FORMAT_24;
    default: return BITMAP_FORMAT_32;
  }
}

BitmapHeader* HeaderOf(uint8_t* block) { return reinterpret_cast<BitmapHeader*>(block); }

// Leaves the file size, reserved and trailing fields alone, so callers pass a zeroed block.
void FillHeader(uint8_t* block, int32_t width, int32_t height, int32_t bits) {
  BitmapHeader* h = HeaderOf(block);
  h->pixelOffset = kBitmapHeaderSize;
  h->infoSize = 40;
  h->width = width;
  h->height = height;
  h->planes = 1;
  h->bitsPerPixel = uint16_t(bits);
  h->compression = 0;
}

}  // namespace

// Not derived from BitsOf, because a 15-bit pixel still occupies two bytes: 10 pixels take 20
// bytes, where 10 * 15 / 8 would give 18.
int32_t Bitmap_Pitch(int32_t width, int32_t format) {
  switch (format) {
    case BITMAP_FORMAT_1: return width / 8;
    case BITMAP_FORMAT_4: return width / 2;
    case BITMAP_FORMAT_8: return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16: return 2 * width;
    case BITMAP_FORMAT_24: return 3 * width;
    default: return 4 * width;
  }
}

TBitmap* TBitmap::Create() { return new (std::nothrow) TBitmap(); }

TBitmap::~TBitmap() { Free(); }

void TBitmap::SetWidth(int32_t width) {
  width_ = width;
  pitch_ = Bitmap_Pitch(width_, format_);
  ++changes_;
}

void TBitmap::SetHeight(int32_t height) {
  height_ = height;
  pitch_ = Bitmap_Pitch(width_, format_);
  ++changes_;
}

void TBitmap::SetFormat(int32_t format) {
  format_ = format;
  pitch_ = Bitmap_Pitch(width_, format_);
  ++changes_;
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPixels, int32_t* pitch) {
  if (block_ == nullptr) {
    // Computed in 64 bits so that the limit test below sees the real size. A 10 x 4 bitmap at 24
    // bits has a pitch of 30 and needs 4 * 30 + 52 = 172 bytes; its row 2 starts at byte 52 + 60 =
    // 112.
    const int64_t size = int64_t(height_) * int64_t(pitch_) + kBitmapHeaderSize;
    if (height_ < 0 || pitch_ < 0 || size > INT32_MAX) return nullptr;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, true));
    if (block == nullptr) return nullptr;
    // The whole header, not only the pixel offset: a copy of this bitmap reads
    // its size and format from it.
    FillHeader(block, width_, height_, BitsOf(format_));
    block_ = block;
    blockSize_ = int32_t(size);
    pixels_ = block + kBitmapHeaderSize;
    ++changes_;
  }
  if (pitch != nullptr) *pitch = pitch_;
  if (rowPixels != nullptr) *rowPixels = pixels_ + int64_t(row) * pitch_;
  return pixels_;
}

// Sets neither the format nor the pitch; both callers do that afterwards.
void TBitmap::TakeBlock(uint8_t* block, int32_t size) {
  block_ = block;
  blockSize_ = size;
  const BitmapHeader* h = HeaderOf(block);
  pixels_ = block + h->pixelOffset;
  width_ = h->width;
  height_ = h->height;
}

void TBitmap::CopyFrom(IBitmap* source) {
  Free();
  if (source == nullptr) return;
  width_ = source->GetWidth();
  height_ = source->GetHeight();
  auto* from = dynamic_cast<TBitmap*>(source);
  // A source of another class, or one without a block, passes on only its width and height; this
  // bitmap's format stays and a later Lock allocates the pixels.
  if (from != nullptr && from->block_ != nullptr) {
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(from->blockSize_), __FILE__, __LINE__, false));
    if (block != nullptr) {
      std::memcpy(block, from->block_, size_t(from->blockSize_));
      TakeBlock(block, from->blockSize_);
      format_ = FormatOf(HeaderOf(block)->bitsPerPixel);
    }
  }
  pitch_ = Bitmap_Pitch(width_, format_);
  ++changes_;
}

// Width, height, format and pitch survive, so the next Lock allocates a block of the same shape.
void TBitmap::Free() {
  if (block_ != nullptr) MemoryManager::Free(block_);
  block_ = nullptr;
  pixels_ = nullptr;
  blockSize_ = 0;
  ++changes_;
}

void TBitmap::Attach(uint8_t* block, int32_t size) {
  // Attaching the block already held must not free it, since it is taken up again below.
  if (block_ != nullptr && block_ != block) MemoryManager::Free(block_);
  block_ = pixels_ = nullptr;
  blockSize_ = 0;
  // A null or too short block is not taken over: the bitmap ends without pixels and the block
  // stays the caller's.
  if (block != nullptr && size >= kBitmapHeaderSize) TakeBlock(block, size);
  format_ = BITMAP_FORMAT_32;
  pitch_ = 4 * width_;
  ++changes_;
}

BitmapLoader* BitmapLoader::Create(const uint32_t* pixels, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return nullptr;
  const int64_t bytes = int64_t(width) * int64_t(height) * 4;
  if (bytes + kBitmapHeaderSize > INT32_MAX) return nullptr;
  // Zeroed, so a null pixels argument yields an image of zero pixels.
  auto* block = static_cast<uint8_t*>(
      MemoryManager::Alloc(size_t(bytes + kBitmapHeaderSize), __FILE__, __LINE__, true));
  if (block == nullptr) return nullptr;
  FillHeader(block, width, height, 32);
  if (pixels != nullptr && bytes > 0) std::memcpy(block + kBitmapHeaderSize, pixels, size_t(bytes));
  auto* loader = new (std::nothrow) BitmapLoader();
  if (loader == nullptr) {
    // No loader owns the block yet, so no destructor would release it.
    MemoryManager::Free(block);
    return nullptr;
  }
  loader->block_ = block;
  loader->count_ = 1;
  return loader;
}

BitmapLoader::~BitmapLoader() {
  if (block_ != nullptr) MemoryManager::Free(block_);
}

IBitmap* BitmapLoader::GetBitmap(int32_t index) {
  if (index < 0 || index >= count_ || block_ == nullptr) return nullptr;
  const BitmapHeader* h = HeaderOf(block_);
  const int32_t size = kBitmapHeaderSize + h->width * h->height * 4;
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, block_, size_t(size));
  TBitmap* bitmap = TBitmap::Create();
  if (bitmap == nullptr) {
    MemoryManager::Free(copy);
    return nullptr;
  }
  // The bitmap now owns the copy and can outlive the loader.
  bitmap->Attach(copy, size);
  return bitmap;
}
