// The map's text forms: the hex stream (tags 401 to 403) and the older
// colon-separated form.
#include <cstring>

#include "runtime/data/ds_map.h"
#include "runtime/data/ds_text.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/script/string_helpers.h"

namespace {

constexpr int32_t kMapTag = 403;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsFieldEnd(char c) { return c == '\0' || c == ':' || c == ','; }

// One field of the colon form: [begin, end).
struct Field {
  const char* begin;
  const char* end;
  size_t Length() const { return size_t(end - begin); }
};

Field NextField(const char** cursor) {
  Field f{*cursor, *cursor};
  while (!IsFieldEnd(*f.end)) ++f.end;
  *cursor = f.end;
  return f;
}

// A string field: hex pairs of its bytes (an odd last digit is dropped).
void StringOf(const Field& f, RValue* out) {
  const size_t n = f.Length() / 2;
  auto* text = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
  size_t used = 0;
  if (text != nullptr) {
    for (size_t i = 0; i < n; ++i) {
      const int hi = HexDigit(f.begin[i * 2]);
      const int lo = HexDigit(f.begin[i * 2 + 1]);
      if (hi < 0 || lo < 0) break;
      text[used++] = char(hi << 4 | lo);
    }
    text[used] = '\0';
  }
  RValue_SetString(out, text != nullptr ? text : "");
  MemoryManager::Free(text);
}

// A real field: exactly 16 hex digits, most significant byte first.
bool RealOf(const Field& f, RValue* out) {
  if (f.Length() != 16) return false;
  uint64_t bits = 0;
  for (size_t i = 0; i < 16; ++i) {
    const int d = HexDigit(f.begin[i]);
    if (d < 0) return false;
    bits = bits << 4 | uint64_t(d);
  }
  double real;
  std::memcpy(&real, &bits, sizeof real);
  RValue_SetReal(out, real);
  return true;
}

bool FieldValue(const Field& f, bool isString, RValue* out) {
  if (isString) {
    StringOf(f, out);
    return true;
  }
  return RealOf(f, out);
}

}  // namespace

void CDS_Map::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kMapTag);
  s->WriteInteger(table.count);
  ForEach([s](const DsMapNode* n) {
    WriteValue(s, &n->key);
    WriteValue(s, &n->value);
  });
  *out = DS_EndText(s);
}

bool CDS_Map::ReadColonForm(const char* text) {
  // Entries "type:key:value" separated by ','. Bit 0 of the type digit makes the
  // key a string, bit 1 the value. An entry that does not parse is skipped.
  const char* cursor = text;
  while (*cursor != '\0') {
    const char type = *cursor;
    const char* entryStart = cursor;
    bool ok = type >= '0' && type <= '9' && cursor[1] == ':';
    if (ok) {
      cursor += 2;
      const Field keyField = NextField(&cursor);
      ok = *cursor == ':';
      if (ok) {
        ++cursor;
        const Field valueField = NextField(&cursor);
        const int digit = type - '0';
        RValue key;
        RValue value;
        RValue_SetUndefined(&key);
        RValue_SetUndefined(&value);
        if (FieldValue(keyField, (digit & 1) != 0, &key) && FieldValue(valueField, (digit & 2) != 0, &value)) {
          Append(&key, &value);
        }
        RValue_Free(&key);
        RValue_Free(&value);
      }
    }
    // On to the next entry.
    if (cursor == entryStart) ++cursor;
    while (*cursor != '\0' && *cursor != ',') ++cursor;
    if (*cursor == ',') ++cursor;
  }
  return true;
}

bool CDS_Map::ReadFromString(const char* text) {
  Clear();
  if (text == nullptr || text[0] == '\0' || text[1] == '\0') return false;
  if (text[1] == ':') return ReadColonForm(text);
  DsTextReader r(text);
  if (r.tag < 401 || r.tag > 403) return false;
  r.SelectVersion(false);
  const uint32_t n = r.ReadU32();
  if (!r.Take(int64_t(n) * 2)) return false;
  RValue key;
  RValue value;
  RValue_SetUndefined(&key);
  RValue_SetUndefined(&value);
  bool ok = true;
  for (uint32_t i = 0; ok && i < n; ++i) {
    ok = r.ReadValue(&key);
    // Reading the value, and storing the pair, can run a collection.
    DsKeepAlive keepKey(&key);
    ok = ok && r.ReadValue(&value);
    DsKeepAlive keepValue(&value);
    if (ok) Add(&key, &value);
  }
  RValue_Free(&key);
  RValue_Free(&value);
  if (!ok) Clear();
  return ok;
}
