// 100 skeletons of 30 bones (a chain, a region on every bone) posed at the next
// frame and drawn into the vertex batch, against the pose arithmetic alone (the
// kit's animation state applied and the world transforms, no wrapper, no
// drawing) in the same run: the ratio is what posing through the runtime and
// drawing cost on top.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gl_window.h"
#include "harness.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/skeleton/kit/skel_state.h"
#include "runtime/skeleton/skeleton_draw.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr int kSkeletons = 100;
constexpr int kBones = 30;

// A chain of bones, each turning back and forth over one second.
std::string ChainJson() {
  std::string bones = R"({"name": "b0"})", slots, skin, timelines;
  for (int i = 0; i < kBones; ++i) {
    // Appended rather than "b" + ..., which gcc 12 misreads as an overlapping copy.
    std::string b = "b";
    b += std::to_string(i);
    if (i > 0) bones += R"(, {"name": ")" + b + R"(", "parent": "b)" + std::to_string(i - 1) + R"(", "x": 6})";
    slots += std::string(i > 0 ? ", " : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": ")" + b +
             R"(", "attachment": "r"})";
    skin += std::string(i > 0 ? ", " : "") + R"("s)" + std::to_string(i) + R"(": {"r": {"width": 8, "height": 8}})";
    timelines += std::string(i > 0 ? ", " : "") + "\"" + b +
                 R"(": {"rotate": [{"time": 0}, {"time": 0.5, "angle": 12}, {"time": 1}]})";
  }
  return R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": [{"name": "default", "attachments": {)" +
         skin + R"(}}], "animations": {"wave": {"bones": {)" + timelines + "}}}}";
}

// The embedded texts are stored scrambled: each byte raised by the running key
// that the loader takes off again.
void Scramble(std::string* text, size_t from, size_t to) {
  uint8_t k = 0x5A;
  for (size_t i = from; i < to; ++i) {
    (*text)[i] = static_cast<char>(static_cast<uint8_t>((*text)[i]) + k);
    k = static_cast<uint8_t>(k * (k + 1));
  }
}

}  // namespace

int main() {
  if (const int status = bench::OpenWindowDevice("bench_skeleton", 640, 480); status >= 0) return status;
  const uint32_t texels[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  TPageEntry entry{};
  entry.texture = static_cast<int16_t>(GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0));
  CSprite sprite;
  sprite.frameEntries = {&entry};
  std::string block = ChainJson() + "p.png\nsize: 2, 2\nr\n  xy: 0, 0\n  size: 2, 2\n";
  const int32_t jsonLength = static_cast<int32_t>(ChainJson().size());
  const int32_t atlasLength = static_cast<int32_t>(block.size()) - jsonLength;
  Scramble(&block, 0, size_t(jsonLength));
  Scramble(&block, size_t(jsonLength), block.size());
  const int32_t page[3] = {2, 2, 0};
  block.append(reinterpret_cast<const char*>(page), sizeof page);
  CSkeletonSprite skeleton;
  if (!skeleton.LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(), jsonLength, atlasLength, 1,
                             &sprite)) {
    std::printf("bench_skeleton: the skeleton did not load\n");
    return 1;
  }

  std::vector<std::unique_ptr<CSkeletonInstance>> ours;
  std::vector<std::unique_ptr<skel::Skeleton>> plainSkeletons;
  std::vector<std::unique_ptr<skel::AnimationStateData>> plainMixes;
  std::vector<std::unique_ptr<skel::AnimationState>> plainStates;
  for (int i = 0; i < kSkeletons; ++i) {
    ours.push_back(std::make_unique<CSkeletonInstance>(&skeleton));
    plainSkeletons.push_back(std::make_unique<skel::Skeleton>(skeleton.Data()));
    plainMixes.push_back(std::make_unique<skel::AnimationStateData>(skeleton.Data()));
    plainStates.push_back(std::make_unique<skel::AnimationState>(plainMixes.back().get()));
    plainStates.back()->SetAnimation(0, &skeleton.Data()->animations[0], true);
  }
  float frame = 0;
  const auto runtimeFrame = [&] {
    frame += 1;
    for (int i = 0; i < kSkeletons; ++i) {
      CSkeletonInstance& s = *ours[size_t(i)];
      s.Update(nullptr, nullptr, frame, 1, 1, 0);
      SkeletonDraw_Skeleton(&skeleton, *s.GetSkeleton(), 0xFFFFFF, float(i % 10) * 60 + 20, float(i / 10) * 45 + 20,
                            1, 0);
    }
    Graphics::Flush();
  };
  const auto poseOnly = [&] {
    for (int i = 0; i < kSkeletons; ++i) {
      plainStates[size_t(i)]->Update(1.0f / 30);
      plainStates[size_t(i)]->Apply(*plainSkeletons[size_t(i)]);
      plainSkeletons[size_t(i)]->UpdateWorldTransform();
    }
    bench::keep(plainSkeletons[0]->bones[kBones - 1].worldX);
  };
  const auto [runtimeNs, poseNs] = bench::paired_ns_per_op(runtimeFrame, poseOnly, 1);
  std::printf("%d skeletons of %d bones posed and drawn: %.3f ms per frame\n", kSkeletons, kBones, runtimeNs / 1e6);
  std::printf("pose arithmetic alone: %.3f ms per frame\n", poseNs / 1e6);
  std::printf("ratio: %.2f\n", runtimeNs / poseNs);
  sprite.frameEntries.clear();
  return 0;
}
