// Fuzz target: JSON text from anywhere (saves, extension data, the network)
// through the parser and the conversion to script values and ds structures,
// then written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/data/ds_event_maps.h"
#include "runtime/io/builtins/json_builtins.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemoryManager::Init();
    Thread_MarkMainThread();
    // Errors are recorded, not raised: a failed parse must simply fail.
    g_CodeErrorSwallow = true;
    // The shared struct prototype outlives every input (the game's roots would
    // hold it); the structs made from each input are collected.
    g_GCRootProvider = [] { GC_AddRoot(Struct_CreateBasePrototype()); };
    return true;
  }();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);

  RValue value;
  RValue_SetUndefined(&value);
  if (Json_Parse(&value, text.c_str())) {
    RValue args[1];
    RValue_CopyNew(&args[0], &value);
    RValue written;
    RValue_SetUndefined(&written);
    F_JsonStringify(written, nullptr, nullptr, 1, args);
    RValue_Free(&written);
    RValue_Free(&args[0]);
  }
  RValue_Free(&value);

  const int32_t map = Json_TextToDsMap(text.c_str(), -1);
  if (map >= 0) {
    std::string back;
    DsMap_ToJsonText(map, &back);
    DestroyDsMap(map, true);
  }
  // Nothing holds the structs and arrays made: they are collected with the input
  // that made them, so that what an input finds, it finds again on its own.
  GC_CollectAllAndDispose();
  return 0;
}
