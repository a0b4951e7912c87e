/*
 * Saves each step's keyboard and mouse state as one fixed-size frame, or replaces that state with
 * a frame read back. IO_OpenFrameFile turns the command-line flags into one open stream plus a
 * read or write mode, and the per-step functions leave a stream in the other mode alone. Encoding
 * and decoding must visit the same fields in the same order, because a frame carries no tags or
 * lengths.
 */
#include "runtime/input/input_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"

bool g_IO_Record = false;
bool g_IO_Playback = false;
std::string g_IO_RecordFileName;
bool g_IO_NoDirectInput = false;

namespace {

FILE* s_file = nullptr;
bool s_playing = false;  // the open file is read, else written

// Little-endian fields in the frame's order.
class FrameWriter {
 public:
  explicit FrameWriter(uint8_t* out) : m_out(out) {}
  void U32(uint32_t v) {
    // Lowest byte first whatever the host order: 0x00000141 becomes 41 01 00 00.
    for (int i = 0; i < 4; ++i) m_out[m_at++] = uint8_t(v >> (8 * i));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void Bytes(const uint8_t* p, size_t n) {
    std::memcpy(m_out + m_at, p, n);
    m_at += n;
  }
  void Flag(bool v) { m_out[m_at++] = v ? 1 : 0; }
  size_t At() const { return m_at; }

 private:
  uint8_t* m_out;
  size_t m_at = 0;
};

class FrameReader {
 public:
  explicit FrameReader(const uint8_t* in) : m_in(in) {}
  uint32_t U32() {
    uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise widen to a signed int, and
    // shifting it by 24 could reach the sign bit.
    for (int i = 0; i < 4; ++i) v |= uint32_t(m_in[m_at++]) << (8 * i);
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  uint8_t Flag() { return m_in[m_at++] != 0 ? 1 : 0; }
  size_t At() const { return m_at; }

 private:
  const uint8_t* m_in;
  size_t m_at = 0;
};

uint32_t Character(uint32_t c) {
  // Values above the Unicode range and surrogates are replaced: 0xD800 gives 0xFFFD, while 0x41
  // passes.
  return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
}

}  // namespace

void IO_EncodeFrame(uint8_t out[kInputFrameBytes]) {
  const IOKeyboardState& k = IO_StepKeyboard();
  FrameWriter w(out);
  w.U32(k.lastChar);
  // The text takes all 1025 slots whatever its length, so later fields keep fixed offsets: a text
  // of two code points is followed by 1023 zeros.
  for (int32_t i = 0; i <= kIOKeyboardStringMax; ++i) w.U32(i < k.length ? k.text[i] : 0);
  w.I32(k.lastKey);
  w.I32(k.currentKey);
  w.Bytes(k.held, kIOKeyCount);
  w.Bytes(k.released, kIOKeyCount);
  w.Bytes(k.pressed, kIOKeyCount);
  // Mouse state is grouped by field, not by device: first lastButton of each device, then button,
  // and so on.
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.I32(IO_StepMouse(d).lastButton);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.I32(IO_StepMouse(d).button);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.Bytes(IO_StepMouse(d).held, kIOMouseButtons);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.Bytes(IO_StepMouse(d).released, kIOMouseButtons);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.Bytes(IO_StepMouse(d).pressed, kIOMouseButtons);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.Flag(IO_StepMouse(d).wheelUp);
  for (int32_t d = 0; d < kIOMouseDevices; ++d) w.Flag(IO_StepMouse(d).wheelDown);
  w.I32(g_MouseWindowX[0]);
  w.I32(g_MouseWindowY[0]);
}

void IO_DecodeFrame(const uint8_t in[kInputFrameBytes]) {
  IOKeyboardState& k = IO_StepKeyboard();
  FrameReader r(in);
  k.lastChar = Character(r.U32());
  k.length = -1;
  for (int32_t i = 0; i <= kIOKeyboardStringMax; ++i) {
    const uint32_t c = r.U32();
    // Slots after the end are still read, so that the reader stands at lastKey when the loop is
    // done.
    if (k.length >= 0) continue;
    // The last slot ends the text even if it is not 0, which keeps length at 1024 at most and
    // leaves room for the terminator.
    if (c == 0 || i == kIOKeyboardStringMax) {
      k.length = i;
    } else {
      k.text[i] = Character(c);
    }
  }
  k.text[k.length] = 0;
  k.lastKey = r.I32();
  k.currentKey = r.I32();
  for (uint8_t& f : k.held) f = r.Flag();
  for (uint8_t& f : k.released) f = r.Flag();
  for (uint8_t& f : k.pressed) f = r.Flag();
  for (int32_t d = 0; d < kIOMouseDevices; ++d) IO_StepMouse(d).lastButton = r.I32();
  for (int32_t d = 0; d < kIOMouseDevices; ++d) IO_StepMouse(d).button = r.I32();
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    for (uint8_t& f : IO_StepMouse(d).held) f = r.Flag();
  }
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    for (uint8_t& f : IO_StepMouse(d).released) f = r.Flag();
  }
  for (int32_t d = 0; d < kIOMouseDevices; ++d) {
    for (uint8_t& f : IO_StepMouse(d).pressed) f = r.Flag();
  }
  for (int32_t d = 0; d < kIOMouseDevices; ++d) IO_StepMouse(d).wheelUp = r.Flag() != 0;
  for (int32_t d = 0; d < kIOMouseDevices; ++d) IO_StepMouse(d).wheelDown = r.Flag() != 0;
  g_MouseWindowX[0] = r.I32();
  g_MouseWindowY[0] = r.I32();
}

void IO_CloseFrameFile() {
  if (s_file != nullptr) std::fclose(s_file);
  s_file = nullptr;
}

// A pipe or device named as the playback file would block the start until
// something writes to it (and the game would not answer a stop meanwhile):
// only a regular file is read.
static std::FILE* OpenRegularFile(const char* path) {
  // O_NONBLOCK lets the open return at once on a pipe without a writer; fstat then tests the
  // opened descriptor itself, so the path is not looked up twice.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    g_Console->Output("Input playback file %s is not a regular file\n", path);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  // On success the stream owns the descriptor; on failure it must be closed here.
  if (file == nullptr) close(fd);
  return file;
}

void IO_OpenFrameFile() {
  IO_CloseFrameFile();
  if (g_IO_RecordFileName.empty()) return;
  if (g_IO_Playback) {
    g_IO_Record = false;
    s_playing = true;
    s_file = OpenRegularFile(g_IO_RecordFileName.c_str());
  } else if (g_IO_Record) {
    s_playing = false;
    // Opening for writing empties an existing file, so each start begins a new recording.
    s_file = std::fopen(g_IO_RecordFileName.c_str(), "w+b");
  }
  if (s_file == nullptr) {
    if (g_IO_Playback || g_IO_Record) {
      g_Console->Output("Unable to open input %s file %s; input stays live\n", g_IO_Playback ? "playback" : "record",
                        g_IO_RecordFileName.c_str());
    }
    return;
  }
  std::setvbuf(s_file, nullptr, _IONBF, 0);
}

bool IO_ReadInputFrame() {
  if (s_file == nullptr || !s_playing) return false;
  // Only a whole frame may be decoded, since IO_DecodeFrame reads all kInputFrameBytes
  // unconditionally.
  uint8_t frame[kInputFrameBytes];
  // A frame cut short at the end of the file counts as the end.
  if (std::fread(frame, 1, kInputFrameBytes, s_file) == kInputFrameBytes) IO_DecodeFrame(frame);
  return true;
}

void IO_WriteInputFrame() {
  if (s_file == nullptr || s_playing) return;
  uint8_t frame[kInputFrameBytes];
  IO_EncodeFrame(frame);
  std::fwrite(frame, 1, kInputFrameBytes, s_file);
  std::fflush(s_file);
}
