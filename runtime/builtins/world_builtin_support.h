// Shared pieces of the world builtin families: the reference tags they hand out
// and take, the argument-count check with its message, and reference results.
#pragma once

#include <cstdint>

#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/rvalue.h"

namespace world_ref {
constexpr int32_t kObject = 0x01000000;
constexpr int32_t kSprite = 0x01000001;
constexpr int32_t kRoom = 0x01000003;
constexpr int32_t kPath = 0x01000004;
constexpr int32_t kScript = 0x01000005;
constexpr int32_t kShader = 0x01000008;
constexpr int32_t kTilemap = 0x0100000C;
constexpr int32_t kTileset = 0x0100000D;
constexpr int32_t kInstance = 0x04000001;
constexpr int32_t kDsList = 0x02000001;
constexpr int32_t kLayer = 0x08000006;
constexpr int32_t kFlexPanel = 0x08000007;
}  // namespace world_ref

// Instance arguments besides object indices and instance ids.
enum : int32_t { kInstanceSelf = -1, kInstanceOther = -2, kInstanceAll = -3, kInstanceNoone = -4 };

// The tag of a reference value (0 for other kinds).
inline int32_t RValue_RefTag(const RValue* v) {
  return RValue_Kind(v) == VALUE_REF ? int32_t(uint64_t(v->i64) >> 32) : 0;
}

// The index a probing builtin (the _exists family) reads: range and kind are
// checked quietly (a ref of another kind, undefined or a struct gives -1, an
// index out of range is passed on), but any other value is still read as a
// number, so a text that is not one raises the number error.
inline int32_t Builtin_QuietRef(const RValue* args, int index, int32_t tag, int32_t max) {
  return QkGetRef(args, index, tag, max, nullptr, true, true);
}

// A bool result (kind 13, the number in the payload).
inline void World_SetBool(RValue& v, bool b) {
  v.real = b ? 1.0 : 0.0;
  v.flags = 0;
  v.kind = VALUE_BOOL;
}

// Raises "<name>() - wrong number of arguments" when argc is not the expected
// count; true when it did (the builtin then returns its default).
inline bool Builtin_WrongCount(int argc, int expected, const char* name) {
  if (argc == expected) return false;
  Code_Error("%s() - wrong number of arguments", name);
  return true;
}
// The same with the builtin's own message.
inline bool Builtin_CountError(bool wrong, const char* message) {
  if (!wrong) return false;
  Code_ErrorText(message);
  return true;
}

// The builtins that check no count of their own still never read an argument
// that was not passed: a call with fewer than `Min` arguments is refused with
// "<name>() - wrong number of arguments".
template <BuiltinFn Fn, int Min>
void Builtin_AtLeast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < Min) {
    Code_Error("%s() - wrong number of arguments", Function_GetName(g_CurrentBuiltin));
    return;
  }
  Fn(result, self, other, argc, args);
}
