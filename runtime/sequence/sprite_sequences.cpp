/*
 * Keeps the sequences that carry sprites' frames and messages, and moves the playback head that
 * picks the image to show. SpriteSequences_Install puts these functions into the sprite area's
 * hook table, through which they are called. Read and Make add each sequence to one list, Owned;
 * Release and SpriteSequences_FreeAll delete from it. HeadForImage and HeadForFrameShare turn an
 * image index into a head position, while Advance and AdvanceElement move the head with MoveHead,
 * which also queues the messages it passed, then look up the image there.
 */
#include "runtime/sequence/sprite_sequences.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/platform/real_to_int.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/seqn_reader.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/script/script_table.h"
#include "runtime/sprite/sprite.h"

namespace {

// A sequence stays listed until it is deleted here, so nothing else may delete a listed pointer.
std::vector<CSequence*>& Owned() {
  static std::vector<CSequence*> owned;
  return owned;
}

CSequence* Read(const uint8_t* block, size_t blockSize, uint32_t offset) {
  CSequence* seq = SEQN_ReadRecordAt(block, blockSize, offset);
  if (seq != nullptr) Owned().push_back(seq);
  return seq;
}

// The sprite-frames track that gives the frames, when it has a keyframe.
CSequenceBaseTrack* FramesTrack(const CSequence* sequence) {
  if (sequence == nullptr) return nullptr;
  for (CSequenceBaseTrack* t : sequence->tracks) {
    if (t->trackType != kTrackSpriteFrames) continue;
    // The first sprite-frames track decides: without keyframes it gives null, even if a later one
    // has some. Callers rely on a returned track having at least one key when they use keys.size()
    // - 1.
    return t->keyframeStore != nullptr && t->keyframeStore->GetNumKeyframes() > 0 ? t : nullptr;
  }
  return nullptr;
}

// Counts in keys: the whole part of the index picks the key, the rest goes into its length. With
// four keys, 5.5 wraps to 1.5; if key 1 starts at frame 3 and lasts 2, the head is 3 + 0.5 * 2 =
// 4. Without a frames track the outputs are left alone.
bool HeadForImage(const CSequence* sequence, float index, float* head, float* wrapped) {
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  const std::vector<Keyframe*>& keys = track->keyframeStore->keyframes;
  const float w = Math_FModPositive(index, float(keys.size()));
  // An index that is no number (or an infinity, which wraps to none) saturates
  // to the first key rather than reaching a size_t.
  size_t whole = size_t(std::max<int64_t>(Real_ToInt64(w), 0));
  if (whole >= keys.size()) whole = keys.size() - 1;  // rounding at the top end
  *head = keys[whole]->frame + (w - float(whole)) * keys[whole]->length;
  *wrapped = w;
  return true;
}

// Like HeadForImage, but first scales the index from the sprite's frame count to the number of
// keys. Index 3 of 8 frames is share 0.375; with four keys that is 1.5, halfway through key 1.
bool HeadForFrameShare(const CSequence* sequence, float index, float frameCount, float epsilon, float* head) {
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  const std::vector<Keyframe*>& keys = track->keyframeStore->keyframes;
  // The share of the sprite's frames the index has reached, in [0, 1).
  float share = index / frameCount;
  share -= std::trunc(share);
  // trunc keeps the sign, so a negative share is lifted by one: -0.25 becomes 0.75.
  if (share < 0) share += 1;
  const float k = share * float(keys.size());
  // No number (an infinite index, a sprite without frames) takes the first key.
  int64_t key = std::isfinite(k) ? int64_t(k) : 0;
  float fraction = std::isfinite(k) ? k - float(key) : 0;
  if (fraction + epsilon >= 1) {
    // Within the epsilon of the next key: that key, from its start.
    ++key;
    fraction = 0;
  }
  // Stepping to the next key can give one past the last, so the index is bounded before use.
  key = std::clamp<int64_t>(key, 0, int64_t(keys.size()) - 1);
  *head = fraction * keys[size_t(key)]->length + keys[size_t(key)]->frame;
  return true;
}

// Moves the head by `frames` in *direction, wrapped by the loop mode (ping-pong
// turning the direction), and queues the sprite messages it passed; whether it
// came to the sequence's end this step.
bool MoveHead(const CSequence* sequence, float frames, double gameSpeed, float speed, float* head, float* direction,
              int32_t elementId) {
  const float length = sequence->length;
  // Kept because ping-pong may turn *direction below, while the messages need the direction the
  // move was made in.
  const float moving = *direction;
  float h = *head + frames * moving;
  bool atEnd = false;
  if (length > 0 && std::isfinite(h)) {
    if (sequence->loopMode == kLoopPingPong) {
      if (h >= length) {
        // Reflects the overshoot: with length 10, a head at 12 comes back to 8.
        h = length - (h - length);
        *direction = -*direction;
        atEnd = true;
      } else if (h < 0) {
        h = -h;
        *direction = -*direction;
        atEnd = true;
      }
      // One reflection is not enough for a very long step: 25 with length 10 reflects to -5 and is
      // held at 0.
      h = std::fmin(std::fmax(h, 0.0f), length);
    } else if (sequence->loopMode == kLoopRepeat) {
      // Tested before the wrap, which would hide that the end was crossed.
      atEnd = h >= length || h < 0;
      h = Math_FModPositive(h, length);
    } else {
      h = std::fmin(std::fmax(h, 0.0f), length);
      // Played once, the end is met on the step the head arrives there, not on
      // every step it then rests at it.
      const float end = frames * moving < 0 ? 0.0f : length;
      atEnd = h == end && *head != end && h != *head;
    }
  }
  // The element's sprite messages: those of its sequence the head passed (a
  // head that stays put passes none).
  if (h != *head) SequenceEvents_QueueSpriteMessages(sequence, elementId, gameSpeed, speed, moving, *head, h);
  *head = h;
  return atEnd;
}

// Moves the head by one game step at the sequence's own playback speed times speed. ended may be
// null; it is cleared first, so it is false also when there is no frames track.
bool Advance(const CSequence* sequence, double gameSpeed, float speed, float* head, float* direction, float* image,
             int32_t elementId, bool* ended) {
  if (ended != nullptr) *ended = false;
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  // The negated test also catches NaN, so the division below gets a positive speed.
  if (!(gameSpeed > 0)) gameSpeed = 60;
  // Any type but frames per step counts as frames per second: 15 at a game speed of 60 moves 0.25
  // frames a step.
  const float perStep = sequence->playbackSpeedType == kSpeedFramesPerStep
                            ? sequence->playbackSpeed
                            : float(double(sequence->playbackSpeed) / gameSpeed);
  const bool atEnd = MoveHead(sequence, perStep * speed, gameSpeed, speed, head, direction, elementId);
  if (ended != nullptr) *ended = atEnd;
  const float shown = SpriteFramesTrack_GetImageIndexAt(track, *head);
  if (shown >= 0) *image = shown;
  return true;
}

// The caller gives the move in frames, so the sequence's playback speed is not applied. Unlike in
// Advance, a gap between keys sets *image to -1, and reaching the end is not reported.
bool AdvanceElement(const CSequence* sequence, float frames, double gameSpeed, float speed, float* head,
                    float* direction, float* image, int32_t elementId) {
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  if (!(gameSpeed > 0)) gameSpeed = 60;
  MoveHead(sequence, frames, gameSpeed, speed, head, direction, elementId);
  // The frame the current key names; between keys none.
  const KeyframeStore* store = track->keyframeStore;
  const int32_t at = store->GetKeyframeIndexAt(*head, sequence->length);
  const auto* key = at >= 0 ? static_cast<const CSpriteFramesTrackKey*>(store->keyframes[size_t(at)]->FirstKey())
                            : nullptr;
  *image = key != nullptr ? float(key->imageIndex) : -1.0f;
  return true;
}

void Origin(const CSequence* sequence, float* x, float* y) {
  *x = sequence->xorigin;
  *y = sequence->yorigin;
}

void GetSpeed(const CSequence* sequence, float* speed, int32_t* type) {
  *speed = sequence->playbackSpeed;
  *type = sequence->playbackSpeedType;
}

// Appends to out without clearing it. True does not promise an entry, since keys of other types
// are skipped.
bool Messages(const CSequence* sequence, std::vector<SpriteSequenceMessage>* out) {
  if (sequence->messageEvents == nullptr || sequence->messageEvents->keyframes.empty()) return false;
  for (const Keyframe* k : sequence->messageEvents->keyframes) {
    const CTrackKeyBase* key = k != nullptr ? k->FirstKey() : nullptr;
    if (key == nullptr || key->type != kKeyMessage) continue;
    for (const std::string& text : static_cast<const CMessageEventKey*>(key)->events) out->push_back({k->frame, text});
  }
  return true;
}

// True with nothing appended means the track exists but has no keys; false means there is no such
// track. A keyframe without a sprite-frames key is listed as image 0, so entries match keyframes
// one to one.
bool Frames(const CSequence* sequence, std::vector<SpriteSequenceFrame>* out) {
  for (const CSequenceBaseTrack* t : sequence->tracks) {
    if (t->trackType != kTrackSpriteFrames) continue;
    if (t->keyframeStore == nullptr) return true;
    for (const Keyframe* k : t->keyframeStore->keyframes) {
      const CTrackKeyBase* key = k != nullptr ? k->FirstKey() : nullptr;
      const int32_t image = key != nullptr && key->type == kKeySpriteFrames
                                ? static_cast<const CSpriteFramesTrackKey*>(key)->imageIndex
                                : 0;
      out->push_back({k->frame, k->length, image});
    }
    return true;
  }
  return false;
}

// The result is listed in Owned, so the caller gives it back through Release and does not delete
// it.
CSequence* Make(const SpriteSequenceSpec& spec) {
  auto* seq = new CSequence();
  seq->length = spec.length;
  seq->playbackSpeed = spec.speed;
  seq->playbackSpeedType = spec.speedType;
  seq->xorigin = spec.xorigin;
  seq->yorigin = spec.yorigin;
  // Consecutive messages at one frame are one key.
  for (size_t i = 0; i < spec.messages.size();) {
    auto* key = new CMessageEventKey();
    key->channel = 0;
    // Messages at frames 0, 0 and 5 make two keys, the first with two texts.
    const float frame = spec.messages[i].frame;
    for (; i < spec.messages.size() && spec.messages[i].frame == frame; ++i) {
      key->events.push_back(spec.messages[i].text);
      key->present.push_back(true);
    }
    ChannelMap map;
    map.Insert(0, key);
    // On a null result the key was not taken over, so it is freed here.
    if (seq->messageEvents->AddKeyframe(false, false, map, frame, 1) == nullptr) delete key;
  }
  auto* track = new CSequenceBaseTrack(kTrackSpriteFrames);
  for (const SpriteSequenceFrame& f : spec.frames) {
    auto* key = new CSpriteFramesTrackKey();
    key->channel = 0;
    key->imageIndex = f.image;
    ChannelMap map;
    map.Insert(0, key);
    if (track->keyframeStore == nullptr || track->keyframeStore->AddKeyframe(false, false, map, f.frame, f.duration) == nullptr) {
      delete key;
    }
  }
  seq->AddTrack(track, true);
  Owned().push_back(seq);
  return seq;
}

// A pointer that is not listed, null included, is ignored: it is compared, not followed.
void Release(CSequence* sequence) {
  std::vector<CSequence*>& owned = Owned();
  const auto it = std::find(owned.begin(), owned.end(), sequence);
  if (it == owned.end()) return;
  owned.erase(it);
  delete sequence;
}

void SetSpeed(CSequence* sequence, float speed, int32_t type) {
  sequence->playbackSpeed = speed;
  sequence->playbackSpeedType = type;
}

}  // namespace

void SpriteSequences_Install() {
  g_SpriteSequenceHooks.read = Read;
  g_SpriteSequenceHooks.headForImage = HeadForImage;
  g_SpriteSequenceHooks.headForFrameShare = HeadForFrameShare;
  g_SpriteSequenceHooks.advance = Advance;
  g_SpriteSequenceHooks.advanceElement = AdvanceElement;
  g_SpriteSequenceHooks.origin = Origin;
  g_SpriteSequenceHooks.messages = Messages;
  g_SpriteSequenceHooks.frames = Frames;
  g_SpriteSequenceHooks.make = Make;
  g_SpriteSequenceHooks.release = Release;
  g_SpriteSequenceHooks.getSpeed = GetSpeed;
  g_SpriteSequenceHooks.setSpeed = SetSpeed;
}

void SpriteSequences_FreeAll() {
  // Queued sprite messages point into these sequences' keyframes.
  SequenceEvents_ClearSpriteMessages();
  std::vector<CSequence*>& owned = Owned();
  if (owned.empty()) return;
  // Done before the deletes, so that no sprite keeps a pointer to a freed sequence.
  for (int32_t i = 0; i < Sprite_Count(); ++i)
    if (CSprite* s = Sprite_Get(i); s != nullptr && s->sequence != nullptr) s->sequence = nullptr;
  for (CSequence* seq : owned) delete seq;
  owned.clear();
}
