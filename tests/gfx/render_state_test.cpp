// The render-state cache: only changed states reach GL, once, at the next flush;
// the save/restore stack; texture stages and sampler parameters cached per texture.
#include <gtest/gtest.h>

#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"

using namespace gfxtest;

namespace {

// A state is dirty when it differs from the value last applied, not because a setter ran. With the
// test at 0 when applied, setting 1 marks it and setting 0 clears the mark again. Sampler states
// follow the same rule, here starting from 1.
TEST(RenderStateCache, ChangedAndChangedBackLeavesNothingDirty) {
  RenderStateManager m;
  m.ApplyDirtyStates();  // would need a device: nothing is dirty after this
  EXPECT_EQ(m.AnyDirty(), 0u);
  m.SetRenderState(kRS_ZTestEnable, 1);
  EXPECT_NE(m.AnyDirty(), 0u);
  m.SetRenderState(kRS_ZTestEnable, 0);
  EXPECT_EQ(m.AnyDirty(), 0u);
  m.SetSamplerState(3, kSS_AddressU, 0);
  EXPECT_NE(m.AnyDirty(), 0u);
  m.SetSamplerState(3, kSS_AddressU, 1);
  EXPECT_EQ(m.AnyDirty(), 0u);
}

// Render states end at 37, sampler stages at 7 and sampler states at 9, so 38, 8 and 10 are each
// the first index past the end.
TEST(RenderStateCache, BadIndexesAreIgnoredAndReadAsZero) {
  RenderStateManager m;
  EXPECT_EQ(m.GetRenderState(38), 0u);
  EXPECT_EQ(m.GetSamplerState(8, 0), 0u);
  EXPECT_EQ(m.GetSamplerState(0, 10), 0u);
  m.SetSamplerState(8, 0, 5);
  m.SetSamplerState(0, 10, 5);
  EXPECT_EQ(m.AnyDirty(), ~uint64_t{0});  // still the all-dirty word of the start
}

TEST(RenderStateCache, DefaultsAfterReset) {
  RenderStateManager m;
  struct Case {
    int index;
    uint32_t value;
  };
  // Values are raw 32-bit words, so a float state is compared by its bits: 0x3F800000 is 1.0f.
  for (const Case& c : {Case{1, 0}, Case{4, 1}, Case{6, 5}, Case{7, 6}, Case{9, 4}, Case{11, 5}, Case{12, 1},
                        Case{18, 0x3F800000u}, Case{24, 15}, Case{29, 8}, Case{31, 0xFFFFFFFFu}, Case{34, 5},
                        Case{35, 6}, Case{36, 0}, Case{37, 0}}) {
    EXPECT_EQ(m.GetRenderState(c.index), c.value) << c.index;
  }
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(m.GetSamplerState(s, kSS_MaxMip), 0x41800000u);  // 16.0
    EXPECT_EQ(m.GetSamplerState(s, kSS_MaxAniso), 16u);
    EXPECT_EQ(m.GetSamplerState(s, kSS_MipEnable), 2u);
  }
  uint8_t out[37 * 4];
  // State 0 is not written: 37 states, 1 to 37, go out, and the buffer has four bytes for each.
  EXPECT_EQ(m.WriteRenderStates(out), 37);
  EXPECT_EQ(out[0], 0);  // state 1 first
}

TEST(RenderStateCache, StackHoldsThirtyOneSavesAndWarnsAtTheEnds) {
  RenderStateManager m;
  // The warnings are checked through the console text, which is shared between tests; hence the
  // clearing here and the hook being removed at the end.
  g_ConsoleLogHook = CaptureConsole;
  g_console.clear();
  for (int i = 1; i <= 31; ++i) {
    // Each save gets its own value, i on the i-th, so the restores can show that entries come back
    // in reverse order.
    m.SetRenderState(kRS_AlphaRef, static_cast<uint32_t>(i));
    m.SaveStates();
  }
  EXPECT_EQ(m.StackDepth(), 31);
  EXPECT_EQ(g_console.find("GPU state stack has run out of space"), std::string::npos);
  m.SetRenderState(kRS_AlphaRef, 32);
  // The 32nd save is refused: the depth stays 31 and the top entry still holds 31, so the value 32
  // is not kept anywhere on the stack.
  m.SaveStates();
  EXPECT_EQ(m.StackDepth(), 31);
  EXPECT_NE(g_console.find("GPU state stack has run out of space\n"), std::string::npos);
  EXPECT_EQ(m.PeekPrevState(kRS_AlphaRef), 31u);
  for (int i = 31; i >= 1; --i) {
    m.RestoreStates(false);
    EXPECT_EQ(m.GetRenderState(kRS_AlphaRef), static_cast<uint32_t>(i));
  }
  g_console.clear();
  // One restore too many warns and leaves the depth at 0 rather than going negative; peeking at
  // the empty stack then warns too and reads 0.
  m.RestoreStates(false);
  EXPECT_EQ(m.StackDepth(), 0);
  EXPECT_NE(g_console.find("Attempting to drop below bottom of GPU state stack\n"), std::string::npos);
  EXPECT_EQ(m.PeekPrevState(kRS_AlphaRef), 0u);
  EXPECT_NE(g_console.find("PeekPrevState() - state stack is empty"), std::string::npos);
  g_ConsoleLogHook = nullptr;
}

TEST(RenderStateCache, ForgottenTextureLeavesStageAndSavedEntries) {
  RenderStateManager m;
  // A made-up address that no Texture lives at. It works because the cache only stores and
  // compares the pointer here; code on this path that read through it would crash.
  auto* t = reinterpret_cast<Texture*>(uintptr_t{0x1000});
  m.SetTexture(3, t);
  m.SaveStates();
  m.SaveStates();
  // Must clear the live stage and the saved entries alike, or a later restore would bring back a
  // pointer to a texture that is gone.
  m.ForgetTexture(t);
  EXPECT_EQ(m.GetTexture(3), nullptr);
  m.RestoreStates(false);
  EXPECT_EQ(m.GetTexture(3), nullptr);
}

TEST(RenderStateCache, BlendModesSetColourAndAlphaFactors) {
  // GR_SetBlendMode writes to the global cache, so a copy is taken and put back for the tests that
  // follow.
  RenderStateManager saved = g_States;
  struct Case {
    int kind;
    uint32_t src, dst;
  };
  // The alpha factors follow the colour factors. Mode 0 and the unknown mode 9 give the same pair,
  // 5 and 6.
  for (const Case& c : {Case{1, 5, 2}, Case{2, 5, 4}, Case{3, 1, 4}, Case{0, 5, 6}, Case{9, 5, 6}}) {
    GR_SetBlendMode(c.kind);
    EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlend), c.src);
    EXPECT_EQ(g_States.GetRenderState(kRS_DestBlend), c.dst);
    EXPECT_EQ(g_States.GetRenderState(kRS_SrcBlendAlpha), c.src);
    EXPECT_EQ(g_States.GetRenderState(kRS_DestBlendAlpha), c.dst);
  }
  // Lighting is stored as plain 1, not as the 0x101 passed in.
  GR_SetLightingEnable(0x101);
  EXPECT_EQ(g_States.GetRenderState(kRS_Lighting), 1u);
  g_States = saved;
}

// Colour and alpha factors have separate tables. A number outside a table still gives a valid
// constant, such as GL_KEEP for stencil operation 99, while front face 0 gives -1, which is no GL
// winding.
TEST(RenderStateMapping, TablesOfTheDevice) {
  EXPECT_EQ(Graphics::MapBlendFactor(5), uint32_t{GL_SRC_ALPHA});
  EXPECT_EQ(Graphics::MapBlendFactor(12), uint32_t{GL_ZERO});
  EXPECT_EQ(Graphics::MapAlphaBlendFactor(3), uint32_t{GL_SRC_ALPHA});
  EXPECT_EQ(Graphics::MapAlphaBlendFactor(10), uint32_t{GL_ONE_MINUS_DST_ALPHA});
  EXPECT_EQ(Graphics::MapStencilOp(7), uint32_t{GL_INCR});
  EXPECT_EQ(Graphics::MapStencilOp(8), uint32_t{GL_DECR});
  EXPECT_EQ(Graphics::MapStencilOp(99), uint32_t{GL_KEEP});
  EXPECT_EQ(Graphics::MapCompareFunc(8), uint32_t{GL_ALWAYS});
  EXPECT_EQ(Graphics::MapCompareFunc(0), uint32_t{GL_ALWAYS});
  EXPECT_EQ(Graphics::MapBlendEquation(1), uint32_t{GL_FUNC_REVERSE_SUBTRACT});
  EXPECT_EQ(Graphics::MapBlendEquation(7), uint32_t{GL_FUNC_ADD});
  EXPECT_EQ(Graphics::MapFrontFace(1), GL_CCW);
  EXPECT_EQ(Graphics::MapFrontFace(2), GL_CW);
  EXPECT_EQ(Graphics::MapFrontFace(0), -1);
}

// ---- with the device ----

TEST_F(GLTest, SameStateSetTwiceMakesOneGLCall) {
  // Counting starts here, so calls made during the set-up are left out.
  InstallCounters();
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  Graphics::Flush();
  // This value has already been applied, so the second flush has nothing to send.
  g_States.SetRenderState(kRS_ZTestEnable, 1);
  Graphics::Flush();
  EXPECT_EQ(g_calls.enables, (std::vector<uint32_t>{GL_DEPTH_TEST}));
  EXPECT_TRUE(g_calls.disables.empty());

  g_calls.Reset();
  g_States.SetRenderState(kRS_SrcBlend, 2);
  g_States.SetRenderState(kRS_SrcBlend, 2);
  Graphics::Flush();
  EXPECT_EQ(g_calls.count[kBlendFuncSeparate], 1);
  // Puts the defaults back; they reach GL at a later flush.
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  g_States.SetRenderState(kRS_SrcBlend, 5);
}

TEST_F(GLTest, ColourWriteMaskSendsItsFourBits) {
  InstallCounters();
  // 5 is binary 0101: bit 0 is red and bit 2 blue, so green and alpha are masked off. The result
  // is read from GL itself, not from the cache.
  g_States.SetRenderState(kRS_ColourWriteEnable, 5);
  Graphics::Flush();
  EXPECT_EQ(g_calls.count[kColorMask], 1);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_TRUE(mask[0]);
  EXPECT_FALSE(mask[1]);
  EXPECT_TRUE(mask[2]);
  EXPECT_FALSE(mask[3]);
}

TEST_F(GLTest, ScissorIsFlippedOnTheBackBuffer) {
  Graphics::SetScissor(0, 0, 100, 50);
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // GL counts the scissor box from the bottom edge, so a box 50 high at the top of the window
  // starts at kHeight - 50.
  EXPECT_EQ(box[1], kHeight - 50);
  EXPECT_EQ(box[2], 100);
}

TEST_F(GLTest, SameTextureBoundTwiceBindsOnce) {
  const uint32_t texel = 0xFFFFFFFFu;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &texel, 4, kSurfaceRGBA8, 0);
  Texture* t = GR_Texture_GetDevice(id);
  // The first use uploads the texture, which needs GL calls of its own, so the counters go in only
  // afterwards.
  Graphics::SetTexture(0, t);  // uploads
  InstallCounters();
  Graphics::SetTexture(0, t);
  Graphics::SetTexture(0, t);
  EXPECT_EQ(g_calls.count[kBindTexture], 0);
  EXPECT_EQ(g_States.GetTexture(0), t);
  // Clearing the stage is a real change and costs one bind. It also takes the texture off the
  // stage before it is freed.
  Graphics::SetTexture(0, nullptr);
  EXPECT_EQ(g_calls.count[kBindTexture], 1);
  GR_Texture_Free(id);
}

TEST_F(GLTest, ChangingWrapUResendsOnlyThatParameter) {
  const uint32_t texel = 0xFFFFFFFFu;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &texel, 4, kSurfaceRGBA8, 0);
  Texture* t = GR_Texture_GetDevice(id);
  Graphics::SetTexture(0, t);
  // Sends the states still pending, so that the wrap change below is the only difference at the
  // next flush.
  Graphics::Flush();
  InstallCounters();
  g_States.SetSamplerState(0, kSS_AddressU, 0);
  Graphics::Flush();
  EXPECT_EQ(g_calls.texParameters, (std::vector<uint32_t>{GL_TEXTURE_WRAP_S}));
  // Binding it again after no sampler change sends nothing.
  Graphics::SetTexture(0, nullptr);
  g_calls.Reset();
  // GL keeps sampler parameters with the texture object, so coming back to this texture needs the
  // bind but no parameters.
  Graphics::SetTexture(0, t);
  EXPECT_EQ(g_calls.count[kBindTexture], 1);
  EXPECT_TRUE(g_calls.texParameters.empty());
  GR_Texture_Free(id);
}

TEST_F(GLTest, TextureWithoutMipsGetsNoLodParametersAndNearestForMinTwo) {
  const uint32_t texel = 0xFFFFFFFFu;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &texel, 4, kSurfaceRGBA8, 0);
  Texture* t = GR_Texture_GetDevice(id);
  g_States.SetSamplerState(0, kSS_MinFilter, 2);
  // Mips are switched off before the texture is first bound, so its upload makes no chain.
  g_States.SetSamplerState(0, kSS_MipEnable, 0);
  Graphics::Flush();
  InstallCounters();
  Graphics::SetTexture(0, t);
  for (uint32_t p : g_calls.texParameters) {
    EXPECT_NE(p, uint32_t{GL_TEXTURE_MIN_LOD});
    EXPECT_NE(p, uint32_t{GL_TEXTURE_LOD_BIAS});
  }
  GLint min = 0;
  // Asks about the texture bound at this moment, so it must come before anything else is bound.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
  EXPECT_EQ(min, GL_NEAREST);
  GR_Texture_Free(id);
}

TEST_F(GLTest, MipEnableReuploadsWithAChainAndTheMipFilterTable) {
  uint32_t texels[16];
  for (uint32_t& v : texels) v = 0xFF00FF00u;
  const int32_t id = GR_Texture_CreateFromPixels(4, 4, texels, sizeof texels, kSurfaceRGBA8, 0);
  Texture* t = GR_Texture_GetDevice(id);
  Graphics::SetTexture(0, t);
  // The default mip setting, 2, does not build a chain for this texture; setting 1 below does, and
  // the rebind uploads it again.
  EXPECT_EQ(t->flags & kTexHasMips, 0u);
  struct Case {
    uint32_t mip, min;
    GLint expected;
  };
  g_States.SetSamplerState(0, kSS_MipEnable, 1);
  Graphics::Flush();
  // The minification filter picks the first half of the GL name and the mip filter the second: mip
  // 0 with min 1 is GL_LINEAR_MIPMAP_NEAREST. For both, 2 counts as linear, like 1.
  for (const Case& c : {Case{1, 1, GL_LINEAR_MIPMAP_LINEAR}, Case{2, 2, GL_LINEAR_MIPMAP_LINEAR},
                        Case{0, 0, GL_NEAREST_MIPMAP_NEAREST}, Case{0, 1, GL_LINEAR_MIPMAP_NEAREST}}) {
    g_States.SetSamplerState(0, kSS_MipFilter, c.mip);
    g_States.SetSamplerState(0, kSS_MinFilter, c.min);
    Graphics::Flush();
    // Binding a texture that is already on the stage is skipped, so the stage is emptied first to
    // make the next call a full bind.
    Graphics::SetTexture(0, nullptr);
    Graphics::SetTexture(0, t);
    EXPECT_NE(t->flags & kTexHasMips, 0u);
    GLint min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(min, c.expected) << c.mip << "," << c.min;
  }
  GR_Texture_Free(id);
}

TEST_F(GLTest, RestoreWithTexturesRebindsTheSavedStages) {
  const uint32_t texel = 0xFF0000FFu;
  const int32_t id = GR_Texture_CreateFromPixels(1, 1, &texel, 4, kSurfaceRGBA8, 0);
  Texture* t = GR_Texture_GetDevice(id);
  Graphics::SetTexture(3, t);
  g_States.SaveStates();
  Graphics::SetTexture(3, nullptr);
  // With true the saved textures are bound on the device too; the tests without a device pass
  // false.
  g_States.RestoreStates(true);
  EXPECT_EQ(Graphics::GetStageTexture(3), t);
  // A freed texture leaves the saved entries: a later restore binds the default.
  g_States.SaveStates();
  // Freed while a saved entry still names it, so the restore finds that stage empty and binds the
  // default texture instead.
  GR_Texture_Free(id);
  g_States.RestoreStates(true);
  EXPECT_EQ(Graphics::GetStageTexture(3), Texture::GetDefault());
  Graphics::SetTexture(3, nullptr);
  // Later code that acts on the active texture unit expects stage 0, while this test worked on
  // stage 3.
  Graphics::ActivateStage(0);
}

}  // namespace
