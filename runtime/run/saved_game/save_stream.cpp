/*
 * Turns typed values into buffer writes and back, with failure latched on both sides so a caller
 * can run many fields and test ok() once. Writes pass through Field and reads through Take, which
 * advances the reader's own position and leaves the buffer's alone. No type tags are read, so
 * reads must repeat the order and widths of the writes.
 */
#include "runtime/run/saved_game/save_stream.h"

#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/value/string_helpers.h"

// ---- writing ----

void SaveWriter::Field(int32_t type, const RValue& value) {
  if (m_buffer->Write(type, &value) != kBufferOk) m_ok = false;
}

namespace {
RValue Real(double v) {
  RValue r;
  RValue_SetReal(&r, v);
  return r;
}
}  // namespace

void SaveWriter::S16(int32_t v) { Field(BUFFER_S16, Real(v)); }
void SaveWriter::S32(int32_t v) { Field(BUFFER_S32, Real(v)); }
void SaveWriter::U32(uint32_t v) { Field(BUFFER_U32, Real(v)); }
void SaveWriter::F32(float v) { Field(BUFFER_F32, Real(v)); }
void SaveWriter::F64(double v) { Field(BUFFER_F64, Real(v)); }

void SaveWriter::U64(uint64_t v) {
  RValue r;
  // Kept as an integer because a double is exact only up to 2^53.
  r.i64 = int64_t(v);
  r.flags = 0;
  r.kind = VALUE_INT64;
  Field(BUFFER_U64, r);
}

void SaveWriter::Text(const char* text) {
  RValue r;
  RValue_SetString(&r, text != nullptr ? text : "");
  Field(BUFFER_STRING, r);
  RValue_Free(&r);
}

// ---- reading ----

SaveReader::SaveReader(IBuffer* buffer)
    : m_data(buffer->data),
      m_size(buffer->data != nullptr ? buffer->size : 0),
      m_position(buffer->position),
      m_alignment(buffer->alignment > 0 ? size_t(buffer->alignment) : 1) {}

bool SaveReader::Fail(const std::string& reason) {
  if (m_ok) m_error = reason;
  m_ok = false;
  return false;
}

const uint8_t* SaveReader::Take(size_t n) {
  if (!m_ok) return nullptr;
  // Rounds up to the next multiple, which the mask does only for powers of two: position 5 with
  // alignment 4 gives 8.
  const size_t aligned = (m_position + m_alignment - 1) & ~(m_alignment - 1);
  // Subtracting after the first test keeps a huge n from wrapping the sum.
  if (aligned > m_size || m_size - aligned < n) {
    Fail("it ends too soon");
    return nullptr;
  }
  m_position = aligned + n;
  return m_data + aligned;
}

namespace {
template <typename T>
T Load(const uint8_t* p) {
  T v{};
  // Copied, not cast, since p may be misaligned for T.
  if (p != nullptr) std::memcpy(&v, p, sizeof v);  // the buffer's byte order is the machine's (little-endian)
  return v;
}
}  // namespace

int32_t SaveReader::S16() { return Load<int16_t>(Take(2)); }
int32_t SaveReader::S32() { return Load<int32_t>(Take(4)); }
uint32_t SaveReader::U32() { return Load<uint32_t>(Take(4)); }
float SaveReader::F32() { return Load<float>(Take(4)); }
double SaveReader::F64() { return Load<double>(Take(8)); }
uint64_t SaveReader::U64() { return Load<uint64_t>(Take(8)); }

bool SaveReader::Text(std::string* out) {
  out->clear();
  // Taking no bytes still aligns m_position, so it matches start in the search below.
  const uint8_t* start = Take(0);
  if (start == nullptr) return false;
  const void* end = std::memchr(start, 0, m_size - m_position);
  if (end == nullptr) return Fail("a text has no end");
  const size_t length = size_t(static_cast<const uint8_t*>(end) - start);
  out->assign(reinterpret_cast<const char*>(start), length);
  m_position += length + 1;
  return true;
}

bool SaveReader::Count(int32_t n, int64_t minBytes, const char* what) {
  if (!m_ok) return false;
  // Dividing avoids overflow: with 100 bytes left and records of 44, 2 pass and 3 fail.
  if (n < 0 || (minBytes > 0 && int64_t(n) > int64_t(Remaining()) / minBytes)) {
    return Fail(std::string("impossible ") + what + " count " + std::to_string(n));
  }
  return true;
}
