/*
 * Builds request packets by appending to a byte buffer and decodes answers through a
 * bounds-checked cursor. A request opens with a 16-byte header whose size word stays 0 until the
 * finished packet is asked for, so arguments can be chained on freely. Decoding shares one
 * position and one success flag, which lets a caller read a whole answer and test the flag once at
 * the end.
 */
#include "tools/debugger/protocol.h"

#include <cstdio>
#include <cstring>

namespace orvdbg {

Request::Request(uint32_t command) { U32(kMagic).U32(44).U32(0).U32(command); }

Request& Request::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

Request& Request::U64(uint64_t v) { return U32(uint32_t(v)).U32(uint32_t(v >> 32)); }

Request& Request::F64(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return U64(bits);
}

Request& Request::String(const std::string& text) {
  U32(uint32_t(text.size()));
  m_bytes.insert(m_bytes.end(), text.begin(), text.end());
  return *this;
}

Request& Request::Bytes(const std::vector<uint8_t>& bytes) {
  m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
  return *this;
}

// The size word sits at offset 8 and counts the header too: a command with one U32 argument gives
// 20. It is written anew on each call, so arguments may still be added between calls.
const std::vector<uint8_t>& Request::Bytes() {
  const uint32_t size = uint32_t(m_bytes.size());
  std::memcpy(m_bytes.data() + 8, &size, 4);
  return m_bytes;
}

std::string Value::Describe() const {
  char text[64];
  switch (kind) {
    case 0:
    case 7:
    case 10:
      std::snprintf(text, sizeof text, "%.15g", number);
      return text;
    case 13: return number != 0 ? "true" : "false";
    // The local buffer hides the member of the same name, hence this->.
    case 1: return "\"" + this->text + "\"";
    case 2:
      std::snprintf(text, sizeof text, "[array %llx]", static_cast<unsigned long long>(reference));
      return text;
    case 5: return "undefined";
    case 6:
      std::snprintf(text, sizeof text, "{struct %llx}", static_cast<unsigned long long>(reference));
      return text;
    case 0xFFFFFF: return "<unset>";
    default:
      std::snprintf(text, sizeof text, "<kind %u>", kind);
      return text;
  }
}

bool Reader::Take(void* out, size_t bytes) {
  if (m_at + bytes > m_size) {
    std::memset(out, 0, bytes);
    // Jumping to the end makes later fields fail as well. Otherwise, with 3 bytes left, a failed
    // U32 could be followed by a U16 that succeeds on misplaced bytes.
    m_at = m_size;
    m_ok = false;
    return false;
  }
  std::memcpy(out, m_data + m_at, bytes);
  m_at += bytes;
  return true;
}

uint16_t Reader::U16() {
  uint16_t v;
  Take(&v, 2);
  return v;
}

uint32_t Reader::U32() {
  uint32_t v;
  Take(&v, 4);
  return v;
}

uint64_t Reader::U64() {
  uint64_t v;
  Take(&v, 8);
  return v;
}

float Reader::F32() {
  float v;
  Take(&v, 4);
  return v;
}

double Reader::F64() {
  double v;
  Take(&v, 8);
  return v;
}

std::string Reader::String() {
  const uint32_t count = U32();
  // The count includes the closing zero: "gold" arrives as 5, of which 4 bytes are kept and 5
  // passed over. A count of 0 is a valid empty string and leaves the flag alone.
  if (count == 0 || m_at + count > m_size) {
    m_ok = m_ok && count == 0;
    m_at = count == 0 ? m_at : m_size;
    return std::string();
  }
  std::string text(reinterpret_cast<const char*>(m_data + m_at), count - 1);
  m_at += count;
  return text;
}

void Reader::Skip(size_t bytes) {
  if (m_at + bytes > m_size) {
    m_at = m_size;
    m_ok = false;
    return;
  }
  m_at += bytes;
}

Value Reader::ReadValue() {
  Value v;
  const uint32_t word = U32();
  v.kind = word & 0x0FFFFFFFu;
  switch (v.kind) {
    case 0:
    case 13: v.number = F64(); break;
    case 1: v.text = String(); break;
    case 2:
    case 3:
    case 15: v.reference = U64(); break;
    case 6:
      v.reference = U64();
      v.objectKind = S32();
      break;
    case 7: v.number = S32(); break;
    // A double holds integers exactly only up to 2^53; larger ones are rounded here.
    case 10: v.number = double(int64_t(U64())); break;
    default: break;
  }
  return v;
}

}  // namespace orvdbg
