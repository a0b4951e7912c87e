/*
 * Turns the raw bytes of one pixel into a script value, choosing the decoding by the format
 * number, and can then strip alpha from that value. Pixel_BytesOf and RValue_FromPixel switch over
 * the same formats, so a new one has to be added to both.
 */
#include "runtime/gfx/builtins/pixel_value.h"

#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/io/runner_interface.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"

namespace {

// Low byte first: the bytes 0x34 0x12 give 0x1234.
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

float ReadFloat(const uint8_t* p) {
  float f;
  // Copying avoids a misaligned float read from a byte pointer.
  std::memcpy(&f, p, sizeof f);
  return f;
}

// A 4-bit channel widened to 8 bits by the same truncating scale as the format's readers.
uint32_t Widen4(uint32_t n) {
  const auto v = static_cast<uint32_t>(double(n) / 15.0 * 255.0);
  return v > 255 ? 255 : v;
}

}  // namespace

int32_t Pixel_BytesOf(int32_t format) {
  switch (format) {
    case 6: case 10: return 4;
    case 9: case 11: case 13: return 2;
    case 12: return 1;
    case 14: return 8;
    case 15: return 16;
    default: return 0;
  }
}

int32_t RValue_FromPixel(RValue* result, const uint8_t* pixel, int32_t format) {
  RValue_Free(result);
  // Zero is stored first so that the exits for no data and for an unknown format leave a defined
  // result.
  RValue_SetReal(result, 0);
  if (pixel == nullptr) return 0;
  double four[4] = {0, 0, 0, 0};
  switch (format) {
    case 6: {
      uint32_t v;
      std::memcpy(&v, pixel, 4);
      RValue_SetReal(result, double(v));
      return 1;
    }
    case 11: {
      const uint32_t p = Read16(pixel);
      // Rearranges the nibbles so that bits 8 to 11 land in the lowest byte and bits 12 to 15 in
      // the highest: 0x0F00 becomes 0x000000FF.
      const uint32_t v = Widen4((p >> 8) & 0xF) | Widen4((p >> 4) & 0xF) << 8 | Widen4(p & 0xF) << 16 |
                         Widen4((p >> 12) & 0xF) << 24;
      RValue_SetReal(result, double(v));
      return 1;
    }
    case 12: RValue_SetReal(result, pixel[0]); return 1;
    case 13: RValue_SetReal(result, Read16(pixel)); return 1;
    // A one-channel float format still yields four items, the last three being zero.
    case 9: four[0] = Buffer_DecodeHalf(Read16(pixel)); break;
    case 10: four[0] = ReadFloat(pixel); break;
    case 14:
      for (int i = 0; i < 4; ++i) four[i] = Buffer_DecodeHalf(Read16(pixel + 2 * i));
      break;
    case 15:
      for (int i = 0; i < 4; ++i) four[i] = ReadFloat(pixel + 4 * i);
      break;
    default: return -1;
  }
  RValue_MakeRealArrayFrom(result, 4, four);
  return 1;
}

void Pixel_DropAlpha(RValue* value) {
  if (RValue_Kind(value) == VALUE_REAL) {
    // The cast is to 64 bits because a packed value can exceed a signed 32-bit integer: 0xFF0000FF
    // becomes 255.
    RValue_SetReal(value, double(static_cast<int64_t>(value->real) & 0xFFFFFF));
  } else if (RValue_Kind(value) == VALUE_ARRAY) {
    // The items are gathered before the value is replaced, since they are read from that same
    // value; a missing one counts as 0.
    double three[3];
    for (int i = 0; i < 3; ++i) {
      const RValue* element = RValue_GetElementPtr(value, i);
      three[i] = element != nullptr ? RValue_ToReal(element) : 0.0;
    }
    RValue_MakeRealArrayFrom(value, 3, three);
  }
}
