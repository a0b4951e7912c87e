// Pieces the builtin families share: result setters, a text builder whose
// block becomes the result string without a copy, and new arrays sized once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/array_access.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

// A builtin of a variable count is handed only the arguments its call passed:
// called with fewer than `least`, it raises "<name>() - wrong number of
// arguments" and answers false, before it reads a place that is not there.
bool Builtin_HasArguments(int argc, int least, const char* name);

// Each releases what the result held first.
void Result_SetReal(RValue& result, double value);
void Result_SetBool(RValue& result, bool value);
void Result_SetInt64(RValue& result, int64_t value);
void Result_SetObject(RValue& result, QkObjectBase* object);
void Result_SetRef(RValue& result, int32_t tag, int32_t index);
// A new string holding a copy of length bytes of text.
void Result_SetText(RValue& result, const char* text, size_t length);
void Result_SetText(RValue& result, const char* text);

// A growing text block from the memory manager, always NUL-terminated.
class TextBuilder {
 public:
  explicit TextBuilder(size_t reserve = 128);
  ~TextBuilder();
  TextBuilder(const TextBuilder&) = delete;
  TextBuilder& operator=(const TextBuilder&) = delete;

  // False when memory ran out (reported by the memory manager); later appends
  // do nothing.
  bool Reserve(size_t total);
  void Append(const char* bytes, size_t length);
  void Append(const char* text);
  void AppendByte(char byte) { Append(&byte, 1); }
  // Appends the text form of a value (QkGetString's text for non-strings).
  void AppendValueText(const RValue* value);
  // Drops the last n bytes.
  void Truncate(size_t length);

  const char* Data() const { return m_data != nullptr ? m_data : ""; }
  // The bytes themselves (null before anything was reserved).
  char* MutableData() { return m_data; }
  size_t Length() const { return m_length; }
  // Hands the block to the result as a new string record and empties the builder.
  void MoveToResult(RValue& result);

 private:
  char* m_data = nullptr;
  size_t m_length = 0;
  size_t m_capacity = 0;
  bool m_failed = false;
};

// out becomes a new array of `length` elements of real 0, carrying the current
// copy-on-write owner mark; out's old value is released. Null when it could not
// be made.
ArrayRef* Array_NewValue(RValue* out, int32_t length);
// Stores a copy of value in element i of an array the builtin is filling (the
// array's holder is the write barrier's container).
void ArrayRef_StoreCopy(ArrayRef* array, int32_t i, const RValue* value);
