// The one cache of GPU pipeline state: 38 numbered render states and 10 sampler
// states for each of 8 texture stages. Callers write wanted values; only values
// that differ from what the device last received are marked dirty, and the batch
// flush sends exactly those. A 32-deep stack saves and restores the whole state.
#pragma once

#include <cstdint>

class Texture;

constexpr int kRenderStateCount = 38;
constexpr int kSamplerStateCount = 10;
constexpr int kTextureStages = 8;
constexpr int kGPUStateStackSize = 32;

// Render-state numbers (the ones that have an effect; see the state table).
enum RenderStateId : int32_t {
  kRS_ZTestEnable = 1,
  kRS_ZWriteEnable = 4,
  kRS_AlphaTestEnable = 5,
  kRS_SrcBlend = 6,
  kRS_DestBlend = 7,
  kRS_CullMode = 8,
  kRS_ZFunc = 9,
  kRS_AlphaRef = 10,
  kRS_AlphaFunc = 11,
  kRS_BlendEnable = 12,
  kRS_FogEnable = 13,
  kRS_FogColour = 15,
  kRS_FogStart = 17,
  kRS_FogEnd = 18,
  kRS_Lighting = 21,
  kRS_ColourWriteEnable = 24,
  kRS_StencilEnable = 25,
  kRS_StencilFail = 26,
  kRS_StencilZFail = 27,
  kRS_StencilPass = 28,
  kRS_StencilFunc = 29,
  kRS_StencilRef = 30,
  kRS_StencilReadMask = 31,
  kRS_StencilWriteMask = 32,
  kRS_SepAlphaEnable = 33,
  kRS_SrcBlendAlpha = 34,
  kRS_DestBlendAlpha = 35,
  kRS_BlendEquation = 36,
  kRS_BlendEquationAlpha = 37,
};

enum SamplerStateId : int32_t {
  kSS_MagFilter = 0,
  kSS_MinFilter = 1,
  kSS_AddressU = 2,
  kSS_AddressV = 3,
  kSS_MipFilter = 4,
  kSS_MinMip = 5,
  kSS_MaxMip = 6,
  kSS_MipBias = 7,
  kSS_MaxAniso = 8,
  kSS_MipEnable = 9,
};

struct GPUState {
  uint32_t renderStates[kRenderStateCount];
  uint32_t samplerStates[kTextureStages * kSamplerStateCount];  // stage-major
  Texture* textures[kTextureStages];
};

class RenderStateManager {
 public:
  RenderStateManager();

  void Reset();
  void SetRenderState(int32_t index, uint32_t value);
  uint32_t GetRenderState(int32_t index) const;
  void SetSamplerState(int32_t stage, int32_t state, uint32_t value);
  uint32_t GetSamplerState(int32_t stage, int32_t state) const;
  uint32_t GetSentSamplerState(int32_t stage, int32_t state) const;
  // The value last sent to the device (what a batch drawn now draws with).
  uint32_t GetSentRenderState(int32_t index) const;
  void SetTexture(int32_t stage, Texture* texture);
  Texture* GetTexture(int32_t stage) const;
  void ForgetTexture(Texture* texture);
  void ApplyDirtyStates();
  void ApplyAllStates();
  void SaveStates();
  void RestoreStates(bool restoreTextures);
  uint32_t PeekPrevState(int32_t index) const;
  uint32_t PeekPrevSamplerState(int32_t stage, int32_t state) const;
  void SetFilterAllStages(bool linear);
  // Writes render states 1..37 (4 bytes each, in index order) at `out`; returns 37.
  int32_t WriteRenderStates(uint8_t* out) const;

  // The one word the vertex batch tests: nonzero exactly when anything is dirty.
  uint64_t AnyDirty() const { return m_anyDirty; }
  int32_t StackDepth() const { return m_depth; }
  uint64_t RenderDirtyMask() const { return m_renderDirty; }

 private:
  void SetRenderDirty(int32_t index, uint32_t value);
  void SetSamplerDirty(int32_t bit, uint32_t value);
  void UpdateAnyDirty();

  uint64_t m_renderDirty = 0;
  uint64_t m_samplerDirty[2] = {};
  uint32_t m_sentRender[kRenderStateCount] = {};
  uint32_t m_sentSampler[kTextureStages * kSamplerStateCount] = {};
  Texture* m_textures[kTextureStages] = {};
  uint32_t m_render[kRenderStateCount] = {};
  uint32_t m_sampler[kTextureStages * kSamplerStateCount] = {};
  uint64_t m_anyDirty = 0;
  GPUState m_stack[kGPUStateStackSize] = {};
  int32_t m_depth = 0;
};

extern RenderStateManager g_States;

// Blend kinds: 1 additive, 2 (source alpha, inverse source colour), 3 subtractive,
// anything else normal.
void GR_SetBlendMode(int32_t kind);
void GR_SetLightingEnable(int32_t on);
