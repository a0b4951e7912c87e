// Slot-cache layouts: positions handed out in the order ids arrive, a full
// layout, numbers never given twice, and a layout that goes with its object.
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

TEST(SlotLayouts, TheSharedLayoutIsNeverFreed) {
  const int32_t position = SlotLayout_Position(kSlotLayoutShared, 1234);
  ASSERT_GE(position, 0);
  SlotLayout_Free(kSlotLayoutShared);
  SlotLayout_Free(kSlotLayoutNone);
  EXPECT_EQ(SlotLayout_Position(kSlotLayoutShared, 1234), position);
}

}  // namespace
