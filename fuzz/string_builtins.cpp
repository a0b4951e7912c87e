// Script text reaches the string builtins from files and network messages:
// any bytes, as texts and positions, must never be read past their end.
// The input is split at NUL bytes into a text, a second text and numbers.
// Only builtins whose results are texts or numbers: collected arrays would stay
// until a collection that this harness never runs.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/gc.h"

namespace {

RValue TextValue(const std::string& s) {
  RValue v;
  RValue_SetUndefined(&v);
  Result_SetText(v, s.data(), s.size());
  return v;
}

void Run(const char* name, std::vector<RValue> args) {
  const int32_t index = Function_FindBuiltin(name);
  RValue result;
  RValue_SetUndefined(&result);
  if (index >= 0) Function_CallBuiltin(index, result, nullptr, nullptr, int(args.size()), args.data());
  RValue_Free(&result);
  for (RValue& v : args) RValue_Free(&v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Thread_MarkMainThread();
    InitKwLFunctions();
    g_CodeErrorSwallow = true;  // errors only set the flag
    static DummyConsole quiet;  // warnings would only slow the search
    g_Console = &quiet;
    return true;
  }();
  (void)ready;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 3) {
      parts.emplace_back();
    } else {
      parts.back() += char(data[i]);
    }
  }
  parts.resize(3);
  const std::string& s = parts[0];
  const std::string& sub = parts[1];
  const double n = parts[2].empty() ? 1 : double(int8_t(parts[2][0]));
  const double m = parts[2].size() < 2 ? -1 : double(int8_t(parts[2][1]));
  auto num = [](double d) {
    RValue v;
    RValue_SetReal(&v, d);
    return v;
  };
  Run("string_length", {TextValue(s)});
  Run("string_pos_ext", {TextValue(sub), TextValue(s), num(n)});
  Run("string_last_pos_ext", {TextValue(sub), TextValue(s), num(n)});
  Run("string_copy", {TextValue(s), num(n), num(m)});
  Run("string_char_at", {TextValue(s), num(n)});
  Run("string_ord_at", {TextValue(s), num(n)});
  Run("string_delete", {TextValue(s), num(n), num(m)});
  Run("string_insert", {TextValue(sub), TextValue(s), num(n)});
  Run("string_upper", {TextValue(s)});
  Run("string_replace_all", {TextValue(s), TextValue(sub), TextValue("x")});
  Run("string_count", {TextValue(sub), TextValue(s)});
  Run("string_trim", {TextValue(s)});
  Run("string_hash_to_newline", {TextValue(s)});
  Run("string", {TextValue(s), TextValue(sub), num(n)});
  Run("string_byte_at", {TextValue(s), num(n)});
  Run("handle_parse", {TextValue(s)});
  GC_NurseryReset();
  return 0;
}
