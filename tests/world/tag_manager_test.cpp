// The asset tag manager: the order its queries answer in, and the lists it
// keeps as tags are added and removed.
#include "runtime/world/tag_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/platform/memory_manager.h"

namespace {

class TagManager : public ::testing::Test {
 protected:
  void SetUp() override { TagManager_Reset(); }
  void TearDown() override { TagManager_Reset(); }
  static bool Add(int32_t index, std::vector<const char*> tags) {
    return TagManager_AddAssetTags(index, 0, tags.data(), int32_t(tags.size()));
  }
  static std::vector<std::string> Tags(int32_t index) {
    std::vector<std::string> out;
    if (const TagList* list = TagManager_GetAssetTags(index, 0))
      for (int32_t i = 0; i < list->count; ++i) out.emplace_back(list->tags[i]);
    return out;
  }
};

TEST_F(TagManager, AssetIdsComeInTheMapsOrderNotTheOrderTagged) {
  // Objects 4 down to 0 tagged in that order; the map keeps them by key.
  for (int32_t index = 4; index >= 0; --index) ASSERT_TRUE(Add(index, {"enemy"}));
  const char* query[] = {"enemy"};
  int32_t count = 0;
  int32_t* ids = TagManager_GetAssetIds(query, 1, 0, &count);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + count), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  MemoryManager::Free(ids);
}

TEST_F(TagManager, ListsKeepTheirOrderAndARemovalTakesTheLastTag) {
  EXPECT_TRUE(Add(7, {"a", "a", "b"}));
  EXPECT_EQ(Tags(7), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Add(7, {"a"}));
  EXPECT_TRUE(Add(7, {"c"}));
  const char* remove[] = {"a"};
  EXPECT_TRUE(TagManager_RemoveAssetTags(7, 0, remove, 1));
  EXPECT_EQ(Tags(7), (std::vector<std::string>{"c", "b"}));
  EXPECT_TRUE(TagManager_ClearAssetTags(7, 0));
  ASSERT_NE(TagManager_GetAssetTags(7, 0), nullptr);
  EXPECT_EQ(TagManager_GetAssetTags(7, 0)->count, 0);
}

}  // namespace
