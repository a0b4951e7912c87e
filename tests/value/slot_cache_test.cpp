// Slot-cache layouts: positions handed out in the order ids arrive, inline and
// past them, a full layout, numbers never given twice, and a layout that goes
// with its object.
#include <gtest/gtest.h>

#include <memory>

#include "runtime/value/object_def.h"
#include "runtime/value/slot_cache.h"

namespace {

TEST(SlotLayouts, PositionsFollowTheOrderIdsArriveInUntilFull) {
  const uint32_t layout = SlotLayout_New();
  const int32_t ids[kSlotCacheSize] = {40, 7, 12, 99, 3, 18};
  for (int32_t k = 0; k < kSlotCacheSize; ++k) EXPECT_EQ(SlotLayout_Position(layout, ids[k]), k) << ids[k];
  // Asked again, an id keeps its position; a new one finds no room.
  EXPECT_EQ(SlotLayout_Position(layout, 99), 3);
  EXPECT_EQ(SlotLayout_Position(layout, 5), -1);
  // Another layout starts afresh.
  const uint32_t other = SlotLayout_New();
  EXPECT_NE(other, layout);
  EXPECT_EQ(SlotLayout_Position(other, 5), 0);
  SlotLayout_Free(layout);
  SlotLayout_Free(other);
}

// Past its inline positions a layout gives ids extra positions, one after the
// other, until it holds kSlotCacheSize + kSlotCacheExtraSize of them.
TEST(SlotLayouts, WholeLayoutPositionsGoOnPastTheInlineOnes) {
  const uint32_t layout = SlotLayout_New();
  const int32_t total = kSlotCacheSize + kSlotCacheExtraSize;
  for (int32_t k = 0; k < total; ++k) ASSERT_EQ(SlotLayout_CachePosition(layout, 500 + 3 * k), k) << k;
  struct Case {
    int32_t id, position;
  };
  const Case cases[] = {
      {500, 0},                                   // inline, asked again
      {500 + 3 * kSlotCacheSize, kSlotCacheSize},  // the first extra one
      {500 + 3 * (total - 1), total - 1},          // the last one
      {499, -1},                                   // a new id finds the layout full
  };
  for (const Case& c : cases) EXPECT_EQ(SlotLayout_CachePosition(layout, c.id), c.position) << c.id;
  // The inline positions alone are what SlotLayout_Position answers.
  EXPECT_EQ(SlotLayout_Position(layout, 500 + 3), 1);
  EXPECT_EQ(SlotLayout_Position(layout, 500 + 3 * kSlotCacheSize), -1);
  SlotLayout_Free(layout);
  EXPECT_EQ(SlotLayout_CachePosition(layout, 500), -1);
}

// A call site may still remember a layout whose object is gone: the number
// finds nothing, and no later object is given it.
TEST(SlotLayouts, AnObjectsLayoutGoesWithIt) {
  auto object = std::make_unique<CObjectDef>(0);
  const uint32_t layout = object->m_slotLayout;
  ASSERT_GT(layout, kSlotLayoutShared);
  EXPECT_EQ(SlotLayout_Position(layout, 11), 0);
  object.reset();
  EXPECT_EQ(SlotLayout_Position(layout, 11), -1);
  EXPECT_EQ(SlotLayout_Position(layout, 12), -1);
  const auto next = std::make_unique<CObjectDef>(0);
  EXPECT_GT(next->m_slotLayout, layout);
}

// Games one after another: each frees every layout it made. The numbers go on
// rising, a freed one finds nothing (also once its table is emptied), and a
// layout made while others live keeps its positions when they go.
TEST(SlotLayouts, NumbersGoOnRisingOverGamesThatFreeEveryLayout) {
  uint32_t last = SlotLayout_New();
  SlotLayout_Free(last);
  for (int game = 0; game < 3; ++game) {
    const uint32_t a = SlotLayout_New(), b = SlotLayout_New();
    EXPECT_GT(a, last);
    EXPECT_GT(b, a);
    EXPECT_EQ(SlotLayout_Position(b, 7), 0);
    SlotLayout_Free(a);
    EXPECT_EQ(SlotLayout_Position(b, 8), 1);
    EXPECT_EQ(SlotLayout_Position(a, 7), -1);
    SlotLayout_Free(b);
    SlotLayout_Free(b);  // twice: nothing more happens
    EXPECT_EQ(SlotLayout_Position(b, 7), -1);
    EXPECT_EQ(SlotLayout_Position(last, 7), -1);
    last = b;
  }
}

TEST(SlotLayouts, TheSharedLayoutIsNeverFreed) {
  const int32_t position = SlotLayout_Position(kSlotLayoutShared, 1234);
  ASSERT_GE(position, 0);
  SlotLayout_Free(kSlotLayoutShared);
  SlotLayout_Free(kSlotLayoutNone);
  EXPECT_EQ(SlotLayout_Position(kSlotLayoutShared, 1234), position);
}

}  // namespace
