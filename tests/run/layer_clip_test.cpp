// The clip block a UI layer gives a room layer element belongs to that element:
// freed with it, and copied (not shared) when the element is cloned.
#include <gtest/gtest.h>

#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer.h"

namespace {

TEST(LayerClip, ElementsOwnTheirClipBlock) {
  Layer_InitPools();
  CLayerSpriteElement* e = Layer_NewSpriteElement();
  ASSERT_NE(e, nullptr);
  e->clipRect = static_cast<float*>(MemoryManager::Alloc(4 * sizeof(float), __FILE__, __LINE__, false));
  ASSERT_NE(e->clipRect, nullptr);
  for (int i = 0; i < 4; ++i) e->clipRect[i] = float(10 * i);
  CLayerElementBase* copy = Layer_CloneElement(e);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->clipRect, nullptr);
  EXPECT_NE(copy->clipRect, e->clipRect);
  EXPECT_EQ(copy->clipRect[3], 30.0f);
  // Both blocks go with their elements (the leak checker sees any that stays).
  Layer_FreeElement(e);
  EXPECT_EQ(e->clipRect, nullptr);
  Layer_FreeElement(copy);
}

}  // namespace
