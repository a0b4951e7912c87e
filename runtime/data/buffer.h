// IBuffer: a block of bytes with a read/write position, the object behind every
// buffer index. Five kinds differ at the end of their data: fixed (0) refuses a
// value that does not fit, grow (1) doubles its size, wrap (2) continues at byte
// 0, fast (3) is fixed and takes only unsigned bytes, vbuffer (4) acts as fixed.
//
// Typed values are little-endian and aligned to the buffer's alignment (a power
// of two, 1 to 1024) counted from the logical stream offset, which a wrap
// buffer keeps across wraps in wrapOffset. The game builds and parses every
// network message with these reads and writes: every access is bounds-checked.
//
// Result codes: 0 success, -1 bad data type, missing text or a read past the end
// (value real -3), -2 does not fit, -4 refused mode or type.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/value/rvalue.h"

// The most bytes buffer_decompress makes: a few hundred kilobytes of zlib data
// can claim gigabytes.
constexpr int64_t kBufferDecompressMaxBytes = int64_t(256) << 20;

// The bytes moved from a replaced block into its successor, over the process:
// what growing buffers cost in copying, counted for tests.
extern std::atomic<uint64_t> g_BufferBytesMoved;

enum BufferKind : uint32_t {
  BUFFER_FIXED = 0,
  BUFFER_GROW = 1,
  BUFFER_WRAP = 2,
  BUFFER_FAST = 3,
  BUFFER_VBUFFER = 4,
};

enum BufferDataType : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,
  BUFFER_U64 = 12,
  BUFFER_TEXT = 13,
};

enum BufferSeekBase : int32_t { BUFFER_SEEK_START = 0, BUFFER_SEEK_RELATIVE = 1, BUFFER_SEEK_END = 2 };

constexpr int32_t kBufferOk = 0;
constexpr int32_t kBufferBadType = -1;
constexpr int32_t kBufferNoFit = -2;
constexpr int32_t kBufferRefused = -4;
// The value a typed read past the end gives.
constexpr double kBufferReadPastEnd = -3.0;

// Bytes of a data type (0 for string, text and unknown types).
inline int32_t Buffer_SizeOf(int32_t type) {
  constexpr int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
  return type >= 0 && type <= BUFFER_TEXT ? kSizes[type] : 0;
}
// A requested alignment rounded up to a power of two within 1..1024.
int32_t Buffer_RoundAlignment(int32_t requested);
// IEEE binary16 bits of a value (rounded to binary32 first), and back.
uint16_t Buffer_EncodeHalf(double value);
double Buffer_DecodeHalf(uint16_t bits);

class IBuffer {
 public:
  // A buffer of `size` zero bytes (size 0 and no data when memory is refused).
  IBuffer(int32_t size, uint32_t type, int32_t alignment);
  virtual ~IBuffer();
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Typed access (the virtual operations, in their table order).
  virtual int32_t Write(int32_t type, const RValue* value);
  virtual int32_t WriteBlock(int32_t mode, const void* bytes, int32_t count);
  virtual int32_t Read(int32_t type, RValue* out);
  virtual int32_t Seek(int32_t base, int32_t offset);
  virtual void Peek(int32_t offset, int32_t type, RValue* out);
  virtual void Poke(int32_t offset, int32_t type, const RValue* value);
  // Files, digests and transfers.
  virtual bool Save(const char* name, int32_t offset, int32_t size);
  virtual bool LoadFile(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset);
  virtual void Base64Encode(RValue* out, int32_t offset, int32_t size);
  virtual bool Base64Decode(const char* text, int32_t offset, int32_t size);
  virtual void MD5(RValue* out, int32_t offset, int32_t size);
  virtual void SHA1(RValue* out, int32_t offset, int32_t size);
  virtual void CRC32(RValue* out, int32_t offset, int32_t size);
  virtual void Resize(int32_t newSize);
  // Enlarges the buffer to exactly `end` bytes for an appending write (no
  // change when it is already that large). The block beneath grows
  // geometrically, so a run of small appends costs amortised constant time per
  // byte instead of copying everything written so far each time.
  void GrowTo(int32_t end);
  virtual void CopyTo(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset,
                      bool limitToUsed);
  virtual void Fill(int32_t offset, int32_t size, int32_t type, const RValue* value, int32_t stride, bool zeroGaps);
  virtual void GetSurface(int32_t surface);
  virtual bool GetSurfaceDepth(int32_t surface);
  virtual void SetSurface(int32_t surface, int32_t offset);
  virtual bool SetSurfaceDepth(int32_t surface, int32_t offset);
  // New memory-manager blocks (the caller frees), or null.
  virtual uint8_t* Compress(int32_t offset, int32_t size, int32_t* outLength);
  virtual uint8_t* Decompress(int32_t* outLength);

  // Makes this (empty) buffer a view of existing memory; owns: freed with it.
  void InitFromMemory(void* memory, int32_t size, uint32_t type, int32_t alignment, bool owns);

  // Raw bytes at the position, no alignment: grow buffers grow to the exact end,
  // wrap buffers wrap, others stop at the end. Returns the bytes moved.
  int32_t WriteBytes(const void* source, int32_t count, int32_t elementSize);
  int32_t ReadBytes(void* destination, int32_t count, int32_t elementSize);
  // A buffer_string through the scratch value; ReadString gives a new
  // memory-manager copy of the text, or null.
  int32_t WriteString(const char* text);
  char* ReadString();

  // Copies `count` bytes (-1: all) of a source block into a buffer at a
  // destination offset, growing a grow buffer when `grow` is set and wrapping
  // either side when asked. The end offset, or -1.
  static int32_t CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                                int32_t count, int32_t destinationOffset, bool grow, bool wrapDestination,
                                bool wrapSource);

  uint8_t* Data() const { return data; }

  // Fields, in their order.
  uint8_t* block = nullptr;
  uint32_t blockSize = 0;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t alignment = 1;
  uint32_t type = BUFFER_FIXED;
  uint32_t position = 0;
  uint32_t usedSize = 0;
  uint32_t wrapOffset = 0;
  RValue scratch;
  bool ownsBlock = true;
  int32_t useCount = 0;

 protected:
  void Reallocate(int32_t newSize, int32_t capacity);
  // Raises usedSize to cover `end` (never above the size).
  void Touch(int64_t end) {
    if (end > int64_t(usedSize)) usedSize = uint32_t(end < int64_t(size) ? end : int64_t(size));
  }
  void AlignPosition();
  void ReduceWrap();
  void AdvanceWrapped(uint32_t n);
};

class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
};

// Only buffer_u8, no alignment and no wrap; a read past the end gives -2 and 0.
class Buffer_Fast : public IBuffer {
 public:
  using IBuffer::IBuffer;
  int32_t Write(int32_t type, const RValue* value) override;
  int32_t Read(int32_t type, RValue* out) override;
  void Peek(int32_t offset, int32_t type, RValue* out) override;
  void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// A new buffer object of a kind (fast for 3, standard for the others).
IBuffer* Buffer_NewObject(int32_t size, uint32_t type, int32_t alignment);
// An empty grow buffer of size 0, alignment 1 (loads and decodes fill it).
IBuffer* Buffer_NewEmpty();

// Copies `count` elements of `size` bytes, `sourceStride` and
// `destinationStride` apart (negative offsets count from the end). A grow
// destination is enlarged first; a byte outside a wrap buffer wraps, outside any
// other buffer it ends the copy. The arguments are checked by the caller.
void Buffer_CopyStride(IBuffer* source, int32_t sourceOffset, int32_t size, int32_t sourceStride, int32_t count,
                       IBuffer* destination, int32_t destinationOffset, int32_t destinationStride);

// The whole file of a name: the save area first, then the bundle. False for a
// missing or unreadable file, a name beginning "http://" or "https://", or a
// file above 2 GiB. *bytes is a memory-manager block the caller frees.
bool Buffer_ReadWholeFile(const char* name, uint8_t** bytes, int32_t* length);

// The same copy between two plain blocks (no used size kept). End offset or -1.
int32_t Buffer_CopyMemory(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                          int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool wrapDestination,
                          bool wrapSource);
