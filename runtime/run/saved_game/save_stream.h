// The typed fields of a saved game. The writer goes through the buffer's typed
// writes (its alignment and growth apply) and notes any field that did not fit.
// The reader takes the buffer's bytes as they lie, from its position to its
// size, with the same alignment and never wrapping: it checks every field
// against the end and stops at the first that is missing or makes no sense,
// keeping the reason for the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IBuffer;

class SaveWriter {
 public:
  explicit SaveWriter(IBuffer* buffer) : m_buffer(buffer) {}
  void S16(int32_t v);
  void S32(int32_t v);
  void U32(uint32_t v);
  void F32(float v);
  void F64(double v);
  void U64(uint64_t v);
  void Flag(bool v) { S32(v ? 1 : 0); }
  // The text and its terminator (an empty text for null).
  void Text(const char* text);
  // False once a field did not fit (a fixed buffer too small).
  bool ok() const { return m_ok; }

 private:
  void Field(int32_t type, const struct RValue& value);
  IBuffer* m_buffer;
  bool m_ok = true;
};

class SaveReader {
 public:
  // Reads bytes [position, size) of the buffer with its alignment.
  explicit SaveReader(IBuffer* buffer);
  // Each gives 0 (and the reader fails) when the field is missing.
  int32_t S16();
  int32_t S32();
  uint32_t U32();
  float F32();
  double F64();
  uint64_t U64();
  bool Flag() { return S32() != 0; }
  // A text that ends with its terminator before the end.
  bool Text(std::string* out);
  // A count of records each at least minBytes long that the rest of the bytes
  // can hold; otherwise the reader fails ("impossible <what> count <n>").
  bool Count(int32_t n, int64_t minBytes, const char* what);
  // Fails with the reason (the first failure is kept). Always false.
  bool Fail(const std::string& reason);
  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }
  size_t Remaining() const { return m_position < m_size ? m_size - m_position : 0; }
  size_t Position() const { return m_position; }

 private:
  // The aligned start of a field of n bytes, or null (and failure) past the end.
  const uint8_t* Take(size_t n);
  const uint8_t* m_data;
  size_t m_size;
  size_t m_position;
  size_t m_alignment;
  bool m_ok = true;
  std::string m_error;
};
