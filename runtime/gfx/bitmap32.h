// CBitmap32: a plain 32-bit image in main memory. Sprites made or edited at run
// time keep their frames in it: decoded images and read-back textures come in
// through its conversions (background keying, softened edges, alpha kept or
// made opaque), strips are cut into frames, frames are resized, masked and
// measured, and go back out as a TBitmap for saving.
//
// Each pixel word holds bytes 0..3 from its lowest to its highest byte (R, G,
// B as decoded images and surfaces give them, then alpha); rows run from the
// top, unpadded. A pixel is transparent when its alpha byte is 0.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

class CBitmap32 {
 public:
  // The byte length and the pixels, as one record.
  struct BitsRecord {
    int32_t byteLength;
    uint32_t* pixels;
  };

  CBitmap32() = default;
  CBitmap32(const CBitmap32& other);
  CBitmap32(CBitmap32&& other) noexcept;
  CBitmap32& operator=(const CBitmap32& other);
  CBitmap32& operator=(CBitmap32&& other) noexcept;
  // The rectangle (x, y, width, height) of the source; empty when it does not
  // lie wholly inside it.
  CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
  // Every pixel one colour (0xRRGGBB: its red lands in byte 0), opaque; sizes
  // below 1 become 1.
  CBitmap32(int32_t width, int32_t height, uint32_t colour);
  // A 24- or 32-bit bitmap made opaque; any other format, or none, gives an
  // empty bitmap. With removeBackground the bottom-left pixel's colour is
  // keyed out, and with smooth as well the cut-out edges are softened.
  CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth);
  // With keepAlpha a 32-bit bitmap's own alpha is kept (any other format gives
  // an empty bitmap); without it, the conversion above.
  CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha);
  // The same conversions from width x height pixel words laid out as a 32-bit
  // bitmap holds them (a decoder's or a surface's pixels).
  CBitmap32(const void* pixels, int32_t width, int32_t height, bool removeBackground, bool smooth, bool keepAlpha);
  virtual ~CBitmap32();

  bool HasPixels() const { return hasPixels_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  BitsRecord GetBitsRecord() const { return {byteLength_, pixels_}; }
  uint32_t* Pixels() { return pixels_; }
  const uint32_t* Pixels() const { return pixels_; }

  // Over the rows and columns both have, each alpha becomes the smaller of
  // itself and the mean of the mask pixel's bytes 0..2.
  void ApplyAlphaMask(const CBitmap32* mask);
  // Nearest pixel; nothing without pixels or when the size is the same.
  void Resize(int32_t width, int32_t height);
  // The columns and rows of the pixels that are not transparent; all 0 when
  // there are none.
  void GetBoundingBox(float* left, float* top, float* right, float* bottom) const;
  // A new 32-bit TBitmap holding a copy of the pixels; null without pixels.
  TBitmap* ToTBitmap() const;

 private:
  // Width x height pixels, uncleared; false (and no pixels) when refused.
  bool Allocate(int32_t width, int32_t height);
  void Release();
  void CopyRowsFrom(IBitmap* bitmap, bool keepAlpha);
  void Convert(bool removeBackground, bool smooth);
  void RemoveBackground();
  void SoftenEdges();

  bool hasPixels_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t byteLength_ = 0;
  uint32_t* pixels_ = nullptr;
};
