/*
 * Turns script values into the C++ types that builtins work with, and into text and hashes. The
 * QkGet getters read one argument by position and report a wrong type under the running builtin's
 * name; the RValue_To conversions take a bare value and accept a somewhat different set of kinds.
 * Both carry a fallback result for the case that control comes back from Code_Error. Text grows in
 * a buffer whose cursor, start and capacity travel together; arrays and structs recurse into it,
 * sharing a quote depth and a sorted table of containers that stops endless recursion.
 */
#include "runtime/script/arguments.h"

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/asset_lookup.h"
#include "runtime/platform/console.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/method_call.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/extension_calls.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/string_parse.h"

// Searched in both directions and the first match wins, so names and tags must each stay unique. A
// tag is the upper half of a reference's 64 bits; with a top byte of 0x01 its low 24 bits are also
// the kind passed to Asset_GetName.
const RefTypeRow g_RefTypeTable[kRefTypeCount] = {
    {"instance", 0x04000001},
    {"ds_list", 0x02000001},
    {"ds_map", 0x02000002},
    {"ds_grid", 0x02000004},
    {"ds_queue", 0x02000008},
    {"ds_stack", 0x02000010},
    {"ds_priority", 0x02000020},
    {"object", 0x01000000},
    {"sprite", 0x01000001},
    {"sound", 0x01000002},
    {"room", 0x01000003},
    {"path", 0x01000004},
    {"script", 0x01000005},
    {"font", 0x01000006},
    {"timeline", 0x01000007},
    {"shader", 0x01000008},
    {"sequence", 0x01000009},
    {"animcurve", 0x0100000A},
    {"particle_system_resource", 0x0100000B},
    {"dbgref", 0x04000002},
    {"particle_system_instance", 0x04000004},
    {"particle_emitter", 0x04000008},
    {"particle_type", 0x04000010},
    {"buffer", 0x08000001},
    {"vertex_buffer", 0x08000002},
    {"vertex_format", 0x08000003},
    {"surface", 0x08000004},
    {"time_source", 0x08000005},
    {"layer", 0x08000006},
    {"flexpanel", 0x08000007},
    {"tilemap", 0x0100000C},
    {"tileset", 0x0100000D},
};

// Above zero inside arrays and structs, where RValue_AppendText puts quotes round strings: the
// text abc prints bare on its own but as "abc" when it is an array element.
int32_t g_PrintQuoteDepth = 0;

namespace {

// Indexed by the number of the value kind, so the order must follow those constants.
const char* const kKindNames[16] = {"number", "string", "array",     "ptr",   "vec3", "undefined",
                                    "struct", "int32",  "vec4",      "vec44", "int64", "accessor",
                                    "null",   "bool",   "iterator",  "ref"};

const char* BuiltinName() { return Function_GetName(g_CurrentBuiltin); }

// A reference packs its type tag above its index: bits 0x0100000100000005 are tag 0x01000001, a
// sprite, with index 5.
int32_t RefTag(const RValue* v) { return int32_t(uint64_t(v->i64) >> 32); }
int32_t Low32(const RValue* v) { return int32_t(uint32_t(v->bits)); }

bool IsFunctionObject(const RValue* v) {
  return v->obj != nullptr && v->obj->m_objectKind == OBJECT_KIND_SCRIPTREF;
}

// The platform's double -> int64 truncation: NaN and values out of range give
// INT64_MIN (whose low 32 bits are 0).
int64_t Trunc64(double d) {
  // Negated so that NaN, which fails every comparison, lands here too. The upper bound is 2^63
  // itself and must be excluded, as casting a double that does not fit is undefined.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
  return int64_t(d);
}
// The same for 32 bits: NaN and out of range give INT32_MIN.
int32_t Trunc32(double d) {
  // The bounds lie one past each end because the cast drops the fraction: -2147483648.5 still fits
  // and gives INT32_MIN, 2147483647.9 gives INT32_MAX.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return int32_t(d);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A string that the numeric getters accept: record and text present, first
// character a decimal digit (or, where signed texts are taken, '-' and a digit).
bool NumericText(const RValue* v, bool signedText) {
  if (v->str == nullptr || v->str->text == nullptr) return false;
  const char* t = v->str->text;
  // Only the start is examined: "12abc" passes and is left to the number conversion, while ".5", "
  // 5" and "+5" are refused.
  return IsDigit(t[0]) || (signedText && t[0] == '-' && IsDigit(t[1]));
}

void ArgTypeError(const char* format, int index, const RValue* v) {
  // index counts from 0 and the message from 1. The format has to take the builtin's name, the
  // position and the kind name, in that order.
  Code_Error(format, BuiltinName(), index + 1, RValue_GetKindName(v));
}

// What sets the numeric getters apart, besides how a real becomes their type.
struct NumberRule {
  const char* error;        // type error format
  bool keepInt64 = false;   // hexadecimal texts keep all 64 bits
  bool signedText = false;  // texts may start with '-'
  bool instances = true;    // an instance gives its id
};

// The numeric getters' shared walk: a text that looks like a number is converted
// and looked at again; integers and instance ids are cast to T.
template <typename T, typename FromReal>
T NumberArg(const RValue* args, int index, const NumberRule& rule, FromReal fromReal) {
  const RValue* v = &args[index];
  // Lives outside the loop because v points at it on the second pass. For QkGetInt32 the text "12"
  // becomes the real 12 here, and the next pass hands that to fromReal.
  RValue converted;
  for (;;) {
    switch (RValue_Kind(v)) {
      case VALUE_REAL:
      case VALUE_BOOL:
        return fromReal(v->real);
      case VALUE_STRING:
        // This break leaves only the switch and so reaches the type error; the continue below is
        // what starts the second pass.
        if (!NumericText(v, rule.signedText)) break;
        // The script number conversion gives a real or an int64: nothing to release.
        JS_ToNumber(&converted, v, rule.keepInt64);
        v = &converted;
        continue;
      case VALUE_OBJECT:
        if (rule.instances && Object_IsInstance(v->obj)) return T(CInstance_GetId(v->obj));
        break;
      case VALUE_INT32:
      case VALUE_REF:
        // The index is cast without its tag, so -1 becomes 4294967295 for an unsigned T and -1.0
        // for a double.
        return T(Low32(v));
      case VALUE_INT64:
        // A narrower T keeps the low bits: 4294967301 read as an int32 gives 5.
        return T(v->i64);
      default:
        break;
    }
    // Names the argument as it was passed, not its converted copy.
    ArgTypeError(rule.error, index, &args[index]);
    return T(0);
  }
}

// A conversion's string case: no text reads as zero, text the parser refuses is
// an error (format takes the text).
template <typename T>
T ParsedText(const RValue* value, bool (*parse)(const char*, T*), const char* format) {
  if (value->str == nullptr || value->str->text == nullptr) return T(0);
  T parsed = T(0);
  if (parse(value->str->text, &parsed)) return parsed;
  Code_Error(format, value->str->text);
  // Whatever the refusing parser left in parsed is not used.
  return T(0);
}

// ---- text form buffer ----

void EnsureRoom(char** cursor, char** buffer, int* capacity, size_t add) {
  // Makes room for add characters and a terminator. There is no result: on failure the cursor,
  // buffer and capacity stay as they were, so a caller that writes directly must check the
  // capacity again. With 10 of 16 bytes used, adding 10 needs 21 and doubles the block to 32;
  // adding 40 needs 51, which doubling does not reach, so 52 are asked for.
  const size_t used = size_t(*cursor - *buffer);
  const size_t needed = used + add + 1;
  if (needed <= size_t(*capacity)) return;
  // The capacity is an int: a text form that would outgrow it is refused (and
  // reported) before the heap is asked, as a string that long could not be made.
  constexpr size_t kLargestBlock = size_t(INT_MAX);
  if (needed > kLargestBlock) {
    MemoryManager::OutOfMemory(needed);
    return;
  }
  size_t grown = size_t(*capacity) * 2;
  if (grown < needed + 1) grown = needed + 1;
  // Cannot cut below what is needed, which was checked against the same limit, and keeps the cast
  // to int below in range.
  if (grown > kLargestBlock) grown = kLargestBlock;
  auto* block = static_cast<char*>(MemoryManager::ReAlloc(*buffer, grown, __FILE__, __LINE__, false));
  // The cursor is rebuilt from its offset once the block is known, as growing may move it.
  if (block == nullptr) return;
  *buffer = block;
  *cursor = block + used;
  *capacity = int(grown);
}

void Append(char** cursor, char** buffer, int* capacity, const char* text, size_t length) {
  // text must not point into the buffer itself, since growing may move the block before the copy.
  // It need not be terminated; length decides, and the result is terminated after every append.
  EnsureRoom(cursor, buffer, capacity, length);
  const size_t used = size_t(*cursor - *buffer);
  if (used + length + 1 > size_t(*capacity)) return;  // growth failed (reported)
  std::memcpy(*cursor, text, length);
  *cursor += length;
  **cursor = '\0';
}

void Append(char** cursor, char** buffer, int* capacity, const char* text) {
  Append(cursor, buffer, capacity, text, std::strlen(text));
}

void AppendF(char** cursor, char** buffer, int* capacity, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void AppendF(char** cursor, char** buffer, int* capacity, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A negative result is a formatting error, and nothing is appended.
  if (n < 0) return;
  // vsnprintf returns the full length even when it had to cut, so 600 formatted characters are
  // appended as the 511 that fit. Text of unbounded length should go through Append instead.
  Append(cursor, buffer, capacity, text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

void AppendArray(char** cursor, char** buffer, int* capacity, ArrayRef* array) {
  PrintGuardScope scope;
  ++g_PrintQuoteDepth;
  // Must be tested before Hold enters the array in the guard, or every array would find itself
  // there. A null array gets the same warning text.
  if (array == nullptr || PrintGuard_Contains(array)) {
    Append(cursor, buffer, capacity, "\"Warning: recursive array found\"");
    return;
  }
  scope.Hold(array);
  Append(cursor, buffer, capacity, "[ ");
  // Length and items are read afresh on each pass, because printing an element can run a script's
  // toString, which may change the array. The numbers 1 and 2 print as "[ 1,2 ]".
  for (int32_t i = 0; i < array->length; ++i) {
    if (i > 0) Append(cursor, buffer, capacity, ",");
    RValueTemp element;
    RValue_GetIndexed(&element.v, &array->items[i], nullptr, INT_MIN);
    RValue_AppendText(cursor, buffer, capacity, &element.v);
  }
  Append(cursor, buffer, capacity, " ]");
}

// Not cached here: ids are assigned afresh for each game loaded.
int32_t ToStringId() { return Variable_GetOrAddId("toString"); }

// Prints a struct by calling its toString method and appending the string that comes back. When
// the lookup finds nothing callable, or the method returns something other than a string, nothing
// is appended.
void AppendStruct(char** cursor, char** buffer, int* capacity, QkObjectBase* object) {
  PrintGuardScope scope;
  ++g_PrintQuoteDepth;
  if (PrintGuard_Contains(object)) {
    Append(cursor, buffer, capacity, "\"Warning: recursive struct found\"");
    return;
  }
  scope.Hold(object);
  // Own slot, then the prototype chain.
  RValueTemp member;
  Variable_GetFromObject(object, ToStringId(), INT_MIN, &member.v, false, false);
  if (JS_IsCallable(&member.v)) {
    // The method's own string conversions start at depth 0, so strings are not quoted merely
    // because this struct sits inside an array. The old depth is put back after the call.
    const int32_t savedDepth = g_PrintQuoteDepth;
    g_PrintQuoteDepth = 0;
    RValueTemp result;
    // Marked unset so that a call which leaves the result alone fails the string test below.
    RValue_SetUnset(&result.v);
    auto* self = reinterpret_cast<CInstance*>(object);
    // The struct is passed as both self and other.
    Code_CallMethod(self, self, &result.v, 0, &member.v, nullptr);
    if (RValue_Kind(&result.v) == VALUE_STRING && result.v.str != nullptr && result.v.str->text != nullptr) {
      // Appended without quotes, whatever the depth.
      Append(cursor, buffer, capacity, result.v.str->text);
    }
    g_PrintQuoteDepth = savedDepth;
  }
}

void AppendRef(char** cursor, char** buffer, int* capacity, const RValue* v) {
  const int32_t index = Low32(v);
  const int32_t tag = RefTag(v);
  const char* typeName = RefType_GetName(tag);
  // Only tags with top byte 0x01 are looked up by name, with the low 24 bits as the asset kind:
  // tag 0x01000003 asks for kind 3. A negative index skips the lookup.
  if (index >= 0 && (uint32_t(tag) >> 24) == 0x01) {
    const char* name = Asset_GetName(index, tag & 0xFFFFFF);
    // Asset_GetName's "<undefined>" counts as no name, and the reference then prints by number, as
    // in "ref room 7".
    if (name != nullptr && std::strcmp(name, "<undefined>") != 0) {
      AppendF(cursor, buffer, capacity, "ref %s %s", typeName, name);
      return;
    }
  }
  AppendF(cursor, buffer, capacity, "ref %s %d", typeName, index);
}

// ---- print guard ----

const void** g_Guard = nullptr;
// The guard keeps container addresses in ascending order, and the binary searches below depend on
// that. The same address may be held more than once, side by side.
int g_GuardCount = 0;
int g_GuardCapacity = 0;

// First position whose address is above p (insertion after equal addresses).
int UpperBound(const void* p) {
  // For addresses 10, 20, 20, 30 and p = 20 this gives 3, where LowerBound gives 1.
  int lo = 0, hi = g_GuardCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (g_Guard[mid] <= p) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int LowerBound(const void* p) {
  // First position whose address is not below p. This can equal g_GuardCount, so callers must
  // compare with the count before they read the slot.
  int lo = 0, hi = g_GuardCount;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (g_Guard[mid] < p) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

const char* RValue_GetKindName(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  // Methods are objects too, told apart by their object kind; a null object reads as "struct".
  if (kind == VALUE_OBJECT) return value->obj != nullptr && IsFunctionObject(value) ? "method" : "struct";
  return kind < 16 ? kKindNames[kind] : "unknown";
}

const char* RefType_GetName(int32_t tag) {
  for (const RefTypeRow& row : g_RefTypeTable) {
    if (row.tag == tag) return row.name;
  }
  return "unknown";
}

int32_t RefType_FindTag(const char* name) {
  // -1 serves as "not found" for null and unknown names alike; no row uses it as a tag.
  if (name == nullptr) return -1;
  for (const RefTypeRow& row : g_RefTypeTable) {
    if (std::strcmp(row.name, name) == 0) return row.tag;
  }
  return -1;
}

// ---- argument getters ----

int32_t QkGetInt32(const RValue* args, int index) {
  static constexpr NumberRule kRule{.error = "%s argument %d incorrect type (%s) expecting a Number (QkGI32)"};
  // Goes through 64 bits and keeps the low 32, so large reals wrap: 4294967297.0 gives 1, where
  // RValue_ToInt32 gives INT32_MIN. NaN gives 0.
  return NumberArg<int32_t>(args, index, kRule, [](double d) { return int32_t(uint32_t(uint64_t(Trunc64(d)))); });
}

uint32_t QkGetUint32(const RValue* args, int index) {
  static constexpr NumberRule kRule{.error = "%s argument %d incorrect type (%s) expecting a Number (QkGU32)"};
  return NumberArg<uint32_t>(args, index, kRule, [](double d) {
    // Negative reals go through 32 bits: -1.0 gives 4294967295, and anything below the int32 range
    // gives 2147483648. Positive ones wrap at 2^32 through the 64-bit path.
    if (d < 0.0) return uint32_t(Trunc32(d));
    return uint32_t(uint64_t(Trunc64(d)));
  });
}

int64_t QkGetInt64(const RValue* args, int index) {
  static constexpr NumberRule kRule{.error = "%s argument %d incorrect type (%s) expecting a Number",
                                    .keepInt64 = true};
  // NaN and both infinities give INT64_MIN here, unlike in RValue_ToInt64.
  return NumberArg<int64_t>(args, index, kRule, [](double d) { return Trunc64(d); });
}

double QkGetReal(const RValue* args, int index) {
  // An instance is a type error here, although the integer and float getters and RValue_ToReal
  // take its id.
  static constexpr NumberRule kRule{.error = "%s argument %d incorrect type (%s) expecting a Number (QkGR)",
                                    .instances = false};
  return NumberArg<double>(args, index, kRule, [](double d) { return d; });
}

float QkGetFloat(const RValue* args, int index) {
  // Alone among the numeric getters in taking texts with a minus sign: "-2.5" is converted, "-.5"
  // is still refused.
  static constexpr NumberRule kRule{.error = "%s argument %d incorrect type (%s) expecting a Number (QkGF)",
                                    .signedText = true};
  return NumberArg<float>(args, index, kRule, [](double d) { return float(d); });
}

bool QkGetBool(const RValue* args, int index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      // A threshold, not a test for zero: 0.5 and -1 are false, 0.6 is true.
      return v->real > 0.5;
    case VALUE_BOOL:
      return v->real != 0.0;
    case VALUE_OBJECT:
      return v->obj != nullptr;
    case VALUE_INT32:
    case VALUE_REF:
      // A reference is judged by its index alone, so one to index 0 is false whatever its type.
      return Low32(v) > 0;
    case VALUE_INT64:
      return v->i64 > 0;
    case VALUE_PTR:
      return v->ptr != nullptr;
    case VALUE_UNDEFINED:
      return false;
    default:
      break;
  }
  // Strings end up here, whereas RValue_ToBool parses them.
  ArgTypeError("%s argument %d incorrect type (%s) expecting a Boolean (QkGB)", index, v);
  return false;
}

intptr_t QkGetPtrOrInt(const RValue* args, int index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
      return intptr_t(Trunc64(v->real));
    case VALUE_INT32:
    case VALUE_REF:
      return intptr_t(Low32(v));
    case VALUE_INT64:
      return intptr_t(v->i64);
    case VALUE_PTR:
      return reinterpret_cast<intptr_t>(v->ptr);
    default:
      break;
  }
  ArgTypeError("%s argument %d incorrect type (%s) expecting a Number or Pointer", index, v);
  // A caller cannot tell this from an argument that really was -1. Bools and texts also end here,
  // though RValue_ToPtr converts them.
  return -1;
}

void* QkGetPtr(const RValue* args, int index) {
  const RValue* v = &args[index];
  if (RValue_Kind(v) == VALUE_PTR) return v->ptr;
  ArgTypeError("%s argument %d incorrect type (%s) expecting a Pointer", index, v);
  return nullptr;
}

// Gives the index of a reference whose tag matches. quiet silences only the errors raised here: a
// value passed on to QkGetInt32, such as an array, is still reported there.
int32_t QkGetRefValue(const RValue* args, int index, int32_t tag, bool quiet) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
      // Instances are refused as well, although QkGetInt32 would have given their id.
      if (quiet) return -1;
      Code_Error("%s argument %d incorrect type (%s) expecting a %s", BuiltinName(), index + 1,
                 RValue_GetKindName(v), RefType_GetName(tag));
      return -1;
    case VALUE_REF:
      if (RefTag(v) == tag) return Low32(v);
      if (quiet) return -1;
      Code_Error("%s argument %d incorrect type (%s) expecting a %s", BuiltinName(), index + 1,
                 RefType_GetName(RefTag(v)), RefType_GetName(tag));
      return -1;
    default:
      // A plain number passes as an index, with no type to check it against.
      return QkGetInt32(args, index);
  }
}

int32_t QkGetRef(const RValue* args, int index, int32_t tag, int32_t max, void** table, bool quietRange,
                 bool quietType) {
  const int32_t value = QkGetRefValue(args, index, tag, quietType);
  // The range tests come first so that table is read only within max, which must not exceed the
  // table's size. A quiet type mismatch arrives as -1 and fails this test too, so complete silence
  // takes both flags.
  if (!quietRange && (value < 0 || value >= max || (table != nullptr && table[value] == nullptr))) {
    Code_Error("%s argument %d invalid reference to (%s) - requested %d max is %d", BuiltinName(), index + 1,
               RefType_GetName(tag), value, max);
  }
  // Returned even when the check failed; the caller must not index with it blindly.
  return value;
}

int32_t QkGetRefChecked(const RValue* args, int index, int32_t tag, bool (*valid)(int32_t), bool quietCheck,
                        bool quietType) {
  const int32_t value = QkGetRefValue(args, index, tag, quietType);
  // valid may be handed -1 after a type error, so it has to cope with negative numbers. As in
  // QkGetRef, the value is returned either way.
  if (valid != nullptr && !quietCheck && !valid(value)) {
    Code_Error("%s argument %d invalid reference to (%s) - requested %d", BuiltinName(), index + 1,
               RefType_GetName(tag), value);
  }
  return value;
}

const char* QkGetString(const RValue* args, int index) {
  const RValue* v = &args[index];
  switch (RValue_Kind(v)) {
    case VALUE_STRING:
      // This is the argument's own text, not a copy: it must not be changed or freed, and it lasts
      // no longer than the string does.
      return v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
      // The length is unknown until the value is printed, so the text is built in a growing buffer
      // first. The result is a nursery copy because b is local to this block.
      TextFormBuffer b(16);
      if (b.text == nullptr) return "";
      b.Append(v);
      const size_t length = size_t(b.cursor - b.text);
      auto* copy = static_cast<char*>(GC_NurseryAlloc(length + 1));
      // The extra byte takes the terminator along.
      if (copy != nullptr) std::memcpy(copy, b.text, length + 1);
      return copy != nullptr ? copy : "";
    }
    default:
      break;
  }
  ArgTypeError("%s argument %d incorrect type (%s) expecting a String (QkGS)", index, v);
  return "";
}

ArrayRef* QkGetArray(const RValue* args, int index, bool mustBeMutable) {
  const RValue* v = &args[index];
  if (RValue_Kind(v) != VALUE_ARRAY) {
    Code_Error("%s :: argument %d is not an array", BuiltinName(), index);
    return nullptr;
  }
  if (mustBeMutable && v->arr != nullptr && (v->arr->flags & ARRAY_FLAG_IMMUTABLE) != 0) {
    Code_Error("%s :: argument %d cannot be an immutable array", BuiltinName(), index);
    return nullptr;
  }
  // Can be null without an error having been reported, when the value is an array with no record
  // behind it.
  return v->arr;
}

QkObjectBase* QkGetStruct(const RValue* args, int index) {
  const RValue* v = &args[index];
  if (v->kind == VALUE_OBJECT && v->obj != nullptr) {
    // Instances are objects as well, and get their own message instead of the kind error.
    if (!Object_IsInstance(v->obj)) return v->obj;
    Code_Error("%s argument %d cannot be an instance", BuiltinName(), index + 1);
    return nullptr;
  }
  ArgTypeError("%s argument %d incorrect type (%s) needs to be a struct", index, v);
  return nullptr;
}

RValue* QkGetCallable(const RValue* args, int index, CInstance*, CInstance*) {
  const RValue* v = &args[index];
  if (!Code_IsCallable(v)) {
    Code_Error("%s :: argument %d is neither a method or a function", BuiltinName(), index);
    return nullptr;
  }
  // An object comes back as the argument slot itself, so writing through the result changes the
  // argument. A function index instead gets a method value made in nursery memory.
  if (RValue_Kind(v) == VALUE_OBJECT) return const_cast<RValue*>(v);
  auto* made = static_cast<RValue*>(GC_NurseryAlloc(sizeof(RValue)));
  if (made == nullptr) return nullptr;
  // The nursery block has to hold a valid value before Method_CreateForIndex receives it as its
  // result.
  RValue_SetUndefined(made);
  Method_CreateForIndex(made, RValue_ToInt32(v));
  return made;
}

void QkCheckInstanceContext(QkObjectBase* self) {
  if (!Object_IsInstance(self)) Code_Error("%s() must be called in an instance context", BuiltinName());
}

// ---- value conversions ----

double RValue_ToReal(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return value->real;
    case VALUE_STRING:
      return ParsedText(value, String_ParseReal, "unable to convert string \"%s\" to number");
    case VALUE_INT32:
    case VALUE_REF:
      return double(Low32(value));
    case VALUE_INT64:
      // Integers beyond 2^53 are rounded: 9007199254740993 becomes 9007199254740992.
      return double(value->i64);
    case VALUE_OBJECT:
      if (Object_IsInstance(value->obj)) return double(CInstance_GetId(value->obj));
      break;
    case VALUE_UNSET:
      Code_Error("REAL argument is unset");
      return 0.0;
    default:
      break;
  }
  Code_Error("REAL argument incorrect type %s", RValue_GetKindName(value));
  return 0.0;
}

int32_t RValue_ToInt32(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      // Out of range gives INT32_MIN instead of wrapping as QkGetInt32 does.
      return Trunc32(value->real);
    case VALUE_STRING:
      return ParsedText(value, String_ParseInt32, "unable to convert string \"%s\" to integer");
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64:
    case VALUE_PTR:
      // 64-bit integers and pointers lose their upper half.
      return Low32(value);
    case VALUE_OBJECT:
      if (Object_IsInstance(value->obj)) return CInstance_GetId(value->obj);
      break;
    case VALUE_ARRAY:
      Code_Error("I32 argument is array");
      return 0;
    case VALUE_UNDEFINED:
      Code_Error("I32 argument is undefined");
      return 0;
    case VALUE_UNSET:
      Code_Error("I32 argument is unset");
      return 0;
    default:
      break;
  }
  Code_Error("I32 argument incorrect type %d", int(kind));
  return 0;
}

int64_t RValue_ToInt64(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      const double d = value->real;
      // Trunc64 would turn NaN and both infinities into INT64_MIN, so they are sorted out first.
      // Finite values out of range, such as 1e300, still give INT64_MIN.
      if (std::isnan(d)) return 0;
      if (d == INFINITY) return INT64_MAX;
      if (d == -INFINITY) return INT64_MIN;
      return Trunc64(d);
    }
    case VALUE_STRING:
      return ParsedText(value, String_ParseInt64, "unable to convert string \"%s\" to int64");
    case VALUE_INT32:
    case VALUE_REF:
      return Low32(value);
    case VALUE_INT64:
    case VALUE_PTR:
      return value->i64;
    case VALUE_OBJECT:
      if (Object_IsInstance(value->obj)) return CInstance_GetId(value->obj);
      break;
    case VALUE_ARRAY:
      Code_Error("INT64 argument is array");
      return 0;
    case VALUE_UNDEFINED:
      Code_Error("I64 argument is undefined");
      return 0;
    case VALUE_UNSET:
      Code_Error("I64 argument is unset");
      return 0;
    default:
      break;
  }
  Code_Error("I64 argument incorrect type %d", int(kind));
  return 0;
}

bool RValue_ToBool(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return value->real > 0.5;
    case VALUE_STRING:
      return ParsedText(value, String_ParseBool, "unable to convert string \"%s\" to bool");
    case VALUE_INT32:
    case VALUE_REF:
      return Low32(value) > 0;
    case VALUE_INT64:
      return value->i64 > 0;
    case VALUE_PTR:
    case VALUE_OBJECT:
      // The object pointer is read through ptr, as both share the value's payload.
      return value->ptr != nullptr;
    case VALUE_ARRAY:
      Code_Error("bool argument is array");
      return false;
    case VALUE_UNDEFINED:
      return false;
    case VALUE_UNSET:
      Code_Error("bool argument is unset");
      return false;
    default:
      break;
  }
  Code_Error("bool argument incorrect type %d", int(kind));
  return false;
}

intptr_t RValue_ToPtr(const RValue* value) {
  const uint32_t kind = RValue_Kind(value);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return intptr_t(Trunc64(value->real));
    case VALUE_STRING:
      if (value->str == nullptr || value->str->text == nullptr) return 0;
      // Read as hexadecimal with or without 0x, up to the first character that does not fit: "1F"
      // gives 31, and a text with no hexadecimal digits gives 0 without an error.
      return intptr_t(std::strtoll(value->str->text, nullptr, 16));
    case VALUE_INT32:
    case VALUE_REF:
      return intptr_t(Low32(value));
    case VALUE_INT64:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_ARRAY:
      // The payload is returned as it is; for an object or array that is its address.
      return intptr_t(value->i64);
    case VALUE_UNDEFINED:
      Code_Error("PTR argument is undefined");
      return 0;
    case VALUE_UNSET:
      Code_Error("PTR argument is unset");
      return 0;
    default:
      break;
  }
  Code_Error("PTR argument incorrect type %d", int(kind));
  return 0;
}

// ---- text form ----

void RValue_AppendText(char** cursor, char** buffer, int* capacity, const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL: {
      const double d = value->real;
      if (std::isnan(d)) {
        Append(cursor, buffer, capacity, "NaN");
      } else if (std::isinf(d)) {
        Append(cursor, buffer, capacity, d > 0 ? "inf" : "-inf");
      } else if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == double(int64_t(d))) {
        // Whole reals print without decimals, 3.0 as "3", while 3.14159 takes the branch below and
        // prints "3.14". The range is tested before the cast in the condition, since the cast is
        // undefined outside it.
        AppendF(cursor, buffer, capacity, "%lld", static_cast<long long>(int64_t(d)));
      } else {
        // Up to 309 integer digits plus two decimals: format into a sized block.
        const int n = std::snprintf(nullptr, 0, "%.2f", d);
        if (n <= 0) break;
        EnsureRoom(cursor, buffer, capacity, size_t(n));
        // EnsureRoom reports no failure to its caller, so the room for n characters and the
        // terminator is checked before writing.
        if (size_t(*cursor - *buffer) + size_t(n) + 1 > size_t(*capacity)) break;
        std::snprintf(*cursor, size_t(n) + 1, "%.2f", d);
        *cursor += n;
      }
      break;
    }
    case VALUE_STRING:
      if (value->str == nullptr || value->str->text == nullptr) break;
      // Quotes within the text are not escaped.
      if (g_PrintQuoteDepth > 0) Append(cursor, buffer, capacity, "\"");
      Append(cursor, buffer, capacity, value->str->text, size_t(RefString_Length(value->str)));
      if (g_PrintQuoteDepth > 0) Append(cursor, buffer, capacity, "\"");
      break;
    case VALUE_ARRAY:
      AppendArray(cursor, buffer, capacity, value->arr);
      break;
    case VALUE_PTR:
      if (value->ptr == nullptr) {
        Append(cursor, buffer, capacity, "null");
      } else {
        AppendF(cursor, buffer, capacity, "%p", value->ptr);
      }
      break;
    case VALUE_UNDEFINED:
      Append(cursor, buffer, capacity, "undefined");
      break;
    case VALUE_OBJECT:
      if (value->obj == nullptr) {
        Append(cursor, buffer, capacity, "null");
      } else {
        AppendStruct(cursor, buffer, capacity, value->obj);
      }
      break;
    case VALUE_INT32:
      AppendF(cursor, buffer, capacity, "%d", value->i32);
      break;
    case VALUE_INT64:
      AppendF(cursor, buffer, capacity, "%lld", static_cast<long long>(value->i64));
      break;
    case VALUE_BOOL:
      // Bools print as digits, not as words.
      Append(cursor, buffer, capacity, value->real != 0.0 ? "1" : "0");
      break;
    case VALUE_REF:
      AppendRef(cursor, buffer, capacity, value);
      break;
    case VALUE_UNSET:
      Code_Error("STRING argument is unset");
      break;
    default:
      break;
  }
}

void Method_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  // Only function values of native extension functions carry a name.
  auto* object = reinterpret_cast<QkObjectBase*>(self);
  const char* name = nullptr;
  if (object != nullptr && IsScriptRefObject(object)) {
    const int32_t id = Method_ExtensionIndex(reinterpret_cast<CScriptRef*>(object));
    // With no extension index, or no name for it, the text is plain "function"; with a name it is,
    // for example, "function my_call".
    if (id >= 0) name = Extension_GetFunctionName(id);
  }
  RValue_Free(&result);
  if (name == nullptr) {
    RValue_SetString(&result, "function");
    return;
  }
  const std::string text = std::string("function ") + name;
  RValue_SetString(&result, text.c_str());
}

// ---- print guard ----

int PrintGuard_Add(const void* container) {
  // Capacity grows 10, 15, 22, 33 and never shrinks. If growing fails, -1 is returned and the
  // container is not in the table, so it must not be removed later.
  if (g_GuardCount == g_GuardCapacity) {
    const int capacity = g_GuardCapacity < 10 ? 10 : g_GuardCapacity * 3 / 2;
    void* grown = MemoryManager::ReAlloc(g_Guard, sizeof(void*) * size_t(capacity), __FILE__, __LINE__, false);
    if (grown == nullptr) return -1;
    g_Guard = static_cast<const void**>(grown);
    g_GuardCapacity = capacity;
  }
  // Inserting after equal addresses keeps the order. The returned position holds only until the
  // next add or remove.
  const int at = UpperBound(container);
  std::memmove(&g_Guard[at + 1], &g_Guard[at], sizeof(void*) * size_t(g_GuardCount - at));
  g_Guard[at] = container;
  ++g_GuardCount;
  return at;
}

void PrintGuard_Remove(const void* container) {
  const int at = LowerBound(container);
  // Removing an address that is not held only prints a message. Of several equal entries, one goes
  // per call.
  if (at >= g_GuardCount || g_Guard[at] != container) {
    g_Console->Output("This should not happen\n");
    return;
  }
  std::memmove(&g_Guard[at], &g_Guard[at + 1], sizeof(void*) * size_t(g_GuardCount - at - 1));
  --g_GuardCount;
}

bool PrintGuard_Contains(const void* container) {
  const int at = LowerBound(container);
  return at < g_GuardCount && g_Guard[at] == container;
}

// ---- hashes ----

uint64_t RValue_Hash(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_STRING:
      // Hashed by content, so equal texts in different records give the same hash.
      return value->str == nullptr ? 0 : uint64_t(CRC32_HashString(value->str->text));
    case VALUE_UNDEFINED:
      return 1;
    case VALUE_INT32:
      // Only the low half is read and its sign extended, so an int32 -1 hashes like an int64 -1.
      // The real 1.0 hashes by its bit pattern and differs from the int32 1.
      return uint64_t(int64_t(value->i32));
    case VALUE_UNSET:
      Code_Error("HASH argument is unset");
      return value->bits;
    default:
      return value->bits;
  }
}

uint32_t RValue_Hash32(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
      // Truncated to an integer, so 1.0, 1.5 and the int32 1 all hash to 1; NaN and values out of
      // range share one hash.
      return uint32_t(Trunc32(value->real));
    case VALUE_STRING:
      return value->str == nullptr ? 0 : CRC32_HashString(value->str->text);
    case VALUE_ARRAY:
      // Hashed by the address of the items, not their content: equal arrays with separate storage
      // differ, and an array whose items move gets another hash.
      return value->arr == nullptr ? 0 : uint32_t(reinterpret_cast<uintptr_t>(value->arr->items));
    case VALUE_UNDEFINED:
      return 1;
    case VALUE_UNSET:
      Code_Error("HASH argument is unset");
      return uint32_t(value->bits);
    default:
      // Keeps the low half only, so references with the same index collide whatever their type.
      return uint32_t(value->bits);
  }
}

// ---- string repetition ----

void RValue_RepeatString(RValue* count, const RValue* text) {
  // count is both input and output: its number is read first, and the joined string replaces it at
  // the end.
  const int32_t n = RValue_ToInt32(count);
  // A text value that is not a string is repeated as an empty piece.
  const char* piece = "";
  size_t length = 0;
  if (RValue_Kind(text) == VALUE_STRING && text->str != nullptr && text->str->text != nullptr) {
    piece = text->str->text;
    length = size_t(RefString_Length(text->str));
  }
  size_t total = 0;
  char* joined = Memory_RepeatText(piece, length, n, &total);
  // On failure count keeps its number.
  if (joined == nullptr) return;
  RValue_Free(count);
  // joined is handed over to count, so it is not freed here.
  RValue_AdoptString(count, joined, total);
}
