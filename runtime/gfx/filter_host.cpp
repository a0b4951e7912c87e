/*
 * Builds the object that stands for a filter and wires native functions into it as members, so
 * that calls by name arrive at the C++ methods. The constructor registers the object with the
 * collector, adds the members, then looks up the shader handles that drawing later uses by index.
 * Step drives the clock that the time uniforms are computed from. A temporary surface is held only
 * between LayerBegin and LayerEnd, and RoomEnd or cleanup drops one that is left over.
 */
#include "runtime/gfx/filter_host.h"

#include <cmath>
#include <string>

#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/surface.h"
#include "runtime/platform/timing.h"
#include "runtime/script/arguments.h"
#include "runtime/script/error_context.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"

bool (*g_FilterViewScissor)(int32_t out[4]) = nullptr;

namespace {

// The order is a contract with SendUniforms, which pairs its values and counts with these names by
// index; a change here needs the same change there.
const char* const kEffectUniformNames[6] = {"kw_vTime",           "kw_pTime",      "kw_pSurfaceDimensions",
                                             "kw_pSurfaceTexelSize", "kw_pCamOffset", "kw_pPreMultiplyAlpha"};

QkObjectBase* g_FilterHostPrototype = nullptr;

// Null when self is not a filter host, so a member function called with some other object as self
// does nothing.
FilterHost* Self(CInstance* self) { return FilterHost_Of(reinterpret_cast<QkObjectBase*>(self)); }

// The members through which the engine's calls reach the filter, as they reach
// an effect struct's methods. "layer_begin" and "layer_end" take the layer id
// and draw for the draw pass being drawn (the current event).
void MemberCleanup(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (FilterHost* host = Self(self)) host->ForgetTempSurface();
}
void MemberStep(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (FilterHost* host = Self(self)) host->Step();
}
void MemberLayerBegin(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  // The layer id is read but not used; the current event decides whether LayerBegin acts.
  if (argc > 0) QkGetInt32(args, 0);
  if (FilterHost* host = Self(self)) host->LayerBegin(g_CurrentEventType, g_CurrentEventNumber);
}
void MemberLayerEnd(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  if (argc > 0) QkGetInt32(args, 0);
  FilterHost* host = Self(self);
  if (host == nullptr) return;
  int32_t scissor[4];
  // The array is filled only when the hook is installed and returns true; otherwise LayerEnd gets
  // null and draws uncut.
  const bool cut = g_FilterViewScissor != nullptr && g_FilterViewScissor(scissor);
  host->LayerEnd(g_CurrentEventType, g_CurrentEventNumber, cut ? scissor : nullptr);
}
void MemberRoomStart(RValue&, CInstance*, CInstance*, int, RValue*) {}
void MemberRoomEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
  if (FilterHost* host = Self(self)) host->RoomEnd();
}

const struct {
  const char* name;
  NativeFunction function;
  uint32_t argc;
} kMembers[] = {
    {"cleanup", MemberCleanup, 0},       {"step", MemberStep, 0},         {"layer_begin", MemberLayerBegin, 1},
    {"layer_end", MemberLayerEnd, 1},    {"room_start", MemberRoomStart, 0}, {"room_end", MemberRoomEnd, 0},
    {"@@Dispose@@", MemberCleanup, 0},
};

}  // namespace

FilterHost::FilterHost(Shader* shader, const EffectDescription* description)
    : QkObjectBase(0, VALUE_UNSET), m_shader(shader), m_description(description) {
  m_objectKind = kObjectKindFilterHost;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  // Registered but held by nobody yet: the prototype and members are made under this owner.
  GCOwnerScope owner(this);
  // The prototype is shared through the global pointer, which FilterHost_ResetClass clears so that
  // no later host picks up an earlier game's object.
  SetupClass(this, &g_FilterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
  for (const auto& m : kMembers) {
    QkObjectBase* function = Function_CreateNative(m.function, m.argc, false);
    // Until AddObjectMember stores it, nothing else refers to the new function, so this scope
    // keeps the collector from taking it.
    GCOwnerScope held(function);
    AddObjectMember(m.name, function, 0);
  }
  for (int i = 0; i < 6; ++i) m_effectUniforms[i] = Shader_GetUniformIndex(shader, kEffectUniformNames[i]);
  for (const EffectParamDesc& p : description->params) {
    // A sampler "mask" also looks up "maskDimensions" and "maskTexelSize". The other types push -1
    // twice, which keeps the three vectors as long as params, so one index serves them all in
    // SendParameter.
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
  // The first call, say at 5,000,000, only sets the start and leaves the elapsed time alone. A
  // call at 5,016,000 then gives 16,000, which SendUniforms sends as 0.016 seconds.
  if (m_start < 0) {
    m_start = now;
  } else {
    m_elapsed = now - m_start;
  }
}

void FilterHost::RoomEnd() {
  // The surface is freed directly, not released to the pool; EffectSurfaces_Trim later drops the
  // pool's entry because its surface no longer exists.
  if (m_tempSurface >= 0) GR_Surface_Free(m_tempSurface, false);
  m_tempSurface = -1;
}

void FilterHost_ResetClass() { g_FilterHostPrototype = nullptr; }

FilterHost* FilterHost_Of(QkObjectBase* host) {
  // The kind is compared before the downcast, since the pointer may be any object or null.
  return host != nullptr && host->m_objectKind == kObjectKindFilterHost ? static_cast<FilterHost*>(host) : nullptr;
}
