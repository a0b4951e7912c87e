/*
 * Checks how a script struct of labels and key codes becomes packed input bytes for a player, and
 * how those bytes come back as named values. Rollback_DefineInput and the default set fill g_Glue
 * with entries sorted by key code, and that order fixes the bit positions. The frame test writes
 * bits by hand, distributes them and reads a player's struct. Definition, buffers and mock lists
 * live in the global g_Glue, so the fixture resets it around the tests, while calls inside one
 * test build on earlier ones.
 */
#include "runtime/rollback/glue/rollback_input.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "../script/script_test_support.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/script/array_access.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"

namespace Rollback {
namespace {

using script_test::ErrorOf;

class RollbackInput : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    g_Glue = GlueState();
  }
  void TearDown() override { g_Glue = GlueState(); }

  // Builds the struct a script would pass: a label with one code becomes a plain real member, and
  // a list of another size becomes an array member. {"jump", {32}} takes the first path and
  // {"fire", {1, 88}} the second.
  static QkObjectBase* Definition(std::initializer_list<std::pair<const char*, std::vector<double>>> members) {
    QkObjectBase* s = Struct_New();
    for (const auto& [label, codes] : members) {
      if (codes.size() == 1) {
        s->AddRealMember(label, codes[0], 0);
        continue;
      }
      RValue array;
      array.kind = VALUE_ARRAY;
      array.flags = 0;
      array.arr = ArrayRef_Create();
      ArrayRef_Reserve(array.arr, int32_t(codes.size()));
      for (double c : codes) RValue_SetReal(&array.arr->items[array.arr->length++], c);
      s->AddValueMember(label, &array, 0);
      RValue_Free(&array);
    }
    return s;
  }
  static std::vector<std::pair<std::string, int32_t>> Entries() {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const auto& e : g_Glue.inputDefinition) out.emplace_back(e.label, e.keyCode);
    return out;
  }
  static double Member(QkObjectBase* s, const char* name) {
    const RValue* v = s->FindMember(name);
    // -999 marks a missing member, a number none of the tests expects, so a lost name cannot pass
    // as 0 or -1.
    return v != nullptr ? v->real : -999;
  }
};

TEST_F(RollbackInput, DefinitionsBecomeABitLayoutInKeyCodeOrder) {
  CaptureConsole console;
  struct Case {
    const char* what;
    QkObjectBase* definition;
    std::vector<std::pair<std::string, int32_t>> entries;
    int32_t bytes;
  } cases[] = {
      {"array label", Definition({{"jump", {32}}, {"fire", {1, 88}}}), {{"fire", 1}, {"jump", 32}, {"fire", 88}}, 1},
      {"room x", Definition({{"x", {40960}}}), {{"x", 40960}}, 4},
      {"stick", Definition({{"lx", {32785}}}), {{"lx", 32785}}, 2},
      {"window y and trigger", Definition({{"my", {40963}}, {"t", {32775}}}), {{"t", 32775}, {"my", 40963}}, 3},
  };
  // A new definition replaces the previous one, so the cases can share g_Glue. Sizes are bits
  // rounded up to bytes: three keys take 3 bits and fit in one byte, while a 9-bit stick needs
  // two.
  for (const Case& c : cases) {
    Rollback_DefineInput(c.definition);
    EXPECT_EQ(Entries(), c.entries) << c.what;
    EXPECT_EQ(g_Glue.bytesPerPlayer, c.bytes) << c.what;
  }
  EXPECT_NE(console.text.find("Pushing 'lx' with keycode '32785' to input definition, size 9 bits.\n"),
            std::string::npos);
}

TEST_F(RollbackInput, BadDefinitionsRaiseTheirErrors) {
  Rollback_DefineInput(Definition({{"up", {38}}}));
  CaptureConsole console;
  EXPECT_EQ(ErrorOf([] { Rollback_DefineInput(Struct_New()); }), "Empty input definition.");
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, int32_t>>{{"up", 38}}));  // kept
  // The 65 is repeated across two labels, so codes must be unique over the whole definition and
  // not just inside one label's array.
  EXPECT_EQ(ErrorOf([&] { Rollback_DefineInput(Definition({{"a", {65}}, {"b", {65, 66}}})); }),
            "Input definition contains constant 65 twice which is not allowed.");
  QkObjectBase* text = Struct_New();
  text->AddStringMember("jump", "space", 0);
  EXPECT_EQ(ErrorOf([&] { Rollback_DefineInput(text); }),
            "Input definition with label jump is not a real value or array of reals.");
  EXPECT_EQ(ErrorOf([] { Rollback_DefineMockInput(1, Struct_New()); }), "Empty mock input definition for player_id 1.");
}

// Key codes a script gives as NaN, infinities or reals beyond 32 bits become
// saturated codes (NaN 0), in the definition and in mock lists.
TEST_F(RollbackInput, KeyCodesOutsideThirtyTwoBitsSaturate) {
  CaptureConsole console;
  const double nan = std::nan(""), inf = HUGE_VAL;
  Rollback_DefineInput(Definition({{"a", {nan}}, {"b", {1e300, -inf}}}));
  // "b" stands on both sides of "a" because sorting goes by the saturated code and not by label:
  // -inf gives the lowest code, NaN gives 0 and 1e300 the highest.
  EXPECT_EQ(Entries(), (std::vector<std::pair<std::string, int32_t>>{{"b", INT32_MIN}, {"a", 0}, {"b", INT32_MAX}}));
  QkObjectBase* mock = Struct_New();
  mock->AddRealMember("left", -1e19, 0);
  mock->AddRealMember("right", nan, 0);
  Rollback_DefineMockInput(1, mock);
  ASSERT_EQ(g_Glue.mockInputs[1].size(), 2u);
  EXPECT_EQ(g_Glue.mockInputs[1][0].keyCode, INT32_MIN);
  EXPECT_EQ(g_Glue.mockInputs[1][1].keyCode, 0);
}

TEST_F(RollbackInput, DefaultDefinitionIsTwelveKeysInTwoBytes) {
  Rollback_SetDefaultInputs();
  ASSERT_EQ(g_Glue.inputDefinition.size(), 12u);
  EXPECT_EQ(g_Glue.bytesPerPlayer, 2);
  std::string order;
  for (const auto& e : g_Glue.inputDefinition) order += e.label + " ";
  EXPECT_EQ(order, "space left up right down a c d s w x z ");
}

TEST_F(RollbackInput, ValuesAreStoredMostSignificantBitFirstAndWindowCoordinatesWrap) {
  // Fields may cross byte boundaries: 14 bits from bit 3 end at bit 16, and 32 bits from bit 17
  // end at bit 48, inside the 56 bits of seven bytes.
  std::vector<uint8_t> bytes(7, 0);
  Rollback_WriteBits(bytes, 3, 14, 20000);
  // Only the low 14 bits are kept: 20000 - 16384 = 3616.
  EXPECT_EQ(Rollback_ReadBits(bytes, 3, 14), 3616);
  Rollback_WriteBits(bytes, 17, 32, -5);
  EXPECT_EQ(Rollback_ReadBits(bytes, 17, 32), -5);
  std::vector<uint8_t> one(1, 0);
  Rollback_WriteBits(one, 0, 3, 4);  // 100: the high bit lands on bit 0
  EXPECT_EQ(one[0], 1);
}

TEST_F(RollbackInput, PlayerBytesReadBackAsNamedValuesWithPressedAndReleased) {
  Rollback_DefineInput(Definition({{"up", {38}}, {"go", {37, 65}}, {"lx", {32785}}, {"t", {32775}}}));
  // Bits: go(37) 0, up(38) 1, go(65) 2, t 3..10, lx 11..19.
  Rollback_ResizeInputBuffers(2);
  // Plays one frame for player 1, whose bytes start one player's width into the shared buffer. Bit
  // 0, the first key of "go", stays 0, so only the second key can set that label.
  auto frame = [](bool up, bool goA, int32_t trigger, int32_t stick) {
    std::vector<uint8_t> player(size_t(g_Glue.bytesPerPlayer), 0);
    Rollback_WriteBits(player, 1, 1, up);
    Rollback_WriteBits(player, 2, 1, goA);
    Rollback_WriteBits(player, 3, 8, trigger);
    Rollback_WriteBits(player, 11, 9, stick);
    std::copy(player.begin(), player.end(), g_Glue.thisFrameInputs.begin() + g_Glue.bytesPerPlayer);
    Rollback_DistributeInputs();
    return Rollback_GetInputStruct(1, false);
  };
  // A raw trigger of 125 out of 250 reads as 0.5. The stick is centred on 250, so raw 0, 250 and
  // 500 read as -1, 0 and 1 over the three frames.
  QkObjectBase* first = frame(true, false, 125, 250);
  EXPECT_EQ(Member(first, "up"), 1);
  EXPECT_EQ(Member(first, "up_pressed"), 1);
  EXPECT_EQ(Member(first, "go"), 0);
  EXPECT_EQ(Member(first, "t"), 0.5);
  EXPECT_EQ(Member(first, "lx"), 0);
  QkObjectBase* second = frame(true, true, 0, 0);
  EXPECT_EQ(Member(second, "up"), 1);
  // "up" was already held in the frame before, so neither edge is reported: pressed and released
  // need a change between two successive frames.
  EXPECT_EQ(Member(second, "up_pressed"), 0);
  EXPECT_EQ(Member(second, "up_released"), 0);
  EXPECT_EQ(Member(second, "go"), 1);  // the second key of the label
  EXPECT_EQ(Member(second, "go_pressed"), 1);
  EXPECT_EQ(Member(second, "lx"), -1);
  QkObjectBase* third = frame(false, false, 250, 500);
  EXPECT_EQ(Member(third, "up_released"), 1);
  EXPECT_EQ(Member(third, "go_released"), 1);
  EXPECT_EQ(Member(third, "lx"), 1);
  EXPECT_EQ(Member(third, "t"), 1);
  EXPECT_EQ(ErrorOf([] { Rollback_GetInputStruct(2, false); }), "Input player_id 2 is out of range.");
}

}  // namespace
}  // namespace Rollback
