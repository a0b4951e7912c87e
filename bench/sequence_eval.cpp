// Evaluating 1,000 playing sequence instances of 10 tracks each per frame (the
// head advance, the evaluation walk and the parameter caches), against the same
// values computed by a plain loop over the keys in the same run.
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"

namespace {

constexpr int kInstances = 1000;
constexpr int kTracks = 10;
constexpr float kLength = 120;

struct Key {
  float frame, x, y;
};
// Frames must ascend and stay more than 1 apart, since Plain divides by the gap left after a
// one-frame hold.
const Key kKeys[] = {{0, 0, 0}, {40, 100, 20}, {80, 50, 90}};

CSequenceBaseTrack* PositionTrack() {
  auto* t = new CSequenceBaseTrack(kTrackReal);
  t->SetName("position");
  t->interpolation = 1;
  for (const Key& k : kKeys) {
    ChannelMap map;
    for (int32_t ch = 0; ch < 2; ++ch) {
      auto* key = new CRealTrackKey();
      key->channel = ch;
      key->value = ch == 0 ? k.x : k.y;
      map.Insert(ch, key);
    }
    // One keyframe carries both channels, x in 0 and y in 1. The final 1 is the length that Plain
    // repeats as its hold, so the two must change together.
    t->keyframeStore->AddKeyframe(false, false, map, k.frame, 1);
  }
  return t;
}

// The plain loop: the same piecewise-linear position per track and instance.
float Plain(float head, int channel) {
  const size_t n = sizeof kKeys / sizeof kKeys[0];
  auto value = [&](size_t i) { return channel == 0 ? kKeys[i].x : kKeys[i].y; };
  if (head <= kKeys[0].frame) return value(0);
  for (size_t i = 0; i + 1 < n; ++i) {
    // Each keyframe holds its value until a frame past its start (length 1).
    const float holdEnd = kKeys[i].frame + 1;
    if (head < holdEnd) return value(i);
    // Between holds the value runs linearly from the end of the hold to the next key. At head 60
    // on channel 0, holdEnd is 41, f is 19/39 and the result is 100 - 50 * 19/39, about 75.6.
    if (head < kKeys[i + 1].frame) {
      const float f = (head - holdEnd) / (kKeys[i + 1].frame - holdEnd);
      return value(i) + (value(i + 1) - value(i)) * f;
    }
  }
  // Heads from the last key's frame on land here, as it has no successor to blend towards: head 90
  // gives 50 on channel 0.
  return value(n - 1);
}

}  // namespace

int main() {
  CSequence* seq = SequenceManager::CreateSequence();
  seq->length = kLength;
  seq->loopMode = kLoopRepeat;
  seq->playbackSpeedType = kSpeedFramesPerStep;
  seq->playbackSpeed = 1;
  for (int t = 0; t < kTracks; ++t) {
    auto* group = new CSequenceBaseTrack(kTrackGroup);
    group->AddSubTrack(PositionTrack(), true);
    seq->AddTrack(group, true);
  }
  std::vector<CSequenceInstance*> instances;
  for (int i = 0; i < kInstances; ++i) {
    CSequenceInstance* inst = SequenceInstances::Create();
    // All instances play the one sequence and differ only in their heads, staggered over 0 to 119:
    // instance 125 starts at 5.
    inst->sequenceIndex = seq->index;
    inst->headPosition = float(i % int(kLength));
    instances.push_back(inst);
  }
  std::vector<float> heads(kInstances);
  for (int i = 0; i < kInstances; ++i) heads[size_t(i)] = float(i % int(kLength));
  double sink = 0;
  auto ours = [&] {
    for (CSequenceInstance* inst : instances) SequenceInstance_Update(inst, SequencePlacement{}, 0, false, false, 60);
    // Reads one evaluated position so the work has a used result. The fixed indices need at least
    // 8 instances and 4 tracks.
    sink += instances[7]->roots[3]->posx;
  };
  auto plain = [&] {
    for (float& h : heads) {
      h += 1;
      // Matches the repeat loop at one frame per step: a head at 119 moves to 120 and wraps to 0.
      // heads persists between calls, so each call is the next frame.
      if (h >= kLength) h = std::fmod(h, kLength);
      for (int t = 0; t < kTracks; ++t) sink += Plain(h, 0) + Plain(h, 1);
    }
  };
  // The count of 1 makes a whole frame of all instances the unit, so dividing by 1000 below gives
  // microseconds per frame.
  const auto [a, b] = bench::paired_ns_per_op(ours, plain, 1);
  bench::report("1000 instances x 10 tracks, per frame", a, "plain loop", b);
  std::printf("per frame: %.1f us (plain loop %.1f us)\n", a / 1000.0, b / 1000.0);
  bench::keep(sink);
  Sequence_Shutdown();
  return 0;
}
