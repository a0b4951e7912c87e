// json_parse and json_stringify of a 1 MiB document against json-c's own parse
// and serialise of the same text in the same run: the ratio is what the script
// value mapping adds on top of the library.
#include <json-c/json.h>

#include <malloc.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "runtime/io/builtins/json_builtins.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/script/string_helpers.h"

namespace {

// An array of player records, about 1 MiB of text.
std::string MakeDocument() {
  std::string text = "[";
  for (int i = 0; text.size() < (1u << 20); ++i) {
    char record[256];
    std::snprintf(record, sizeof record,
                  "%s{\"id\":%d,\"name\":\"player_%d\",\"score\":%d.5,\"alive\":%s,\"tags\":[\"a\",\"bb\",%d],"
                  "\"pos\":{\"x\":%d.25,\"y\":-%d}}",
                  i == 0 ? "" : ",", i, i, i * 3, i % 2 != 0 ? "true" : "false", i % 7, i % 640, i % 480);
    text += record;
  }
  text += "]";
  return text;
}

}  // namespace

int main() {
  // Keep freed memory in the process: otherwise each round of the library's own
  // parse hands its pages back and faults them in again, which the side that
  // keeps objects alive never pays.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  Timing_Init();
  MemoryManager::Init();
  Thread_MarkMainThread();
  const std::string text = MakeDocument();
  std::printf("document: %zu bytes\n", text.size());

  const double parseBaseline = bench::ns_per_op(
      [&] {
        json_object* parsed = json_tokener_parse(text.c_str());
        bench::keep(parsed);
        json_object_put(parsed);
      },
      1);
  const double parseOurs = bench::ns_per_op(
      [&] {
        RValue value;
        RValue_SetUndefined(&value);
        Json_Parse(&value, text.c_str());
        bench::keep(value);
        RValue_Free(&value);
      },
      1);
  bench::report("json_parse 1 MiB", parseOurs, "json-c parse", parseBaseline);

  json_object* tree = json_tokener_parse(text.c_str());
  RValue value;
  RValue_SetUndefined(&value);
  Json_Parse(&value, text.c_str());
  const double writeBaseline = bench::ns_per_op(
      [&] { bench::keep(json_object_to_json_string_ext(tree, JSON_C_TO_STRING_PLAIN)); }, 1);
  const double writeOurs = bench::ns_per_op(
      [&] {
        RValue args[1];
        RValue_CopyNew(&args[0], &value);
        RValue result;
        RValue_SetUndefined(&result);
        F_JsonStringify(result, nullptr, nullptr, 1, args);
        bench::keep(result);
        RValue_Free(&result);
        RValue_Free(&args[0]);
      },
      1);
  bench::report("json_stringify 1 MiB", writeOurs, "json-c serialise", writeBaseline);
  json_object_put(tree);
  RValue_Free(&value);
  return 0;
}
