// Vertex data from byte buffers and from other vertex buffers: whole and
// partial creation, updates at element-aligned offsets, growth, format
// matching, and sizes and offsets from scripts that do not fit their blocks
// (no read or write past either block; run under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"

using namespace builtin_test;

namespace {

class VertexTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    m_format = Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  }
  void TearDown() override {
    for (int32_t b : m_vertex) VertexBuffer_Delete(b);
    for (int32_t b : m_bytes) Buffer_Delete(b);
    for (int32_t f : m_formats) Call("vertex_format_delete", {Real(f)});
  }
  int32_t Format(const std::vector<const char*>& adds) {
    Call("vertex_format_begin");
    for (const char* add : adds) Call(add);
    Held ref = Call("vertex_format_end");
    m_formats.push_back(int32_t(ref->i64 & 0xFFFFFFFF));
    return m_formats.back();
  }
  // A byte buffer of `size` bytes counting up from `first`; its index.
  int32_t Bytes(int32_t size, int32_t type = 0, uint8_t first = 0) {
    const int32_t b = Buffer_Create(size, type, 1);
    std::iota(Buffer_Get(b)->data, Buffer_Get(b)->data + size, first);
    m_bytes.push_back(b);
    return b;
  }
  // The slot of a vertex-buffer reference result (-1 for none), kept for freeing.
  int32_t Keep(Held ref) {
    const auto slot = int32_t(ref->i64 & 0xFFFFFFFF);
    if (slot >= 0) m_vertex.push_back(slot);
    return slot;
  }
  int32_t m_format = -1;
  std::vector<int32_t> m_vertex, m_bytes, m_formats;
};

TEST_F(VertexTransferTest, CreateFromAWholeBuffer) {
  const int32_t bytes = Bytes(1000);
  const int32_t vb = Keep(Call("vertex_create_buffer_from_buffer", {Ref(kRefTagBuffer, bytes), Real(m_format)}));
  ASSERT_GE(vb, 0);
  EXPECT_EQ(Call("vertex_get_number", {Real(vb)})->real, 41);
  const VertexBuffer* v = VertexBuffer_Get(vb);
  EXPECT_EQ(v->writeOffset, 1000u);
  EXPECT_EQ(v->submitFormat, m_format);
  EXPECT_EQ(std::memcmp(v->data, Buffer_Get(bytes)->data, 1000), 0);
  EXPECT_EQ(ErrorOf("vertex_create_buffer_from_buffer", {Real(bytes + 999), Real(m_format)}),
            "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
  EXPECT_EQ(ErrorOf("vertex_create_buffer_from_buffer", {Real(bytes), Real(123)}),
            "vertex_create_buffer_from_buffer: specified vertex format doesn't exist");
}

// Offsets and counts a script may give: the copy takes what the buffer holds
// and leaves the rest zero; a wrapping buffer wraps.
TEST_F(VertexTransferTest, CreateFromPartOfABuffer) {
  const int32_t plain = Bytes(100), wrapping = Bytes(100, 2);
  const struct {
    int32_t buffer;
    double offset, count;
    int32_t vertices;
    int firstByte;  // data[0], -1 when no data
    int lastByte;   // data[bytes - 1]
  } cases[] = {
      {plain, 10, 2, 2, 10, 57},
      {plain, 90, 2, 2, 90, 0},        // stops at the buffer's end
      {plain, 5000, 2, 2, 0, 0},       // an offset past the end copies nothing
      {plain, -20, 1, 1, 0, 23},       // a negative offset is clamped to the start
      {wrapping, 90, 1, 1, 90, 13},    // wraps round to the start
      {wrapping, -10, 1, 1, 90, 13},
      {plain, 0, -1, 4, 0, 99},        // the whole buffer
      {plain, 3, -1, 0, -1, -1},       // a negative count from an offset: nothing
  };
  for (const auto& c : cases) {
    const int32_t vb = Keep(Call("vertex_create_buffer_from_buffer_ext",
                                 {Real(c.buffer), Real(m_format), Real(c.offset), Real(c.count)}));
    ASSERT_GE(vb, 0) << c.offset;
    const VertexBuffer* v = VertexBuffer_Get(vb);
    EXPECT_EQ(v->vertexCount, c.vertices) << c.offset;
    if (c.firstByte < 0) {
      EXPECT_EQ(v->writeOffset, 0u);
      continue;
    }
    ASSERT_NE(v->data, nullptr);
    EXPECT_EQ(v->data[0], c.firstByte) << c.offset;
    EXPECT_EQ(v->data[v->writeOffset - 1], c.lastByte) << c.offset;
  }
}

TEST_F(VertexTransferTest, UpdateFromBufferKeepsToElementWords) {
  const int32_t vb = Keep(Call("vertex_create_buffer_from_buffer", {Real(Bytes(48)), Real(m_format)}));
  const int32_t source = Bytes(8, 0, 200);
  const struct {
    std::vector<double> args;  // after the vertex buffer: destination, buffer, [source offset], [count]
    const char* error;
  } cases[] = {
      {{14, double(source)}, "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element"},
      {{16, double(source), 0, 6}, "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"},
      {{-4, double(source)}, "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
      {{16, double(source), -1}, "vertex_update_buffer_from_buffer: source offset must be a positive number"},
      {{16, double(source + 999)}, "vertex_update_buffer_from_buffer: specified buffer doesn't exists"},
      {{16}, "vertex_update_buffer_from_buffer: Illegal argument count"},
      {{16, double(source), 50}, ""},  // past the source's end: nothing to copy
  };
  for (const auto& c : cases) {
    std::vector<RValue> args{Real(vb)};
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorOf("vertex_update_buffer_from_buffer", std::move(args)), c.error) << c.args[0];
  }
  EXPECT_EQ(VertexBuffer_Get(vb)->data[16], 16);  // nothing written so far

  // The texture coordinates of the third vertex, past the end: the block grows.
  EXPECT_EQ(ErrorOf("vertex_update_buffer_from_buffer", {Real(vb), Real(64), Real(source)}), "");
  const VertexBuffer* v = VertexBuffer_Get(vb);
  EXPECT_EQ(v->data[64], 200);
  EXPECT_EQ(v->data[71], 207);
  EXPECT_EQ(v->writeOffset, 72u);
  EXPECT_EQ(v->vertexCount, 3);
}

TEST_F(VertexTransferTest, UpdateFromVertexGrowsAndMatchesFormats) {
  const int32_t dest = Keep(Call("vertex_create_buffer_from_buffer", {Real(Bytes(2400)), Real(m_format)}));
  const int32_t src = Keep(Call("vertex_create_buffer_from_buffer", {Real(Bytes(240, 0, 7)), Real(m_format)}));
  ASSERT_EQ(VertexBuffer_Get(dest)->vertexCount, 100);
  Call("vertex_update_buffer_from_vertex", {Real(dest), Real(95), Real(src)});
  const VertexBuffer* d = VertexBuffer_Get(dest);
  EXPECT_EQ(d->vertexCount, 105);
  EXPECT_EQ(d->data[95 * 24], 7);

  // A source start past its vertices, or a count of 0: nothing is copied.
  Call("vertex_update_buffer_from_vertex", {Real(dest), Real(0), Real(src), Real(50), Real(3)});
  Call("vertex_update_buffer_from_vertex", {Real(dest), Real(0), Real(src), Real(0), Real(0)});
  EXPECT_EQ(d->data[0], 0);
  EXPECT_EQ(d->vertexCount, 105);

  const int32_t alike = Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const int32_t other = Format({"vertex_format_add_position", "vertex_format_add_colour"});
  const int32_t same = Keep(Call("vertex_create_buffer_from_buffer", {Real(Bytes(48)), Real(alike)}));
  const int32_t diff = Keep(Call("vertex_create_buffer_from_buffer", {Real(Bytes(48)), Real(other)}));
  EXPECT_EQ(ErrorOf("vertex_update_buffer_from_vertex", {Real(dest), Real(0), Real(same)}), "");
  const struct {
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {{double(dest), 0, double(diff)},
       "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex format"},
      {{double(dest), 0, double(dest)},
       "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer"},
      {{double(dest + 999), 0, double(src)},
       "vertex_update_buffer_from_vertex: destination vertex buffer index is out of range"},
      {{double(dest), 0, double(src + 999)},
       "vertex_update_buffer_from_vertex: source vertex buffer index is out of range"},
      {{double(dest), -1, double(src)}, "vertex_update_buffer_from_vertex: destination vertex index must be a positive number"},
      {{double(dest), 0, double(src), -2}, "vertex_update_buffer_from_vertex: source first vertex must be a positive number"},
      {{double(dest), 0}, "vertex_update_buffer_from_vertex: Illegal argument count"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorOf("vertex_update_buffer_from_vertex", std::move(args)), c.error);
  }
}

}  // namespace
