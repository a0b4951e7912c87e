// The decompressed form of a debug input recording, and its check. A frame
// holds, for each recorded mouse device (none, device 0, or all ten): x, y,
// last button, button, then held, released and pressed of buttons 1 to 5, then
// wheel up and wheel down (21 values); with the keyboard flag: last key, key,
// last char, the change n of the typed text's length and, when n > 0, the n new
// code points, then held, released and pressed of keys 0 to 255, then three 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kInputRecordingVersion = 20833;
constexpr int32_t kRecordMouseDevice0 = 1 << 0;
constexpr int32_t kRecordAllMice = 1 << 1;
constexpr int32_t kRecordKeyboard = 1 << 2;
// The largest recording a file may unpack to.
constexpr size_t kInputRecordingMaxBytes = size_t(256) << 20;

struct InputRecordingHeader {
  int32_t version = 0;
  uint32_t seed = 0, index = 0;
  uint32_t words[16] = {};
  int32_t reserved = 0;
  int32_t frameCount = 0;
  int32_t flags = 0;
  std::string text;
  size_t framesAt = 0;  // byte offset of the first frame
};

// Mouse devices a frame holds for these flags (0, 1 or 10).
int32_t InputRecording_DeviceCount(int32_t flags);

// Reads the header; false with the reason when the bytes cannot hold one. The
// version is read but not judged.
bool InputRecording_ReadHeader(const uint8_t* data, size_t length, InputRecordingHeader* out, std::string* error);
// Checks every frame after the header: flags and buttons in range, the text
// changes within the string's size, exactly the frame count and nothing after it.
bool InputRecording_CheckFrames(const uint8_t* data, size_t length, const InputRecordingHeader& header,
                                std::string* error);
// zlib-inflates a whole file, refusing more than kInputRecordingMaxBytes.
bool InputRecording_Inflate(const uint8_t* bytes, size_t length, std::string* out, std::string* error);
