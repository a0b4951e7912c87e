// The rooms' integer maps (layer, element and instance ids): replacing, erasing
// and growing and shrinking through many keys keep every entry findable.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "runtime/run/layer.h"

namespace {

void* Value(int32_t n) { return reinterpret_cast<void*>(uintptr_t(n) * 8 + 8); }

TEST(LayerIdMap, ReplacingErasingAndResizingKeepEveryEntry) {
  LayerIdMap map;
  std::map<int32_t, void*> model;
  auto agrees = [&] {
    if (map.count != int32_t(model.size())) return false;
    for (const auto& [key, value] : model) {
      if (map.Find(key) != value) return false;
    }
    return true;
  };
  // Grow through ids the way rooms hand them out, replace some, then erase most
  // (shrinking) and grow again; a null value is still an entry.
  for (int32_t key = 100000; key < 103000; ++key) {
    map.Insert(key, Value(key));
    model[key] = Value(key);
  }
  EXPECT_TRUE(agrees());
  for (int32_t key = 100000; key < 103000; key += 3) {
    map.Insert(key, Value(-key));
    model[key] = Value(-key);
  }
  map.Insert(7, nullptr);
  map.Insert(7, nullptr);
  model[7] = nullptr;
  EXPECT_TRUE(agrees());
  for (int32_t key = 100000; key < 102900; ++key) {
    map.Erase(key);
    model.erase(key);
  }
  map.Erase(5);  // never there
  EXPECT_TRUE(agrees());
  EXPECT_LT(map.capacity, 1024) << "the table shrinks when emptied";
  for (int32_t key = 200000; key < 200500; ++key) {
    map.Insert(key, Value(key));
    model[key] = Value(key);
  }
  EXPECT_TRUE(agrees());
  EXPECT_EQ(map.Find(102899), nullptr);
  map.Free();
}

}  // namespace
