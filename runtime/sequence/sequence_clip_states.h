// The stencil passes of a clip-mask track: the mask raises the stencil where it
// covers (inside every clip already open), the subject draws where the stencil
// holds the new level, and the mask is drawn once more to lower it again. The
// states touched are saved when the outermost clip opens and put back when it
// closes, so clips nest within subjects.
#pragma once

#include <cstdint>

// Before the mask's first drawing: colour and depth writes off, the stencil
// raised by one where the alpha-tested mask covers the current level.
void SequenceClip_BeginMask();
// Before the subject: the writes the clip found, drawing only at the new level.
void SequenceClip_BeginSubject();
// Before the mask's second drawing: lowers the stencil back where it was raised.
void SequenceClip_BeginUnmask();
// After it: the enclosing clip's subject states, or those found at the start.
void SequenceClip_End();
// Open clips (the stencil level a subject draws at).
int32_t SequenceClip_Level();
// Whether a mask is being drawn: clips met there add no stencil passes.
bool SequenceClip_InMask();
