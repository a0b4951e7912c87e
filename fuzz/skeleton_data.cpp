// Fuzz target: skeleton files from game data or disk. The input is an atlas
// text, a NUL byte and a JSON skeleton (or a JSON skeleton alone); whatever
// reads is then posed, animated on two mixing tracks, bounded and clipped, as
// drawing and collision would use it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_atlas.h"
#include "runtime/skeleton/kit/skel_bounds.h"
#include "runtime/skeleton/kit/skel_clipping.h"
#include "runtime/skeleton/kit/skel_json.h"
#include "runtime/skeleton/kit/skel_state.h"

namespace {

void Exercise(const skel::SkeletonData& data) {
  skel::Skeleton skeleton(&data);
  // back() on an empty vector is undefined, so data without skins keeps the skeleton's initial
  // one.
  if (!data.skins.empty()) skeleton.SetSkin(data.skins.back());
  skeleton.SetSlotsToSetupPose();
  skel::AnimationStateData mixes(&data);
  // Each animation below runs to 0.2, 0.4 and 0.6 s, so a 0.25 s mix is sampled both during the
  // fade and after it.
  mixes.defaultMix = 0.25f;
  skel::AnimationState state(&mixes);
  for (const skel::Animation& a : data.animations) {
    state.SetAnimation(0, &a, true);
    state.SetAnimation(1, &a, false);
    for (int i = 0; i < 3; ++i) {
      state.Update(0.2f);
      state.Apply(skeleton);
    }
  }
  state.SetEmptyAnimation(1, 0.1f);
  // One step of 0.5 outlasts the 0.1 fade to the empty animation, so the next Apply poses track 1
  // past its mix.
  state.Update(0.5f);
  state.Apply(skeleton);
  // The bounds, vertices and corners below are in world space, so this must follow the last Apply.
  skeleton.UpdateWorldTransform();
  skel::SkeletonBounds bounds;
  bounds.Update(skeleton, true);
  bounds.ContainsPoint(1, 1);
  bounds.IntersectsSegment(-5, -5, 5, 5);
  skel::SkeletonClipping clipper;
  std::vector<float> world;
  for (int i : skeleton.drawOrder) {
    const skel::Slot& slot = skeleton.slots[static_cast<size_t>(i)];
    const skel::Attachment* a = slot.attachment;
    if (a == nullptr) continue;
    if (a->kind == skel::AttachmentKind::kClipping) {
      clipper.ClipStart(skeleton, slot, *a);
      // Going on without reaching ClipEnd leaves the new clip open for the slots drawn next.
      continue;
    }
    if (a->kind == skel::AttachmentKind::kMesh) {
      world.assign(static_cast<size_t>(a->worldVerticesLength), 0);
      skel::Attachment_ComputeWorldVertices(skeleton, slot, *a, world.data());
      // A mesh without UVs has no array to hand to the clipper.
      if (clipper.IsClipping() && !a->meshUVs.empty()) {
        clipper.ClipTriangles(world.data(), a->worldVerticesLength, a->triangles.data(),
                              static_cast<int>(a->triangles.size()), a->meshUVs.data());
      }
    } else if (a->kind == skel::AttachmentKind::kRegion) {
      // Four corners, an x and a y each.
      float corners[8];
      skel::Attachment_ComputeRegionCorners(skeleton.bones[static_cast<size_t>(slot.bone)], *a, corners);
    }
    clipper.ClipEnd(i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The explicit size keeps NUL bytes in the string, which the split depends on.
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  std::unique_ptr<skel::Atlas> atlas;
  std::string json = input;
  std::string error;
  // Only the first NUL splits: "a\0{}" gives atlas text "a" and JSON "{}". Without one, the whole
  // input is JSON and the reader gets a null atlas.
  if (split != std::string::npos) {
    atlas = skel::Atlas::Read(input.substr(0, split), "", nullptr, {}, &error);
    json = input.substr(split + 1);
  }
  skel::SkeletonJson reader(atlas.get());
  auto skeleton = reader.Read(json.data(), json.size());
  if (skeleton != nullptr) Exercise(*skeleton);
  return 0;
}
