// Sampling an animation's timelines at a time and laying the result onto a
// skeleton with a weight, relative to a base pose:
//   value = value + weight x (sampled - base)       (rotation: shortest turn)
// so entries whose weights sum to 1 cross-fade, and what a fading entry alone
// keys returns to the base as its weight falls. Before its first key a
// timeline leaves the value alone.
#pragma once

#include <vector>

#include "runtime/skeleton/kit/skel_skeleton.h"

namespace skel {

// The values animations move, per bone and slot.
struct BasePose {
  struct BoneValues {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
  };
  std::vector<BoneValues> bones;
  std::vector<Color> slotColors;

  static BasePose Setup(const SkeletonData& data);
  static BasePose Current(const Skeleton& skeleton);
};

// Index of the last key at or before time; -1 before the first key.
int Timeline_KeyBefore(const Timeline& timeline, float time);
// Interpolation of value `offset` of the key stride between key i and i + 1.
float Timeline_Sample(const Timeline& timeline, int key, float time, int offset);
// Fraction of a bezier segment's value at fraction x of its time.
float Curve_Evaluate(const Curve& curve, float x);

// Puts the keyed values of every numeric timeline back to the base.
void Animation_ResetToBase(const Animation& animation, Skeleton& skeleton, const BasePose& base);
// Numeric timelines with the weight; with discrete, attachment and draw order
// timelines as well.
void Animation_Apply(const Animation& animation, Skeleton& skeleton, float time, float weight, const BasePose& base,
                     bool discrete);
// Appends, in key order, the event keys whose time lies in (last, time]; a
// negative last takes keys at 0 too.
void Animation_CollectEvents(const Animation& animation, float last, float time, std::vector<const Event*>* out);

}  // namespace skel
