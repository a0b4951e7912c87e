// In-memory bitmaps: TBitmap, the plain bitmap behind IBitmap, and BitmapLoader,
// which hands out TBitmap copies of one 32-bit image behind IBitmapLoader. The
// graphics and sprite code move pixels between textures, surfaces and files
// through them.
//
// A bitmap's pixels live in one memory-manager block: a header laid out as a BMP
// file header without its two-byte signature followed by a BITMAPINFOHEADER
// (kBitmapHeaderSize bytes), then the rows, `pitch` bytes each, unpadded.
#pragma once

#include <cstdint>

// Pixel formats by bits per pixel: 1, 4, 8, 15, 16, 24 and 32.
enum BitmapFormat : int32_t {
  BITMAP_FORMAT_1 = 1,
  BITMAP_FORMAT_4 = 2,
  BITMAP_FORMAT_8 = 3,
  BITMAP_FORMAT_15 = 4,
  BITMAP_FORMAT_16 = 5,
  BITMAP_FORMAT_24 = 6,
  BITMAP_FORMAT_32 = 7,
};

// Header fields of a pixel block, by byte offset.
constexpr int32_t kBitmapHeaderSize = 52;  // the pixel offset of blocks made here
struct BitmapHeader {
  uint32_t fileSize;     // 0: not filled here
  uint32_t reserved;     // 4
  uint32_t pixelOffset;  // 8
  uint32_t infoSize;     // 12: 40
  int32_t width;         // 16
  int32_t height;        // 20
  uint16_t planes;       // 24: 1
  uint16_t bitsPerPixel; // 26
  uint32_t compression;  // 28: 0
  uint8_t rest[20];      // 32: the rest of the info header, not filled
};
static_assert(sizeof(BitmapHeader) == kBitmapHeaderSize, "the block header is 52 bytes");

// Bytes per row of a width in a format (rounded down, no padding).
int32_t Bitmap_Pitch(int32_t width, int32_t format);

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void SetWidth(int32_t width) = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHeight(int32_t height) = 0;
  virtual int32_t GetHeight() = 0;
  virtual void SetFormat(int32_t format) = 0;
  virtual int32_t GetFormat() = 0;
  // The pixels; *rowPixels = the start of `row` and *pitch the row length.
  virtual uint8_t* Lock(int32_t row, uint8_t** rowPixels, int32_t* pitch) = 0;
  virtual void Unlock() = 0;
  virtual void CopyFrom(IBitmap* source) = 0;
  virtual void Free() = 0;
  virtual int32_t Reserved() = 0;
  // Takes over a pixel block (header included) of `size` bytes.
  virtual void Attach(uint8_t* block, int32_t size) = 0;
};

class TBitmap : public IBitmap {
 public:
  // An empty bitmap: no block, 32 bits, 0 x 0, change count -1.
  static TBitmap* Create();
  ~TBitmap() override;

  void SetWidth(int32_t width) override;
  int32_t GetWidth() override { return width_; }
  void SetHeight(int32_t height) override;
  int32_t GetHeight() override { return height_; }
  void SetFormat(int32_t format) override;
  int32_t GetFormat() override { return format_; }
  // Allocates a zeroed block on first use.
  uint8_t* Lock(int32_t row, uint8_t** rowPixels, int32_t* pitch) override;
  void Unlock() override {}
  void CopyFrom(IBitmap* source) override;
  void Free() override;
  int32_t Reserved() override { return 0; }
  void Attach(uint8_t* block, int32_t size) override;

  const uint8_t* Block() const { return block_; }
  int32_t BlockSize() const { return blockSize_; }
  int32_t Pitch() const { return pitch_; }
  int32_t ChangeCount() const { return changes_; }

 private:
  TBitmap() = default;
  void TakeBlock(uint8_t* block, int32_t size);

  uint8_t* block_ = nullptr;
  uint8_t* pixels_ = nullptr;
  int32_t blockSize_ = 0;
  int32_t format_ = BITMAP_FORMAT_32;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
  int32_t changes_ = -1;
};

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual int32_t Query() = 0;
  virtual int32_t GetCount() = 0;
  // A new bitmap of image `index`, or null.
  virtual IBitmap* GetBitmap(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
 public:
  // A loader holding a copy of width x height 32-bit pixels; null when the
  // memory is refused or the size is negative.
  static BitmapLoader* Create(const uint32_t* pixels, int32_t width, int32_t height);
  ~BitmapLoader() override;

  int32_t Query() override { return 0; }
  int32_t GetCount() override { return count_; }
  IBitmap* GetBitmap(int32_t index) override;

 private:
  BitmapLoader() = default;

  uint8_t* block_ = nullptr;
  int32_t count_ = 0;
};
