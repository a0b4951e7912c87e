// Test helper: the sequence pieces the room and drawing tests build again and
// again with the builder: a sequence played one frame per step, a position
// track and its keys, a graphic track showing one sprite, and a sprite-frames
// track.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tools/builder/builder.h"

namespace seqtest {

// `q` played one frame per step for `length` frames.
inline orvbuild::SeqSequence& OneFramePerStep(orvbuild::SeqSequence& q, float length) {
  q.length = length;
  q.speed = 1;
  q.speedType = 1;
  return q;
}

// A keyframe of a position track: (x, y) from `frame` for `length` frames.
inline orvbuild::SeqKeyframe PositionKey(float frame, float length, float x, float y) {
  orvbuild::SeqKeyframe k;
  k.frame = frame;
  k.length = length;
  orvbuild::SeqKey kx, ky;
  kx.channel = 0;
  kx.value = x;
  ky.channel = 1;
  ky.value = y;
  k.keys = {kx, ky};
  return k;
}

// A real track named "position" (parameter 14) holding `keys`.
inline orvbuild::SeqTrack PositionTrack(std::initializer_list<orvbuild::SeqKeyframe> keys, int32_t interpolation = 0) {
  orvbuild::SeqTrack position;
  position.type = "RealTrack";
  position.name = "position";
  position.parameter = 14;
  position.interpolation = interpolation;
  position.keyframes = keys;
  return position;
}

// A graphic track showing `sprite` from frame 0 for `length` frames.
inline orvbuild::SeqTrack GraphicTrack(int32_t sprite, float length) {
  orvbuild::SeqTrack graphic;
  graphic.type = "GraphicTrack";
  orvbuild::SeqKeyframe shown;
  shown.frame = 0;
  shown.length = length;
  orvbuild::SeqKey key;
  key.a = sprite;
  shown.keys.push_back(key);
  graphic.keyframes.push_back(shown);
  return graphic;
}

// A sprite-frames track showing each of `frames` in turn for `each` frames.
inline orvbuild::SeqTrack SpriteFramesTrack(std::initializer_list<int32_t> frames, float each) {
  orvbuild::SeqTrack track;
  track.type = "SpriteFramesTrack";
  float at = 0;
  for (int32_t f : frames) {
    orvbuild::SeqKeyframe k;
    k.frame = at;
    k.length = each;
    orvbuild::SeqKey key;
    key.a = f;
    k.keys.push_back(key);
    track.keyframes.push_back(k);
    at += each;
  }
  return track;
}

}  // namespace seqtest
