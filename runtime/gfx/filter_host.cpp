#include "runtime/gfx/filter_host.h"

#include <cmath>
#include <string>

#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/surface.h"
#include "runtime/platform/timing.h"
#include "runtime/value/gc.h"

namespace {
const char* const kEffectUniformNames[6] = {"kw_vTime",           "kw_pTime",      "kw_pSurfaceDimensions",
                                             "kw_pSurfaceTexelSize", "kw_pCamOffset", "kw_pPreMultiplyAlpha"};
}  // namespace

FilterHost::FilterHost(Shader* shader, const EffectDescription* description)
    : QkObjectBase(0, VALUE_UNSET), m_shader(shader), m_description(description) {
  m_objectKind = kObjectKindFilterHost;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  for (int i = 0; i < 6; ++i) m_effectUniforms[i] = Shader_GetUniformIndex(shader, kEffectUniformNames[i]);
  for (const EffectParamDesc& p : description->params) {
    if (p.type == EFFECT_PARAM_SAMPLER) {
      m_handles.push_back(Shader_GetSamplerIndex(shader, p.name.c_str()));
      m_dimensions.push_back(Shader_GetUniformIndex(shader, (p.name + "Dimensions").c_str()));
      m_texelSizes.push_back(Shader_GetUniformIndex(shader, (p.name + "TexelSize").c_str()));
    } else {
      m_handles.push_back(Shader_GetUniformIndex(shader, p.name.c_str()));
      m_dimensions.push_back(-1);
      m_texelSizes.push_back(-1);
    }
  }
}

FilterHost::~FilterHost() {
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

void FilterHost::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void FilterHost::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

void FilterHost::Step() {
  const int64_t now = Timing_GetMicroseconds();
  if (m_start < 0) {
    m_start = now;
  } else {
    m_elapsed = now - m_start;
  }
}

void FilterHost::RoomEnd() {
  if (m_tempSurface >= 0) GR_Surface_Free(m_tempSurface, false);
  m_tempSurface = -1;
}

FilterHost* FilterHost_Of(QkObjectBase* host) {
  return host != nullptr && host->m_objectKind == kObjectKindFilterHost ? static_cast<FilterHost*>(host) : nullptr;
}
