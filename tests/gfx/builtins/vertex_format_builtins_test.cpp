// Vertex formats built through the builtins: handles, offsets and masks, the
// builder's refusals, the info struct, equality of formats built alike, and
// the byte-order swap over a wrapping block.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/vertex_format.h"

using namespace builtin_test;

namespace {

class VertexFormatBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBuiltins(); }
  void TearDown() override {
    // A failed test may leave a format being built: end it, so the next test can begin.
    script_test::ErrorOf([&] {
      Held open = Call("vertex_format_end");
      if (RValue_Kind(open.get()) == VALUE_REF) m_made.push_back(int32_t(open->i64 & 0xFFFFFFFF));
    });
    for (int32_t h : m_made) Call("vertex_format_delete", {Real(h)});
  }
  // Builds a format from the add builtins named; its handle.
  int32_t Build(const std::vector<const char*>& adds) {
    Call("vertex_format_begin");
    for (const char* add : adds) Call(add);
    Held ref = Call("vertex_format_end");
    EXPECT_EQ(RValue_Kind(ref.get()), VALUE_REF);
    const auto handle = int32_t(ref->i64 & 0xFFFFFFFF);
    m_made.push_back(handle);
    return handle;
  }
  std::vector<int32_t> m_made;
};

TEST_F(VertexFormatBuiltinsTest, ElementsFollowEachOtherWithoutGaps) {
  const int32_t h = Build({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  EXPECT_EQ(h & 0xFF000000, 0x1000000);
  const VertexFormat* f = VertexFormat_Find(h);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->vertexSize, 24);
  EXPECT_EQ(f->elementMask, 7u);
  EXPECT_EQ(f->usageMask, (1u << 1) | (1u << 2) | (1u << 4));
  Held info = Call("vertex_format_get_info", {Ref(kVertexFormatRefTag, h)});
  EXPECT_EQ(GetMember(info.v, "stride")->real, 24);
  EXPECT_EQ(GetMember(info.v, "num_elements")->real, 3);
  Held elements = GetMember(info.v, "elements");
  const int expected[3][4] = {{1, 3, 12, 0}, {2, 5, 4, 12}, {4, 2, 8, 16}};  // usage, type, size, offset
  for (int i = 0; i < 3; ++i) {
    Held element = GetMember(info.v, "elements", i);
    EXPECT_EQ(GetMember(element.v, "usage")->real, expected[i][0]) << i;
    EXPECT_EQ(GetMember(element.v, "type")->real, expected[i][1]) << i;
    EXPECT_EQ(GetMember(element.v, "size")->real, expected[i][2]) << i;
    EXPECT_EQ(GetMember(element.v, "offset")->real, expected[i][3]) << i;
  }
  // Built alike: a new handle each time, and equal layouts.
  const int32_t again = Build({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  EXPECT_EQ(again, h + 1);
  EXPECT_TRUE(VertexFormat_Find(again)->Equals(*VertexFormat_Find(h)));
  const int32_t other = Build({"vertex_format_add_position_3d", "vertex_format_add_texcoord", "vertex_format_add_colour"});
  EXPECT_FALSE(VertexFormat_Find(other)->Equals(*VertexFormat_Find(h)));

  Call("vertex_format_delete", {Real(h)});
  EXPECT_FALSE(Call("vertex_format_exists", {Real(h)})->real != 0);
  EXPECT_EQ(RValue_Kind(Call("vertex_format_get_info", {Real(h)}).get()), VALUE_UNDEFINED);
}

TEST_F(VertexFormatBuiltinsTest, CustomElementsAndTheirLimits) {
  Call("vertex_format_begin");
  Call("vertex_format_add_custom", {Real(4), Real(6)});
  const struct {
    double type, usage;
    const char* error;
  } bad[] = {
      {0, 1, "vertex_format_add_custom(): illegal types"},
      {7, 1, "vertex_format_add_custom(): illegal types"},
      {1, 0, "vertex_format_add_custom(): illegal usage"},
      {1, 15, "vertex_format_add_custom(): illegal usage"},
  };
  for (const auto& b : bad) EXPECT_EQ(ErrorOf("vertex_format_add_custom", {Real(b.type), Real(b.usage)}), b.error);
  for (int i = 1; i < kMaxVertexElements; ++i) Call("vertex_format_add_position");
  EXPECT_EQ(ErrorOf("vertex_format_add_position", {}), "vertex_format_add_position(): Too many elements");
  EXPECT_EQ(ErrorOf("vertex_format_begin", {}),
            "vertex_format_begin(): Can't start a new format, still creating another one.");
  Held ref = Call("vertex_format_end");
  const auto h = int32_t(ref->i64 & 0xFFFFFFFF);
  m_made.push_back(h);
  const VertexFormat* f = VertexFormat_Find(h);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->elements[0].usage, 4);  // usage 6 is stored as 4
  EXPECT_EQ(f->elements[1].offset, 16);
  EXPECT_EQ(f->elementCount, 32);

  EXPECT_EQ(ErrorOf("vertex_format_end", {}), "vertex_format_end(): Can't end format, you haven't started one yet.");
  EXPECT_EQ(ErrorOf("vertex_format_add_color", {}), "vertex_format_add_colour(): haven't started a new format.");
  EXPECT_EQ(ErrorOf("vertex_format_add_texcoord", {}), "vertex_format_add_textcoord(): haven't started a new format.");
  EXPECT_EQ(ErrorOf("vertex_format_begin", {Real(1)}), "vertex_format_begin(): Illegal argument count");
}

TEST(VertexFormatSwap, WrapsAroundTheBlock) {
  VertexFormat f;
  f.AddElement(3, 1);
  std::vector<uint8_t> block(100);
  std::iota(block.begin(), block.end(), 0);
  f.SwapByteOrder(block.data(), 2, 96, 100, true);
  // The first vertex's words at 96, 0 and 4; the second's at 8, 12 and 16.
  const std::vector<uint8_t> first{99, 98, 97, 96};
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 96, block.end()), first);
  for (int word : {0, 4, 8, 12, 16}) {
    EXPECT_EQ(block[size_t(word)], word + 3) << word;
    EXPECT_EQ(block[size_t(word) + 3], word) << word;
  }
  EXPECT_EQ(block[20], 20);  // nothing past the two vertices
  // Without wrap the run is cut to the vertices that fit.
  std::iota(block.begin(), block.end(), 0);
  f.SwapByteOrder(block.data(), 5, 80, 100, false);
  EXPECT_EQ(block[80], 83);
  EXPECT_EQ(block[92], 92);  // the second vertex would pass the end
  f.SwapByteOrder(block.data(), 2, 5, 0, true);  // an empty wrapping block: nothing
}

}  // namespace
