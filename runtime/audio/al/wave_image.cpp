// Uploads of whole sounds held in memory: a RIFF/WAVE image (read in place, never
// copied, and never past its end) or raw PCM.
#include <cstring>

#include "runtime/audio/al/al_buffer.h"
#include "runtime/audio/al/al_error.h"

namespace {

uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int32_t PcmFormat(int32_t channels, int32_t bits) {
  if (channels == 1 && bits == 8) return 0x1100;
  if (channels == 1 && bits == 16) return 0x1101;
  if (channels == 2 && bits == 8) return 0x1102;
  if (channels == 2 && bits == 16) return 0x1103;
  return 0;
}

// A buffer made for an upload that then fails is deleted again, so a refused image
// leaves nothing behind.
int32_t Upload(const void* data, uint32_t size, int32_t format, int32_t rate) {
  int32_t id = 0;
  qkalGenBuffers(1, &id);
  if (qkalGetError() != 0 || id == 0) return 0;
  qkalBufferData(id, format, data, int32_t(size), rate);
  if (qkalGetError() != 0) {
    qkalDeleteBuffers(1, &id);
    return 0;
  }
  return id;
}

}  // namespace

int32_t Audio_CreateBufferFromWave(const uint8_t* image, uint32_t size) {
  if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) return 0;
  bool haveFmt = false;
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  uint64_t offset = 12;
  while (offset + 8 <= size) {
    const uint8_t* chunk = image + offset;
    uint32_t chunkSize = Read32(chunk + 4);
    const uint8_t* body = chunk + 8;
    uint64_t bodyOffset = offset + 8;
    if (bodyOffset + chunkSize > size) return 0;  // would run past the image
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return 0;
      if (Read16(body) != 1) return 0;  // integer PCM only
      channels = Read16(body + 2);
      rate = Read32(body + 4);
      bits = Read16(body + 14);
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFmt) return 0;
      int32_t format = PcmFormat(channels, bits);
      if (format == 0) return 0;
      return Upload(body, chunkSize, format, int32_t(rate));
    }
    offset = bodyOffset + chunkSize + (chunkSize & 1);
  }
  return 0;
}

int32_t Audio_CreateBufferFromPCM(const void* data, int32_t size, int32_t channels, int32_t bits, int32_t sampleRate) {
  int32_t format = PcmFormat(channels, bits);
  if (format == 0 || size <= 0) return 0;
  return Upload(data, uint32_t(size), format, sampleRate);
}
