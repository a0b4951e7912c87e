/*
 * Nests clip masks by counting in the stencil buffer. The calls run BeginMask, BeginSubject,
 * BeginUnmask, End, and a nested clip runs its whole set between its parent's BeginSubject and
 * BeginUnmask. s_level is the stencil reference: an outer clip raises covered pixels from 0 to 1
 * and draws its subject at 1, and a clip inside it raises 1 to 2, then lowers it to 1 again.
 */
#include "runtime/sequence/sequence_clip_states.h"

#include <iterator>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/render_values.h"

namespace {

constexpr int32_t kTouched[] = {kRS_ColourWriteEnable, kRS_ZWriteEnable,    kRS_AlphaTestEnable, kRS_AlphaRef,
                                kRS_AlphaFunc,         kRS_StencilEnable,   kRS_StencilFunc,     kRS_StencilRef,
                                kRS_StencilPass,       kRS_StencilFail,     kRS_StencilZFail,    kRS_StencilReadMask,
                                kRS_StencilWriteMask};
uint32_t s_saved[std::size(kTouched)];
int32_t s_open = 0;   // clips begun and not ended
int32_t s_level = 0;  // clips whose subject is drawing
bool s_inMask = false;

uint32_t Saved(int32_t state) {
  for (size_t i = 0; i < std::size(kTouched); ++i)
    if (kTouched[i] == state) return s_saved[i];
  return 0;
}

void MaskStates(uint32_t pass) {
  g_States.SetRenderState(kRS_ColourWriteEnable, 0);
  g_States.SetRenderState(kRS_ZWriteEnable, 0);
  g_States.SetRenderState(kRS_AlphaTestEnable, 1);
  // Alpha 0 fails this test, so fully transparent mask pixels leave the stencil alone.
  g_States.SetRenderState(kRS_AlphaRef, 0);
  g_States.SetRenderState(kRS_AlphaFunc, kCmpGreater);
  g_States.SetRenderState(kRS_StencilPass, pass);
}

// The subject of the innermost open clip draws where the stencil holds its level.
void SubjectStates() {
  for (int32_t state : {kRS_ColourWriteEnable, kRS_ZWriteEnable, kRS_AlphaTestEnable, kRS_AlphaRef, kRS_AlphaFunc})
    g_States.SetRenderState(state, Saved(state));
  g_States.SetRenderState(kRS_StencilRef, uint32_t(s_level));
  g_States.SetRenderState(kRS_StencilPass, kOpKeep);
}

}  // namespace

void SequenceClip_BeginMask() {
  Graphics::Flush();
  // Only the outermost clip saves; a nested one would overwrite the caller's states with those of
  // its parent's subject pass.
  if (s_open++ == 0) {
    for (size_t i = 0; i < std::size(kTouched); ++i) s_saved[i] = g_States.GetRenderState(kTouched[i]);
    g_States.SetRenderState(kRS_StencilEnable, 1);
    g_States.SetRenderState(kRS_StencilFunc, kCmpEqual);
    g_States.SetRenderState(kRS_StencilFail, kOpKeep);
    g_States.SetRenderState(kRS_StencilZFail, kOpKeep);
    g_States.SetRenderState(kRS_StencilReadMask, 0xFFFFFFFFu);
    g_States.SetRenderState(kRS_StencilWriteMask, 0xFFFFFFFFu);
  }
  s_inMask = true;
  g_States.SetRenderState(kRS_StencilRef, uint32_t(s_level));
  MaskStates(kOpIncrement);
}

void SequenceClip_BeginSubject() {
  Graphics::Flush();
  s_inMask = false;
  ++s_level;
  SubjectStates();
}

void SequenceClip_BeginUnmask() {
  Graphics::Flush();
  s_inMask = true;
  // The reference is still s_level from the subject pass, so the pixels lowered are those this
  // clip raised.
  MaskStates(kOpDecrement);
}

void SequenceClip_End() {
  Graphics::Flush();
  s_inMask = false;
  if (s_level > 0) --s_level;
  // Closing an inner clip goes on to SubjectStates, which resumes the parent's subject at the
  // level just lowered.
  if (s_open > 0 && --s_open == 0) {
    for (size_t i = 0; i < std::size(kTouched); ++i) g_States.SetRenderState(kTouched[i], s_saved[i]);
    return;
  }
  SubjectStates();
}

int32_t SequenceClip_Level() { return s_level; }

bool SequenceClip_InMask() { return s_inMask; }
