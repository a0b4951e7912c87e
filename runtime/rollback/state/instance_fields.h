// The instance fields a saved record holds as runs of f32, in record order:
// shared by the writer and the reader so the two cannot drift apart.
#pragma once

#include <cstdint>

#include "runtime/value/instance.h"

namespace Rollback {

// Flags that say where the instance sits in engine lists, not its state: never
// saved, and kept from the running instance on reading.
constexpr uint32_t kUnsavedInstanceFlags = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_TREE;

// Fields 4 to 12: sequence position, previous position and direction, then the
// image index, speed, scales, angle and alpha.
template <typename Visit>
void ForEachDrawingField(CInstance* i, Visit visit) {
  for (float* f : {&i->i_sequencepos, &i->i_sequenceposprevious, &i->i_sequencespeed, &i->i_imageindex,
                   &i->i_imagespeed, &i->i_imagescalex, &i->i_imagescaley, &i->i_imageangle, &i->i_imagealpha}) {
    visit(f);
  }
}

// Fields 15 to 32: depth, position, motion and the bounding box as left,
// right, top, bottom.
template <typename Visit>
void ForEachMotionField(CInstance* i, Visit visit) {
  for (float* f : {&i->i_depth, &i->i_x, &i->i_y, &i->i_xstart, &i->i_ystart, &i->i_xprevious, &i->i_yprevious,
                   &i->i_direction, &i->i_speed, &i->i_friction, &i->i_gravitydir, &i->i_gravity, &i->i_hspeed,
                   &i->i_vspeed, &i->i_bbox[0], &i->i_bbox[2], &i->i_bbox[1], &i->i_bbox[3]}) {
    visit(f);
  }
}

}  // namespace Rollback
