// The value encoding of saved games (global and instance variables).
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/string_helpers.h"

namespace {

// The arrays being written, outermost first: one met again is a cycle.
void WriteValue(const RValue* value, SaveWriter& out, std::vector<const ArrayRef*>& path) {
  // A local copy, so the kind written can be changed below while the value itself stays as it is.
  uint32_t kind = RValue_Kind(value);
  const ArrayRef* array = kind == VALUE_ARRAY ? value->arr : nullptr;
  if (kind == VALUE_ARRAY && array != nullptr) {
    // The path holds only the arrays around this one. An array that contains itself is cut off at
    // its second meeting, while one that appears twice side by side is written out in full both
    // times.
    bool repeated = int32_t(path.size()) >= kSavedValueDepthLimit;
    for (const ArrayRef* a : path) repeated = repeated || a == array;
    if (repeated) kind = VALUE_UNDEFINED;  // a cycle or a nesting too deep to read back
  }
  out.U32(kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      out.F64(value->real);
      break;
    case VALUE_STRING:
      out.Text(value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
      break;
    case VALUE_ARRAY: {
      // A null array has no elements.
      const int32_t n = array != nullptr ? array->length : 0;
      out.S32(n);
      if (array == nullptr) break;
      // Pushed for the time its elements are written and popped right after, so a sibling does not
      // take this array for an enclosing one.
      path.push_back(array);
      for (int32_t i = 0; i < n; ++i) WriteValue(&array->items[i], out, path);
      path.pop_back();
      break;
    }
    // These go out as their raw 64 bits; what a pointer points to is not written.
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      out.U64(uint64_t(value->i64));
      break;
    case VALUE_INT32:
      out.S32(value->i32);
      break;
    // For the remaining kinds, undefined among them, the kind word is the whole record.
    default:
      break;
  }
}

}  // namespace

void RValue_WriteToBuffer(const RValue* value, SaveWriter& out) {
  std::vector<const ArrayRef*> path;
  WriteValue(value, out, path);
}

bool SavedValue_Read(SaveReader& in, SavedValue* out, int32_t depth) {
  const uint32_t kind = in.U32();
  if (!in.ok()) return false;
  // A kind word above the last kind carries nothing; it reads as unset, the one
  // such word a writer makes.
  if (kind > VALUE_REF) {
    out->kind = int32_t(VALUE_UNSET);
    return true;
  }
  out->kind = int32_t(kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      out->real = in.F64();
      break;
    case VALUE_STRING:
      in.Text(&out->text);
      break;
    case VALUE_ARRAY: {
      // The same limit as in WriteValue: with the outermost value read at depth 0, whatever the
      // writer lets through is accepted here.
      if (depth >= kSavedValueDepthLimit) return in.Fail("arrays are nested too deeply");
      const int32_t n = in.S32();
      // The count is checked before the resize, so one that fails never sets the size of the
      // vector.
      if (!in.Count(n, 4, "array element")) return false;
      out->items.resize(size_t(n));
      for (SavedValue& item : out->items) {
        if (!SavedValue_Read(in, &item, depth + 1)) return false;
      }
      break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      out->bits = int64_t(in.U64());
      break;
    case VALUE_INT32:
      out->bits = in.S32();
      break;
    default:
      break;
  }
  return in.ok();
}

// Tells in advance which values SavedValue_ToRValue has no form for; given one of these two kinds,
// it leaves the result undefined.
bool SavedValue_Restores(const SavedValue& value) {
  return value.kind != VALUE_OBJECT && value.kind != VALUE_ACCESSOR;
}

// The old content of out is freed first, so out must already hold a valid value. It is undefined
// from then on, and a kind without a case of its own, such as VALUE_PTR, stays that way.
void SavedValue_ToRValue(const SavedValue& value, RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  switch (value.kind) {
    case VALUE_REAL:
      RValue_SetReal(out, value.real);
      break;
    case VALUE_BOOL:
      // Any number other than zero becomes exactly 1.0, so a stored 2.5 reads back as true with
      // the value 1.0.
      out->real = value.real != 0 ? 1.0 : 0.0;
      out->flags = 0;
      out->kind = VALUE_BOOL;
      break;
    case VALUE_STRING:
      RValue_SetString(out, value.text.c_str());
      break;
    case VALUE_ARRAY: {
      ArrayRef* array = Array_NewValue(out, int32_t(value.items.size()));
      if (array == nullptr) break;
      for (size_t i = 0; i < value.items.size(); ++i) {
        RValue item;
        // The call below begins by freeing its target, so the temporary must be a valid value
        // before it is handed over.
        RValue_SetUndefined(&item);
        SavedValue_ToRValue(value.items[i], &item);
        ArrayRef_StoreCopy(array, int32_t(i), &item);
        RValue_Free(&item);
      }
      break;
    }
    case VALUE_INT32:
      out->i32 = int32_t(value.bits);
      out->flags = 0;
      out->kind = VALUE_INT32;
      break;
    case VALUE_INT64:
    case VALUE_REF:
      out->i64 = value.bits;
      out->flags = 0;
      out->kind = uint32_t(value.kind);
      break;
    case VALUE_NULL:
      out->ptr = nullptr;
      out->flags = 0;
      out->kind = VALUE_NULL;
      break;
    case VALUE_UNSET:
      RValue_SetUnset(out);
      break;
    default:
      break;  // undefined, and what cannot be restored
  }
}
