// Vertex buffers through the builtins on the live device: the checked builder
// (order warnings, repeated and missing elements, unfinished vertices), what a
// submitted or frozen buffer draws (read back), long runs cut into batches,
// and the refusals of every call given a wrong buffer, format or range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "gfx/gfx_test_support.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "support/capture_console.h"

using namespace builtin_test;
using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

// Both colours hold red in the lowest byte and green in the next, as the tests read them back
// through Channel 0 and Channel 1. They are doubles because Real() arguments to the builtins are
// numbers.
constexpr double kVertexRed = 0x0000FF, kVertexGreen = 0x00FF00;

// Fixture that owns every buffer and format made through its helpers. Each helper records the id
// it returns, so a test can stop at a failed assertion and TearDown still deletes them. A test
// that calls vertex_create_buffer_ext itself has to push the id onto m_buffers by hand.
class VertexBufferBuiltinsTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // A skip in the base SetUp only returns from that function, so without this check the builtins
    // would still be called. The lists then stay empty and TearDown has nothing to delete.
    if (IsSkipped()) return;
    SetUpBuiltins();
    m_pc = Format({"vertex_format_add_position", "vertex_format_add_colour"});
  }
  void TearDown() override {
    for (int32_t b : m_buffers) VertexBuffer_Delete(b);
    // BadBuffersFormatsAndCalls deletes one of its formats itself but leaves the id in this list,
    // so the builtin is also called here with an id that is already gone.
    for (int32_t f : m_formats) Call("vertex_format_delete", {Real(f)});
    GLTest::TearDown();
  }
  // Builds a format from add builtins that take no arguments, in the order given, which is also
  // the order of the elements in a vertex. Custom elements need arguments, so the test that uses
  // them builds its format by hand. The id is the low 32 bits of the reference that
  // vertex_format_end returns.
  int32_t Format(const std::vector<const char*>& adds) {
    Call("vertex_format_begin");
    for (const char* add : adds) Call(add);
    Held ref = Call("vertex_format_end");
    m_formats.push_back(int32_t(ref->i64 & 0xFFFFFFFF));
    return m_formats.back();
  }
  int32_t Buffer() {
    Held ref = Call("vertex_create_buffer");
    m_buffers.push_back(int32_t(ref->i64 & 0xFFFFFFFF));
    return m_buffers.back();
  }
  // A position + colour buffer holding the triangles as a triangle list.
  int32_t Triangles(const std::vector<std::vector<double>>& points, double colour) {
    // Position and colour are written in the order m_pc declares them, so the checked writers have
    // nothing to warn about. The buffer comes back ended and ready to submit, and alpha is 1
    // throughout.
    const int32_t b = Buffer();
    Call("vertex_begin", {Real(b), Real(m_pc)});
    for (const auto& p : points) {
      Call("vertex_position", {Real(b), Real(p[0]), Real(p[1])});
      Call("vertex_colour", {Real(b), Real(colour), Real(1)});
    }
    Call("vertex_end", {Real(b)});
    return b;
  }
  // A quad (two triangles) over (x1, y1)-(x2, y2).
  static std::vector<std::vector<double>> Quad(double x1, double y1, double x2, double y2) {
    // The triangles share the diagonal from top right to bottom left, and the second one starts at
    // vertex 3. For (20, 20)-(60, 60) the diagonal is x + y = 80, so (25, 25) lies in the first
    // triangle and (55, 55) in the second. Tests that submit from an offset rely on this order.
    return {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y1}, {x2, y2}, {x1, y2}};
  }
  // Position is two floats and colour four bytes, so a vertex is 12 bytes, or three 32-bit words
  // with the colour in the third. Several tests below work out offsets and sizes from this.
  int32_t m_pc = -1;
  std::vector<int32_t> m_buffers, m_formats;
};

TEST_F(VertexBufferBuiltinsTest, SubmittedAndFrozenBuffersDrawTheirVertices) {
  const int32_t b = Triangles(Quad(20, 20, 60, 60), kVertexRed);
  EXPECT_EQ(Call("vertex_get_number", {Real(b)})->real, 6);
  // The value checked is what vertex_submit returns when it succeeds: -1 here does not signal a
  // failure.
  EXPECT_EQ(Call("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(-1)})->real, -1);
  EXPECT_GT(Channel(Pixel(40, 40), 0), 250);
  EXPECT_LT(Channel(Pixel(70, 40), 0), 5);

  // Only the second triangle: the bottom-right half.
  gfxtest::ResetDeviceForTest();
  // Starts at vertex 3 and asks for 100 vertices where only three are left. The count is expected
  // to be held to what the buffer has, without an error.
  Call("vertex_submit_ext", {Real(b), Real(kPrimTriangleList), Real(-1), Real(3), Real(100)});
  EXPECT_GT(Channel(Pixel(55, 55), 0), 250);
  EXPECT_LT(Channel(Pixel(25, 25), 0), 5);

  // Clears the picture, so the red read back next can only come from the frozen buffer.
  gfxtest::ResetDeviceForTest();
  EXPECT_EQ(Call("vertex_freeze", {Real(b)})->real, 0);
  Call("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(-1)});
  EXPECT_GT(Channel(Pixel(40, 40), 0), 250);
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(b), Real(kPrimTriangleFan), Real(-1)}), "vertex_submit: Primitive type error.");
  // Freezing closes a buffer for good: it can still be submitted, but beginning it again or
  // freezing it a second time is answered as if the buffer were illegal.
  EXPECT_EQ(ErrorOf("vertex_begin", {Real(b), Real(m_pc)}), "Illegal vertex buffer specified");
  EXPECT_EQ(ErrorOf("vertex_freeze", {Real(b)}), "vertex_freeze: Illegal vertex buffer specified.");
}

// Freezing moves the vertices to the device; the buffer keeps the size it had.
TEST_F(VertexBufferBuiltinsTest, AFrozenBufferKeepsItsSize) {
  // One size lies above the 256-byte minimum and one below it. The quad needs 6 x 12 = 72 bytes,
  // so neither buffer has to grow and the size read before freezing is the one it was created
  // with.
  for (const double asked : {1000.0, 10.0}) {
    SCOPED_TRACE(asked);
    Held ref = Call("vertex_create_buffer_ext", {Real(asked)});
    const auto b = int32_t(ref->i64 & 0xFFFFFFFF);
    m_buffers.push_back(b);
    Call("vertex_begin", {Real(b), Real(m_pc)});
    for (const auto& p : Quad(20, 20, 60, 60)) {
      Call("vertex_position", {Real(b), Real(p[0]), Real(p[1])});
      Call("vertex_colour", {Real(b), Real(kVertexRed), Real(1)});
    }
    Call("vertex_end", {Real(b)});
    const double size = Call("vertex_get_buffer_size", {Real(b)})->real;
    EXPECT_GE(size, std::max(asked, 256.0));
    EXPECT_EQ(Call("vertex_freeze", {Real(b)})->real, 0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {Real(b)})->real, size);
    Call("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(-1)});
    EXPECT_GT(Channel(Pixel(40, 40), 0), 250);
  }
}

// Each case lists the adds that build a format and the writes that fill one vertex of it, so a new
// format needs only a new row. The second row submits normals and texture coordinates with texture
// -1 and still expects the plain vertex colour. Green sits in the middle byte for both
// vertex_colour and vertex_argb, so both rows expect the same pixel.
TEST_F(VertexBufferBuiltinsTest, OneBufferOfEachFormatDraws) {
  const struct {
    std::vector<const char*> adds;
    // Per vertex, after the buffer argument; the position writers take the corner.
    std::vector<std::pair<const char*, std::vector<double>>> writes;
  } cases[] = {
      {{"vertex_format_add_position_3d", "vertex_format_add_colour"},
       {{"vertex_position_3d", {0, 0, 0}}, {"vertex_colour", {kVertexGreen, 1}}}},
      {{"vertex_format_add_position", "vertex_format_add_normal", "vertex_format_add_colour",
        "vertex_format_add_texcoord"},
       {{"vertex_position", {0, 0}}, {"vertex_normal", {0, 0, 1}}, {"vertex_argb", {0xFF00FF00}},
        {"vertex_texcoord", {0, 0}}}},
  };
  for (const auto& c : cases) {
    gfxtest::ResetDeviceForTest();
    const int32_t f = Format(c.adds), b = Buffer();
    Call("vertex_begin", {Real(b), Real(f)});
    for (const auto& p : Quad(100, 100, 140, 140)) {
      for (const auto& [name, values] : c.writes) {
        std::vector<RValue> args{Real(b)};
        // A prefix test, so it matches vertex_position and vertex_position_3d alike. Only the
        // first two values are replaced by the corner and z stays as the table has it: at corner
        // (140, 100) the 3D writer gets the buffer, 140, 100 and 0.
        const bool position = std::string(name).rfind("vertex_position", 0) == 0;
        for (size_t i = 0; i < values.size(); ++i) args.push_back(Real(position && i < 2 ? p[i] : values[i]));
        Call(name, std::move(args));
      }
    }
    Call("vertex_end", {Real(b)});
    Call("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(-1)});
    EXPECT_GT(Channel(Pixel(120, 120), 1), 250) << c.adds.size();
    EXPECT_LT(Channel(Pixel(120, 120), 0), 5) << c.adds.size();
  }
}

// Fills a single vertex in the order colour, first texture coordinate, second texture coordinate,
// position. Each writer has to find the next unwritten element of its own kind, wherever that lies
// in the vertex. The refused calls in between must leave the half-written vertex as it was, since
// the later writes complete it.
TEST_F(VertexBufferBuiltinsTest, CheckedWritersFindTheirElement) {
  const int32_t f =
      Format({"vertex_format_add_position_3d", "vertex_format_add_colour", "vertex_format_add_texcoord",
              "vertex_format_add_texcoord"});
  const int32_t b = Buffer();
  Call("vertex_begin", {Real(b), Real(f)});
  {
    CaptureConsole console;
    Call("vertex_colour", {Real(b), Real(kVertexRed), Real(1)});
    Call("vertex_texcoord", {Real(b), Real(0.25), Real(0.5)});
    // Both writes count, because the position ahead of them is still missing when each one is
    // made.
    EXPECT_EQ(console.calls.size(), 2u);
    EXPECT_NE(console.text.find("warning - vertex_colour - vertex buffer is being filled out of order"),
              std::string::npos);
  }
  // The format has one colour and it is filled, so a second has nowhere to go until the vertex is
  // complete. A second texture coordinate is accepted because the format has two.
  EXPECT_EQ(ErrorOf("vertex_colour", {Real(b), Real(kVertexRed), Real(1)}),
            "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
  EXPECT_EQ(ErrorOf("vertex_end", {Real(b)}), "Must finish writing vertex before end.");
  Call("vertex_texcoord", {Real(b), Real(0.75), Real(1)});  // the second texture coordinate
  // Only whole vertices are counted: with three of four elements written the number is still 0,
  // and the position, written last, makes it 1.
  EXPECT_EQ(Call("vertex_get_number", {Real(b)})->real, 0);
  Call("vertex_position_3d", {Real(b), Real(1), Real(2), Real(3)});
  EXPECT_EQ(Call("vertex_get_number", {Real(b)})->real, 1);
  const VertexBuffer* vb = VertexBuffer_Get(b);
  // The vertex is 32 bytes: position in floats 0 to 2, colour in word 3, and the texture
  // coordinates in floats 4 to 5 and 6 to 7. Finding 0.25 at 4 and 0.75 at 6 shows the two
  // vertex_texcoord calls filled different slots.
  const auto* floats = reinterpret_cast<const float*>(vb->data);
  EXPECT_EQ(floats[2], 3);
  EXPECT_EQ(floats[4], 0.25f);
  EXPECT_EQ(floats[6], 0.75f);
  // Alpha 1 becomes 255 in the top byte, above the 24 bits of the colour.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(vb->data)[3], 0xFF0000FFu);
  EXPECT_EQ(ErrorOf("vertex_normal", {Real(b), Real(0), Real(0), Real(1)}),
            "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
  Call("vertex_end", {Real(b)});
  EXPECT_EQ(ErrorOf("vertex_position_3d", {Real(b), Real(1), Real(2), Real(3)}),
            "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
  // The buffer has been ended by now, yet the error is about the arguments, so their count is
  // checked before the state of the buffer.
  EXPECT_EQ(ErrorOf("vertex_position_3d", {Real(b), Real(1), Real(2)}), "VERTEX BUILDER: Illegal argument count");
  EXPECT_EQ(ErrorOf("vertex_position_3d", {Real(b + 999), Real(1), Real(2), Real(3)}),
            "VERTEX BUILDER: Illegal vertex buffer specified.");
}

// The alpha byte is alpha x 255, truncated and held to 0..255; NaN is 0.
TEST_F(VertexBufferBuiltinsTest, AColoursAlphaOfAnyNumberIsAByte) {
  // The value has to be held to the byte range before it becomes an integer, because converting
  // NaN, an infinity or 1e300 straight to an integer is undefined in C++. Plain truncation shows
  // in 0.5, where 127.5 gives 127.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double alpha;
    uint32_t byte;
  } cases[] = {{0.5, 127}, {1, 255}, {2, 255}, {-1, 0}, {std::nan(""), 0}, {inf, 255}, {-inf, 0}, {1e300, 255}};
  for (const char* writer : {"vertex_colour", "vertex_color"}) {
    const int32_t b = Buffer();
    Call("vertex_begin", {Real(b), Real(m_pc)});
    for (const auto& c : cases) {
      Call("vertex_position", {Real(b), Real(0), Real(0)});
      Call(writer, {Real(b), Real(0x123456), Real(c.alpha)});
    }
    Call("vertex_end", {Real(b)});
    const auto* words = reinterpret_cast<const uint32_t*>(VertexBuffer_Get(b)->data);
    for (size_t i = 0; i < std::size(cases); ++i) {
      // A vertex is three words, so its colour is word i * 3 + 2. Alpha 0.5 gives 127 << 24 |
      // 0x123456 = 0x7F123456. The byte is unsigned, so shifting 255 up by 24 does not overflow.
      EXPECT_EQ(words[i * 3 + 2], cases[i].byte << 24 | 0x123456u) << writer << " " << cases[i].alpha;
    }
  }
}

// Compiled code's forms write the bytes the builtins write; begin and end
// refuse as the builtins do, and the writers pass over a slot with no buffer.
TEST_F(VertexBufferBuiltinsTest, CompiledCodeFormsWriteWhatTheBuiltinsWrite) {
  // Every element kind: custom elements are (type, usage) pairs.
  const int32_t f = [&] {
    Call("vertex_format_begin");
    for (const char* add : {"vertex_format_add_position_3d", "vertex_format_add_normal", "vertex_format_add_colour",
                            "vertex_format_add_texcoord"}) {
      Call(add);
    }
    // These five elements are filled below by vertex_float1 to vertex_float4 and vertex_ubyte4, in
    // that order. With the four standard ones a vertex has nine elements, and all nine must be
    // written before it counts.
    for (double type : {1, 2, 3, 4, 6}) Call("vertex_format_add_custom", {Real(type), Real(7)});
    Held ref = Call("vertex_format_end");
    m_formats.push_back(int32_t(ref->i64 & 0xFFFFFFFF));
    return m_formats.back();
  }();
  const int32_t viaBuiltins = Buffer(), direct = Buffer();
  Call("vertex_begin", {Real(viaBuiltins), Real(f)});
  Call("vertex_position_3d", {Real(viaBuiltins), Real(1), Real(2), Real(3)});
  Call("vertex_normal", {Real(viaBuiltins), Real(0), Real(-1), Real(0.5)});
  Call("vertex_colour", {Real(viaBuiltins), Real(0x123456), Real(0.5)});
  Call("vertex_texcoord", {Real(viaBuiltins), Real(0.25), Real(0.75)});
  Call("vertex_float1", {Real(viaBuiltins), Real(9)});
  Call("vertex_float2", {Real(viaBuiltins), Real(8), Real(7)});
  Call("vertex_float3", {Real(viaBuiltins), Real(6), Real(5), Real(4)});
  Call("vertex_float4", {Real(viaBuiltins), Real(3), Real(2), Real(1), Real(0)});
  // 300 and -1 do not fit a byte. The test does not fix what they become, only that the direct
  // call stores the same bytes.
  Call("vertex_ubyte4", {Real(viaBuiltins), Real(1), Real(2), Real(300), Real(-1)});
  Call("vertex_position_3d", {Real(viaBuiltins), Real(4), Real(5), Real(6)});
  Call("vertex_normal", {Real(viaBuiltins), Real(1), Real(0), Real(0)});
  // The second vertex fills its colour with vertex_argb where the first used vertex_colour, so
  // both ways of packing a colour are compared.
  Call("vertex_argb", {Real(viaBuiltins), Real(0x80AABBCC)});
  Call("vertex_texcoord", {Real(viaBuiltins), Real(1), Real(0)});
  Call("vertex_float1", {Real(viaBuiltins), Real(1)});
  Call("vertex_float2", {Real(viaBuiltins), Real(1), Real(2)});
  Call("vertex_float3", {Real(viaBuiltins), Real(1), Real(2), Real(3)});
  Call("vertex_float4", {Real(viaBuiltins), Real(1), Real(2), Real(3), Real(4)});
  Call("vertex_ubyte4", {Real(viaBuiltins), Real(255), Real(0), Real(128), Real(64)});
  Call("vertex_end", {Real(viaBuiltins)});

  VertexBuffer_Begin(direct, f);
  Vertex_Position3d(direct, 1, 2, 3);
  Vertex_Normal(direct, 0, -1, 0.5f);
  Vertex_Colour(direct, 0x123456, 0.5);
  Vertex_Texcoord(direct, 0.25f, 0.75f);
  Vertex_Float1(direct, 9);
  Vertex_Float2(direct, 8, 7);
  Vertex_Float3(direct, 6, 5, 4);
  Vertex_Float4(direct, 3, 2, 1, 0);
  Vertex_Ubyte4(direct, 1, 2, 300, -1);
  Vertex_Position3d(direct, 4, 5, 6);
  Vertex_Normal(direct, 1, 0, 0);
  Vertex_Argb(direct, double(0x80AABBCC));
  Vertex_Texcoord(direct, 1, 0);
  Vertex_Float1(direct, 1);
  Vertex_Float2(direct, 1, 2);
  Vertex_Float3(direct, 1, 2, 3);
  Vertex_Float4(direct, 1, 2, 3, 4);
  Vertex_Ubyte4(direct, 255, 0, 128, 64);
  Vertex_Position(direct + 999, 1, 2);  // no such buffer: nothing
  Vertex_Colour(-1, 0, 1);
  VertexBuffer_End(direct);

  const VertexBuffer* a = VertexBuffer_Get(viaBuiltins);
  const VertexBuffer* b = VertexBuffer_Get(direct);
  ASSERT_EQ(a->writeOffset, b->writeOffset);
  EXPECT_EQ(b->vertexCount, 2);
  EXPECT_EQ(b->submitFormat, f);
  // Only the bytes up to writeOffset are compared, since the rest of each block was not written by
  // these calls. The comparison also shows that the two writes to missing buffers left this one
  // alone.
  EXPECT_EQ(std::vector<uint8_t>(a->data, a->data + a->writeOffset),
            std::vector<uint8_t>(b->data, b->data + b->writeOffset));

  auto error = [](const std::function<void()>& call) { return script_test::ErrorOf(call); };
  EXPECT_EQ(error([&] { VertexBuffer_Begin(direct + 999, f); }), "Illegal vertex buffer specified");
  EXPECT_EQ(error([&] { VertexBuffer_Begin(direct, f + 999); }), "Illegal vertex format specified");
  EXPECT_EQ(error([&] { VertexBuffer_End(direct + 999); }), "Illegal vertex buffer specified.");
  // An ended buffer that is not frozen may be begun again. One element of nine is then written, so
  // the end that follows meets an unfinished vertex.
  VertexBuffer_Begin(direct, f);
  Vertex_Position3d(direct, 1, 2, 3);
  EXPECT_EQ(error([&] { VertexBuffer_End(direct); }), "Must finish writing vertex before end.");
}

TEST_F(VertexBufferBuiltinsTest, BadBuffersFormatsAndCalls) {
  const int32_t b = Buffer();
  // The buffer b is never begun or ended in this test. The vertex_submit_ext row also passes a
  // negative offset, but the missing vertex_end is reported first.
  const struct {
    const char* name;
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {"vertex_begin", {double(b + 999), double(m_pc)}, "Illegal vertex buffer specified"},
      {"vertex_begin", {double(b), 123}, "Illegal vertex format specified"},
      {"vertex_end", {double(b + 999)}, "Illegal vertex buffer specified."},
      {"vertex_submit", {double(b), 4, -1}, "vertex_submit: Must finish with vertex_end() before submitting."},
      {"vertex_submit", {double(b + 999), 4, -1}, "vertex_submit: Illegal vertex buffer specified."},
      {"vertex_submit", {double(b), 4}, "vertex_submit: Illegal argument count"},
      {"vertex_submit_ext", {double(b), 4, -1, -1, 3}, "vertex_submit_ext: Must finish with vertex_end() before submitting."},
      {"vertex_delete_buffer", {double(b + 999)}, "vertex_delete_buffer: Invalid vertex buffer specified"},
      {"vertex_get_number", {double(b + 999)}, "vertex_get_number: specified vertex buffer doesn't exists"},
      {"vertex_get_buffer_size", {double(b + 999)}, "Vertex Buffer index is out of range"},
      {"vertex_create_buffer", {1}, "vertex_create_buffer: Illegal argument count"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(ErrorOf(c.name, std::move(args)), c.error) << c.name;
  }
  // A finished buffer is needed to get past the vertex_end check and reach the checks on primitive
  // type, offset and texture.
  const int32_t done = Triangles(Quad(0, 0, 4, 4), kVertexRed);
  const struct {
    std::vector<double> args;
    const char* error;
  } submits[] = {
      {{double(done), 7, -1}, "vertex_submit_ext: Primitive type error."},
      {{double(done), 4, -1, -1, 3}, "vertex_submit_ext: offset cannot be a negative number!"},
      // A number is a texture id or -1, never an address; the error names the
      // shared submit whichever builtin called it.
      {{double(done), 4, 1e6, 0, 3}, "vertex_submit: trying to use a texture that does not exist"},
  };
  for (const auto& s : submits) {
    std::vector<RValue> args;
    for (double a : s.args) args.push_back(Real(a));
    while (args.size() < 5) args.push_back(Real(0));
    // Short rows have been padded with zeros to five arguments, since a wrong count would be
    // refused first. The first row is sent as (done, 7, -1, 0, 0), so a bad type is reported even
    // when no vertices are asked for.
    EXPECT_EQ(ErrorOf("vertex_submit_ext", std::move(args)), s.error);
  }
  // A format deleted after the data was finished.
  const int32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour"});
  const int32_t orphan = Buffer();
  Call("vertex_begin", {Real(orphan), Real(f)});
  Call("vertex_end", {Real(orphan)});
  Call("vertex_format_delete", {Real(f)});
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(orphan), Real(4), Real(-1)}), "vertex_submit: vertex format invalid");
  EXPECT_EQ(Call("vertex_buffer_exists", {Undef()})->real, 0);
  Held small = Call("vertex_create_buffer_ext", {Real(10)});
  m_buffers.push_back(int32_t(small->i64 & 0xFFFFFFFF));
  // The reference from vertex_create_buffer_ext is passed here instead of the plain number used
  // elsewhere, and both name the buffer. The 10 bytes asked for become the minimum of 256.
  EXPECT_EQ(Call("vertex_get_buffer_size", {small.Copy()})->real, 256);
  // A huge size is a first reservation of 64 MiB, not gigabytes taken at once.
  for (double size : {-1.0, 4294967295.0, 67108865.0}) {
    Held big = Call("vertex_create_buffer_ext", {Real(size)});
    m_buffers.push_back(int32_t(big->i64 & 0xFFFFFFFF));
    // 64 << 20 is 67108864, so 67108865 is the first size over the limit. A size of -1 also ends
    // at the limit, not at the minimum of 256.
    EXPECT_EQ(Call("vertex_get_buffer_size", {big.Copy()})->real, 64 << 20) << size;
  }
}

// The texture of a submit is a texture id, -1, or a page entry the engine handed
// out; any other value, a pointer a script made with ptr() included, is refused
// without being read.
TEST_F(VertexBufferBuiltinsTest, TheTextureIsAnIdOrAnEntryTheEngineHandedOut) {
  std::vector<uint8_t> texels(4 * 4 * 4, 0);
  for (size_t i = 0; i < texels.size(); i += 4) texels[i + 1] = texels[i + 3] = 255;  // opaque green
  const int32_t texture = GR_Texture_CreateFromPixels(4, 4, texels.data(), int32_t(texels.size()), kSurfaceRGBA8, 0);
  ASSERT_GE(texture, 0);
  const TPageEntry entry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(texture)};
  const int32_t f = Format({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
  const int32_t b = Buffer();
  Call("vertex_begin", {Real(b), Real(f)});
  for (const auto& p : Quad(20, 20, 60, 60)) {
    Call("vertex_position", {Real(b), Real(p[0]), Real(p[1])});
    // White vertices leave the texture's colour unchanged, so a green pixel with no red or blue of
    // its own can only come from sampling the texture.
    Call("vertex_colour", {Real(b), Real(0xFFFFFF), Real(1)});
    Call("vertex_texcoord", {Real(b), Real(p[0] > 40 ? 1 : 0), Real(p[1] > 40 ? 1 : 0)});
  }
  Call("vertex_end", {Real(b)});
  const std::string refused = "vertex_submit: trying to use a texture that does not exist";
  // The entry is well formed but not tracked yet. The same pointer is accepted further down once
  // TextureHandle_TrackEntries has run, so what counts is being tracked, not what the entry holds.
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(b), Real(kPrimTriangleList), Ptr(&entry)}), refused);
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(b), Real(kPrimTriangleList), Ptr(reinterpret_cast<void*>(20000))}),
            refused);
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(20000)}), refused);
  // Sends out anything still queued, so the dark pixel shows that the refused submits queued no
  // vertices.
  Graphics::Flush();
  EXPECT_LT(Channel(Pixel(40, 40), 1), 5);  // nothing was drawn
  const struct {
    const char* what;
    RValue texture;
  } drawn[] = {{"id", Real(texture)}, {"entry", Ptr(&entry)}};
  TextureHandle_TrackEntries(&entry, 1);
  for (const auto& d : drawn) {
    gfxtest::ResetDeviceForTest();
    EXPECT_EQ(ErrorOf("vertex_submit", {Real(b), Real(kPrimTriangleList), d.texture}), "") << d.what;
    Graphics::Flush();
    EXPECT_GT(Channel(Pixel(40, 40), 1), 250) << d.what;
  }
  // The entry is a local, so it must be forgotten before the function returns. Otherwise its stack
  // address would go on counting as a handle.
  TextureHandle_ForgetEntries(&entry);
  GR_Texture_Free(texture);
}

TEST_F(VertexBufferBuiltinsTest, LongRunsAreCutIntoBatches) {
  const int32_t b = Buffer();
  Call("vertex_begin", {Real(b), Real(m_pc)});
  for (int i = 0; i < 20000; ++i) {
    Call("vertex_position", {Real(b), Real(i % 300), Real(i % 7)});
    Call("vertex_colour", {Real(b), Real(kVertexRed), Real(1)});
  }
  Call("vertex_end", {Real(b)});
  // Pending work goes out before the counters are installed, so that only the submit below is
  // counted.
  Graphics::Flush();
  gfxtest::InstallCounters();
  gfxtest::g_calls.Reset();
  Call("vertex_submit", {Real(b), Real(kPrimTriangleList), Real(-1)});
  Graphics::Flush();
  int total = 0;
  for (int32_t n : gfxtest::g_calls.drawCounts) total += n;
  // 20000 is 3 x 6666 + 2, so the total includes the two vertices at the end that do not make up a
  // triangle.
  EXPECT_EQ(total, 20000);  // every vertex reached the device, whatever the batches' sizes

  gfxtest::g_calls.Reset();
  CaptureConsole console;
  // Neighbouring triangles in a strip share vertices, so a strip cannot be cut at multiples of
  // three as a list can. One this long is turned down with a console message, not a script error,
  // and no draw call is made.
  Call("vertex_submit", {Real(b), Real(kPrimTriangleStrip), Real(-1)});
  Graphics::Flush();
  EXPECT_TRUE(gfxtest::g_calls.drawCounts.empty());
  EXPECT_EQ(console.text, "vertex_submit()::size exceeds maximum allowable size\n");
}

}  // namespace

namespace {

// Release mode: the writers skip the element checks but never write past the
// block, and leave unknown, frozen or unbegun buffers alone.
TEST_F(VertexBufferBuiltinsTest, ReleaseModeWritersStayInsideTheBlock) {
  VertexBuffer_SetValidation(false);
  // Validation is a global switch. The destructor turns it back on however the test ends, so the
  // tests that follow get the checked writers again.
  struct Restore {
    ~Restore() { VertexBuffer_SetValidation(true); }
  } restore;
  Held small = Call("vertex_create_buffer_ext", {Real(10)});
  const auto b = int32_t(small->i64 & 0xFFFFFFFF);
  m_buffers.push_back(b);
  Call("vertex_position", {Real(b), Real(1), Real(2)});  // not begun: ignored
  EXPECT_EQ(VertexBuffer_Get(b)->writeOffset, 0u);
  Call("vertex_begin", {Real(b), Real(m_pc)});
  // Elements bigger than the format's, in any order: the block grows to fit.
  for (int i = 0; i < 100; ++i) Call("vertex_float4", {Real(b), Real(i), Real(0), Real(0), Real(1)});
  const VertexBuffer* vb = VertexBuffer_Get(b);
  EXPECT_EQ(vb->writeOffset, 1600u);
  EXPECT_GE(vb->capacity, 1600u);
  // Vertices are counted by elements written, not by bytes: 100 writes over the two elements of
  // the format give 50, although 1600 bytes would hold 133 vertices of 12.
  EXPECT_EQ(vb->vertexCount, 50);  // two elements a vertex
  // Each write is four floats, so write 99 starts at float 99 x 4 = 396.
  EXPECT_EQ(reinterpret_cast<const float*>(vb->data)[396], 99.0f);
  Call("vertex_position", {Real(b + 999), Real(1), Real(2)});  // an unknown buffer: nothing
  // Every write makes room for a whole vertex: 21 vertices of 12 bytes fill 252
  // of 256 bytes, and the last colour (at 248) already grows the block by half.
  Held other = Call("vertex_create_buffer_ext", {Real(256)});
  const auto c = int32_t(other->i64 & 0xFFFFFFFF);
  m_buffers.push_back(c);
  Call("vertex_begin", {Real(c), Real(m_pc)});
  for (int i = 0; i < 21; ++i) {
    Call("vertex_position", {Real(c), Real(i), Real(0)});
    // The last position starts at byte 240, and 240 + 12 = 252 still fits. The colour after it
    // starts at 248, and 248 + 12 = 260 does not, so reading the size between the two pins the
    // growth to the colour write.
    if (i == 20) { EXPECT_EQ(Call("vertex_get_buffer_size", {Real(c)})->real, 256); }
    Call("vertex_colour", {Real(c), Real(kVertexRed), Real(1)});
  }
  // The new size is the old 256 plus half of it, 128, plus one vertex of 12: 396 bytes.
  EXPECT_EQ(Call("vertex_get_buffer_size", {Real(c)})->real, 12 + 256 + 128);
  // The checks are back with validation.
  VertexBuffer_SetValidation(true);
  // This buffer was begun and never ended, so the refusal is about the element type and not about
  // a missing vertex_begin.
  EXPECT_EQ(ErrorOf("vertex_float4", {Real(b), Real(0), Real(0), Real(0), Real(1)}),
            "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
}

}  // namespace

namespace {

// Release mode: vertex_submit and its _ext form draw without their checks
// (only the negative offset is refused) and vertex_freeze freezes without them.
TEST_F(VertexBufferBuiltinsTest, ReleaseModeSubmitsAndFreezesWithoutChecks) {
  const int32_t b = Triangles(Quad(20, 20, 60, 60), kVertexRed);
  // The same call is made with the checks on and then off. With them on it must fail and leave the
  // pixel dark, so the red seen later belongs to the second call.
  EXPECT_EQ(ErrorOf("vertex_submit_ext", {Real(b), Real(7), Real(-1), Real(0), Real(6)}),
            "vertex_submit_ext: Primitive type error.");
  Graphics::Flush();
  EXPECT_LT(Channel(Pixel(40, 40), 0), 5);
  VertexBuffer_SetValidation(false);
  struct Restore {
    ~Restore() { VertexBuffer_SetValidation(true); }
  } restore;
  // A type outside the batch's draws as a triangle list.
  EXPECT_EQ(ErrorOf("vertex_submit_ext", {Real(b), Real(7), Real(-1), Real(0), Real(6)}), "");
  Graphics::Flush();
  EXPECT_GT(Channel(Pixel(40, 40), 0), 250);
  EXPECT_EQ(ErrorOf("vertex_submit_ext", {Real(b), Real(4), Real(-1), Real(-1), Real(6)}),
            "vertex_submit_ext: offset cannot be a negative number!");
  // An unknown buffer still ends in an error in release mode, but with a different text from the
  // checked one.
  EXPECT_EQ(ErrorOf("vertex_submit", {Real(b + 999), Real(4), Real(-1)}),
            "Vertex Submit being passed an invalid buffer index");
  EXPECT_EQ(Call("vertex_freeze", {Real(b)})->real, 0);
  // ErrorOf gives only the error text and Call only the result, so the quiet refusal takes two
  // calls to check. Both leave the buffer frozen.
  EXPECT_EQ(ErrorOf("vertex_freeze", {Real(b)}), "");  // frozen already: -1, no error
  EXPECT_EQ(Call("vertex_freeze", {Real(b)})->real, -1);
  VertexBuffer_SetValidation(true);
  // With validation back on, the same call on the same frozen buffer raises an error where it
  // returned -1 before.
  EXPECT_EQ(ErrorOf("vertex_freeze", {Real(b)}), "vertex_freeze: Illegal vertex buffer specified.");
}

}  // namespace
