/*
 * Writes builtin results, builds result strings and makes arrays for the builtin families. The
 * result setters free the old value before they write the new one, since overwriting it would lose
 * what it held. TextBuilder grows one block and hands it over in MoveToResult, after which the
 * result owns the block and the builder is empty. Once a builder has failed it stays failed, so
 * callers may append freely and let MoveToResult settle the outcome.
 */
#include "runtime/builtins/builtin_support.h"

#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"

void Result_SetReal(RValue& result, double value) {
  RValue_Free(&result);
  RValue_SetReal(&result, value);
}

void Result_SetBool(RValue& result, bool value) {
  RValue_Free(&result);
  // A bool is kept in the real member as 1.0 or 0.0; only the kind tells it from a number.
  result.real = value ? 1.0 : 0.0;
  result.flags = 0;
  result.kind = VALUE_BOOL;
}

void Result_SetInt64(RValue& result, int64_t value) {
  RValue_Free(&result);
  result.i64 = value;
  result.flags = 0;
  result.kind = VALUE_INT64;
}

void Result_SetObject(RValue& result, QkObjectBase* object) {
  RValue_Free(&result);
  result.obj = object;
  result.flags = 0;
  result.kind = VALUE_OBJECT;
}

void Result_SetRef(RValue& result, int32_t tag, int32_t index) {
  RValue_Free(&result);
  RValue_SetRef(&result, tag, index);
}

void Result_SetText(RValue& result, const char* text, size_t length) {
  TextBuilder builder(length + 1);
  builder.Append(text, length);
  builder.MoveToResult(result);
}

void Result_SetText(RValue& result, const char* text) { Result_SetText(result, text, std::strlen(text)); }

// ---- TextBuilder ------------------------------------------------------------------

TextBuilder::TextBuilder(size_t reserve) { Reserve(reserve); }

TextBuilder::~TextBuilder() { MemoryManager::Free(m_data); }

bool TextBuilder::Reserve(size_t total) {
  if (m_failed) return false;
  // The extra byte is for the terminator, which neither total nor m_length counts.
  if (total + 1 <= m_capacity) return true;
  // The text becomes a string: past the longest one it is refused, not made.
  if (!Memory_TextFits(total)) {
    m_failed = true;
    return false;
  }
  // Doubling keeps repeated appends cheap. Reserve(128) on an empty builder takes 129 bytes;
  // Reserve(200) then doubles that to 258, while Reserve(300) would take 301.
  size_t capacity = m_capacity * 2;
  if (capacity < total + 1) capacity = total + 1;
  if (capacity > kLongestText + 1) capacity = kLongestText + 1;
  void* grown = MemoryManager::ReAlloc(m_data, capacity, __FILE__, __LINE__, false);
  if (grown == nullptr) {
    m_failed = true;
    return false;
  }
  m_data = static_cast<char*>(grown);
  m_capacity = capacity;
  // A first block arrives without a terminator, so one is written even when nothing is appended.
  m_data[m_length] = '\0';
  return true;
}

void TextBuilder::Append(const char* bytes, size_t length) {
  // Both are at most a string's length here, so the sum cannot wrap.
  if (length == 0 || !Reserve(m_length + length)) return;
  std::memcpy(m_data + m_length, bytes, length);
  m_length += length;
  m_data[m_length] = '\0';
}

void TextBuilder::Append(const char* text) { Append(text, std::strlen(text)); }

void TextBuilder::AppendValueText(const RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING) {
    // A string value without text adds nothing and is no failure.
    if (value->str != nullptr && value->str->text != nullptr) Append(value->str->text);
    return;
  }
  Append(QkGetString(value, 0));
}

void TextBuilder::Truncate(size_t length) {
  // The argument is the length to keep, not the number of bytes to drop: Truncate(3) turns "abcde"
  // into "abc". A length at or past the end changes nothing.
  if (length >= m_length) return;
  m_length = length;
  m_data[m_length] = '\0';
}

void TextBuilder::MoveToResult(RValue& result) {
  // The builder lets go of its block first; a failed one frees what it had.
  char* data = m_data;
  const size_t length = m_length;
  const bool failed = m_failed;
  m_data = nullptr;
  m_length = 0;
  m_capacity = 0;
  RValue_Free(&result);
  // A text that outgrew its limit or its memory becomes the empty string, never a cut-off one.
  if (data == nullptr || failed) {
    MemoryManager::Free(data);
    RValue_SetString(&result, "");
  } else {
    RValue_AdoptString(&result, data, length);
  }
}

// ---- Arrays ---------------------------------------------------------------------

ArrayRef* Array_NewValue(RValue* out, int32_t length) {
  RValue_Free(out);
  ArrayRef* array = ArrayRef_Create();
  out->arr = array;
  out->flags = 0;
  out->kind = VALUE_ARRAY;
  if (array == nullptr) return nullptr;
  if (g_ArrayCopyOnWrite) array->ownerMarker = g_ArrayOwnerToken;
  // The length is set only after the reserve succeeds, so it never counts elements that have no
  // storage.
  if (length > 0 && ArrayRef_Reserve(array, length)) array->length = length;
  return array;
}

void ArrayRef_StoreCopy(ArrayRef* array, int32_t i, const RValue* value) {
  // The assignment runs with the array's owner as the current container, so this scope has to open
  // before it.
  const GCOwnerScope owner(array->owner);
  RValue_Assign(&array->items[i], value);
}

bool Builtin_HasArguments(int argc, int least, const char* name) {
  if (argc >= least) return true;
  Code_Error("%s() - wrong number of arguments", name);
  return false;
}
