// Script programs whose attributes are named feed each one from the vertex
// format's element of the same usage and usage index, read back on the live
// device: custom elements (usages 5 to 14) take no standard attribute's place,
// and a program rebuilt after its GL objects were released keeps its table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/vertex_format.h"

using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

constexpr int32_t kTypeFloat1 = 1, kTypeFloat2 = 2, kTypeFloat3 = 3, kTypeColour = 5;
constexpr int32_t kUsagePosition = 1, kUsageColour = 2, kUsageNormal = 3, kUsageTexcoord = 4;

// Window pixels to clip space without matrices: the program needs no uniform.
const char* const kPlace =
    "  gl_Position = vec4(in_Position.x / 160.0 - 1.0, 1.0 - in_Position.y / 120.0, 0.0, 1.0);\n";

// Red from the colour times u, green from the normal's z times v: yellow only
// when all four attributes are fed from their own elements.
const std::string kFourVertex = std::string(
    "#version 120\nattribute vec2 in_Position;\nattribute vec4 in_Colour;\nattribute vec3 in_Normal;\n"
    "attribute vec2 in_TextureCoord;\nvarying vec4 v_c;\nvoid main() {\n") + kPlace +
    "  v_c = vec4(in_Colour.r * in_TextureCoord.x, in_Normal.z * in_TextureCoord.y, 0.0, 1.0);\n}\n";
// The second colour of the vertex (in_Colour1 after in_Colour among the names
// given), a name the standard lookup does not know.
const std::string kSecondColourVertex = std::string(
    "#version 120\nattribute vec2 in_Position;\nattribute vec4 in_Colour1;\nvarying vec4 v_c;\nvoid main() {\n") +
    kPlace + "  v_c = in_Colour1;\n}\n";
const char* const kFragment = "#version 120\nvarying vec4 v_c;\nvoid main() { gl_FragColor = v_c; }\n";

// Far off the window and black: what an attribute left pointing at this shows.
float g_junk[256];

class VertexAttributeTableTest : public GLTest {
 protected:
  void TearDown() override {
    Shader_Select(nullptr);
    Graphics::Flush();
    for (VertexFormat* f : m_formats) {
      VertexFormat_Unregister(f);
      f->FreeDeviceLayout();
      delete f;
    }
    GLTest::TearDown();
  }
  // A format of (type, usage) elements, findable under a handle of its own.
  VertexFormat* Format(const std::vector<std::pair<int32_t, int32_t>>& elements) {
    auto* f = new VertexFormat();
    f->handle = kVertexFormatHandleBit | (0x7000 + int32_t(m_formats.size()));
    for (const auto& [type, usage] : elements) f->AddElement(type, usage);
    VertexFormat_Register(f);
    m_formats.push_back(f);
    return f;
  }
  int32_t Program(const std::string& vertex, const std::vector<const char*>& names) {
    return Shader_CreateProgram(vertex.c_str(), kFragment, nullptr, nullptr, int32_t(names.size()), names.data());
  }
  // Every attribute a draw could find enabled without a pointer of its own
  // points at the junk.
  static void PointEveryAttributeAtJunk() {
    for (float& v : g_junk) v = -1.0e6f;
    for (GLuint location = 0; location < 16; ++location) {
      g_GL.VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, g_junk);
    }
  }
  // A 40 x 40 quad at (100, 100) of the format under the program; `fill`
  // writes each element of one vertex (element index, its bytes).
  template <typename Fill>
  void DrawQuad(int32_t program, const VertexFormat* f, Fill fill) {
    Shader shader;
    shader.program = program;
    Shader_Select(&shader);
    Graphics::Flush();
    PointEveryAttributeAtJunk();
    const float corners[6][2] = {{100, 100}, {140, 100}, {100, 140}, {140, 100}, {140, 140}, {100, 140}};
    auto* bytes = static_cast<uint8_t*>(Graphics::AllocVerts(kPrimTriangleList, nullptr, f->handle, 6));
    ASSERT_NE(bytes, nullptr);
    for (int v = 0; v < 6; ++v) {
      uint8_t* vertex = bytes + v * f->vertexSize;
      for (int32_t e = 0; e < f->elementCount; ++e) {
        uint8_t* at = vertex + f->elements[e].offset;
        if (f->elements[e].usage == kUsagePosition) {
          std::memcpy(at, corners[v], sizeof corners[v]);
        } else {
          fill(e, at);
        }
      }
    }
    Graphics::Flush();
    Shader_Select(nullptr);
    Graphics::Flush();
  }
  std::vector<VertexFormat*> m_formats;
};

void PutColour(uint8_t* at, uint32_t abgr) { std::memcpy(at, &abgr, 4); }
void PutFloats(uint8_t* at, std::vector<float> v) { std::memcpy(at, v.data(), v.size() * sizeof(float)); }

// An element's index counts only the elements of its own usage: a custom
// usage 9 to 12 before the standard ones is no second position, colour,
// normal or texture coordinate.
TEST(VertexDeviceLayout, UsageIndicesCountTheExactUsage) {
  for (int32_t custom = 5; custom <= 14; ++custom) {
    VertexFormat f;
    f.AddElement(kTypeFloat1, custom);
    f.AddElement(kTypeFloat2, kUsagePosition);
    f.AddElement(kTypeColour, kUsageColour);
    f.AddElement(kTypeFloat3, kUsageNormal);
    f.AddElement(kTypeFloat2, kUsageTexcoord);
    f.AddElement(kTypeColour, kUsageColour);
    f.AddElement(kTypeFloat1, custom);
    f.BuildDeviceLayout();
    ASSERT_NE(f.device, nullptr);
    const int32_t expected[7] = {0, 0, 0, 0, 0, 1, 1};
    for (int32_t e = 0; e < f.elementCount; ++e) EXPECT_EQ(f.device[e].usageIndex, expected[e]) << custom << " " << e;
    f.FreeDeviceLayout();
  }
}

TEST_F(VertexAttributeTableTest, CustomElementsLeaveTheStandardAttributesTheirElements) {
  const int32_t program = Program(kFourVertex, {"in_Position", "in_Colour", "in_Normal", "in_TextureCoord"});
  ASSERT_GE(program, 0);
  for (int32_t custom = 5; custom <= 14; ++custom) {
    SCOPED_TRACE(custom);
    gfxtest::ResetDeviceForTest();
    const VertexFormat* f = Format({{kTypeFloat1, custom},
                                    {kTypeFloat2, kUsagePosition},
                                    {kTypeColour, kUsageColour},
                                    {kTypeFloat3, kUsageNormal},
                                    {kTypeFloat2, kUsageTexcoord}});
    DrawQuad(program, f, [](int32_t e, uint8_t* at) {
      switch (e) {
        case 0: PutFloats(at, {0.5f}); break;
        case 2: PutColour(at, 0xFF0000FFu); break;  // red
        case 3: PutFloats(at, {0, 0, 1}); break;
        default: PutFloats(at, {1, 1}); break;
      }
    });
    const uint32_t inside = Pixel(120, 120);
    EXPECT_GT(Channel(inside, 0), 250);
    EXPECT_GT(Channel(inside, 1), 250);
    EXPECT_LT(Channel(inside, 2), 5);
    EXPECT_LT(Channel(Pixel(150, 120), 0), 5);
  }
}

// Releasing the device's programs and building them again (a device restart)
// keeps the names given at creation: the second colour still feeds in_Colour1.
TEST_F(VertexAttributeTableTest, ARebuiltProgramKeepsItsAttributeTable) {
  const int32_t program = Program(kSecondColourVertex, {"in_Position", "in_Colour", "in_Colour1"});
  ASSERT_GE(program, 0);
  const VertexFormat* f = Format({{kTypeFloat2, kUsagePosition}, {kTypeColour, kUsageColour}, {kTypeColour, kUsageColour}});
  const auto draw = [&] {
    gfxtest::ResetDeviceForTest();
    DrawQuad(program, f, [](int32_t e, uint8_t* at) { PutColour(at, e == 1 ? 0xFFFFFFFFu : 0xFF0000FFu); });
    const uint32_t inside = Pixel(120, 120);
    EXPECT_GT(Channel(inside, 0), 250);
    EXPECT_LT(Channel(inside, 1), 5);
  };
  draw();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Shader_ReleaseAll();
    EXPECT_FALSE(Shader_GetProgram(program)->HasProgram());
    Shader_RecompileAll();
    const ShaderProgram* p = Shader_GetProgram(program);
    ASSERT_TRUE(p->HasProgram());
    ASSERT_TRUE(p->hasAttribTable);
    ASSERT_EQ(p->attribCount, 3);
    EXPECT_EQ(std::vector<int32_t>(p->attribUsages, p->attribUsages + 3), (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(std::vector<int32_t>(p->attribUsageIndices, p->attribUsageIndices + 3),
              (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(p->attribLocations[1], -1);  // not in the program
    EXPECT_GE(p->attribLocations[2], 0);
    draw();
  }
  // Relinking one record from its texts keeps it too.
  ASSERT_TRUE(Shader_Relink(program));
  EXPECT_TRUE(Shader_GetProgram(program)->hasAttribTable);
  draw();
}

}  // namespace
