/*
 * Keeps two copies of each GPU state, the wanted value and the one last sent, with one dirty bit
 * per state. Setters change the wanted copy and its bit; ApplyDirtyStates walks the bits, calls
 * the device and brings the sent copy up to date. Saving and restoring work on wanted values, so
 * restored states reach the device at the next apply. Textures have no dirty bits: they are a
 * plain record per stage.
 */
#include "runtime/gfx/render_state.h"

#include <cstring>

#include "runtime/gfx/gl_device.h"
#include "runtime/platform/console.h"

RenderStateManager g_States;

namespace {
// 8 stages of 10 states make 80 bits, more than one 64-bit word holds, hence the two words of
// m_samplerDirty.
constexpr int kSamplerBits = kTextureStages * kSamplerStateCount;

// Float states share the uint32_t arrays as raw bits, so 1.0f is stored as 0x3F800000 and compared
// bit for bit.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Defaults of render states 1..35 (0, 36 and 37 keep what they had).
const uint32_t kRenderDefaults[kRenderStateCount] = {
    0, 0, 3, 2, 1, 0, 5, 6, 0, 4,                  // 0..9
    0, 5, 1, 0, 0, 0, 1, FloatBits(0.0f), FloatBits(1.0f), 0,  // 10..19
    0, 0, 0, 3, 15, 0, 1, 1, 1, 8,                 // 20..29
    0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6, 0, 0,    // 30..37
};

// One stage's defaults, indexed by SamplerStateId; Reset repeats them for the eight stages.
const uint32_t kSamplerDefaults[kSamplerStateCount] = {
    1, 1, 1, 1, 1, FloatBits(0.0f), FloatBits(16.0f), FloatBits(0.0f), 16, 2,
};
}  // namespace

RenderStateManager::RenderStateManager() {
  m_samplerDirty[0] = m_samplerDirty[1] = ~uint64_t{0};
  m_depth = 0;
  Reset();
}

// Sampler dirtiness is folded into bit 0, which may also stand for render state 0, so only zero or
// nonzero means anything here.
void RenderStateManager::UpdateAnyDirty() {
  m_anyDirty = m_renderDirty | ((m_samplerDirty[0] | m_samplerDirty[1]) != 0 ? 1u : 0u);
}

// The save stack and its depth are left alone, so levels saved before a reset can still be
// restored after it.
void RenderStateManager::Reset() {
  for (int i = 0; i < kRenderStateCount; ++i) {
    if (i == 0 || i == kRS_BlendEquation || i == kRS_BlendEquationAlpha) {
      // These three have no default and fall back to the value last sent, which is zero on a new
      // manager.
      m_render[i] = m_sentRender[i];
    } else {
      m_render[i] = m_sentRender[i] = kRenderDefaults[i];
    }
  }
  for (int i = 0; i < kSamplerBits; ++i) m_sampler[i] = m_sentSampler[i] = kSamplerDefaults[i % kSamplerStateCount];
  for (Texture*& t : m_textures) t = nullptr;
  // Wanted and sent are equal now, so the bits are set by hand to have everything sent again. Bits
  // 38 to 63 match no state, but keep the mask nonzero until the next apply.
  m_renderDirty = ~uint64_t{0};
  m_samplerDirty[0] = m_samplerDirty[1] = ~uint64_t{0};
  m_anyDirty = ~uint64_t{0};
}

// The index must already be in range. Going back to the sent value cancels the change: with 5
// sent, setting 1 marks the state dirty and setting 5 again clears the bit, so nothing is sent.
void RenderStateManager::SetRenderDirty(int32_t index, uint32_t value) {
  if (value == m_render[index]) return;
  const uint64_t bit = uint64_t{1} << index;
  if (value == m_sentRender[index]) {
    m_renderDirty &= ~bit;
  } else {
    m_renderDirty |= bit;
  }
  m_render[index] = value;
  UpdateAnyDirty();
}

void RenderStateManager::SetSamplerDirty(int32_t bit, uint32_t value) {
  if (value == m_sampler[bit]) return;
  // Bit 70, for example, is bit 6 of word 1.
  const uint64_t mask = uint64_t{1} << (bit & 63);
  uint64_t& word = m_samplerDirty[bit >> 6];
  if (value == m_sentSampler[bit]) {
    word &= ~mask;
  } else {
    word |= mask;
  }
  m_sampler[bit] = value;
  UpdateAnyDirty();
}

// No caller passes an index above 37; such an index is ignored.
void RenderStateManager::SetRenderState(int32_t index, uint32_t value) {
  if (index < 0 || index >= kRenderStateCount) return;
  SetRenderDirty(index, value);
}

// Returns the wanted value, which the device may not have yet; 0 for a bad index looks the same as
// a stored 0.
uint32_t RenderStateManager::GetRenderState(int32_t index) const {
  if (index < 0 || index >= kRenderStateCount) return 0;
  return m_render[index];
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, uint32_t value) {
  if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kSamplerStateCount) return;
  SetSamplerDirty(stage * kSamplerStateCount + state, value);
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state) const {
  if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kSamplerStateCount) return 0;
  return m_sampler[stage * kSamplerStateCount + state];
}

uint32_t RenderStateManager::GetSentRenderState(int32_t index) const {
  return index >= 0 && index < kRenderStateCount ? m_sentRender[index] : 0;
}

uint32_t RenderStateManager::GetSentSamplerState(int32_t stage, int32_t state) const {
  if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kSamplerStateCount) return 0;
  return m_sentSampler[stage * kSamplerStateCount + state];
}

// Only records the pointer; nothing is marked dirty and the device is not called.
void RenderStateManager::SetTexture(int32_t stage, Texture* texture) {
  if (stage < 0 || stage >= kTextureStages) return;
  m_textures[stage] = texture;
}

Texture* RenderStateManager::GetTexture(int32_t stage) const {
  if (stage < 0 || stage >= kTextureStages) return nullptr;
  return m_textures[stage];
}

// RestoreStates hands saved textures back to the device layer, so the pointer has to go from the
// saved levels too, not just from the current stages.
void RenderStateManager::ForgetTexture(Texture* texture) {
  if (texture == nullptr) return;
  for (Texture*& t : m_textures) {
    if (t == texture) t = nullptr;
  }
  for (int32_t d = 0; d < m_depth; ++d) {
    for (Texture*& t : m_stack[d].textures) {
      if (t == texture) t = nullptr;
    }
  }
}

void RenderStateManager::ApplyDirtyStates() {
  if (m_renderDirty != 0) {
    for (int i = 0; i < kRenderStateCount; ++i) {
      if ((m_renderDirty >> i) & 1) {
        Graphics::ApplyRenderState(i, m_render[i]);
        m_sentRender[i] = m_render[i];
      }
    }
    m_renderDirty = 0;
  }
  if ((m_samplerDirty[0] | m_samplerDirty[1]) != 0) {
    for (int i = 0; i < kSamplerBits; ++i) {
      if ((m_samplerDirty[i >> 6] >> (i & 63)) & 1) {
        // The bit number is stage * 10 + state, so bit 23 is stage 2, state 3.
        Graphics::SetSamplerStateDevice(i / kSamplerStateCount, i % kSamplerStateCount, m_sampler[i]);
        m_sentSampler[i] = m_sampler[i];
      }
    }
    m_samplerDirty[0] = m_samplerDirty[1] = 0;
  }
  m_anyDirty = 0;
}

// Sends every state, including those whose wanted value equals the sent copy.
void RenderStateManager::ApplyAllStates() {
  m_renderDirty = ~uint64_t{0};
  m_samplerDirty[0] = m_samplerDirty[1] = ~uint64_t{0};
  m_anyDirty = ~uint64_t{0};
  ApplyDirtyStates();
}

void RenderStateManager::SaveStates() {
  GPUState& slot = m_stack[m_depth];
  std::memcpy(slot.renderStates, m_render, sizeof m_render);
  std::memcpy(slot.samplerStates, m_sampler, sizeof m_sampler);
  std::memcpy(slot.textures, m_textures, sizeof m_textures);
  if (m_depth < kGPUStateStackSize - 1) {
    ++m_depth;
  } else {
    g_Console->Output("GPU state stack has run out of space\n");
  }
}

void RenderStateManager::RestoreStates(bool restoreTextures) {
  if (m_depth >= 1) {
    --m_depth;
  } else {
    g_Console->Output("Attempting to drop below bottom of GPU state stack\n");
  }
  const GPUState& slot = m_stack[m_depth];
  // Going through the dirty setters means that only values differing from what the device last
  // received are sent later.
  for (int i = 0; i < kRenderStateCount; ++i) SetRenderDirty(i, slot.renderStates[i]);
  for (int i = 0; i < kSamplerBits; ++i) SetSamplerDirty(i, slot.samplerStates[i]);
  if (restoreTextures) {
    Graphics::Flush();
    for (int s = 0; s < kTextureStages; ++s) Graphics::SetTexture(s, slot.textures[s]);
  }
}

uint32_t RenderStateManager::PeekPrevState(int32_t index) const {
  if (m_depth < 1) {
    g_Console->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (index < 0 || index >= kRenderStateCount) return 0;
  // The level below m_depth is the latest save, the one a restore would bring back; it is read
  // without being popped.
  return m_stack[m_depth - 1].renderStates[index];
}

uint32_t RenderStateManager::PeekPrevSamplerState(int32_t stage, int32_t state) const {
  if (m_depth < 1) {
    g_Console->Output("RenderStateManager::PeekPrevSamplerState() - state stack is empty so nothing to read\n");
    return 0;
  }
  if (stage < 0 || stage >= kTextureStages || state < 0 || state >= kSamplerStateCount) return 0;
  return m_stack[m_depth - 1].samplerStates[stage * kSamplerStateCount + state];
}

void RenderStateManager::SetFilterAllStages(bool linear) {
  const uint32_t value = linear ? 1 : 0;
  for (int s = 0; s < kTextureStages; ++s) {
    SetSamplerState(s, kSS_MagFilter, value);
    SetSamplerState(s, kSS_MinFilter, value);
  }
}

// `out` must have room for 148 bytes. State n lands at byte (n - 1) * 4, and the result counts
// states, not bytes.
int32_t RenderStateManager::WriteRenderStates(uint8_t* out) const {
  std::memcpy(out, m_render + 1, sizeof(uint32_t) * (kRenderStateCount - 1));
  return kRenderStateCount - 1;
}

// Colour and alpha get the same factors. Blend enable, separate alpha and the equations are not
// touched. The fallback pair 5 and 6 equals the reset defaults.
void GR_SetBlendMode(int32_t kind) {
  uint32_t src = 5;
  uint32_t dst = 6;
  switch (kind) {
    case 1: src = 5; dst = 2; break;
    case 2: src = 5; dst = 4; break;
    case 3: src = 1; dst = 4; break;
    default: break;
  }
  g_States.SetRenderState(kRS_SrcBlend, src);
  g_States.SetRenderState(kRS_DestBlend, dst);
  g_States.SetRenderState(kRS_SrcBlendAlpha, src);
  g_States.SetRenderState(kRS_DestBlendAlpha, dst);
}

// Only the low byte counts: 256 turns lighting off.
void GR_SetLightingEnable(int32_t on) { g_States.SetRenderState(kRS_Lighting, static_cast<uint32_t>(on & 0xFF)); }
