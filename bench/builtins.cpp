// The string and array builtins on large inputs against plain C++ on the same
// data, measured in the same run: concatenation and string_replace_all over a
// 1 MiB text against std::string, array_sort of 100,000 numbers against
// std::stable_sort.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"

namespace {

// Builds one text and one set of random numbers, then times builtins called by index through
// Function_CallBuiltin against standard C++ on equal data. Text wraps C++ strings as runtime
// values, and CallLength runs a string builtin and hands back a length for bench::keep; the sort
// bench makes its own call and looks at the array afterwards. The function table must be filled
// before the benches run, as they look their builtins up by name.
constexpr size_t kTextBytes = 1 << 20;

RValue Text(const std::string& s) {
  RValue v;
  RValue_SetUndefined(&v);
  Result_SetText(v, s.data(), s.size());
  return v;
}


// Calls a builtin and releases its result.
size_t CallLength(int32_t index, RValue* args, int argc) {
  RValue result;
  RValue_SetUndefined(&result);
  Function_CallBuiltin(index, result, nullptr, nullptr, argc, args);
  // The length has to be read before the free below. A result that is not a string, or a string
  // with a null pointer, counts as 0.
  const size_t n = RValue_Kind(&result) == VALUE_STRING && result.str != nullptr ? size_t(RefString_Length(result.str)) : 0;
  RValue_Free(&result);
  return n;
}

// Words of a few letters separated by blanks, about 1 MiB in all.
std::string MakeText() {
  static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "théâtre"};
  std::string s;
  // The loop stops at the first word that reaches 1 MiB, so the text can run over by at most 9
  // bytes in UTF-8, and the 16 spare bytes avoid a reallocation.
  s.reserve(kTextBytes + 16);
  for (size_t i = 0; s.size() < kTextBytes; ++i) {
    // Stepping by 7 through ten words reaches every one before repeating, as 7 and 10 share no
    // factor: indices 0, 7, 4, 1, 8, 5, 2, 9, 6, 3.
    s += words[(i * 7) % 10];
    s += ' ';
  }
  return s;
}

void BenchConcat(const std::string& text) {
  const std::string a = text.substr(0, text.size() / 2);
  const std::string b = text.substr(text.size() / 2);
  RValue args[2] = {Text(a), Text(b)};
  const int32_t concat = Function_FindBuiltin("string_concat");
  const double ours = bench::ns_per_op([&] { bench::keep(CallLength(concat, args, 2)); }, 1, 21);
  const double base = bench::ns_per_op([&] { bench::keep((a + b).size()); }, 1, 21);
  bench::report("string_concat of two 512 KiB texts", ours, "std::string operator+", base);
  for (RValue& v : args) RValue_Free(&v);

  // 65,536 pieces of 16 bytes joined into 1 MiB.
  const int32_t pieces = int32_t(kTextBytes / 16);
  RValue array;
  RValue_SetUndefined(&array);
  ArrayRef* items = Array_NewValue(&array, pieces);
  std::vector<std::string> parts;
  for (int32_t i = 0; i < pieces; ++i) {
    // MakeText returns at least 1 MiB, so even the last piece, from byte 1,048,560, has its full
    // 16 bytes. The cuts go by bytes and may split an accented letter.
    parts.push_back(text.substr(size_t(i) * 16, 16));
    items->items[i] = Text(parts.back());
  }
  const int32_t concatExt = Function_FindBuiltin("string_concat_ext");
  const double oursExt = bench::ns_per_op([&] { bench::keep(CallLength(concatExt, &array, 1)); }, 1, 11);
  const double baseExt = bench::ns_per_op(
      [&] {
        std::string joined;
        for (const std::string& p : parts) joined += p;
        bench::keep(joined.size());
      },
      1, 11);
  bench::report("string_concat_ext of 65,536 pieces", oursExt, "std::string += per piece", baseExt);
}

void BenchReplaceAll(const std::string& text) {
  // Search and replacement are both 3 bytes, so replacing keeps the text's length. The search text
  // occurs once in every ten words, about every 52 bytes.
  RValue args[3] = {Text(text), Text("the"), Text("THE")};
  const int32_t replaceAll = Function_FindBuiltin("string_replace_all");
  const double ours = bench::ns_per_op([&] { bench::keep(CallLength(replaceAll, args, 3)); }, 1, 11);
  const double base = bench::ns_per_op(
      [&] {
        std::string out;
        out.reserve(256);
        size_t from = 0;
        for (size_t at; (at = text.find("the", from)) != std::string::npos; from = at + 3) {
          out.append(text, from, at - from);
          out += "THE";
        }
        // Copies what follows the last match; with no match at all, from is still 0 and this
        // copies the whole text.
        out.append(text, from, std::string::npos);
        bench::keep(out.size());
      },
      1, 11);
  bench::report("string_replace_all over 1 MiB", ours, "std::string find + append", base);
  for (RValue& v : args) RValue_Free(&v);
}

void BenchSort() {
  constexpr int32_t kCount = 100000;
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> uniform(0.0, 1000.0);
  std::vector<double> source(kCount);
  for (double& d : source) d = uniform(random);

  RValue array;
  RValue_SetUndefined(&array);
  ArrayRef* items = Array_NewValue(&array, kCount);
  RValue args[2];
  RValue_CopyNew(&args[0], &array);
  // A boolean keeps its payload in real, so true is 1.0 under VALUE_BOOL.
  args[1].real = 1.0;
  args[1].flags = 0;
  args[1].kind = VALUE_BOOL;
  const int32_t sort = Function_FindBuiltin("array_sort");
  const double ours = bench::ns_per_op(
      [&] {
        // Refills the unsorted numbers on every pass, as otherwise the second pass would time the
        // sorting of sorted input. The baseline's copy is timed in the same way.
        for (int32_t i = 0; i < kCount; ++i) RValue_SetReal(&items->items[i], source[size_t(i)]);
        RValue result;
        RValue_SetUndefined(&result);
        Function_CallBuiltin(sort, result, nullptr, nullptr, 2, args);
        bench::keep(items->items[0].real);
      },
      1, 11);
  std::vector<double> work(kCount);
  const double base = bench::ns_per_op(
      [&] {
        std::copy(source.begin(), source.end(), work.begin());
        std::stable_sort(work.begin(), work.end());
        bench::keep(work[0]);
      },
      1, 11);
  bench::report("array_sort of 100,000 numbers", ours, "std::stable_sort", base);
  RValue_Free(&args[0]);
  RValue_Free(&array);
}

}  // namespace

int main() {
  Thread_MarkMainThread();
  InitKwLFunctions();
  g_CodeErrorSwallow = true;
  const std::string text = MakeText();
  BenchConcat(text);
  BenchReplaceAll(text);
  BenchSort();
  return 0;
}
