// CStream: a growable in-memory byte stream with little-endian typed fields, a
// hexadecimal text form and zlib decompression. Used for saving and loading the
// data structures and for compressed image data.
//
// Writing appends at the position and moves it (the bytes written are the
// position); reading starts at the position and never goes past the size.
// Numbers are little-endian: 32-bit and 64-bit integers, IEEE 754 doubles. A
// string is a 32-bit length followed by that many bytes, without terminator.
#pragma once

#include <cstdint>

class CStream {
 public:
  // Not borrowed, position 0, `initialSize` bytes allocated (none for 0 or less).
  explicit CStream(int64_t initialSize = 0);
  ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  // Allocated size while writing; length of the data while reading.
  int64_t GetSize() const { return m_size; }
  int64_t GetPosition() const { return m_position; }
  const uint8_t* GetData() const { return m_data; }
  bool IsBorrowed() const { return m_borrowed; }

  // Origin 0: from the start, 1: from the position, 2: from the size; any other
  // origin leaves the position. A position before the start becomes 0.
  // Returns the new position.
  int64_t Seek(int64_t offset, int origin);

  // Bytes written: 0 for a null source, a count below 1, or when the block
  // cannot grow (then nothing is stored).
  int64_t Write(const void* bytes, int64_t count);
  // Bytes read: at most size - position; 0 for a null destination or nothing left.
  int64_t Read(void* destination, int64_t count);

  void WriteInteger(int32_t value);
  void WriteInt64(int64_t value);
  void WriteReal(double value);
  // Its length (0 for null), then its bytes.
  void WriteString(const char* text);

  // Each returns 0 without moving when fewer bytes than its width are left.
  int32_t ReadInteger();
  int64_t ReadInt64();
  double ReadReal();
  // A new string (free with MemoryManager::Free), or null for a length of 0. A
  // string cut short by the end of the data keeps the bytes that are there.
  char* ReadString();

  // Takes `count` bytes from the source's position; count 0 appends all of the
  // source's data. With `borrow` this stream becomes a view of the source's bytes
  // (no copy; the source must outlive it and not grow meanwhile).
  void CopyFrom(CStream* source, int64_t count, bool borrow);

  // Upper-case hex of the bytes before the position (free with
  // MemoryManager::Free), or null when the position is 0.
  char* ConvertToString() const;
  // Replaces the contents with the bytes of the leading whole hex digit pairs.
  void ConvertFromString(const char* text);

 private:
  friend CStream* ZDecompressStream(CStream* source, int64_t most);

  int64_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
  // Makes room for `count` bytes at the position in a block of our own.
  bool EnsureWritable(int64_t count);
  void ReleaseData();
  uint64_t ReadLittleEndian(int width);
  void WriteLittleEndian(uint64_t value, int width);

  bool m_borrowed = false;
  int64_t m_size = 0;
  int64_t m_position = 0;
  uint8_t* m_data = nullptr;
};

// Reads a compressed block at the source's position: a 32-bit length n, then n
// bytes of zlib data. Returns a new stream (position 0, size = inflated length)
// holding the inflated bytes, or null for damaged or truncated data. With `most`
// not negative, inflating stops once that many bytes are out (what the caller can
// use): a small block cannot then make gigabytes.
CStream* ZDecompressStream(CStream* source, int64_t most = -1);
