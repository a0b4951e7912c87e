// Script shaders from the game data: the SHDR table, choosing the shader that
// draws (request, apply, reset), a uniform set from script reaching the pixels,
// the builtins' argument rules and a shader that does not compile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/arguments.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"
#include "support/loaded_game.h"
#include "support/raised_error.h"
#include "tools/builder/builder.h"

using script_test::Real;
using gfxtest::Channel;
using gfxtest::Pixel;

namespace {

const char* const kVertex =
    "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "varying vec4 v_vColour;\nuniform mat4 kw_Matrices[5];\n"
    "void main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n  v_vColour = in_Colour;\n}\n";
// Draws the uniform's colour, whatever the vertices say.
const char* const kTint = "uniform vec4 u_Tint;\nvarying vec4 v_vColour;\nvoid main() { gl_FragColor = u_Tint; }\n";
const char* const kBroken = "void main() { gl_FragColor = undefined_thing; }\n";
// Shows the ambient colour's alpha in red and its red in green.
const char* const kAmbient =
    "uniform vec4 kw_AmbientColour;\nvoid main() { gl_FragColor = vec4(kw_AmbientColour.a, kw_AmbientColour.r, 0.0, 1.0); }\n";

// An integer uniform: red its first component / 255, green whether the second
// is 0 and the fourth the least integer, blue whether the third is the greatest.
const char* const kInts =
    "uniform ivec4 u_Ints;\nvoid main() { gl_FragColor = vec4(float(u_Ints.x) / 255.0,"
    " (u_Ints.y == 0 && u_Ints.w < -2147483000) ? 1.0 : 0.0, u_Ints.z == 2147483647 ? 1.0 : 0.0, 1.0); }\n";

class ScriptShaderTest : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    orvbuild::GameFileBuilder b;
    b.header().project = "Shaders";
    b.add_shader(0, "sh_tint", kVertex, kTint);
    b.add_shader(2, "sh_broken", kVertex, kBroken);  // slot 1 stays empty
    b.add_shader(3, "sh_ambient", kVertex, kAmbient);
    b.add_shader(4, "sh_ints", kVertex, kInts);
    g_ConsoleLogHook = gfxtest::CaptureConsole;  // the broken shader's compiler log
    const bool loaded = m_game.Load(b.build());
    g_ConsoleLogHook = nullptr;
    ASSERT_TRUE(loaded);
  }
  void TearDown() override {
    if (m_game.loaded) Shader_Reset();
    m_game.Unload();
    GLTest::TearDown();
  }
  // Calls a registered builtin by name.
  RValue Call(const char* name, std::vector<RValue> args) {
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    const char* found = nullptr;
    BuiltinFn fn = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(index, &found, &fn, &argc);
    RValue result;
    RValue_SetUndefined(&result);
    fn(result, nullptr, nullptr, int(args.size()), args.data());
    return result;
  }

  LoadedGame m_game;
};

TEST_F(ScriptShaderTest, TheTableHoldsTheShadersOfTheGameData) {
  EXPECT_EQ(Shader_Count(), 5);
  EXPECT_EQ(Shader_Find("sh_tint"), 0);
  EXPECT_EQ(Shader_Find("sh_broken"), 2);
  EXPECT_EQ(Shader_Find("SH_TINT"), -1);
  EXPECT_FALSE(Shader_Exists(1));
  EXPECT_STREQ(Shader_GetName(1), "<undefined>");
  EXPECT_STREQ(Shader_GetName(7), "<undefined>");
  EXPECT_EQ(Shader_Get(0)->attribCount, 3);
  EXPECT_GE(Shader_Get(0)->handles[kSH_Matrices], 0);
  EXPECT_EQ(Shader_Get(0)->handles[kSH_FogColour], -1);
}

TEST_F(ScriptShaderTest, AUniformSetFromScriptColoursWhatTheShaderDraws) {
  RValue shader = Real(0);
  Call("shader_set", {shader});
  const double handle = Call("shader_get_uniform", {shader, [] {
                                                      RValue s;
                                                      RValue_SetString(&s, "u_Tint");
                                                      return s;
                                                    }()}).real;
  ASSERT_GE(handle, 0);
  Call("shader_set_uniform_f", {Real(handle), Real(0), Real(1), Real(0), Real(1), Real(9)});  // the fifth is not read
  GR_Draw_SetColour(0x0000FF);  // red vertices: the shader ignores them
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(30, 30), 0), 0);
  EXPECT_EQ(Channel(Pixel(30, 30), 1), 255);
  // Back to the built-in programs: the vertex colour again.
  Call("shader_reset", {Real(0)});
  GR_Draw_Rectangle(false, 60, 10, 100, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(80, 30), 0), 255);
  GR_Draw_SetColour(0);
}

// Integer uniforms take any number a script gives: NaN is 0 and the infinities
// and numbers beyond an int32 its least and greatest values.
TEST_F(ScriptShaderTest, AnIntegerUniformTakesAnyNumberAsAnInteger) {
  RValue shader = Real(4);
  Call("shader_set", {shader});
  RValue name;
  RValue_SetString(&name, "u_Ints");
  const double handle = Call("shader_get_uniform", {shader, name}).real;
  ASSERT_GE(handle, 0);
  Call("shader_set_uniform_i", {Real(handle), Real(255), Real(std::nan("")), Real(1e300),
                                Real(-std::numeric_limits<double>::infinity())});
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(30, 30), 0), 255);
  EXPECT_EQ(Channel(Pixel(30, 30), 1), 255);
  EXPECT_EQ(Channel(Pixel(30, 30), 2), 255);
  Call("shader_reset", {Real(0)});
}

// Compiled code sends the same uniform through the direct form, its values
// taken as plain values.
TEST_F(ScriptShaderTest, TheDirectUniformFormColoursWhatTheShaderDraws) {
  Shader_Set(0);
  RValue name;
  RValue_SetString(&name, "u_Tint");
  const double handle = Call("shader_get_uniform", {Real(0), name}).real;
  ASSERT_GE(handle, 0);
  RValue args[] = {Real(handle), Real(0), Real(0), Real(1), Real(1), Real(9)};
  Shader_SetUniformFArgs(6, args);
  GR_Draw_SetColour(0x0000FF);
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(30, 30), 0), 0);
  EXPECT_EQ(Channel(Pixel(30, 30), 2), 255);
  Shader_Reset();
  GR_Draw_SetColour(0);
}

// A script shader is sent the ambient colour as given, its alpha byte included
// (the built-in programs take it as opaque).
TEST_F(ScriptShaderTest, TheAmbientColourReachesAScriptShaderWithItsAlpha) {
  Graphics::SetAmbientLight(0x800000FFu);
  Call("shader_set", {Real(3)});
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  Call("shader_reset", {Real(0)});
  Graphics::SetAmbientLight(0);
  EXPECT_NEAR(Channel(Pixel(30, 30), 0), 128, 1);
  EXPECT_EQ(Channel(Pixel(30, 30), 1), 255);
}

// The buffer form reads 32-bit floats from a script buffer, every one of them
// inside the buffer's size; anything else is refused before a uniform is sent.
TEST_F(ScriptShaderTest, AUniformSetFromABufferColoursWhatTheShaderDraws) {
  RValue shader = Real(0);
  Call("shader_set", {shader});
  RValue name;
  RValue_SetString(&name, "u_Tint");
  const double handle = Call("shader_get_uniform", {shader, name}).real;
  RValue_Free(&name);
  ASSERT_GE(handle, 0);
  // 20 bytes: a float of padding, then green as four floats up to the very end.
  const int32_t index = Buffer_Create(20, BUFFER_FIXED, 1);
  ASSERT_GE(index, 0);
  const float floats[5] = {9, 0, 1, 0, 1};
  for (int32_t i = 0; i < 5; ++i) {
    const RValue v = Real(floats[i]);
    Buffer_Get(index)->Poke(4 * i, BUFFER_F32, &v);
  }
  auto buffer = [&] {
    RValue v;
    RValue_SetRef(&v, kRefTagBuffer, index);
    return v;
  };

  struct Refused {
    RValue buffer;
    int32_t offset, count;
    std::string error;
  };
  const Refused refused[] = {
      {Real(index + 7), 0, 4, "Illegal Buffer Index " + std::to_string(index + 7)},
      {buffer(), -4, 4, "Illegal Buffer Offset -4"},
      {buffer(), 4, 0, "Illegal Buffer Count 0. Trying to read outside of the buffer."},
      {buffer(), 4, -1, "Illegal Buffer Count -1. Trying to read outside of the buffer."},
      {buffer(), 5, 4, "Illegal Buffer Count 4. Trying to read outside of the buffer."},  // one byte past the end
      {buffer(), 0, 0x7FFFFFFF, "Illegal Buffer Count 2147483647. Trying to read outside of the buffer."},
  };
  for (const Refused& r : refused) {
    const std::string error = RaisedErrorOf([&] {
      Call("shader_set_uniform_f_buffer", {Real(handle), r.buffer, Real(r.offset), Real(r.count)});
    });
    EXPECT_EQ(error, r.error);
  }
  EXPECT_EQ(RaisedErrorOf([&] { Call("shader_set_uniform_f_buffer", {Real(handle), buffer(), Real(4), Real(4)}); }), "");
  GR_Draw_SetColour(0x0000FF);
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(30, 30), 0), 0);
  EXPECT_EQ(Channel(Pixel(30, 30), 1), 255);
  Call("shader_reset", {Real(0)});
  GR_Draw_SetColour(0);
  Buffer_Delete(index);
}

TEST_F(ScriptShaderTest, RequestingTheSameShaderAgainChangesNothing) {
  Shader_Set(0);
  EXPECT_EQ(Shader_GetApplied(), Shader_Get(0));
  EXPECT_FALSE(Shader_ChangePending());
  RValue current = Call("shader_current", {});
  EXPECT_EQ(RValue_Kind(&current), uint32_t(VALUE_REF));
  EXPECT_EQ(int32_t(current.i64 & 0xFFFFFFFF), 0);
  Shader_Set(1);  // an empty slot changes nothing
  EXPECT_EQ(Shader_GetApplied(), Shader_Get(0));
  Shader_Request(Shader_Get(2));
  EXPECT_TRUE(Shader_ChangePending());
  Shader_Request(Shader_Get(0));  // back to the applied one: nothing pending
  EXPECT_FALSE(Shader_ChangePending());
  Shader_Reset();
  EXPECT_EQ(Shader_GetApplied(), nullptr);
  current = Call("shader_current", {});
  EXPECT_EQ(current.real, -1);
  EXPECT_EQ(RaisedErrorOf([] { Shader_Set(5); }), "Illegal shader handle");  // the count
  EXPECT_EQ(RaisedErrorOf([] { Shader_Set(-7); }), "Illegal shader handle");
}

// The base texture of a page goes to the stage of the applied shader's base
// texture, wherever its sampler sits (here a copy of sh_tint's record given
// stage 2 for it), and to stage 0 on the default path.
TEST_F(ScriptShaderTest, TheBaseTextureIsBoundOnTheAppliedShadersStage) {
  const uint32_t texels[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
  const int32_t id = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, kSurfaceRGBA8, 0);
  ASSERT_GE(id, 0);
  Texture* device = GR_Texture_GetDevice(id);
  ASSERT_NE(device, nullptr);
  Shader moved = *Shader_Get(0);
  moved.handles[kSH_BaseTexture] = 2;
  Shader_Request(&moved);
  Shader_Apply();
  Graphics::Flush();
  GR_Texture_BindBase(id);
  EXPECT_EQ(Graphics::GetStageTexture(2), device);
  EXPECT_NE(Graphics::GetStageTexture(0), device);
  Shader_Request(nullptr);
  Shader_Apply();
  Graphics::Flush();
  GR_Texture_BindBase(id);
  EXPECT_EQ(Graphics::GetStageTexture(0), device);
  Graphics::SetTexture(0, nullptr);
  Graphics::SetTexture(2, nullptr);
  GR_Texture_Free(id);
}

// shader_set reads a shader reference: numbers and shader references name a
// slot (out of range is Shader_Set's own error), any other type is refused.
TEST_F(ScriptShaderTest, ShaderSetTakesAShaderReferenceOrANumber) {
  const auto ref = [](int32_t tag, int32_t index) {
    RValue v;
    RValue_SetRef(&v, tag, index);
    return v;
  };
  constexpr int32_t kShaderTag = 0x01000008, kBufferTag = 0x08000001;
  Call("shader_set", {ref(kShaderTag, 3)});
  EXPECT_EQ(Shader_GetApplied(), Shader_Get(3));
  Call("shader_set", {Real(0)});
  EXPECT_EQ(Shader_GetApplied(), Shader_Get(0));
  const struct {
    const char* what;
    RValue arg;
    const char* error;
  } refused[] = {
      {"sprite ref", ref(kRefTagSprite, 3), "shader_set argument 1 incorrect type (sprite) expecting a shader"},
      {"buffer ref", ref(kBufferTag, 0), "shader_set argument 1 incorrect type (buffer) expecting a shader"},
      {"undefined", script_test::Undef(), "shader_set argument 1 incorrect type (undefined) expecting a shader"},
      {"struct", script_test::Obj(Struct_New()), "shader_set argument 1 incorrect type (struct) expecting a shader"},
      {"shader ref past the table", ref(kShaderTag, 9), "Illegal shader handle"},
  };
  for (const auto& c : refused) {
    RValue result, arg = c.arg;
    RValue_SetUndefined(&result);
    EXPECT_EQ(RaisedErrorOf([&] { Function_CallBuiltin(Function_FindBuiltin("shader_set"), result, nullptr, nullptr, 1, &arg); }),
              c.error)
        << c.what;
    EXPECT_EQ(Shader_GetApplied(), Shader_Get(0)) << c.what;
  }
  Shader_Reset();
}

TEST_F(ScriptShaderTest, AShaderThatDoesNotCompileKeepsItsLogAndDrawsNothingOfItsOwn) {
  const Shader* broken = Shader_Get(2);
  ASSERT_NE(broken, nullptr);
  EXPECT_NE(broken->errorText, nullptr);
  EXPECT_EQ(broken->program, -1);
  EXPECT_EQ(Call("shader_is_compiled", {Real(2)}).real, 0);
  EXPECT_EQ(Call("shader_is_compiled", {Real(0)}).real, 1);
  // Applying it is allowed; its uniforms are not found.
  Shader_Set(2);
  RValue name;
  RValue_SetString(&name, "u_Tint");
  EXPECT_EQ(Call("shader_get_uniform", {Real(2), name}).real, -1);
  Shader_Reset();
}

// Loading compiles nothing: a shader is compiled at its first use, once, with
// the same handles and status as if it had been compiled while loading.
TEST_F(ScriptShaderTest, AShaderIsCompiledOnceAtItsFirstUse) {
  const int32_t programs = Shader_ProgramCount();
  EXPECT_EQ(Shader_Find("sh_tint"), 0);
  EXPECT_TRUE(Shader_Exists(0));
  EXPECT_STREQ(Shader_GetName(0), "sh_tint");
  EXPECT_EQ(Shader_ProgramCount(), programs);  // finding and naming compile nothing
  RValue name;
  RValue_SetString(&name, "u_Tint");
  EXPECT_GE(Call("shader_get_uniform", {Real(0), name}).real, 0);
  EXPECT_EQ(Shader_ProgramCount(), programs + 1);
  const Shader* tint = Shader_Get(0);
  EXPECT_GE(tint->program, 0);
  EXPECT_GE(tint->handles[kSH_Matrices], 0);
  EXPECT_EQ(Call("shader_is_compiled", {Real(0)}).real, 1);
  EXPECT_EQ(Shader_ProgramCount(), programs + 1);  // not compiled again
}

// A program linked while another one draws (a shader's first use mid-frame)
// leaves the one in use bound: its uniforms still reach the pixels.
TEST_F(ScriptShaderTest, LinkingAnotherProgramKeepsTheAppliedShaderBound) {
  RValue shader = Real(0);
  Call("shader_set", {shader});
  RValue name;
  RValue_SetString(&name, "u_Tint");
  const double handle = Call("shader_get_uniform", {shader, name}).real;
  ASSERT_GE(handle, 0);
  char* error = nullptr;
  int32_t failedStage = 0;
  ASSERT_GE(Shader_CreateProgram(kVertex, kTint, &error, &failedStage, 0, nullptr), 0);
  EXPECT_EQ(error, nullptr);
  Call("shader_set_uniform_f", {Real(handle), Real(0), Real(0), Real(1), Real(1)});
  GR_Draw_SetColour(0x0000FF);
  GR_Draw_Rectangle(false, 10, 10, 50, 50);
  Graphics::Flush();
  EXPECT_EQ(Channel(Pixel(30, 30), 0), 0);
  EXPECT_EQ(Channel(Pixel(30, 30), 2), 255);
  Call("shader_reset", {Real(0)});
  GR_Draw_SetColour(0);
}

TEST_F(ScriptShaderTest, ArrayAndTextureArgumentsAreChecked) {
  Shader_Set(0);
  EXPECT_EQ(RaisedErrorOf([&] { Call("shader_set_uniform_f_array", {Real(0), Real(5)}); }), "Illegal argument type");
  EXPECT_EQ(Call("texture_get_texel_width", {Real(-1)}).real, 1);
  RValue ref;
  RValue_SetRef(&ref, 0x1000001, 0);
  EXPECT_EQ(RaisedErrorOf([&] { Call("texture_set_stage", {Real(0), ref}); }),
            "texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
  Shader_Reset();
}

TEST(ScriptShaderChunk, RecordsAndTextsNamedManyTimesAreNotMultiplied) {
  // Every slot names one record with A attribute names (A pointers per shader
  // made), or every record names one long text: read as trusted, a few
  // kilobytes make N x A attribute pointers or read the long text N times.
  constexpr uint32_t N = 2048, A = 2048, kLongText = 64 * 1024;
  const struct {
    const char* name;
    bool shareRecord;
  } cases[] = {{"one record named by every slot", true}, {"one long name shared by every record", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<uint8_t> block;
    auto u32 = [&](uint32_t v) {
      block.insert(block.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
    };
    auto at = [&](size_t offset, uint32_t v) { std::memcpy(&block[offset], &v, 4); };
    u32(N);
    for (uint32_t i = 0; i < N; ++i) u32(0);
    const uint32_t text = uint32_t(block.size());
    block.resize(block.size() + (k.shareRecord ? 8 : kLongText + 4), 'a');
    block.back() = 0;
    uint32_t shared = 0;
    for (uint32_t i = 0; i < N; ++i) {
      if (shared != 0) {
        at(4 + 4 * i, shared);
        continue;
      }
      const uint32_t record = uint32_t(block.size());
      u32(text);  // name
      for (int w = 0; w < 9; ++w) u32(0);  // type and the eight sources
      const uint32_t attribs = k.shareRecord ? A : 0;
      u32(attribs);
      for (uint32_t a = 0; a < attribs; ++a) u32(text);
      at(4 + 4 * i, record);
      if (k.shareRecord) shared = record;
    }
    const int64_t before = MemoryManager::GetBytesInUse();
    ASSERT_TRUE(SHDR_Load(block.data(), uint32_t(block.size()), block.data()));
    const int64_t used = MemoryManager::GetBytesInUse() - before;
    int64_t attributes = 0, longNames = 0;
    for (int32_t i = 0; i < Shader_Count(); ++i) {
      const Shader* shader = Shader_Get(i);
      if (shader == nullptr) continue;
      attributes += shader->attribCount;
      if (shader->name != nullptr && std::strlen(shader->name) == kLongText + 3) ++longNames;
    }
    ASSERT_NE(Shader_Get(0), nullptr);
    EXPECT_NE(Shader_Get(0)->name, nullptr);
    // Records are paid from twice the chunk, texts from twice the block.
    EXPECT_LE(attributes, 2 * int64_t(block.size()) / 4);
    EXPECT_LE(longNames, 2 * int64_t(block.size()) / kLongText);
    EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
    Shader_FreeTable();
  }
}

}  // namespace
