/*
 * Unpacks a zlib-compressed input recording and checks that the bytes form a whole one. The steps
 * build on each other: inflate first, then read the header from the result, then hand the same
 * bytes and that header to the frame check, which starts at the framesAt the header reading
 * stored. Header and frames are read through Cursor, one 32-bit value at a time, so running out of
 * data shows up as a failed read. A failure returns false through Fail, with the reason in error.
 */
#include "runtime/input/input_recording_format.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr int32_t kMaxButton = 5;
constexpr int32_t kTextMax = 1024;

class Cursor {
 public:
  Cursor(const uint8_t* data, size_t length, size_t at) : m_data(data), m_length(length), m_at(at) {}
  bool Value(int32_t* out) {
    // Testing m_at first keeps the subtraction from wrapping when the start lies past the end. A
    // failed read moves nothing and leaves *out as it was.
    if (m_at > m_length || m_length - m_at < 4) return false;
    uint32_t v = 0;
    // Lowest byte first, whatever the host's byte order: 05 01 00 00 gives 5 + 256 = 261.
    for (int i = 0; i < 4; ++i) v |= uint32_t(m_data[m_at + size_t(i)]) << (8 * i);
    m_at += 4;
    *out = int32_t(v);
    return true;
  }
  size_t At() const { return m_at; }
  size_t Left() const { return m_length - m_at; }

 private:
  const uint8_t* m_data;
  size_t m_length, m_at;
};

// Returns false every time, so a check can report and leave in one statement; a null error drops
// the text.
bool Fail(std::string* error, std::string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

int32_t InputRecording_DeviceCount(int32_t flags) {
  // The all-mice bit wins when both mouse bits are set: flags 3 give 10 devices, not 11.
  if ((flags & kRecordAllMice) != 0) return 10;
  return (flags & kRecordMouseDevice0) != 0 ? 1 : 0;
}

// The fixed part is 22 values, 88 bytes, and the text follows it. On failure the fields read so
// far stay in out.
bool InputRecording_ReadHeader(const uint8_t* data, size_t length, InputRecordingHeader* out, std::string* error) {
  Cursor c(data, length, 0);
  int32_t v = 0;
  if (!c.Value(&out->version)) return Fail(error, "too short for a header");
  if (!c.Value(&v)) return Fail(error, "too short for a header");
  out->seed = uint32_t(v);
  if (!c.Value(&v)) return Fail(error, "too short for a header");
  out->index = uint32_t(v);
  for (uint32_t& word : out->words) {
    if (!c.Value(&v)) return Fail(error, "too short for a header");
    word = uint32_t(v);
  }
  if (!c.Value(&out->reserved) || !c.Value(&out->frameCount) || !c.Value(&out->flags)) {
    return Fail(error, "too short for a header");
  }
  const size_t textAt = c.At();
  // The search stops at the end of the data. With the text "ab" the zero is at offset 90 and the
  // frames start at 91.
  const void* end = std::memchr(data + textAt, 0, length - textAt);
  if (end == nullptr) return Fail(error, "the header text has no end");
  out->text.assign(reinterpret_cast<const char*>(data + textAt), static_cast<const uint8_t*>(end) - (data + textAt));
  out->framesAt = size_t(static_cast<const uint8_t*>(end) - data) + 1;
  return true;
}

// The header must come from the same data: framesAt is then at most length, which the subtraction
// in the size check relies on.
bool InputRecording_CheckFrames(const uint8_t* data, size_t length, const InputRecordingHeader& header,
                                std::string* error) {
  if (header.frameCount < 0) return Fail(error, "a negative frame count");
  // Bits beyond 0 to 2 choose nothing: the recorder stores whatever flags it was
  // given, and the frames hold the parts bits 0 to 2 name.
  const int32_t devices = InputRecording_DeviceCount(header.flags);
  const bool keyboard = (header.flags & kRecordKeyboard) != 0;
  // Frames are at least this long, so a count the data cannot hold is refused
  // before the walk.
  const size_t smallest = size_t(devices) * 21 * 4 + (keyboard ? (4 + 768 + 3) * 4 : 0);
  // Device 0 with the keyboard needs 84 + 3100 = 3184 bytes a frame, so 10 frames need at least
  // 31840. The product is taken in 64 bits because a large count would overflow 32.
  if (smallest > 0 && uint64_t(header.frameCount) * smallest > length - header.framesAt) {
    return Fail(error, "fewer frames than its count says");
  }
  Cursor c(data, length, header.framesAt);
  // Frames of a recording that holds no part are empty: there is nothing to walk,
  // however large the count.
  const int32_t walked = smallest > 0 ? header.frameCount : 0;
  for (int32_t frame = 0; frame < walked; ++frame) {
    // Only a failure spells the frame out.
    const auto at = [frame] { return " in frame " + std::to_string(frame); };
    int32_t v = 0;
    for (int32_t d = 0; d < devices; ++d) {
      int32_t position[2], buttons[2];
      if (!c.Value(&position[0]) || !c.Value(&position[1]) || !c.Value(&buttons[0]) || !c.Value(&buttons[1])) {
        return Fail(error, "cut short" + at());
      }
      for (int32_t b : buttons) {
        if (b < 0 || b > kMaxButton) return Fail(error, "a mouse button out of range" + at());
      }
      // Three sets of five button flags and two wheel flags, 17 values, which with the four above
      // make 21.
      for (int32_t k = 0; k < 3 * kMaxButton + 2; ++k) {
        if (!c.Value(&v)) return Fail(error, "cut short" + at());
        if (v != 0 && v != 1) return Fail(error, "a mouse flag that is neither 0 nor 1" + at());
      }
    }
    if (!keyboard) continue;
    int32_t lastKey = 0, key = 0, lastChar = 0, change = 0;
    if (!c.Value(&lastKey) || !c.Value(&key) || !c.Value(&lastChar) || !c.Value(&change)) {
      return Fail(error, "cut short" + at());
    }
    // The text's length when recording started is not in the file, so a change
    // is bounded by the string's size alone; its code points are whatever the
    // string held (a script may put any into keyboard_string).
    if (change < -kTextMax || change > kTextMax) {
      return Fail(error, "a typed-text change of " + std::to_string(change) + at());
    }
    // A change of 3 is followed by three code points; after zero or a negative change none follow
    // and the loop does not run.
    for (int32_t k = 0; k < change; ++k) {
      if (!c.Value(&v)) return Fail(error, "cut short" + at());
    }
    for (int32_t k = 0; k < 768; ++k) {
      if (!c.Value(&v)) return Fail(error, "cut short" + at());
      if (v != 0 && v != 1) return Fail(error, "a key flag that is neither 0 nor 1" + at());
    }
    for (int32_t k = 0; k < 3; ++k) {
      if (!c.Value(&v)) return Fail(error, "cut short" + at());
      if (v != 0) return Fail(error, "a frame that does not end in three zeros" + at());
    }
  }
  if (c.Left() != 0) return Fail(error, std::to_string(c.Left()) + " bytes after the last frame");
  return true;
}

bool InputRecording_Inflate(const uint8_t* bytes, size_t length, std::string* out, std::string* error) {
  out->clear();
  // The zeroed allocator fields make zlib use its own default allocation.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Fail(error, "the inflater did not start");
  z.next_in = const_cast<Bytef*>(bytes);
  z.avail_in = uInt(length);
  uint8_t chunk[16384];
  int result = Z_OK;
  // Input that is cut short also ends the loop: inflate stops returning Z_OK once it can make no
  // progress, and the test after the loop refuses the result.
  while (result == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof chunk - z.avail_out;
    // Tested before appending, so out never grows past the limit. After a failure out still holds
    // the chunks unpacked before it.
    if (out->size() + produced > kInputRecordingMaxBytes) {
      inflateEnd(&z);
      return Fail(error, "it unpacks to more than 256 MiB");
    }
    out->append(reinterpret_cast<const char*>(chunk), produced);
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) return Fail(error, "not a complete compressed recording");
  return true;
}
