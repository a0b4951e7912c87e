// Runner interface slots over values, structs and output.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "runtime/io/base64.h"
#include "runtime/io/runner_interface.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/struct.h"

// The one hidden variable that member listings leave out.
constexpr int32_t kHiddenVariableId = 99999;

namespace {

// Formats into a buffer of 1024 bytes: longer texts are cut.
struct ShortText {
  // Both callers use the text before the object goes out of scope, so nothing has to be freed.
  char text[1024];
  ShortText(const char* format, va_list args) { std::vsnprintf(text, sizeof text, format, args); }
};

}  // namespace

void Extension_ConsolePrintShort(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ShortText message(format, args);
  va_end(args);
  // The finished text goes through "%s", so a percent sign that came from an argument is not read
  // as a format again.
  g_Console->Output("%s", message.text);
}

void Extension_ConsolePrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // The measuring call uses up the list it is given, so it works on a copy and leaves args for the
  // real formatting below.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A negative length means the format failed, and then nothing is printed.
  if (length >= 0) {
    auto* text = static_cast<char*>(MemoryManager::Alloc(size_t(length) + 1, __FILE__, __LINE__, false));
    if (text != nullptr) {
      std::vsnprintf(text, size_t(length) + 1, format, args);
      g_Console->Output("%s", text);
      MemoryManager::Free(text);
    }
  }
  va_end(args);
}

void Extension_CodeError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const ShortText message(format, args);
  va_end(args);
  Code_ErrorText(message.text);
}

double RValue_AsReal(const RValue* value) {
  // A plain real is read straight from the value; every other kind goes through the conversion.
  return RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
}

void RValue_Copy(RValue* destination, const RValue* source) { RValue_Assign(destination, source); }

int RValue_GetKind(const RValue* value) { return int(RValue_Kind(value)); }

void RValue_Release(RValue* value) {
  RValue_Free(value);
  // Without this the value would still carry the kind and pointer of what was just freed.
  RValue_SetUndefined(value);
}

// A null text makes a string record without text (read as empty, converted as 0).
void RValue_AssignString(RValue* value, const char* text) {
  RValue_Free(value);
  RValue_SetString(value, text);
}

void RValue_MakeRealArrayFrom(RValue* value, int count, const double* reals) {
  RValue_Free(value);
  value->arr = ArrayRef_Create();
  value->flags = 0;
  value->kind = VALUE_ARRAY;
  // Runs from the last index to the first: count 3 sets 2, 1, 0. A zero or negative count sets
  // nothing and never reads reals.
  for (int i = count; i-- > 0;) {
    RValue element;
    RValue_SetReal(&element, reals[i]);
    ArrayRef_SetElement(value, &element, nullptr, i);
  }
}

// Example: 3 bytes need (3 + 2) / 3 + 1 = 2 groups, so a capacity of 8 passes and 7 is refused
// before anything is written.
bool Extension_Base64Encode(const void* data, size_t length, char* out, size_t capacity) {
  // Room for the encoded groups and one more group's worth for the terminator.
  if (capacity / 4 < (length + 2) / 3 + 1) return false;
  return base64_encode(data, length, out, capacity);
}

int Extension_GetArrayLength(const RValue* value) {
  // An empty array gives 0, so -1 always means that there is no array to measure.
  return RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr ? value->arr->length : -1;
}

// On entry count holds the room in names, on return the number written, while the result is the
// full total. With 5 members and room for 2, two names are written, count becomes 2 and 5 is
// returned. A value that is not a struct leaves count untouched.
int Extension_StructGetMemberNames(RValue* structValue, const char** names, int* count) {
  if (RValue_Kind(structValue) != VALUE_OBJECT || structValue->obj == nullptr) return 0;
  const VariableMap* map = structValue->obj->m_variables;
  if (map == nullptr) {
    if (count != nullptr) *count = 0;
    return 0;
  }
  int total = 0;
  int written = 0;
  // A null count means no room, so names stays unwritten and only the total is of use.
  const int room = count != nullptr ? *count : 0;
  for (int32_t i = 0; i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    // Entries with hash 0 hold no variable; the rest come in table order.
    if (e.hash == 0 || e.id == kHiddenVariableId || RValue_IsUnset(e.slot)) continue;
    const char* name = Variable_GetName(e.id);
    if (name == nullptr) continue;
    ++total;
    if (names != nullptr && written < room) names[written++] = name;
  }
  if (count != nullptr) *count = written;
  return total;
}

RValue* Extension_QkGetStruct(RValue* args, int index) {
  RValue* v = &args[index];
  if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) return v;
  // The message numbers arguments from 1, so index 0 is reported as argument 1.
  Code_Error("%s argument %d incorrect type (%s) expecting a struct (object)", Function_GetName(g_CurrentBuiltin),
             index + 1, RValue_GetKindName(v));
  return nullptr;
}
