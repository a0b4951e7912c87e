// Key events of skeleton animations on their way to scripts: the kit's
// listener, the current event target and the suppression of keys a second pose
// at the same frame would deliver again.
#pragma once

#include "runtime/skeleton/kit/skel_state.h"

void SkeletonEvents_Listener(skel::AnimationState* state, skel::StateEvent type, skel::TrackEntry* entry,
                             const skel::Event* event);
void SkeletonEvents_Suppress(bool suppress);
// The ds_map index of the event being delivered (-1 between events); scripts
// see it as event_data.
int32_t SkeletonEvents_DataMap();
