// On-screen virtual keys: the hit test of fresh touch points with its edges,
// the rectangle's inclusive and exclusive sides, slots that can never be hit,
// a loaded game's slots, and the builtins' handles.
#include <gtest/gtest.h>

#include <cstring>

#include "io/io_test_support.h"
#include "runtime/input/builtins/input_device_builtins.h"
#include "runtime/input/input_state.h"
#include "runtime/input/touch_points.h"
#include "runtime/input/virtual_key_block.h"
#include "runtime/input/virtual_keys.h"
#include "runtime/data/buffer.h"
#include "runtime/platform/gui_transform.h"

namespace {

using namespace io_test;

// Tests fill slots of the virtual key table, feed touch points and run one input step, then read
// the outcome as ordinary key or mouse button state, so the hit test is checked through the same
// queries a physical key would answer. Saving, loading and the builtins are checked against the
// table itself. The table, the touch points and the GUI transform are global: the transform is an
// identity matrix during a test and is put back afterwards, before the input state is rebuilt.
class VirtualKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    IO_Init();
    IO_StepInput();
    // GUI positions equal window pixels.
    std::memcpy(m_saved, g_GuiTransform, sizeof m_saved);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(g_GuiTransform, identity, sizeof identity);
  }
  void TearDown() override {
    std::memcpy(g_GuiTransform, m_saved, sizeof m_saved);
    IO_End();
    IO_Init();
  }
  // A key in a slot: x, y, width, height, key (0: mouse button `button`).
  static void Key(int slot, int x, int y, int w, int h, int key, int button = 0) {
    // Writing the table directly lets a test choose the slot. The far corner is stored beside the
    // size and must agree with it: 10, 20, 30, 40 gives x2 = 40 and y2 = 60. The visible flag
    // stays off, and such keys can still be hit.
    VirtualKey& k = VirtualKey_Table()[slot];
    k.flags = kVirtualKeyInUse;
    k.x1 = x;
    k.y1 = y;
    k.x2 = x + w;
    k.y2 = y + h;
    k.width = w;
    k.height = h;
    k.key = key;
    k.button = button;
  }
  // One step with the touch points given (a finger each, fresh).
  static void StepWith(std::initializer_list<std::pair<int, int>> points) {
    // Dropping the earlier fingers first means an empty list lifts them all, which is how the
    // tests release a key.
    Touch_Reset();
    int n = 0;
    for (auto p : points) Touch_Begin(uint32_t(100 + n++), p.first, p.second);
    IO_StepInput();
  }
  float m_saved[16];
};

TEST_F(VirtualKeys, ATouchedKeyIsPressedHeldAndReleased) {
  Key(0, 10, 20, 30, 40, 'A');
  // The second step begins a new touch on the same key, yet expects no second press: the edge
  // follows the key's state across steps, not the age of the finger.
  struct Step {
    bool touching;
    bool held, pressed, released;
  } steps[] = {{true, true, true, false}, {true, true, false, false}, {false, false, false, true},
               {false, false, false, false}};
  int index = 0;
  for (const Step& s : steps) {
    if (s.touching) {
      StepWith({{15, 25}});
    } else {
      StepWith({});
    }
    EXPECT_EQ(IO_KeyHeld('A'), s.held) << "step " << index;
    EXPECT_EQ(IO_KeyPressed('A'), s.pressed) << "step " << index;
    EXPECT_EQ(IO_KeyReleased('A'), s.released) << "step " << index;
    ++index;
  }
}

TEST_F(VirtualKeys, TheTopLeftSideHitsAndTheBottomRightSideMisses) {
  Key(0, 10, 20, 30, 40, 'A');
  const struct {
    int x, y;
    bool hit;
  } cases[] = {{10, 20, true}, {39, 59, true}, {40, 30, false}, {20, 60, false}, {9, 30, false}};
  for (const auto& c : cases) {
    // An empty step releases the key, so a hit in the previous case cannot pass for one in this
    // case.
    StepWith({});
    StepWith({{c.x, c.y}});
    EXPECT_EQ(IO_KeyHeld('A'), c.hit) << c.x << "," << c.y;
  }
}

TEST_F(VirtualKeys, OnlyTheFirstThirtyTwoSlotsCanBeHit) {
  // Both slots cover the same rectangle, so the touch at 5, 5 lies inside each and only the slot
  // number decides.
  Key(31, 0, 0, 50, 50, 'B');
  Key(32, 0, 0, 50, 50, 'C');
  StepWith({{5, 5}});
  EXPECT_TRUE(IO_KeyHeld('B'));
  EXPECT_FALSE(IO_KeyHeld('C'));
}

TEST_F(VirtualKeys, AKeyWithoutACodeDrivesAMouseButton) {
  Key(0, 0, 0, 50, 50, 0, 2);
  StepWith({{5, 5}});
  EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
  StepWith({{5, 5}});
  EXPECT_TRUE(IO_MouseButtonHeld(2, 0));
  StepWith({});
  EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
}

TEST_F(VirtualKeys, ALoadedGameReplacesEverySlot) {
  Key(0, 1, 2, 3, 4, 'A');
  Key(9, 1, 2, 3, 4, 'B');
  VirtualKey loaded[6] = {};
  loaded[5] = VirtualKey{kVirtualKeyInUse | kVirtualKeyVisible, 5, 10, 20, 40, 60, 30, 40, {0, 0}, 0, 3};
  VirtualKey_Restore(loaded, 6);
  EXPECT_EQ(VirtualKey_Table()[0].flags, 0);
  EXPECT_EQ(VirtualKey_Table()[9].flags, 0) << "slots past the loaded ones are freed";
  EXPECT_EQ(VirtualKey_Table()[9].index, 9);
  EXPECT_EQ(VirtualKey_Table()[5].button, 3);
  EXPECT_TRUE(VirtualKey_AnyVisible());
  StepWith({{12, 22}});
  EXPECT_TRUE(IO_MouseButtonPressed(3, 0));
}

// The block a saved game holds: written and read through the buffer's typed
// access at its position, every slot, little-endian.
TEST_F(VirtualKeys, TheSavedBlockRestoresTheSameSlots) {
  Key(0, 1, 2, 3, 4, 'A');
  Key(7, 10, 20, 30, 40, 0, 2);
  Key(40, 5, 6, 7, 8, 'C');
  VirtualKey_Table()[7].flags |= kVirtualKeyVisible;
  Buffer_Standard buffer(64, BUFFER_GROW, 1);
  ASSERT_TRUE(VirtualKey_Save(&buffer));
  // A marker and a count take 8 bytes and 128 slots take 44 each, 5640 in all, so the 64-byte
  // buffer has to grow.
  EXPECT_EQ(buffer.position, 8u + 128u * 44u);
  int32_t head[2];
  std::memcpy(head, buffer.data, sizeof head);
  EXPECT_EQ(head[0], 854);
  EXPECT_EQ(head[1], 128);
  VirtualKey saved[kVirtualKeyCount];
  std::memcpy(saved, VirtualKey_Table(), sizeof saved);
  VirtualKey_DeleteAll();
  // Slot 3 was free when saved, so the load must also clear it, not just fill the used slots.
  Key(3, 0, 0, 1, 1, 'Z');
  // Saving left the position at the end of the block, and loading reads from the position.
  buffer.position = 0;
  ASSERT_TRUE(VirtualKey_Load(&buffer));
  EXPECT_EQ(std::memcmp(VirtualKey_Table(), saved, sizeof saved), 0);
  EXPECT_EQ(VirtualKey_Table()[3].flags, 0);
  EXPECT_EQ(VirtualKey_Table()[7].flags, kVirtualKeyInUse | kVirtualKeyVisible);
}

// A block that does not start with its marker, or is cut short, fails and leaves
// the table as it was.
TEST_F(VirtualKeys, ADamagedBlockFailsAndChangesNothing) {
  Key(2, 1, 2, 3, 4, 'A');
  Buffer_Standard good(64, BUFFER_GROW, 1);
  ASSERT_TRUE(VirtualKey_Save(&good));
  const struct {
    const char* what;
    int32_t marker;
    uint32_t cut;  // bytes kept
  } cases[] = {{"another marker", 853, 8 + 128 * 44}, {"cut in a slot", 854, 8 + 5 * 44 + 10}, {"no count", 854, 4}};
  for (const auto& c : cases) {
    Buffer_Standard damaged(int32_t(c.cut), BUFFER_FIXED, 1);
    std::memcpy(damaged.data, good.data, c.cut);
    std::memcpy(damaged.data, &c.marker, 4);
    VirtualKey_DeleteAll();
    // The good block uses slot 2 and this table uses slot 9, so slots copied before the failure
    // was noticed would show in the comparison.
    Key(9, 0, 0, 1, 1, 'Q');
    VirtualKey kept[kVirtualKeyCount];
    std::memcpy(kept, VirtualKey_Table(), sizeof kept);
    EXPECT_FALSE(VirtualKey_Load(&damaged)) << c.what;
    EXPECT_EQ(std::memcmp(VirtualKey_Table(), kept, sizeof kept), 0) << c.what;
  }
}

TEST_F(VirtualKeys, BuiltinsHandOutHandlesAndRefuseWrongOnes) {
  EnableRaising();
  Result handle = Call(F_VirtualKeyAdd, {Real(10), Real(20), Real(30), Real(40), Real('K')});
  // Handles are the slot number plus one, so slot 0 is handle 1 and the valid range is 1 to 128.
  ASSERT_EQ(handle.real(), 1);
  const VirtualKey& k = VirtualKey_Table()[0];
  EXPECT_EQ(k.flags, kVirtualKeyInUse);
  EXPECT_EQ(k.x2, 40);
  EXPECT_EQ(k.y2, 60);
  Call(F_VirtualKeyShow, {Real(1)});
  EXPECT_TRUE(VirtualKey_AnyVisible());
  Call(F_VirtualKeyHide, {Real(1)});
  EXPECT_FALSE(VirtualKey_AnyVisible());
  for (double bad : {0.0, 129.0, -1.0}) {
    EXPECT_EQ(script_test::ErrorOf([&] { Call(F_VirtualKeyDelete, {Real(bad)}); }), "Illegal virtual key handle")
        << bad;
  }
  Call(F_VirtualKeyDelete, {Real(1)});
  EXPECT_EQ(k.flags, 0);
  // Corners past the int32 range stay at its edges.
  ASSERT_EQ(Call(F_VirtualKeyAdd, {Real(2147483000), Real(-2147483000), Real(1000), Real(-1000), Real('K')}).real(), 1);
  // 2147483000 + 1000 is 2147484000, above INT32_MAX (2147483647); the y corner passes INT32_MIN
  // by the same kind of sum.
  EXPECT_EQ(k.x2, INT32_MAX);
  EXPECT_EQ(k.y2, INT32_MIN);
  Call(F_VirtualKeyDelete, {Real(1)});
  // Every slot taken: -1.
  for (int i = 0; i < kVirtualKeyCount; ++i) VirtualKey_Table()[i].flags = kVirtualKeyInUse;
  EXPECT_EQ(Call(F_VirtualKeyAdd, {Real(0), Real(0), Real(1), Real(1), Real('K')}).real(), -1);
}

}  // namespace
