/*
 * Works out which moment of a sprite's own sequence is showing while another sequence plays that
 * sprite, and queues the messages passed on the way. A time in the playing sequence is scaled by
 * the rate between the two, then folded into the sprite sequence's length by its loop mode. The
 * event function first limits both heads to the current key's span and sends them through that
 * same path, so messages and image use one timeline. Nothing is stored here between calls.
 */
#include "runtime/sequence/sequence_sprite_events.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/game_timer.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sprite/sprite.h"

namespace {

// The remainder with the sign fixed: for -3 and 10, fmod gives -3, adding 10 gives 7. The outer
// fmod brings a positive input back down, as 3 + 10 = 13 returns to 3.
float FModPositive(float v, float m) {
  const double r = std::fmod(std::fmod(double(v), double(m)) + double(m), double(m));
  return float(r);
}

const CSequenceBaseTrack* FramesTrack(const CSequence* own) {
  if (own == nullptr || own->tracks.empty()) return nullptr;
  const CSequenceBaseTrack* t = own->tracks.front();
  return t->trackType == kTrackSpriteFrames ? t : nullptr;
}

// The time into the graphic key at `head`, clamped to the key's span.
float TimeIntoKey(const KeyframeStore* store, int32_t at, float head, float length) {
  const Keyframe* k = store->keyframes[size_t(at)];
  float span = k->length;
  // A stretched key lasts until one frame before the next key, or before the sequence's end if it
  // is the last. A key at 10 followed by one at 30 spans 19 frames.
  if (k->stretch)
    span = (size_t(at) + 1 < store->keyframes.size() ? store->keyframes[size_t(at) + 1]->frame : length) - k->frame -
           1;
  // The span is raised to at least 0 because std::clamp needs its upper bound not below its lower
  // one.
  return std::clamp(head - k->frame, 0.0f, std::max(span, 0.0f));
}

}  // namespace

float SpriteSequence_Rate(const CSequence* playing, const CSequence* own, double gameSpeed) {
  // Written as a negation so that NaN falls back to 60 along with zero and negative speeds.
  if (!(gameSpeed > 0)) gameSpeed = 60;
  // Only the sprite sequence's own speed type decides: the playing speed is taken
  // as it stands. A stopped playing sequence holds the sprite at its start.
  if (playing->playbackSpeed == 0) return 0;
  // Speed per game step is first turned into frames per second: at 60 steps, 0.5 per step is 30,
  // and over a playing speed of 30 the rate is 1. Otherwise both speeds are divided directly, so
  // 15 over 30 gives 0.5.
  if (own->playbackSpeedType == kSpeedFramesPerStep)
    return float(gameSpeed / double(playing->playbackSpeed) * double(own->playbackSpeed));
  return own->playbackSpeed / playing->playbackSpeed;
}

float SpriteSequence_Wrap(const CSequence* own, float local) {
  const float length = own->length;
  if (!std::isfinite(local) || !(length > 0)) return 0;
  if (local >= 0 && local < length) return local;
  switch (own->loopMode) {
    case kLoopPingPong: {
      // Odd passes run backwards. With length 10, time 13 has d = 3 and n = 1, giving 7, while 23
      // has n = 2 and gives 3. Negative times mirror around 0.
      const float d = FModPositive(std::fabs(local), length);
      const double n = std::trunc(double(std::fabs(local)) / double(length));
      return std::fmod(n, 2.0) != 0 ? length - d : d;
    }
    case kLoopRepeat: return FModPositive(local, length);
    default: return std::clamp(local, 0.0f, length);
  }
}

float SpriteSequence_LocalTime(const CSequence* playing, const CSequence* own, float time, double gameSpeed) {
  return SpriteSequence_Wrap(own, time * SpriteSequence_Rate(playing, own, gameSpeed));
}

float SpriteSequence_ImageIndexAt(const CSequence* own, float local) {
  const CSequenceBaseTrack* frames = FramesTrack(own);
  return frames != nullptr ? SpriteFramesTrack_GetImageIndexAt(const_cast<CSequenceBaseTrack*>(frames), local) : -1;
}

void SequenceEval_GraphicSpriteEvents(const TrackEvalNode* n, const CSequenceInstance* inst, const CSequence* playing,
                                      const CSprite* sprite, const KeyframeStore* store, int32_t at,
                                      double measuredFps, float head, float previousHead, float direction) {
  // The sprite's time runs by the game's speed; its messages are queued with the
  // frame rate measured over the last second.
  const double gameSpeed = g_GameTimer.GetFPS();
  const CSequence* own = sprite->sequence;
  // Flag 0x8 is set by a script write to imageindex; the image is then fixed by the script, so no
  // messages are queued.
  if (own == nullptr || (n->scriptSetFlags & 0x8) != 0 || at < 0 || sprite->frameCount < 2) return;
  if (FramesTrack(own) == nullptr || inst == nullptr || previousHead == head) return;
  auto local = [&](float h) {
    // With flag 0x4, set by a write to imagespeed, the time comes from the node's own
    // imageProgress and h plays no part.
    if ((n->scriptSetFlags & 0x4) != 0 && n->imageProgress >= 0)
      return SpriteSequence_LocalTime(playing, own, n->imageProgress, gameSpeed);
    return SpriteSequence_LocalTime(playing, own, TimeIntoKey(store, at, h, playing->length), gameSpeed);
  };
  // Both ends on the sprite sequence's own timeline.
  SequenceEvents_QueueSpriteMessages(own, inst->index, measuredFps, own->playbackSpeed, direction, local(previousHead),
                                     local(head));
}
