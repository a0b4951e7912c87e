#include "runtime/data/ds_text.h"

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"

namespace {

// Arrays nest at most this many levels, in writing and in reading: a hostile
// text must not exhaust the stack, nor an array that holds itself loop for ever.
// The writer keeps the elements of the arrays above the last level and writes
// the last as empty; the reader takes every level the writer writes.
constexpr int kMaxArrayLevels = 257;

void WriteValueAt(CStream* s, const RValue* v, int depth) {
  const uint32_t kind = RValue_Kind(v);
  s->WriteInteger(int32_t(kind));
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      s->WriteReal(v->real);
      break;
    case VALUE_STRING:
      s->WriteString(v->str != nullptr ? v->str->text : nullptr);
      break;
    case VALUE_ARRAY: {
      const ArrayRef* a = v->arr;
      const int32_t n = a != nullptr && depth + 1 < kMaxArrayLevels ? a->length : 0;
      s->WriteInteger(n);
      for (int32_t i = 0; i < n; ++i) WriteValueAt(s, &a->items[i], depth + 1);
      break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      s->WriteInt64(v->i64);
      break;
    case VALUE_UNDEFINED:
      break;
    case VALUE_INT32:
      s->WriteInteger(v->i32);
      break;
    default:
      g_Console->Output("Attempting to WriteValue for unsupported type %d\n", int(v->kind));
      break;
  }
}

void SetKind(RValue* out, uint32_t kind, uint64_t bits) {
  out->bits = bits;
  out->flags = 0;
  out->kind = kind;
}

void SetStringTaking(RValue* out, char* text) {
  RValue_SetString(out, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

// The oldest revision keeps every kind the runtime has (0 to 15) with a zero
// payload; a number that names no kind would make a value whose copies carry
// no payload at all (some odd numbers pass for a string or a struct), so it
// reads as undefined.
bool IsRuntimeKind(uint32_t kind) { return kind <= VALUE_REF; }

}  // namespace

void WriteValue(CStream* stream, const RValue* value) { WriteValueAt(stream, value, 0); }

DsTextReader::DsTextReader(const char* text) : stream(new CStream()), ownsStream(true) {
  stream->ConvertFromString(text);
  // Every present value takes at least its 4-byte kind.
  budget = stream->GetSize() / 4;
  tag = stream->ReadInteger();
}

DsTextReader::DsTextReader(CStream* s, int v) : stream(s), ownsStream(false), version(v) {
  budget = (stream->GetSize() - stream->GetPosition()) / 4;
}

DsTextReader::~DsTextReader() {
  if (ownsStream) delete stream;
}

void DsTextReader::SelectVersion(bool legacy) {
  if (legacy) {
    version = DS_VALUE_LEGACY;
    return;
  }
  switch (tag % 10) {
    case 1: version = DS_VALUE_ROWS; break;
    case 2: version = DS_VALUE_ROWS_OR_PLAIN; break;
    default: version = DS_VALUE_CURRENT; break;
  }
}

uint32_t DsTextReader::ReadU32() { return uint32_t(stream->ReadInteger()); }

bool DsTextReader::Take(int64_t n) {
  if (n < 0 || n > budget) {
    damaged = true;
    return false;
  }
  budget -= n;
  return true;
}

namespace {

// Makes *out an array of n elements (zero) and fills each with `element`, the
// array's holder kept as the collector's current owner meanwhile.
template <class Element>
bool ReadArray(DsTextReader* r, RValue* out, int64_t n, Element element) {
  if (!r->Take(n)) return false;
  if (++r->depth > kMaxArrayLevels) {
    r->damaged = true;
    --r->depth;
    return false;
  }
  ArrayRef* a = ArrayRef_Create();
  bool ok = a != nullptr;
  if (ok && n > 0) {
    a->items = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(n), __FILE__, __LINE__, true));
    ok = a->items != nullptr;
    if (ok) {
      a->length = int32_t(n);
      a->capacity = int32_t(n);
    }
  }
  if (ok) {
    SetKind(out, VALUE_ARRAY, 0);
    out->arr = a;
    DsOwnerScope owner(reinterpret_cast<QkObjectBase*>(a->owner));
    for (int64_t i = 0; ok && i < n; ++i) {
      ok = element(&a->items[i]);
      const uint32_t k = RValue_Kind(&a->items[i]);
      if (k == VALUE_ARRAY && a->items[i].arr != nullptr) {
        GC_WriteBarrier(a->owner, a->items[i].arr->owner);
      }
    }
  }
  --r->depth;
  return ok;
}

bool ReadPlainArray(DsTextReader* r, RValue* out, int64_t n) {
  return ReadArray(r, out, n, [r](RValue* item) { return r->ReadValue(item); });
}

// Rows: n arrays, each a u32 length and that many values.
bool ReadRows(DsTextReader* r, RValue* out, int64_t rows) {
  return ReadArray(r, out, rows, [r](RValue* row) { return ReadPlainArray(r, row, r->ReadU32()); });
}

}  // namespace

bool DsTextReader::ReadValue(RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  if (version == DS_VALUE_LEGACY) {
    stream->ReadInteger();
    stream->ReadReal();
    SetStringTaking(out, stream->ReadString());
    return true;
  }
  const uint32_t kind = ReadU32();
  if (version == DS_VALUE_ROWS) {
    switch (kind) {
      case VALUE_REAL: {
        const double d = stream->ReadReal();
        RValue_SetReal(out, d);
        return true;
      }
      case VALUE_STRING:
        SetStringTaking(out, stream->ReadString());
        return true;
      case VALUE_ARRAY:
        return ReadRows(this, out, ReadU32());
      default:
        if (IsRuntimeKind(kind)) SetKind(out, kind, 0);
        return true;
    }
  }
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      SetKind(out, kind, 0);
      out->real = stream->ReadReal();
      return true;
    case VALUE_STRING:
      SetStringTaking(out, stream->ReadString());
      return true;
    case VALUE_ARRAY: {
      const uint32_t n = ReadU32();
      if (version == DS_VALUE_ROWS_OR_PLAIN) {
        // Older writers: 1 row of m values is a plain array, else n rows.
        if (n == 1) return ReadPlainArray(this, out, ReadU32());
        return ReadRows(this, out, n);
      }
      return ReadPlainArray(this, out, n);
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      SetKind(out, kind, uint64_t(stream->ReadInt64()));
      return true;
    case VALUE_UNDEFINED:
      return true;
    case VALUE_INT32:
      SetKind(out, kind, uint32_t(stream->ReadInteger()));
      return true;
    default:
      g_Console->Output("Attempting to ReadValue for unsupported type %d\n", int(kind));
      return true;
  }
}

bool DsTextReader::ReadInto(RValue* slot, DS_GCProxy** proxy, int32_t kindCode, void* structure) {
  RValue v;
  RValue_SetUndefined(&v);
  const bool ok = ReadValue(&v);
  if (ok) {
    if (DS_ValueNeedsProxy(&v)) DS_EnsureProxy(proxy, kindCode, structure, &v);
    DS_StoreValue(*proxy, slot, &v);
  }
  RValue_Free(&v);
  return ok;
}

bool DsTextReader::ReadValues(RValue* slots, uint32_t n, int32_t* counted, DS_GCProxy** proxy, int32_t kindCode,
                              void* structure) {
  for (uint32_t i = 0; i < n; ++i) {
    if (counted != nullptr) *counted = int32_t(i) + 1;
    if (!ReadInto(&slots[i], proxy, kindCode, structure)) return false;
  }
  return true;
}

bool ReadValue(RValue* out, CStream* stream, int version) {
  DsTextReader reader(stream, version);
  const bool ok = reader.ReadValue(out);
  if (!ok) {
    RValue_Free(out);
    RValue_SetUndefined(out);
  }
  return ok;
}

CStream* DS_BeginText(int32_t tag) {
  auto* s = new CStream(256);
  s->WriteInteger(tag);
  return s;
}

char* DS_EndText(CStream* stream) {
  char* text = stream->ConvertToString();
  delete stream;
  return text;
}
