#include "runtime/platform/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

CStream::CStream(int64_t initialSize) {
  if (initialSize > 0) {
    m_data = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(initialSize), __FILE__, __LINE__, true));
    if (m_data) m_size = initialSize;
  }
}

CStream::~CStream() { ReleaseData(); }

void CStream::ReleaseData() {
  if (!m_borrowed) MemoryManager::Free(m_data);
  m_data = nullptr;
  m_borrowed = false;
}

int64_t CStream::Seek(int64_t offset, int origin) {
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = m_position; break;
    case 2: base = m_size; break;
    default: return m_position;
  }
  int64_t target;
  if (__builtin_add_overflow(base, offset, &target)) {
    target = offset < 0 ? 0 : std::numeric_limits<int64_t>::max();
  }
  // Reads and writes index the block from the position; it never goes before it.
  m_position = std::max<int64_t>(target, 0);
  return m_position;
}

bool CStream::EnsureWritable(int64_t count) {
  if (count > std::numeric_limits<int64_t>::max() - m_position) return false;
  const int64_t needed = m_position + count;
  if (!m_borrowed && needed <= m_size) return true;

  int64_t newSize = m_size;
  if (needed > m_size) {
    const int64_t doubled = m_size > std::numeric_limits<int64_t>::max() / 2
                                ? std::numeric_limits<int64_t>::max()
                                : m_size * 2;
    newSize = std::max(doubled, needed);
  }
  if (uint64_t(newSize) > uint64_t(std::numeric_limits<ptrdiff_t>::max())) return false;

  if (m_borrowed) {
    // Someone else's bytes: take a private copy before changing anything.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(newSize), __FILE__, __LINE__, true));
    if (!copy) return false;
    if (m_size > 0) std::memcpy(copy, m_data, size_t(m_size));
    m_data = copy;
    m_borrowed = false;
  } else {
    auto* grown = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_data, size_t(newSize), __FILE__, __LINE__, false));
    if (!grown) return false;
    // Zero the new tail ourselves: a pooled block may carry old bytes past our size.
    std::memset(grown + m_size, 0, size_t(newSize - m_size));
    m_data = grown;
  }
  m_size = newSize;
  return true;
}

int64_t CStream::Write(const void* bytes, int64_t count) {
  if (bytes == nullptr || count < 1) return 0;
  if (!EnsureWritable(count)) return 0;
  std::memmove(m_data + m_position, bytes, size_t(count));
  m_position += count;
  return count;
}

int64_t CStream::Read(void* destination, int64_t count) {
  if (destination == nullptr || count < 1) return 0;
  const int64_t n = std::min(count, Remaining());
  if (n <= 0) return 0;
  std::memcpy(destination, m_data + m_position, size_t(n));
  m_position += n;
  return n;
}

void CStream::WriteLittleEndian(uint64_t value, int width) {
  uint8_t bytes[8];
  for (int i = 0; i < width; ++i) bytes[i] = uint8_t(value >> (8 * i));
  Write(bytes, width);
}

uint64_t CStream::ReadLittleEndian(int width) {
  if (Remaining() < width) return 0;
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value |= uint64_t(m_data[m_position + i]) << (8 * i);
  m_position += width;
  return value;
}

void CStream::WriteInteger(int32_t value) { WriteLittleEndian(uint32_t(value), 4); }
void CStream::WriteInt64(int64_t value) { WriteLittleEndian(uint64_t(value), 8); }

void CStream::WriteReal(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteLittleEndian(bits, 8);
}

void CStream::WriteString(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  // The length field is 32-bit signed; a longer text is cut rather than mislabelled.
  length = std::min<size_t>(length, size_t(std::numeric_limits<int32_t>::max()));
  WriteInteger(int32_t(length));
  if (length > 0) Write(text, int64_t(length));
}

int32_t CStream::ReadInteger() { return int32_t(uint32_t(ReadLittleEndian(4))); }
int64_t CStream::ReadInt64() { return int64_t(ReadLittleEndian(8)); }

double CStream::ReadReal() {
  const uint64_t bits = ReadLittleEndian(8);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

char* CStream::ReadString() {
  // The length from up to four bytes; missing high bytes count as 0.
  const int64_t lengthBytes = std::min<int64_t>(4, Remaining());
  uint32_t length = 0;
  for (int64_t i = 0; i < lengthBytes; ++i) length |= uint32_t(m_data[m_position + i]) << (8 * i);
  m_position += lengthBytes;
  if (length == 0) return nullptr;

  // Only the bytes present are allocated, so a damaged length cannot ask for
  // gigabytes; the text is the same as with a zero-filled full-length buffer.
  const int64_t n = std::min<int64_t>(length, Remaining());
  auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) + 1, __FILE__, __LINE__, true));
  if (!text) return nullptr;
  if (n > 0) std::memcpy(text, m_data + m_position, size_t(n));
  text[n] = '\0';
  m_position += n;
  return text;
}

void CStream::CopyFrom(CStream* source, int64_t count, bool borrow) {
  if (source == nullptr || source == this || count < 0) return;
  if (count == 0) {
    Write(source->m_data, source->m_size);
    source->m_position = source->m_size;
    return;
  }
  const int64_t n = std::min(count, source->Remaining());
  if (borrow) {
    ReleaseData();
    m_data = n > 0 ? source->m_data + source->m_position : nullptr;
    m_size = m_position = std::max<int64_t>(n, 0);
    m_borrowed = true;
    return;
  }
  if (n <= 0) return;
  source->m_position += Write(source->m_data + source->m_position, n);
}

char* CStream::ConvertToString() const {
  // Only bytes that exist are encoded (the position can be past the size after a Seek).
  const int64_t n = std::min(m_position, m_size);
  if (m_position <= 0 || n <= 0) return nullptr;
  static const char kDigits[] = "0123456789ABCDEF";
  auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(n) * 2 + 1, __FILE__, __LINE__, false));
  if (!text) return nullptr;
  for (int64_t i = 0; i < n; ++i) {
    text[i * 2] = kDigits[m_data[i] >> 4];
    text[i * 2 + 1] = kDigits[m_data[i] & 15];
  }
  text[n * 2] = '\0';
  return text;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The low four bits, plus 9 for a letter.
uint8_t HexValue(char c) { return uint8_t((c & 0x0F) + (c > '9' ? 9 : 0)); }

}  // namespace

void CStream::ConvertFromString(const char* text) {
  if (text == nullptr) text = "";
  size_t pairs = 0;
  // The second test never runs past the terminator: the first fails on it.
  while (IsHexDigit(text[pairs * 2]) && IsHexDigit(text[pairs * 2 + 1])) ++pairs;

  uint8_t* block;
  if (m_borrowed) {
    block = pairs ? static_cast<uint8_t*>(MemoryManager::Alloc(pairs, __FILE__, __LINE__, false)) : nullptr;
    if (pairs && !block) return;
    m_borrowed = false;  // the borrowed bytes are not ours to free
  } else {
    block = static_cast<uint8_t*>(MemoryManager::ReAlloc(m_data, pairs, __FILE__, __LINE__, false));
    if (pairs && !block) return;  // the old contents stay
  }
  m_data = block;
  m_size = int64_t(pairs);
  m_position = 0;
  for (size_t i = 0; i < pairs; ++i) {
    m_data[i] = uint8_t(HexValue(text[i * 2]) << 4 | HexValue(text[i * 2 + 1]));
  }
}

CStream* ZDecompressStream(CStream* source, int64_t most) {
  if (source == nullptr) return nullptr;
  const int32_t length = source->ReadInteger();

  // A view of the compressed bytes (never the whole source: CopyFrom takes all of
  // it for a count of 0).
  CStream view;
  if (length > 0) view.CopyFrom(source, length, true);
  g_Console->Output("ZDecompressStream %d\n", length);

  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return nullptr;

  constexpr int64_t kChunk = 16384;
  auto* out = new (std::nothrow) CStream(0);
  if (!out) {
    inflateEnd(&zs);
    return nullptr;
  }
  uint8_t block[kChunk];
  const uint8_t* input = view.GetData();
  const int64_t inputSize = view.GetSize();
  int64_t offset = 0;
  bool failed = false;
  int ret = Z_OK;
  while (ret != Z_STREAM_END && !failed) {
    const int64_t chunk = std::min(kChunk, inputSize - offset);
    if (chunk <= 0) {
      failed = true;  // the data ended before the zlib stream did
      break;
    }
    zs.next_in = const_cast<Bytef*>(input + offset);
    zs.avail_in = uInt(chunk);
    offset += chunk;
    do {
      zs.next_out = block;
      zs.avail_out = uInt(kChunk);
      ret = inflate(&zs, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible with this input; anything
      // else below zero (and a preset dictionary we cannot supply) is damage.
      if (ret == Z_NEED_DICT || (ret < 0 && ret != Z_BUF_ERROR)) {
        failed = true;
        break;
      }
      int64_t produced = kChunk - int64_t(zs.avail_out);
      const bool enough = most >= 0 && out->GetPosition() + produced >= most;
      if (enough) produced = most - out->GetPosition();
      if (produced > 0 && out->Write(block, produced) != produced) {
        failed = true;  // out of memory
        break;
      }
      if (enough) ret = Z_STREAM_END;
    } while (zs.avail_out == 0 && ret != Z_STREAM_END);
  }
  inflateEnd(&zs);
  if (failed) {
    delete out;
    return nullptr;
  }
  g_Console->Output("Done ZDecompressStream\n");
  // The data length, not the capacity the appends reached.
  out->m_size = out->GetPosition();
  out->Seek(0, 0);
  return out;
}
