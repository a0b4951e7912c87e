/*
 * Makes the reference-counted records behind string values, and the text blocks they hold. New
 * records start with one reference, and SetRecord writes them into a value without releasing what
 * was there, so a caller must free an old value first. Lengths are checked against kLongestText
 * before memory is asked for.
 */
#include "runtime/script/string_helpers.h"

#include <cstdint>
#include <cstring>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr const char* kTag = "Files/Code/VM_Exec";

RefString* NewRecord(char* text, int32_t size) {
  // Records are released with delete (RefString_Release); operator new is the
  // memory manager's.
  return new RefString{text, 1, size};
}

void SetRecord(RValue* out, RefString* record) {
  out->str = record;
  out->flags = 0;
  out->kind = VALUE_STRING;
}

}  // namespace

void RValue_SetConstString(RValue* out, const char* text) {
  int32_t size = 0;
  // The text is not copied and must outlive the record. Bit 31 of the size sets such a record
  // apart from one with its own copy: "abc" gives 0x80000003.
  if (text != nullptr) size = int32_t(uint32_t(std::strlen(text)) | 0x80000000u);
  SetRecord(out, NewRecord(const_cast<char*>(text), size));
}

bool Memory_TextFits(size_t length) {
  if (length <= kLongestText) return true;
  // Reports the bytes needed with the terminator, except that SIZE_MAX plus one would wrap to 0.
  MemoryManager::OutOfMemory(length == SIZE_MAX ? SIZE_MAX : length + 1);
  return false;
}

char* Memory_JoinTexts(const char* a, size_t la, const char* b, size_t lb, size_t* total) {
  // Each side is a string's text, so the sum cannot wrap.
  if (!Memory_TextFits(la + lb)) return nullptr;
  auto* text = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, kTag, __LINE__, false));
  if (text == nullptr) return nullptr;
  // An empty side may come with a null pointer, which memcpy must not be given.
  if (la != 0) std::memcpy(text, a, la);
  if (lb != 0) std::memcpy(text + la, b, lb);
  text[la + lb] = '\0';
  *total = la + lb;
  return text;
}

// Null text, or a failed allocation, still leaves a valid string value: a record with null text
// and size 0.
void RValue_SetString(RValue* out, const char* text) {
  char* copy = nullptr;
  int32_t size = 0;
  if (text != nullptr) {
    const size_t length = std::strlen(text);
    if (Memory_TextFits(length)) copy = static_cast<char*>(MemoryManager::Alloc(length + 1, kTag, __LINE__, false));
    if (copy != nullptr) {
      std::memcpy(copy, text, length + 1);
      size = int32_t(length);
    }
  }
  SetRecord(out, NewRecord(copy, size));
}

// Takes over the text, which must be a memory-manager block because it is freed as one when too
// long.
void RValue_AdoptString(RValue* out, char* text, size_t length) {
  if (length > kLongestText) {
    // Out holds something before the report, which may raise.
    MemoryManager::Free(text);
    SetRecord(out, NewRecord(nullptr, 0));
    // Called for its report alone; the length is already known not to fit.
    Memory_TextFits(length);
    return;
  }
  SetRecord(out, NewRecord(text, text != nullptr ? int32_t(length) : 0));
}

void RValue_AppendString(RValue* out, const RValue* source) {
  // A side that is not a string counts as empty text.
  RefString* a = RValue_Kind(out) == VALUE_STRING ? out->str : nullptr;
  RefString* b = RValue_Kind(source) == VALUE_STRING ? source->str : nullptr;
  const size_t la = a != nullptr && a->text != nullptr ? size_t(RefString_Length(a)) : 0;
  const size_t lb = b != nullptr && b->text != nullptr ? size_t(RefString_Length(b)) : 0;
  size_t total = 0;
  char* text = Memory_JoinTexts(la != 0 ? a->text : nullptr, la, lb != 0 ? b->text : nullptr, lb, &total);
  const int32_t size = text != nullptr ? int32_t(total) : 0;
  // The source may be out itself: the old record goes only after the copy.
  RefString* record = NewRecord(text, size);
  if (a != nullptr) RefString_Release(a);
  SetRecord(out, record);
}

void RValue_SetStringShared(RValue* out, RefString* record) {
  RValue_Free(out);
  if (record != nullptr) ++record->refcount;
  SetRecord(out, record);
}

char* Memory_StrDup(const char* text) { return EngineString_Dup(text, kTag, __LINE__); }

void Memory_FreeBlock(void* block) { MemoryManager::Free(block); }

char* Memory_RepeatText(const char* piece, size_t length, int32_t count, size_t* total) {
  const size_t n = count > 0 && length != 0 ? size_t(count) : 0;
  // Dividing instead of multiplying keeps the test itself from overflowing. A count of zero or
  // less, or an empty piece, gives n = 0 and an allocated empty text.
  if (n != 0 && length > kLongestText / n) {
    size_t asked = 0;
    // A product that overflows is reported as SIZE_MAX.
    asked = __builtin_mul_overflow(length, n, &asked) || asked == SIZE_MAX ? SIZE_MAX : asked + 1;
    MemoryManager::OutOfMemory(asked);
    return nullptr;
  }
  *total = length * n;
  auto* joined = static_cast<char*>(MemoryManager::Alloc(*total + 1, kTag, __LINE__, false));
  if (joined == nullptr) return nullptr;
  for (size_t i = 0; i < n; ++i) std::memcpy(joined + i * length, piece, length);
  joined[*total] = '\0';
  return joined;
}

size_t Memory_BoundedLength(const char* text, size_t limit) {
  if (text == nullptr) return 0;
  const void* nul = std::memchr(text, '\0', limit);
  // Reads at most limit bytes: "abc" with limit 2 gives 2, with limit 8 it gives 3.
  return nul == nullptr ? limit : size_t(static_cast<const char*>(nul) - text);
}
