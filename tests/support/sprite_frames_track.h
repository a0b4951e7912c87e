// Test helper: a sprite-frames track of the runtime's own sequence objects,
// one key a keyframe showing an image from its frame for its length.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <tuple>

#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"

namespace testsupport {

// Keyframes of (frame, length, image index) in channel 0; the caller's sequence
// owns the track once it holds it.
inline CSequenceBaseTrack* SpriteFramesTrack(std::initializer_list<std::tuple<float, float, int32_t>> keys) {
  auto* track = new CSequenceBaseTrack(kTrackSpriteFrames);
  for (const auto& [frame, length, image] : keys) {
    ChannelMap map;
    auto* key = new CSpriteFramesTrackKey();
    key->channel = 0;
    key->imageIndex = image;
    map.Insert(0, key);
    track->keyframeStore->AddKeyframe(false, false, map, frame, length);
  }
  return track;
}

}  // namespace testsupport
