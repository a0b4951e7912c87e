/*
 * Walks a sequence's tracks and brings a tree of evaluation nodes in line with the playhead.
 * Parameter values are sampled first, then graphic, text and sequence tracks add their origin to
 * the node, then the matrix is composed and multiplied with the parent's world. What needs the
 * final place (nested sequences, audio, instances, particles) comes after that. Sub-tracks and
 * nested sequences re-enter SequenceEval_UpdateTracks with the node's children and world, so the
 * parent's world is ready before they read it. The nesting count is shared by all walks, which
 * therefore must not run on two threads at once.
 */
#include "runtime/sequence/sequence_playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/run/runner_data.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence_audio.h"
#include "runtime/sequence/sequence_instance_track.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_sprite_events.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/text_lines.h"

namespace {

// Nested sequences may name each other: deeper nesting is not played.
constexpr int kMaxNesting = 16;
int g_nesting = 0;
// A script error raised inside a nested walk unwinds through it.
struct NestingLevel {
  NestingLevel() { ++g_nesting; }
  ~NestingLevel() { --g_nesting; }
};

// Null when the track has no store, no keyframe covers the head, or the keyframe holds no key.
// Callers cast the result by track type without a check, so they must pass a track of the matching
// kind.
CTrackKeyBase* ActiveKey(CSequenceBaseTrack* t, float head, float length, Keyframe** keyframe = nullptr) {
  KeyframeStore* store = t->ResolvedStore();
  if (store == nullptr) return nullptr;
  const int32_t at = store->GetKeyframeIndexAt(head, length);
  if (at < 0) return nullptr;
  if (keyframe != nullptr) *keyframe = store->keyframes[size_t(at)];
  return store->keyframes[size_t(at)]->FirstKey();
}

}  // namespace

void SequenceEval_GraphicTrack(TrackEvalNode* n, const CSequenceInstance* inst, CSequenceBaseTrack* t,
                               const CSequence* seq, double measuredFps, float direction, float previousHead,
                               float head) {
  // Cleared before the early returns, so a head in a gap between keyframes does not leave the
  // previous sprite in the node.
  n->spriteIndex = -1;
  auto* key = static_cast<CGraphicTrackKey*>(ActiveKey(t, head, seq->length));
  if (key == nullptr) return;
  const CSprite* sprite = Sprite_Get(key->spriteIndex);
  if (sprite == nullptr) return;
  n->spriteIndex = key->spriteIndex;
  // Bits 0x1 and 0x2 mark an x or y origin set by a script, which the sprite's own origin must not
  // shift.
  if ((n->scriptSetFlags & 0x1) == 0) n->xorigin += float(sprite->originX);
  if ((n->scriptSetFlags & 0x2) == 0) n->yorigin += float(sprite->originY);
  if (sprite->sequence != nullptr) {
    const KeyframeStore* store = t->ResolvedStore();
    SequenceEval_GraphicSpriteEvents(n, inst, seq, sprite, store, store->GetKeyframeIndexAt(head, seq->length),
                                     measuredFps, head, previousHead, direction);
  }
}

namespace {

// At every walk, with an active key: the key's origin (0 to 8: column origin %
// 3, row origin / 3) moves the node's pivot by halves of the text's size (its
// frame when it wraps), and the effect switches follow the effect values set
// (by sub-tracks or scripts).
void TextTrack(TrackEvalNode* n, CSequenceBaseTrack* t, float head, float length) {
  auto* key = static_cast<CTextTrackKey*>(ActiveKey(t, head, length));
  if (key == nullptr) return;
  // Origin 0 would add nothing on either axis, so the text is not measured for it.
  if (key->origin != 0) {
    float w = n->frameSize[0], h = n->frameSize[1];
    if (!key->wrap)
      GR_Text_Measure(key->text.c_str(), key->fontIndex, &w, &h, n->characterSpacing, n->lineSpacing,
                      n->paragraphSpacing);
    // Origin 5 is column 2, row 1: a text of 200 by 40 moves the pivot by 2 * 200 * 0.5 = 200 and
    // 1 * 40 * 0.5 = 20.
    if ((n->scriptSetFlags & 0x1) == 0) n->xorigin += float(key->origin % 3) * w * 0.5f;
    if ((n->scriptSetFlags & 0x2) == 0) n->yorigin += float(key->origin / 3) * h * 0.5f;
  }
  SequenceEval_TextEffectFlags(n);
}

// Brings v into 0 up to m, also from below: for v = -3 and m = 10, the inner fmod gives -3, adding
// m gives 7, and the outer fmod keeps 7. When m is not positive, v comes back unchanged.
float FModPositive(float v, float m) {
  if (!(m > 0) || (v >= 0 && v < m)) return v;
  return float(std::fmod(std::fmod(double(v), double(m)) + double(m), double(m)));
}

// The local head of a nested sequence, wrapped by its loop mode.
float WrapLocal(const CSequence* nested, float local, float* direction) {
  const float L = nested->length;
  if (nested->loopMode == kLoopPingPong) {
    if (local < 0 || local >= L) {
      // With L = 60, a local head of 100 has d = 40 and one bounce, so it plays at 60 - 40 = 20
      // backwards; 150 has d = 30 and two bounces, so it plays at 30 forwards. Inside the length,
      // the caller's direction stands.
      const float a = std::fabs(local);
      const float d = FModPositive(a, L);
      const float bounces = L > 0 ? a / L : 0.0f;
      // Converting a NaN, infinite or too large float to int64_t is undefined, so those count as
      // no bounce.
      const int64_t n = std::isfinite(bounces) && bounces < 9e18f ? int64_t(bounces) : 0;
      local = (n & 1) != 0 ? L - d : d;
      *direction = (n & 1) != 0 ? -1.0f : 1.0f;
    }
  } else if (nested->loopMode == kLoopRepeat) {
    if (local < 0 || local >= L) local = FModPositive(local, L);
  } else {
    // The upper bound is kept at 0 or more because std::clamp is undefined when its bounds are
    // reversed.
    local = std::clamp(local, 0.0f, std::max(L, 0.0f));
  }
  return local;
}

void SequenceTrack(int phase, CSequence* seq, CSequenceInstance* inst, TrackEvalNode* n, CSequenceBaseTrack* t,
                   float head, float previousHead, float direction, bool evaluated) {
  // Cleared ahead of the keyframe search, so the node names no nested sequence once the head has
  // left its key.
  if (phase == 1) {
    n->sequenceID = -1;
    n->SetSequence(nullptr);
  }
  KeyframeStore* store = t->ResolvedStore();
  if (store == nullptr) return;
  float speed = seq->playbackSpeed;
  // A negative playback speed turns the direction round; the search below then gets the speed's
  // magnitude and the direction separately.
  float dir = speed < 0 ? -direction : direction;
  speed = std::fabs(speed);
  int32_t first[2], last[2];
  if (!store->GetKeyframesInRange(seq->loopMode, first, last, false, false, speed, seq->length, previousHead, head, dir))
    return;
  const float frame = std::trunc(head);
  float nestedDir = previousHead > head ? -1.0f : 1.0f;
  for (int r = 0; r < 2; ++r) {
    // A negative first index marks an unused range. A range may run downwards, hence the step of
    // -1, and its last index is included.
    if (first[r] < 0) continue;
    const int32_t by = last[r] < first[r] ? -1 : 1;
    for (int32_t i = first[r];; i += by) {
      const Keyframe* k = store->keyframes[size_t(i)];
      auto* key = static_cast<CSequenceTrackKey*>(k->FirstKey());
      CSequence* nested = key != nullptr ? SequenceManager::GetSequence(key->sequence) : nullptr;
      if (nested != nullptr) {
        const float start = k->frame;
        float span = k->length;
        // A stretched key lasts until the next keyframe starts, or to the sequence's end: starting
        // at 10 with the next at 45, its span is 35.
        if (k->stretch)
          span = (size_t(i) + 1 < store->keyframes.size() ? store->keyframes[size_t(i) + 1]->frame : seq->length) - start;
        // The head is compared as a whole frame and the end is exclusive: a key at 10 with length
        // 20 still plays at head 29.7 and stops at 30.
        if (start <= frame && frame < start + span) {
          if (phase == 0) {
            if ((n->scriptSetFlags & 0x1) == 0) n->xorigin += nested->xorigin;
            if ((n->scriptSetFlags & 0x2) == 0) n->yorigin += nested->yorigin;
          } else if (g_nesting < kMaxNesting) {
            n->sequenceID = nested->index;
            n->SetSequence(nested);
            float w = 1;
            // Nested frames per frame of the outer sequence. With the outer at 30 frames per
            // second and the nested speed 60, w is 2, so head 15 in a key starting at 10 gives
            // local head 10. An outer speed of 0 keeps w at 1 and avoids the division.
            if (seq->playbackSpeed != 0) {
              w = nested->playbackSpeed;
              if (seq->playbackSpeedType == kSpeedFramesPerSecond) w /= seq->playbackSpeed;
            }
            const float local = (std::clamp(head, start, start + span) - start) * w;
            const float localPrev = (std::clamp(previousHead, start, start + span) - start) * w;
            const float wrapped = WrapLocal(nested, local, &nestedDir);
            // This and the path steps below must stay named locals: they have to live until the
            // nested walk returns, and temporaries would end before it starts.
            const NestingLevel level;
            const SequencePathStep keyframeStep(k), keyStep(key), nestedStep(nested);
            SequenceEval_UpdateTracks(nested, inst, n->children, n, nested->tracks, wrapped, localPrev, nestedDir,
                                      n->world, evaluated);
          }
        }
      }
      if (i == last[r]) break;
    }
  }
}

}  // namespace

void SequenceEval_SequenceTrack(int phase, CSequence* seq, CSequenceInstance* inst, TrackEvalNode* node,
                                CSequenceBaseTrack* track, float head, float previousHead, float direction,
                                bool evaluated) {
  SequenceTrack(phase, seq, inst, node, track, head, previousHead, direction, evaluated);
}

void SequenceEval_TextTrack(TrackEvalNode* node, CSequenceBaseTrack* track, float head, float length) {
  TextTrack(node, track, head, length);
}

void SequenceEval_UpdateTracks(CSequence* seq, CSequenceInstance* inst, std::vector<TrackEvalNode*>& nodes,
                               TrackEvalNode* parentNode, const std::vector<CSequenceBaseTrack*>& tracks, float head,
                               float previousHead, float direction, const float* world, bool forced) {
  // Nodes are matched to tracks by position among those not skipped: with tracks A, B and C and B
  // disabled, C takes node 1.
  size_t slot = 0;
  for (CSequenceBaseTrack* t : tracks) {
    if (t->IsParameterKind() || t->Disabled()) continue;
    if (slot == nodes.size()) nodes.push_back(new TrackEvalNode(parentNode));
    TrackEvalNode* n = nodes[slot++];
    n->SetTrack(t);
    const SequencePathStep trackStep(t);
    bool evaluated = false;
    if (forced || !(head == n->lastHead)) {
      // Clears just the bits the parent sets without carrying: setMask 0110 with carriedMask 0010
      // leaves 1011 in the low four bits. Root tracks get every bit.
      const uint32_t passMask =
          parentNode == nullptr ? 0xFFFFFFFFu : uint32_t(~parentNode->setMask | parentNode->carriedMask);
      SequenceEval_EvaluateParameterTracks(t, n, passMask, head, seq->length);
      n->lastHead = head;
      evaluated = true;
    }
    if (t->trackType == kTrackSequence)
      SequenceEval_SequenceTrack(0, seq, inst, n, t, head, previousHead, direction, evaluated);
    else if (t->trackType == kTrackGraphic)
      SequenceEval_GraphicTrack(n, inst, t, seq, g_RunFramesLastSecond, direction, previousHead, head);
    else if (t->trackType == kTrackText)
      SequenceEval_TextTrack(n, t, head, seq->length);
    if (evaluated) SequenceEval_ComposeNode(n);
    // Done even when the node was not evaluated, since the incoming world can change while the
    // head stands still. The calls below read n->world, so they must follow it.
    SeqMatrix_Multiply(n->world, n->matrix, world);
    if (t->trackType == kTrackSequence)
      SequenceEval_SequenceTrack(1, seq, inst, n, t, head, previousHead, direction, evaluated);
    if (t->trackType == kTrackAudio) SequenceEval_AudioTrack(seq, inst, n, n->world, head, previousHead, direction, t);
    if (t->trackType == kTrackInstance) SequenceEval_InstanceTrack(seq, inst, n, n->world, head, t);
    if (t->trackType == kTrackParticle) SequenceEval_ParticleTrack(seq, inst, n, n->world, head, t);
    // Passing `evaluated` as `forced` makes the sub-tracks sample again whenever this node did,
    // even if their own last head is the same.
    if (!t->subTracks.empty())
      SequenceEval_UpdateTracks(seq, inst, n->children, n, t->subTracks, head, previousHead, direction, n->world,
                                evaluated);
  }
}
