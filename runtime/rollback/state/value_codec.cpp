#include "runtime/rollback/state/value_codec.h"

#include <cstring>

#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/ref_string.h"

namespace Rollback {

namespace {

const char* KindName(uint32_t kind) {
  switch (kind) {
    case VALUE_VEC3: return "vec3";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_OBJECT: return "struct";
    default: return "unknown";
  }
}

void SetArray(RValue* out, ArrayRef* array) {
  out->arr = array;
  out->flags = 0;
  out->kind = VALUE_ARRAY;
}

}  // namespace

ValueWriter::ValueWriter(const std::vector<int32_t>& instanceIds) {
  for (size_t i = 0; i < instanceIds.size(); i++) instanceMap_[instanceIds[i]] = static_cast<int32_t>(i);
}

bool ValueWriter::Write(StateWriter& out, const RValue& value) {
  uint32_t kind = value.kind & KIND_MASK;
  if (kind == VALUE_REF && !instanceMap_.empty()) {
    // Only the low 32 bits (the instance id) count; an id outside the section
    // reads back as undefined.
    auto it = instanceMap_.find(static_cast<int32_t>(value.i64 & 0xFFFFFFFF));
    if (it == instanceMap_.end()) {
      out.U32(VALUE_UNDEFINED);
      return true;
    }
    out.U32(value.kind);
    out.S32(it->second);
    return true;
  }
  out.U32(value.kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      out.F64(value.real);
      return true;
    case VALUE_STRING:
      out.String(value.str != nullptr ? value.str->text : nullptr);
      return true;
    case VALUE_ARRAY:
      return WriteArray(out, value.arr);
    case VALUE_PTR:
    case VALUE_INT64:
      out.U64(value.bits);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return true;
    case VALUE_INT32:
      out.S32(value.i32);
      return true;
    case VALUE_REF:
      out.S32(static_cast<int32_t>(value.i64 & 0xFFFFFFFF));
      return true;
    default: {
      char text[96];
      snprintf(text, sizeof text, "Can't serialize RValue with kind=%u (%s).", value.kind, KindName(kind));
      error_ = text;
      return false;
    }
  }
}

bool ValueWriter::WriteArray(StateWriter& out, ArrayRef* array) {
  if (array == nullptr) {
    out.U8(kRefEmptyArray);
    out.S32(0);
    return true;
  }
  const void* identity = array->owner != nullptr ? static_cast<const void*>(array->owner) : array;
  auto it = written_.find(identity);
  if (it != written_.end()) {
    out.U8(kRefWritten);
    out.S32(it->second);
    return true;
  }
  out.U8(kRefNew);
  out.S32(counter_);
  written_[identity] = counter_++;
  out.S32(array->length);
  for (int32_t i = 0; i < array->length; i++) {
    if (!Write(out, array->items[i])) return false;
  }
  return true;
}

bool ValueReader::ReadAt(StateReader& in, RValue* out, int32_t depth) {
  RValue_SetUndefined(out);
  if (depth > kMaxDepth) return in.Fail("Saved state is damaged: values nest deeper than " + std::to_string(kMaxDepth) + ".");
  uint32_t kindWord = 0;
  if (!in.U32(&kindWord)) return false;
  uint32_t kind = kindWord & KIND_MASK;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      double d = 0;
      if (!in.F64(&d)) return false;
      out->real = d;
      break;
    }
    case VALUE_STRING: {
      std::string text;
      if (!in.String(&text)) return false;
      RValue_SetString(out, text.c_str());
      return true;
    }
    case VALUE_ARRAY:
      return ReadArray(in, out, depth);
    case VALUE_PTR:
    case VALUE_INT64: {
      uint64_t bits = 0;
      if (!in.U64(&bits)) return false;
      out->bits = bits;
      break;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      out->bits = 0;
      break;
    case VALUE_INT32: {
      int32_t v = 0;
      if (!in.S32(&v)) return false;
      out->bits = 0;
      out->i32 = v;
      break;
    }
    case VALUE_REF: {
      int32_t v = 0;
      if (!in.S32(&v)) return false;
      if (!ids_.empty()) {
        if (v < 0 || v >= static_cast<int32_t>(ids_.size())) {
          return in.Fail("Saved state is damaged: instance position " + std::to_string(v) + " is not in [0, " +
                         std::to_string(ids_.size() - 1) + "].");
        }
        v = ids_[static_cast<size_t>(v)];
      }
      out->i64 = static_cast<int64_t>((static_cast<uint64_t>(kInstanceRefTag) << 32) | static_cast<uint32_t>(v));
      break;
    }
    default:
      return in.Fail("Saved state is damaged: value kind " + std::to_string(kindWord) + " at offset " +
                     std::to_string(in.Position() - 4) + " cannot be read.");
  }
  // Pointer values never own what they point at once read back.
  out->flags = 0;
  out->kind = kind == VALUE_PTR ? VALUE_PTR : kindWord;
  return true;
}

bool ValueReader::ReadArray(StateReader& in, RValue* out, int32_t depth) {
  uint8_t marker = 0;
  int32_t number = 0;
  if (!in.U8(&marker) || !in.S32(&number)) return false;
  switch (marker) {
    case kRefWritten: {
      auto it = arrays_.find(number);
      if (it == arrays_.end()) {
        return in.Fail("Saved state is damaged: array " + std::to_string(number) + " has not been read before.");
      }
      RValue shared;
      SetArray(&shared, it->second);
      RValue_CopyNew(out, &shared);  // takes a share of the array
      return true;
    }
    case kRefEmptyArray:
      if (number != 0) return in.Fail("Saved state is damaged: an empty array has length " + std::to_string(number) + ".");
      SetArray(out, ArrayRef_Create());
      return true;
    case kRefNew:
      break;
    default:
      return in.Fail("Saved state is damaged: array marker " + std::to_string(marker) + " is unknown.");
  }
  if (arrays_.count(number) != 0) {
    return in.Fail("Saved state is damaged: array " + std::to_string(number) + " is defined twice.");
  }
  int32_t length = 0;
  if (!in.S32(&length)) return false;
  // Every item takes at least its 4-byte kind word.
  if (length < 0 || static_cast<size_t>(length) > in.Remaining() / 4) {
    return in.Fail("Saved state is damaged: array length " + std::to_string(length) + " does not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  ArrayRef* array = ArrayRef_Create();
  SetArray(out, array);
  arrays_[number] = array;
  if (length > 0 && !ArrayRef_Reserve(array, length)) return in.Fail("Out of memory reading a saved state.");
  for (int32_t i = 0; i < length; i++) {
    // The item is counted as soon as it starts, so a failure frees what was read.
    array->length = i + 1;
    RValue_SetUndefined(&array->items[i]);
    if (!ReadAt(in, &array->items[i], depth + 1)) return false;
  }
  return true;
}

}  // namespace Rollback
