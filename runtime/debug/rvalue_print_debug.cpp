/*
 * Turns a value into console output by recursion: RValue_PrintDebug starts Print at nesting 0,
 * Print switches on the value's kind, and for an array PrintArray calls Print again on the
 * elements, one level deeper. Null strings, arrays, objects and class names have fallbacks, and a
 * kind without a case prints a fixed message.
 */
#include "runtime/debug/rvalue_print_debug.h"

#include <cinttypes>
#include <cmath>

#include "runtime/platform/console.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/rvalue.h"

namespace {

constexpr int32_t kMaxElements = 30;
// Arrays nested deeper than this print without their elements: an array that
// holds itself must not exhaust the stack.
constexpr int32_t kMaxNesting = 64;

void Print(tagIConsole* console, const RValue* value, int32_t nesting);

// A null array or item pointer counts as length 0 and prints empty braces. Elements 1 and 2 give
// "{ 1 ,2 }"; 31 elements give the first 30 and then the dots. At nesting 64 a non-empty array
// prints only braces and dots, which ends the recursion.
void PrintArray(tagIConsole* console, const ArrayRef* array, int32_t nesting) {
  console->Output("{ ");
  const int32_t length = array != nullptr && array->items != nullptr ? array->length : 0;
  if (nesting < kMaxNesting) {
    for (int32_t i = 0; i < length && i < kMaxElements; ++i) {
      if (i > 0) console->Output(" ,");
      Print(console, &array->items[i], nesting + 1);
    }
  }
  if (length > kMaxElements || (nesting >= kMaxNesting && length > 0)) console->Output(" ... ");
  console->Output(" }");
}

void Print(tagIConsole* console, const RValue* value, int32_t nesting) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL: {
      // The comparison shows whether rounding changed the value: 3.0 prints as 3, while 2.5 rounds
      // to 2, differs and prints as 2.500000.
      const long whole = std::lrint(value->real);
      if (double(whole) == value->real) {
        console->Output("%ld", whole);
      } else {
        console->Output("%f", value->real);
      }
      return;
    }
    case VALUE_STRING:
      console->Output("\"%s\"", value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
      return;
    case VALUE_ARRAY: PrintArray(console, value->arr, nesting); return;
    case VALUE_PTR: console->Output("%p", value->ptr); return;
    case VALUE_UNDEFINED: console->Output("undefined"); return;
    case VALUE_OBJECT: {
      const QkObjectBase* prototype = value->obj != nullptr ? value->obj->m_prototype : nullptr;
      const char* name = prototype != nullptr && prototype->m_className != nullptr ? prototype->m_className
                                                                                     : "unknown class";
      console->Output("[[Object %p %s]]", static_cast<const void*>(value->obj), name);
      return;
    }
    case VALUE_INT32: console->Output("%d", value->i32); return;
    case VALUE_INT64: console->Output("%" PRId64, value->i64); return;
    case VALUE_BOOL: console->Output(value->real != 0 ? "true" : "false"); return;
    case VALUE_ITERATOR: console->Output("iterator"); return;
    // Keeps the low 32 bits as a signed number, so 0x500000007 prints 7.
    case VALUE_REF: console->Output("%d", int32_t(uint32_t(uint64_t(value->i64)))); return;
    case VALUE_UNSET: console->Output("unset"); return;
    default: console->Output("UNKNOWN TYPE!!!"); return;
  }
}

}  // namespace

void RValue_PrintDebug(tagIConsole* console, const RValue* value) { Print(console, value, 0); }
