// Texture stages 0..7 and the application of sampler states to the texture bound
// on a stage. GL keeps sampler parameters per texture object, so each texture
// caches what it last received and only differing values are sent.
#include <algorithm>
#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"

namespace {
// Sampler values last set on a stage, in the engine's numbering; ApplySampler turns them into GL
// values. The defaults give linear filtering and clamped edges.
struct DeviceSampler {
  int32_t magFilter = 1, minFilter = 1, wrapU = 1, wrapV = 1, mipFilter = 1, maxAniso = 16;
  float maxLod = 16.0f, minLod = 0.0f, lodBias = 0.0f;
};

Texture* s_stageTextures[kTextureStages] = {};
// Stages that RebindDirtyStages must bind again even though the recorded texture has not changed.
bool s_stageDirty[kTextureStages] = {};
int32_t s_activeStage = 0;
DeviceSampler s_samplers[kTextureStages];
// Raised by each accepted sampler state. ApplySampler stamps it on the texture and returns early
// while the two numbers agree.
uint32_t s_samplerGeneration = 0;
// While set, SetTexture skips its already-bound test, since the rebind functions pass in the very
// texture that is recorded.
bool s_rebinding = false;

// LOD values arrive as the bit pattern of a float inside a 32-bit state word: 0x3F800000 becomes
// 1.0. A numeric cast would give a huge number instead.
float BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A mip of 0 takes the nearest level and any other value blends two levels: mip 2 with min 0 gives
// GL_NEAREST_MIPMAP_LINEAR.
GLint MinMipFilter(int32_t mip, int32_t min) {
  if (mip == 0) return min == 0 ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_NEAREST;
  return min == 0 ? GL_NEAREST_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_LINEAR;
}

// Binds to whichever unit is active, so ActivateStage has to come first. A texture without a GL
// object binds name 0 and still counts as a switch.
void BindGL(Texture* t) {
  ++g_BatchStats.textureSwitches;
  g_GL.BindTexture(GL_TEXTURE_2D, t->HasGLTexture() ? t->glTexture : 0);
}
}  // namespace

namespace Graphics {

uint32_t SamplerGeneration() { return s_samplerGeneration; }
Texture* GetStageTexture(int32_t stage) {
  return stage >= 0 && stage < kTextureStages ? s_stageTextures[stage] : nullptr;
}
int32_t GetActiveStage() { return s_activeStage; }

void ActivateStage(int32_t stage) {
  // The skip relies on s_activeStage matching GL's active unit; a direct ActiveTexture call
  // elsewhere would send later bindings to the wrong unit.
  if (stage == s_activeStage) return;
  s_activeStage = stage;
  g_GL.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
}

void ResetStages() {
  // Only the records change, to those of a fresh GL context: unit 0 active, nothing bound. No GL
  // call is made.
  for (int s = 0; s < kTextureStages; ++s) {
    s_stageTextures[s] = nullptr;
    s_stageDirty[s] = false;
  }
  s_activeStage = 0;
}

void ForgetStageTexture(Texture* texture) {
  if (texture == nullptr) return;
  if (s_stageTextures[0] == texture) {
    s_stageTextures[0] = nullptr;
    // A dirty stage with a null record makes the next RebindDirtyStages put the default texture
    // there.
    s_stageDirty[0] = true;
  }
  for (int s = 1; s < kTextureStages; ++s) {
    if (s_stageTextures[s] == texture) s_stageTextures[s] = nullptr;
  }
  for (int s = 0; s < kTextureStages; ++s) {
    // The render state holds its own pointer per stage, which would otherwise outlive the texture.
    if (g_States.GetTexture(s) == texture) g_States.SetTexture(s, nullptr);
  }
}

void MarkStageDirty(int32_t stage) {
  if (stage >= 0 && stage < kTextureStages) s_stageDirty[stage] = true;
}

void MarkActiveStageDirty() { MarkStageDirty(s_activeStage); }

void SetTexture(int32_t stage, Texture* texture) {
  // Recorded before the early returns, so the render state knows the wanted texture even when the
  // device is not initialised.
  g_States.SetTexture(stage, texture);
  if (stage < 0 || stage >= kTextureStages) return;
  if (!IsInitialised()) return;
  Texture* recorded = s_stageTextures[stage];
  if (!s_rebinding) {
    // Null stands for the default texture, so asking for null while the default is bound changes
    // nothing. A texture without its GL object goes on, to be uploaded.
    Texture* wanted = texture != nullptr ? texture : Texture::GetDefault();
    if (wanted != nullptr && wanted == recorded && wanted->HasGLTexture()) return;
  }
  ActivateStage(stage);
  ++TextureSwapCount;
  Texture* bound = texture;
  if (texture != nullptr) {
    // Sampling a texture while rendering into it is undefined in GL, so the binding is refused and
    // the stage keeps its earlier one.
    if (texture->HasFramebuffer() && GetTargetDepth() > 0 && IsTextureBoundAsTarget(texture)) {
      g_Console->Output("Trying to set texture that is also bound as surface2 - bailing...%p\n",
                        static_cast<void*>(texture));
      return;
    }
    texture->EnsureUploaded(g_States.GetSentSamplerState(stage, kSS_MipEnable));
    BindGL(texture);
  } else {
    bound = Texture::GetDefault();
    if (bound == nullptr) return;
    if (!bound->HasGLTexture()) bound->Upload(false, -1, nullptr, 0, 0);
    BindGL(bound);
  }
  s_stageTextures[s_activeStage] = bound;
  // Has to follow the record above, because ApplySampler takes its texture from s_stageTextures.
  ApplySampler();
}

void SetTextureIfChanged(int32_t stage, Texture* texture) {
  if (texture == nullptr || stage < 0 || stage >= kTextureStages) return;
  if (texture == s_stageTextures[stage]) return;
  // Drawing batched so far belongs to the old texture, so it goes out before the binding changes.
  Flush();
  SetTexture(stage, texture);
}

void RebindAllStages() {
  s_rebinding = true;
  for (int s = 0; s < kTextureStages; ++s) SetTexture(s, s_stageTextures[s]);
  s_rebinding = false;
}

void RebindDirtyStages(int32_t samplerCount) {
  // A dirty stage past the count stays dirty for a later call: with samplerCount 2, stage 5 waits.
  const int32_t n = std::min(samplerCount, kTextureStages);
  for (int s = 0; s < n; ++s) {
    if (!s_stageDirty[s]) continue;
    s_rebinding = true;
    SetTexture(s, s_stageTextures[s]);
    s_rebinding = false;
    s_stageDirty[s] = false;
  }
}

void BindDefaultTexture() {
  Texture* t = Texture::GetDefault();
  if (t == nullptr || !IsInitialised()) return;
  if (!t->HasGLTexture()) t->Upload(false, -1, nullptr, 0, 0);
  g_States.SetTexture(s_activeStage, t);
  // Bound without SetTexture's already-bound test, so the GL binding is renewed even when the
  // record already names the default.
  BindGL(t);
  s_stageTextures[s_activeStage] = t;
  ApplySampler();
}

void SetSamplerStateDevice(int32_t stage, int32_t state, uint32_t value) {
  if (stage < 0 || stage >= kTextureStages) return;
  DeviceSampler& d = s_samplers[stage];
  switch (state) {
    case kSS_MagFilter: d.magFilter = static_cast<int32_t>(value); break;
    case kSS_MinFilter: d.minFilter = static_cast<int32_t>(value); break;
    case kSS_AddressU: d.wrapU = static_cast<int32_t>(value); break;
    case kSS_AddressV: d.wrapV = static_cast<int32_t>(value); break;
    case kSS_MipFilter: d.mipFilter = static_cast<int32_t>(value); break;
    case kSS_MinMip: d.minLod = BitsToFloat(value); break;
    case kSS_MaxMip: d.maxLod = BitsToFloat(value); break;
    case kSS_MipBias: d.lodBias = BitsToFloat(value); break;
    case kSS_MaxAniso: d.maxAniso = static_cast<int32_t>(value); break;
    // Has no field here, yet still raises the generation; SetTexture reads this state from
    // g_States when it uploads. An unknown state returns without raising it.
    case kSS_MipEnable: break;
    default: return;
  }
  ++s_samplerGeneration;
  ReapplySampler(stage);
}

void ReapplySampler(int32_t stage) {
  if (stage < 0 || stage >= kTextureStages || !IsInitialised()) return;
  ActivateStage(stage);
  if (s_stageTextures[stage] != nullptr) ApplySampler();
}

void ApplySampler() {
  Texture* x = s_stageTextures[s_activeStage];
  if (x == nullptr) x = Texture::GetDefault();
  if (x == nullptr || !IsInitialised()) return;
  if (x->samplerGeneration == s_samplerGeneration) return;
  const DeviceSampler& d = s_samplers[s_activeStage];
  SamplerCache& c = x->sampler;
  // Set when the cached values cannot be relied on to describe the GL object, so each parameter
  // that applies is sent whatever the cache says.
  const bool all = x->samplerInvalid;

  const int32_t mag = d.magFilter == 1 ? GL_LINEAR : GL_NEAREST;
  if (all || c.magFilter != mag) {
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    c.magFilter = mag;
  }
  if ((x->flags & kTexHasMips) != 0) {
    const int32_t min = MinMipFilter(d.mipFilter, d.minFilter);
    if (all || c.minFilter != min || c.mipFilter != d.mipFilter) {
      g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      c.minFilter = min;
      c.mipFilter = d.mipFilter;
    }
    if (all || c.lodBias != d.lodBias) {
      g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, d.lodBias);
      c.lodBias = d.lodBias;
    }
    if (g_GLCaps.anisotropic) {
      // Applies only with mip filter 2: a maxAniso of 16 on a device limit of 8 sends 8. Other mip
      // filters send 1, which turns it off.
      const int32_t aniso = d.mipFilter == 2 ? std::min(d.maxAniso, g_GLCaps.maxAnisotropy) : 1;
      if (all || c.anisotropy != aniso) {
        g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(aniso));
        c.anisotropy = aniso;
      }
    }
    if (all || c.minLod != d.minLod) {
      g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, d.minLod);
      c.minLod = d.minLod;
    }
    if (all || c.maxLod != d.maxLod) {
      g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, d.maxLod);
      c.maxLod = d.maxLod;
    }
  } else {
    // A mipmap filter on a texture without its levels would make it incomplete in GL, so only the
    // plain filters are used.
    const int32_t min = d.minFilter == 1 ? GL_LINEAR : GL_NEAREST;
    if (all || c.minFilter != min) {
      g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
      c.minFilter = min;
      // Notes that no mip filter was sent, so the min filter goes out again should the texture
      // gain mips.
      c.mipFilter = -1;
    }
  }
  const int32_t wrapU = d.wrapU == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  if (all || c.wrapU != wrapU) {
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapU);
    c.wrapU = wrapU;
  }
  const int32_t wrapV = d.wrapV == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  if (all || c.wrapV != wrapV) {
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapV);
    c.wrapV = wrapV;
  }
  x->samplerInvalid = false;
  x->samplerGeneration = s_samplerGeneration;
}

}  // namespace Graphics
