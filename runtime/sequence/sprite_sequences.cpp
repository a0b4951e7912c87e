#include "runtime/sequence/sprite_sequences.h"

#include <cmath>
#include <vector>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/seqn_reader.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/script/script_table.h"
#include "runtime/sprite/sprite.h"

namespace {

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
    return t->keyframeStore != nullptr && t->keyframeStore->GetNumKeyframes() > 0 ? t : nullptr;
  }
  return nullptr;
}

bool HeadForImage(const CSequence* sequence, float index, float* head, float* wrapped) {
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  const std::vector<Keyframe*>& keys = track->keyframeStore->keyframes;
  const float w = Math_FModPositive(index, float(keys.size()));
  size_t whole = size_t(w);
  if (whole >= keys.size()) whole = keys.size() - 1;  // rounding at the top end
  *head = keys[whole]->frame + (w - float(whole)) * keys[whole]->length;
  *wrapped = w;
  return true;
}

bool Advance(const CSequence* sequence, double gameSpeed, float speed, float* head, float* direction, float* image) {
  CSequenceBaseTrack* track = FramesTrack(sequence);
  if (track == nullptr) return false;
  if (!(gameSpeed > 0)) gameSpeed = 60;
  const float perStep = sequence->playbackSpeedType == kSpeedFramesPerStep
                            ? sequence->playbackSpeed
                            : float(double(sequence->playbackSpeed) / gameSpeed);
  const float length = sequence->length;
  float h = *head + perStep * speed * *direction;
  if (length > 0 && std::isfinite(h)) {
    if (sequence->loopMode == kLoopPingPong) {
      if (h >= length) {
        h = length - (h - length);
        *direction = -*direction;
      } else if (h < 0) {
        h = -h;
        *direction = -*direction;
      }
      h = std::fmin(std::fmax(h, 0.0f), length);
    } else if (sequence->loopMode == kLoopRepeat) {
      h = Math_FModPositive(h, length);
    } else {
      h = std::fmin(std::fmax(h, 0.0f), length);
    }
  }
  *head = h;
  const float shown = SpriteFramesTrack_GetImageIndexAt(track, h);
  if (shown >= 0) *image = shown;
  return true;
}

}  // namespace

void SpriteSequences_Install() {
  g_SpriteSequenceHooks.read = Read;
  g_SpriteSequenceHooks.headForImage = HeadForImage;
  g_SpriteSequenceHooks.advance = Advance;
}

void SpriteSequences_FreeAll() {
  std::vector<CSequence*>& owned = Owned();
  if (owned.empty()) return;
  for (int32_t i = 0; i < Sprite_Count(); ++i)
    if (CSprite* s = Sprite_Get(i); s != nullptr && s->sequence != nullptr) s->sequence = nullptr;
  for (CSequence* seq : owned) delete seq;
  owned.clear();
}
