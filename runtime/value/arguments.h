// Turning script values into native values: the argument getters that builtins
// use on their argument array (errors name the running builtin and the argument),
// the value conversions used by compiled code and the engine (shorter errors),
// printed names of kinds and reference types, the text form of any value, the
// print guard against self-containing containers, value hashes and string
// repetition.
//
// Every refusal raises a runtime error through Code_Error; when errors are being
// swallowed Code_Error returns and the getter gives its fallback value.
#pragma once

#include <cstdint>

#include "runtime/platform/memory_manager.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

class CInstance;

// Printed name of a value's kind ("number", "string", ... "ref"; "method" for a
// function object, "struct" for other objects; "unknown" otherwise).
const char* RValue_GetKindName(const RValue* value);

// Reference types of kind-15 values: tag = high 32 bits of the payload.
struct RefTypeRow {
  const char* name;
  int32_t tag;
};
constexpr int kRefTypeCount = 32;
extern const RefTypeRow g_RefTypeTable[kRefTypeCount];
// Tags used by the runtime itself.
constexpr int32_t kRefTagInstance = 0x04000001;
constexpr int32_t kRefTagSprite = 0x01000001;
constexpr int32_t kRefTagSound = 0x01000002;
constexpr int32_t kRefTagScript = 0x01000005;
// Name of the first row with the tag, "unknown" when none.
const char* RefType_GetName(int32_t tag);
// Tag of the first row with that name, -1 when none.
int32_t RefType_FindTag(const char* name);
// A ref value {tag, index}.
inline void RValue_SetRef(RValue* v, int32_t tag, int32_t index) {
  v->i64 = int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index));
  v->flags = 0;
  v->kind = VALUE_REF;
}

// Argument getters: (args, index) -> value of args[index].
int32_t QkGetInt32(const RValue* args, int index);
uint32_t QkGetUint32(const RValue* args, int index);
int64_t QkGetInt64(const RValue* args, int index);
double QkGetReal(const RValue* args, int index);
float QkGetFloat(const RValue* args, int index);
bool QkGetBool(const RValue* args, int index);
intptr_t QkGetPtrOrInt(const RValue* args, int index);
void* QkGetPtr(const RValue* args, int index);

// Resource index arguments. Undefined and structs are refused (quiet: -1); a ref
// must carry the expected tag; plain numbers go through QkGetInt32.
int32_t QkGetRefValue(const RValue* args, int index, int32_t tag, bool quiet);
// QkGetRefValue plus a range check (0 <= index < max, table entry not null when a
// table is given). The index is returned whatever the checks said.
int32_t QkGetRef(const RValue* args, int index, int32_t tag, int32_t max, void** table, bool quietRange,
                 bool quietType);
// QkGetRefValue plus a validity function. The index is returned in every case.
int32_t QkGetRefChecked(const RValue* args, int index, int32_t tag, bool (*valid)(int32_t), bool quietCheck,
                        bool quietType);

// The text of a string argument (no copy), or the text form of other kinds in
// nursery memory (valid until the nursery is reset: do not keep it past the frame).
const char* QkGetString(const RValue* args, int index);
// The array record of an array argument; error texts use the 0-based index.
ArrayRef* QkGetArray(const RValue* args, int index, bool mustBeMutable);
// A plain struct argument (kind word exactly 6, not an instance).
QkObjectBase* QkGetStruct(const RValue* args, int index);
// A callable argument: method values as they are; function indices become a
// method value in nursery memory. Null (and an error) for anything else.
RValue* QkGetCallable(const RValue* args, int index, CInstance* self, CInstance* other);
// "%s() must be called in an instance context" unless self is an instance.
void QkCheckInstanceContext(QkObjectBase* self);

// Value conversions.
double RValue_ToReal(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
bool RValue_ToBool(const RValue* value);
intptr_t RValue_ToPtr(const RValue* value);

// Appends the text form of value at *cursor (the terminating NUL of the text in
// *buffer, a memory-manager block of *capacity bytes), growing the buffer as
// needed and advancing the cursor.
void RValue_AppendText(char** cursor, char** buffer, int* capacity, const RValue* value);
// "toString" of method values: "function", plus " <name>" for extension functions.
void Method_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A text-form buffer of the memory manager (empty text, cursor at its end),
// freed however the text form ends: a toString may raise.
struct TextFormBuffer {
  int capacity;
  char* text;
  char* cursor;
  explicit TextFormBuffer(int initialCapacity)
      : capacity(initialCapacity),
        text(static_cast<char*>(MemoryManager::Alloc(size_t(initialCapacity), __FILE__, __LINE__, false))),
        cursor(text) {
    if (text != nullptr) text[0] = '\0';
  }
  ~TextFormBuffer() { MemoryManager::Free(text); }
  TextFormBuffer(const TextFormBuffer&) = delete;
  TextFormBuffer& operator=(const TextFormBuffer&) = delete;
  void Append(const RValue* value) {
    if (text != nullptr) RValue_AppendText(&cursor, &text, &capacity, value);
  }
};

// Containers (arrays, structs) being printed, sorted by address.
int PrintGuard_Add(const void* container);
void PrintGuard_Remove(const void* container);
bool PrintGuard_Contains(const void* container);
// Greater than 0 while array elements are printed (strings are then quoted).
extern int32_t g_PrintQuoteDepth;

// A container held in the print guard for a scope, and the quoting depth put
// back as it was at its start: a toString that raises a script exception
// leaves neither changed.
class PrintGuardScope {
 public:
  explicit PrintGuardScope(const void* container = nullptr) : m_depth(g_PrintQuoteDepth) { Hold(container); }
  ~PrintGuardScope() {
    if (m_container != nullptr) PrintGuard_Remove(m_container);
    g_PrintQuoteDepth = m_depth;
  }
  void Hold(const void* container) {
    if (m_container != nullptr || container == nullptr) return;
    m_container = container;
    PrintGuard_Add(container);
  }
  PrintGuardScope(const PrintGuardScope&) = delete;
  PrintGuardScope& operator=(const PrintGuardScope&) = delete;

 private:
  const void* m_container = nullptr;
  int32_t m_depth;
};

// Hashes for hashing builtins and native extensions.
uint64_t RValue_Hash(const RValue* value);
uint32_t RValue_Hash32(const RValue* value);

// count = the text of `text` repeated RValue_ToInt32(count) times (count's old
// value is released).
void RValue_RepeatString(RValue* count, const RValue* text);
