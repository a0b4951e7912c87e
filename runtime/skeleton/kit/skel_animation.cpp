/*
 * Samples keyframe timelines and adds the outcome to a skeleton's pose. Each key value is turned
 * into a target, and the weighted difference between that target and a BasePose is added to the
 * bone or slot, so several animations can be layered over one base. The base is taken from the
 * setup data or from the skeleton's current values, and must be captured before it is applied.
 * Events are not raised while applying; they are collected by a separate call.
 */
#include "runtime/skeleton/kit/skel_animation.h"

#include <algorithm>
#include <cmath>

namespace skel {

namespace {

// Brings a turn into -180 to 180, so a blend goes the short way round: 270 becomes -90 and -200
// becomes 160.
float ShortestTurn(float degrees) {
  degrees = std::fmod(degrees, 360.0f);
  if (degrees > 180) degrees -= 360;
  if (degrees < -180) degrees += 360;
  return degrees;
}

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Cubic through (0, 0), (x1, y1), (x2, y2), (1, 1) at parameter s.
float Bezier(float s, float p1, float p2) {
  // Handles one axis at a time: p1 and p2 are the x values of both handles, or their y values. The
  // start at 0 adds nothing and the end at 1 leaves the bare s cubed.
  const float r = 1 - s;
  return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
}

// Adds weight * (target - base) to the bone. With a setup x of 10, a key of 30, a base of 10 and
// weight 0.5, a bone at 10 moves by 15 to 25. Scale keys multiply the setup value; the others add
// to it.
void ApplyBone(const Timeline& t, Bone& bone, const BasePose::BoneValues& base, int key, float time, float weight) {
  const float a = Timeline_Sample(t, key, time, 0);
  const BoneData& setup = *bone.data;
  switch (t.kind) {
    case TimelineKind::kRotate:
      bone.rotation += weight * ShortestTurn(setup.rotation + a - base.rotation);
      break;
    case TimelineKind::kTranslate:
      bone.x += weight * (setup.x + a - base.x);
      bone.y += weight * (setup.y + Timeline_Sample(t, key, time, 1) - base.y);
      break;
    case TimelineKind::kScale:
      bone.scaleX += weight * (setup.scaleX * a - base.scaleX);
      bone.scaleY += weight * (setup.scaleY * Timeline_Sample(t, key, time, 1) - base.scaleY);
      break;
    case TimelineKind::kShear:
      bone.shearX += weight * (setup.shearX + a - base.shearX);
      bone.shearY += weight * (setup.shearY + Timeline_Sample(t, key, time, 1) - base.shearY);
      break;
    default:
      break;
  }
}

void ApplyColor(const Timeline& t, Slot& slot, const Color& base, int key, float time, float weight) {
  float* channels[4] = {&slot.color.r, &slot.color.g, &slot.color.b, &slot.color.a};
  const float bases[4] = {base.r, base.g, base.b, base.a};
  for (int i = 0; i < 4; ++i) {
    *channels[i] = Clamp01(*channels[i] + weight * (Timeline_Sample(t, key, time, i) - bases[i]));
  }
}

void ApplyDrawOrder(const Timeline& t, Skeleton& skeleton, int key) {
  const std::vector<int>& order = t.orders[static_cast<size_t>(key)];
  // An order without one entry per slot cannot be used, so the slots go back to 0, 1, 2 and so on.
  if (order.size() != skeleton.drawOrder.size()) {
    for (size_t i = 0; i < skeleton.drawOrder.size(); ++i) skeleton.drawOrder[i] = static_cast<int>(i);
    return;
  }
  skeleton.drawOrder = order;
}

}  // namespace

// Entries keep the order of the data's bones and slots, because timelines look them up by target
// index.
BasePose BasePose::Setup(const SkeletonData& data) {
  BasePose pose;
  for (const BoneData& b : data.bones) {
    pose.bones.push_back({b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY});
  }
  for (const SlotData& s : data.slots) pose.slotColors.push_back(s.color);
  return pose;
}

BasePose BasePose::Current(const Skeleton& skeleton) {
  BasePose pose;
  for (const Bone& b : skeleton.bones) {
    pose.bones.push_back({b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY});
  }
  for (const Slot& s : skeleton.slots) pose.slotColors.push_back(s.color);
  return pose;
}

// Needs times in ascending order. For times 0, 1, 2 a time of 1 gives key 1, and a time before the
// first key gives -1, which callers must catch before sampling.
int Timeline_KeyBefore(const Timeline& timeline, float time) {
  const auto it = std::upper_bound(timeline.times.begin(), timeline.times.end(), time);
  return static_cast<int>(it - timeline.times.begin()) - 1;
}

float Curve_Evaluate(const Curve& curve, float x) {
  // Zero progress holds the first key's value until the next key takes over.
  if (curve.type == Curve::kStepped) return 0;
  if (curve.type == Curve::kLinear) return x;
  // x(s) rises monotonically for handles inside the segment: bisect for s.
  float lo = 0, hi = 1;
  // 24 halvings narrow s to about the precision of a float.
  for (int i = 0; i < 24; ++i) {
    const float mid = (lo + hi) / 2;
    if (Bezier(mid, curve.cx1, curve.cx2) < x) lo = mid;
    else hi = mid;
  }
  return Bezier((lo + hi) / 2, curve.cy1, curve.cy2);
}

float Timeline_Sample(const Timeline& t, int key, float time, int offset) {
  const int stride = Timeline_Stride(t.kind);
  const size_t i = static_cast<size_t>(key);
  const float v0 = t.values[i * static_cast<size_t>(stride) + static_cast<size_t>(offset)];
  // The last key has no successor, so its value holds from there on.
  if (i + 1 >= t.times.size()) return v0;
  const float t0 = t.times[i], t1 = t.times[i + 1];
  const float v1 = t.values[(i + 1) * static_cast<size_t>(stride) + static_cast<size_t>(offset)];
  // Two keys at the same time would divide by zero, so progress counts as complete. Otherwise time
  // 2 between keys at 1 and 3 gives 0.5, and a linear curve from 10 to 20 yields 15.
  const float x = t1 > t0 ? Clamp01((time - t0) / (t1 - t0)) : 1;
  return v0 + (v1 - v0) * Curve_Evaluate(t.curves[i], x);
}

void Animation_ResetToBase(const Animation& animation, Skeleton& skeleton, const BasePose& base) {
  for (const Timeline& t : animation.timelines) {
    // A timeline without a target has no bone or slot to put back.
    if (t.target < 0) continue;
    const size_t target = static_cast<size_t>(t.target);
    if (t.kind == TimelineKind::kColor) {
      skeleton.slots[target].color = base.slotColors[target];
      continue;
    }
    Bone& bone = skeleton.bones[target];
    const BasePose::BoneValues& b = base.bones[target];
    switch (t.kind) {
      case TimelineKind::kRotate: bone.rotation = b.rotation; break;
      case TimelineKind::kTranslate: bone.x = b.x, bone.y = b.y; break;
      case TimelineKind::kScale: bone.scaleX = b.scaleX, bone.scaleY = b.scaleY; break;
      case TimelineKind::kShear: bone.shearX = b.shearX, bone.shearY = b.shearY; break;
      default: break;
    }
  }
}

void Animation_Apply(const Animation& animation, Skeleton& skeleton, float time, float weight, const BasePose& base,
                     bool discrete) {
  for (const Timeline& t : animation.timelines) {
    const int key = Timeline_KeyBefore(t, time);
    // Before its first key a timeline leaves the skeleton untouched.
    if (key < 0) continue;
    switch (t.kind) {
      case TimelineKind::kRotate:
      case TimelineKind::kTranslate:
      case TimelineKind::kScale:
      case TimelineKind::kShear: {
        const size_t target = static_cast<size_t>(t.target);
        ApplyBone(t, skeleton.bones[target], base.bones[target], key, time, weight);
        break;
      }
      case TimelineKind::kColor: {
        const size_t target = static_cast<size_t>(t.target);
        ApplyColor(t, skeleton.slots[target], base.slotColors[target], key, time, weight);
        break;
      }
      case TimelineKind::kAttachment: {
        // An attachment cannot be blended, so it is taken whole or not at all, whatever the
        // weight; draw order below follows the same rule.
        if (!discrete) break;
        const std::string& name = t.names[static_cast<size_t>(key)];
        skeleton.slots[static_cast<size_t>(t.target)].attachment =
            name.empty() ? nullptr : skeleton.GetAttachment(t.target, name);
        break;
      }
      case TimelineKind::kDrawOrder:
        if (discrete) ApplyDrawOrder(t, skeleton, key);
        break;
      case TimelineKind::kEvent:
        break;
    }
  }
}

void Animation_CollectEvents(const Animation& animation, float last, float time, std::vector<const Event*>* out) {
  const Timeline* t = animation.EventTimeline();
  if (t == nullptr) return;
  for (const Event& e : t->events) {
    // The start is excluded and the end included, so an event at 1.0 is found going from 0.5 to
    // 1.0 and not again from 1.0 to 1.5. The pointers refer into the animation and are valid only
    // while its events stay in place.
    if (e.time > last && e.time <= time) out->push_back(&e);
  }
}

}  // namespace skel
