// Data-structure texts come from save files and other outside sources: every
// reader must stay inside the text, refuse counts the text cannot hold without
// allocating them, and leave a structure that writes back and frees cleanly.
#include <cstdint>
#include <cstring>

#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/gc.h"
#include "tests/support/collector_world.h"

namespace {

// Structures' proxies need the root container, and arrays read from texts are
// collected now and then.
void EnsureWorld() {
  static bool made = [] {
    static DummyConsole quiet;
    g_Console = &quiet;
    EnsureCollectorWorld();
    return true;
  }();
  (void)made;
}

// Reads the text; when it is taken, what the structure writes must read back.
template <class S, class Make, class Read>
void RoundTrip(const char* text, bool legacy, Make make, Read read) {
  S* structure = make();
  if (read(structure, text, legacy)) {
    char* written = nullptr;
    structure->WriteToString(&written);
    S* again = make();
    if (written != nullptr && !read(again, written, false)) __builtin_trap();
    delete again;
    MemoryManager::Free(written);
  }
  delete structure;
}

template <class S>
void RoundTrip(const char* text, bool legacy) {
  RoundTrip<S>(
      text, legacy, [] { return new S(); },
      [](S* s, const char* t, bool l) { return s->ReadFromString(t, l); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureWorld();
  if (size == 0) return 0;
  const bool legacy = (data[0] & 1) != 0;
  char* text = new char[size];
  std::memcpy(text, data + 1, size - 1);
  text[size - 1] = '\0';
  RoundTrip<CDS_List>(text, legacy);
  RoundTrip<CDS_Stack>(text, legacy);
  RoundTrip<CDS_Queue>(text, legacy);
  RoundTrip<CDS_Priority>(text, legacy);
  RoundTrip<CDS_Grid>(
      text, legacy, [] { return new CDS_Grid(0, 0); },
      [](CDS_Grid* g, const char* t, bool l) { return g->ReadFromString(t, l); });
  RoundTrip<CDS_Map>(
      text, legacy, [] { return new CDS_Map(); }, [](CDS_Map* m, const char* t, bool) { return m->ReadFromString(t); });
  delete[] text;
  // What the texts made is collected with the input that made it, so that what
  // an input finds, it finds again on its own.
  GC_Collect(4);
  return 0;
}
