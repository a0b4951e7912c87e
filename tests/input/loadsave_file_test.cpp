// Whole-file reads from the bundle handed to a callback.
#include "runtime/input/loadsave_file.h"

#include <string>

#include "runtime/platform/memory_manager.h"
#include "support/file_areas.h"

namespace {

struct Read {
  int calls = 0;
  std::string text;
  bool missing = false;
};

void TakeRead(char* data, size_t size, void* userData) {
  auto* read = static_cast<Read*>(userData);
  ++read->calls;
  read->missing = data == nullptr;
  if (data != nullptr) read->text.assign(data, size);
  MemoryManager::Free(data);  // the callback owns the data
}

using LoadFileAsync = FileAreasTest;

TEST_F(LoadFileAsync, TheWholeBundleFileReachesTheCallbackAtOnce) {
  Put("bundle", "level.txt", std::string("ab\0cd", 5));
  Put("save", "saved.txt", "not in the bundle");
  Read read;
  EXPECT_TRUE(LoadSave_LoadFileAsync("level.txt", TakeRead, &read));
  EXPECT_EQ(read.calls, 1);
  EXPECT_EQ(read.text, std::string("ab\0cd", 5));
  // Only the bundle is read: a missing file still calls back, with nothing.
  Read missing;
  EXPECT_TRUE(LoadSave_LoadFileAsync("saved.txt", TakeRead, &missing));
  EXPECT_EQ(missing.calls, 1);
  EXPECT_TRUE(missing.missing);
  // Without a name or a callback nothing happens.
  Read none;
  EXPECT_FALSE(LoadSave_LoadFileAsync(nullptr, TakeRead, &none));
  EXPECT_FALSE(LoadSave_LoadFileAsync("level.txt", nullptr, &none));
  EXPECT_EQ(none.calls, 0);
}

}  // namespace
