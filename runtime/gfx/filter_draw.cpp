// Drawing a filter around its layer: LayerBegin redirects a single-layer
// filter's layer into a pooled surface; LayerEnd draws the source (that surface,
// or the whole current target for a full-screen filter) through the filter's
// shader with the effect uniforms and parameters, and puts back every state it
// changed (render and sampler states, shader, matrices, depth, viewport).
#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/window.h"
#include "runtime/script/arguments.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/array_ref.h"

namespace {

constexpr int32_t kDrawEvent = 8;
constexpr uint32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

void SetIdentityMatrices() {
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_SetMatrix(kMatrixView, identity);
  GR_SetMatrix(kMatrixProjection, identity);
}

// The surface as one quad over the whole viewport (identity matrices).
void DrawFullTarget(int32_t surface, int32_t width, int32_t height) {
  const auto sign = float(Graphics::TargetFlip());
  GR_Surface_Draw_Ext(surface, 0xFFFFFF, -1.0f, sign, 2.0f / float(width), -2.0f / float(height) * sign, 0, 1);
  Graphics::Flush();
}

// A float sent as a sawtooth over time: |trunc(v)| periods every K seconds.
double TimeModulated(double v, float factor, double seconds) {
  const double n = std::fabs(std::trunc(v));
  if (factor <= 0 || n <= 0) return v;
  const double period = double(factor) / n;
  const double phase = std::fmod(seconds, period) / period;
  return v < 0 ? -phase : phase;
}

}  // namespace

bool FilterHost::SingleLayer() {
  const RValue* single = FindMember(kEffectSingleLayerMember);
  return single != nullptr && RValue_ToBool(single);
}

void FilterHost::LayerBegin(int32_t eventType, int32_t eventNumber) {
  if (eventType != kDrawEvent || eventNumber != 0 || !SingleLayer()) return;
  const int32_t target = GR_Surface_GetTarget();
  const int32_t width = target != -1 ? GR_Surface_GetWidth(target) : Window_GetWidth();
  const int32_t height = target != -1 ? GR_Surface_GetHeight(target) : Window_GetHeight();
  const int32_t temp = EffectSurfaces_Acquire(width, height);
  if (temp < 0) return;
  GR_GetMatrix(kMatrixWorld, m_world);
  GR_GetMatrix(kMatrixView, m_view);
  GR_GetMatrix(kMatrixProjection, m_projection);
  if (Graphics::TargetFlip() != -1) {
    // Drawing into the surface turns the projected y over.
    float flip[16], projection[16];
    Matrix_BuildIdentity(flip);
    flip[5] = -1;
    Matrix_Multiply(projection, m_projection, flip);
    std::copy(projection, projection + 16, m_projection);
  }
  if (!GR_Surface_SetTarget(0, temp, -1)) {
    EffectSurfaces_Release(temp);
    return;
  }
  m_tempSurface = temp;
  GR_Draw_ClearAlpha(0, 0);
  GR_SetMatrix(kMatrixWorld, m_world);
  if (CCamera* camera = g_CameraManager->GetActiveCamera()) {
    camera->SetViewMat(m_view);
    camera->SetProjMat(m_projection);
    camera->Apply();
  }
  g_States.SaveStates();
  if (g_States.GetRenderState(kRS_SepAlphaEnable) == 0 && g_States.GetRenderState(kRS_SrcBlend) == kBlendSrcAlpha &&
      g_States.GetRenderState(kRS_DestBlend) == kBlendInvSrcAlpha) {
    // Alpha accumulates as a * (1 - dest alpha) + dest alpha: premultiplied coverage.
    g_States.SetRenderState(kRS_SepAlphaEnable, 1);
    g_States.SetRenderState(kRS_SrcBlendAlpha, kBlendInvDestAlpha);
    g_States.SetRenderState(kRS_DestBlendAlpha, kBlendOne);
  }
}

void FilterHost::SendUniforms(int32_t width, int32_t height, bool single, const double offset[2]) {
  const double seconds = double(m_elapsed) / 1000000.0;
  const double dims[2] = {double(width), double(height)};
  const double texel[2] = {width >= 1 ? 1.0 / width : 0.0, height >= 1 ? 1.0 / height : 0.0};
  const double premultiplied = single ? 1.0 : 0.0;
  const double* values[6] = {&seconds, &seconds, dims, texel, offset, &premultiplied};
  const int32_t counts[6] = {1, 1, 2, 2, 2, 1};
  for (int i = 0; i < 6; ++i) {
    if (m_effectUniforms[i] >= 0) Shader_SetUniformFValues(m_effectUniforms[i], counts[i], values[i]);
  }
  for (size_t i = 0; i < m_description->params.size(); ++i) SendParameter(i, seconds);
}

// A parameter's member as its type is sent; a uniform the shader lacks (-1)
// is skipped by the setters.
void FilterHost::SendParameter(size_t index, double seconds) {
  const EffectParamDesc& p = m_description->params[index];
  const RValue* value = FindMember(p.name.c_str());
  const int32_t handle = m_handles[index];
  if (value == nullptr || RValue_IsUnset(value)) return;
  const bool integer = p.type == EFFECT_PARAM_INT || p.type == EFFECT_PARAM_BOOL;
  if (RValue_Kind(value) == VALUE_ARRAY) {
    const ArrayRef* array = value->arr;
    const int32_t n = array != nullptr ? array->length : 0;
    if (n <= 0 || handle < 0) return;
    if (integer) {
      std::vector<int32_t> ints(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) ints[size_t(i)] = RValue_ToInt32(&array->items[i]);
      Shader_SetUniformIArray(handle, n, ints.data());
    } else if (p.type == EFFECT_PARAM_FLOAT) {
      std::vector<float> floats(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) {
        floats[size_t(i)] = float(TimeModulated(RValue_ToReal(&array->items[i]), p.timeModulation, seconds));
      }
      Shader_SetUniformF(handle, n, floats.data());
    }
    return;
  }
  if (integer) {
    const double v = RValue_ToInt32(value);
    if (handle >= 0) Shader_SetUniformI(handle, 1, &v);
  } else if (p.type == EFFECT_PARAM_FLOAT) {
    const double v = TimeModulated(RValue_ToReal(value), p.timeModulation, seconds);
    if (handle >= 0) Shader_SetUniformFValues(handle, 1, &v);
  } else if (p.type == EFFECT_PARAM_SAMPLER) {
    // A sprite reference or index; one that names no sprite is a script error.
    const CSprite* sprite = Sprite_Get(QkGetRefChecked(value, 0, kRefTagSprite, Sprite_Exists, false, false));
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP) return;
    // Each of the three goes to its own uniform: a shader may use the size of
    // a texture it never samples, and the other way round.
    if (handle >= 0) {
      const TPageEntry* first = sprite->frameEntries.empty() ? nullptr : sprite->frameEntries[0];
      if (first != nullptr) {
        GR_Texture_SetStage(handle, first->texture, true);
      } else {
        GR_Texture_SetStage(handle, -1, false);
      }
    }
    const double dims[2] = {double(sprite->width), double(sprite->height)};
    const double texel[2] = {sprite->width > 0 ? 1.0 / sprite->width : 0.0,
                             sprite->height > 0 ? 1.0 / sprite->height : 0.0};
    if (m_dimensions[index] >= 0) Shader_SetUniformFValues(m_dimensions[index], 2, dims);
    if (m_texelSizes[index] >= 0) Shader_SetUniformFValues(m_texelSizes[index], 2, texel);
    if (handle < 0) return;
    const uint32_t wrap = p.repeat ? 0 : 1, filter = p.filter ? 1 : 0;
    g_States.SetSamplerState(handle, 2, wrap);
    g_States.SetSamplerState(handle, 3, wrap);
    g_States.SetSamplerState(handle, 0, filter);
    g_States.SetSamplerState(handle, 1, filter);
  }
}

void FilterHost::LayerEnd(int32_t eventType, int32_t eventNumber, const int32_t* scissor) {
  if (eventType != kDrawEvent || eventNumber != 0) return;
  const int32_t target = GR_Surface_GetTarget();
  if (target == -1) return;
  const bool single = m_tempSurface >= 0;
  const int32_t width = GR_Surface_GetWidth(target), height = GR_Surface_GetHeight(target);
  int32_t source = target, second = -1;
  if (single) {
    g_States.RestoreStates(true);
    GR_Surface_ResetTarget();
    GR_SetMatrix(kMatrixWorld, m_world);
    if (CCamera* camera = g_CameraManager->GetDefaultCamera()) {
      camera->SetViewMat(m_view);
      camera->SetProjMat(m_projection);
      camera->Apply();
    }
    source = m_tempSurface;
  } else {
    second = EffectSurfaces_Acquire(width, height);
    if (second < 0) return;
  }
  Shader* previous = Shader_GetApplied();
  g_States.SaveStates();
  float world[16], view[16], projection[16];
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  const float depth = GR_Draw_GetDepth();
  // Read now: making the second surface the target points the active camera at 0, 0.
  const CCamera* camera = g_CameraManager->GetActiveCamera();
  const double offset[2] = {camera != nullptr ? camera->GetViewX() : 0.0, camera != nullptr ? camera->GetViewY() : 0.0};
  if (!single) GR_Surface_SetTarget(0, second, -1);
  Shader_Request(m_shader);
  Shader_Apply();
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  g_States.SetRenderState(kRS_ZWriteEnable, 0);
  g_States.SetRenderState(kRS_BlendEnable, 0);
  g_States.SetRenderState(kRS_ColourWriteEnable, 0xFFFFFFFFu);
  g_States.SetRenderState(kRS_CullMode, 0);
  SetIdentityMatrices();
  SendUniforms(width, height, single, offset);
  if (single) {
    // The temporary surface holds premultiplied colour.
    g_States.SetRenderState(kRS_BlendEnable, 1);
    g_States.SetRenderState(kRS_SepAlphaEnable, 0);
    g_States.SetRenderState(kRS_SrcBlend, kBlendOne);
    g_States.SetRenderState(kRS_DestBlend, kBlendInvSrcAlpha);
  }
  GR_SetDepth(0);
  if (scissor != nullptr) Graphics::SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
  DrawFullTarget(source, width, height);
  if (!single) {
    GR_Surface_ResetTarget();
    int32_t viewport[4];
    GR_D3D_GetViewport(&viewport[0], &viewport[1], &viewport[2], &viewport[3]);
    GR_D3D_SetViewport(0, 0, width, height);
    SetIdentityMatrices();
    Shader_Request(nullptr);
    Shader_Apply();
    // The copy back is cut to the same view (a target switch resets the scissor).
    if (scissor != nullptr) Graphics::SetScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    DrawFullTarget(second, width, height);
    EffectSurfaces_Release(second);
    GR_D3D_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  } else {
    EffectSurfaces_Release(m_tempSurface);
    m_tempSurface = -1;
  }
  g_States.RestoreStates(true);
  Shader_Request(previous);
  Shader_Apply();
  GR_SetDepth(depth);
  GR_SetMatrix(kMatrixWorld, world);
  GR_SetMatrix(kMatrixView, view);
  GR_SetMatrix(kMatrixProjection, projection);
}
