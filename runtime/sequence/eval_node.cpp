/*
 * Samples a track's parameter sub-tracks at a given head into a TrackEvalNode, then combines that
 * node with its parent. Evaluation records in setMask which parameters were written, and both the
 * text-effect step and the compose step read that mask, so evaluation has to run first. Compose a
 * parent before its children, because a child takes over the values and mask its parent has
 * already combined. Matrices hold 16 floats for row vectors, with the translation in elements 12
 * and 13.
 */
#include "runtime/sequence/eval_node.h"

#include <cmath>
#include <cstring>

#include "runtime/platform/matrix.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/parameter_cache.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_audio_bus.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"

void SeqMatrix_Identity(float* m) {
  std::memset(m, 0, sizeof(float) * 16);
  m[0] = m[5] = m[10] = m[15] = 1;
}

// The whole 4 x 4 product: a script may write any element of a node's matrix,
// and its children see all of them.
void SeqMatrix_Multiply(float* out, const float* a, const float* b) { Matrix_Multiply(out, a, b); }

namespace {

void Apply(float* m, const float* t) {
  // The product goes to a local first because m is also an input, and writing into it directly
  // could overwrite elements still to be read.
  float out[16];
  SeqMatrix_Multiply(out, m, t);
  std::memcpy(m, out, sizeof out);
}
void Translate(float* m, float x, float y) {
  float t[16];
  SeqMatrix_Identity(t);
  t[12] = x;
  t[13] = y;
  Apply(m, t);
}

}  // namespace

// T(-o) x S x R x T(p) in closed form, multiplied onto m.
void SeqMatrix_BuildTransform2D(float* m, float px, float py, float sx, float sy, float rotation, float xo, float yo) {
  // The angle is in degrees and worked out in double before narrowing to float.
  const double a = double(rotation) * M_PI / 180.0;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  float t[16];
  SeqMatrix_Identity(t);
  t[0] = sx * c;
  // With y growing downwards, the minus sign makes positive angles turn counter-clockwise.
  t[1] = -sx * s;
  t[4] = sy * s;
  t[5] = sy * c;
  // This makes the origin land on the position. Take scale (2, 1), rotation 90, origin (3, 4) and
  // position (100, 50): t[0] is 0, t[1] is -2, t[4] is 1 and t[5] is 0, so the translation is (96,
  // 56), and the point (3, 4) maps to (100, 50).
  t[12] = -xo * t[0] - yo * t[4] + px;
  t[13] = -xo * t[1] - yo * t[5] + py;
  Apply(m, t);
}

// A node owns its children, so deleting a root frees the whole tree; nothing else may delete a
// node that is still in a children list. The setters are reused to drop the held track and
// sequence.
TrackEvalNode::~TrackEvalNode() {
  for (TrackEvalNode* c : children) delete c;
  SetTrack(nullptr);
  SetSequence(nullptr);
}

void TrackEvalNode::SetTrack(CSequenceBaseTrack* t) {
  if (t == track) return;
  CSequenceBaseTrack* old = track;
  // The new track is held and stored before the old one is released, so the field never points at
  // something already let go. Both calls can receive null, on clearing and on first use.
  SequenceScript_Hold(t);
  track = t;
  SequenceScript_Release(old);
}

void TrackEvalNode::SetSequence(CSequence* s) {
  if (s == sequence) return;
  CSequence* old = sequence;
  SequenceScript_Hold(s);
  sequence = s;
  SequenceScript_Release(old);
}

namespace {

bool Sample(CSequenceBaseTrack* s, int32_t channel, float* into, float head, float length) {
  // The value comes from the track at the end of the link chain, not from s. The callers below
  // ignore the returned bool.
  CSequenceBaseTrack* last = s->LastLinked();
  return ParameterTrack_GetValue(last, channel, into, head, length);
}

void SampleColour(CSequenceBaseTrack* s, uint32_t initial, float* rgba, float head, float length) {
  CSequenceBaseTrack* last = s->LastLinked();
  uint32_t colour = initial;
  ColourTrack_GetValue(last, &colour, head, length);
  // Byte 0 fills rgba[0] and byte 3 fills rgba[3]: 0x80FF0033 gives 0.2, 0, 1 and about 0.502.
  for (int i = 0; i < 4; ++i) rgba[i] = float(double((colour >> (8 * i)) & 0xFFu) / 255.0);
}

// A colour parameter into a colour integer and its alpha (byte 3 / 255).
void SampleColourWord(CSequenceBaseTrack* s, uint32_t* colour, float* alpha, float head, float length) {
  // Unlike SampleColour there is no starting colour here: the colour already in the node is passed
  // in.
  CSequenceBaseTrack* last = s->LastLinked();
  ColourTrack_GetValue(last, colour, head, length);
  *alpha = float(double((*colour >> 24) & 0xFFu) / 255.0);
}

}  // namespace

void SequenceEval_EvaluateParameterTracks(CSequenceBaseTrack* t, TrackEvalNode* n, uint32_t passMask, float head,
                                          float length) {
  // The origin is cleared on each pass and its bit is cut from the mask below, so an old origin
  // never lingers. Other fields keep their last value when no sub-track writes them.
  n->xorigin = n->yorigin = 0;
  const uint64_t mask = uint64_t(passMask) & ~(uint64_t(1) << kParamOrigin);
  n->setMask = 0;
  // Bits carried from the last pass survive only where passMask allows. That mask has 32 bits, so
  // parameters numbered 32 and up are never carried over.
  uint64_t carried = n->carriedMask & mask;
  n->scriptSetFlags = 0;
  for (CSequenceBaseTrack* s : t->subTracks) {
    if (!s->IsParameterKind() || s->Disabled()) continue;
    const int32_t id = s->subType;
    // The & 63 keeps the shift within the 64-bit word; larger ids wrap onto lower bits.
    const uint64_t bit = uint64_t(1) << (uint32_t(id) & 63);
    // A deferred sub-track is sampled once, then skipped while its bit stays carried, leaving the
    // field as it is, even if a script changed it. It also gives way to a sub-track of the same id
    // that has already written in this pass. An ordinary sub-track clears the bit, so the deferred
    // one can be sampled again later.
    if (s->deferred) {
      if ((carried & bit) != 0) continue;
      if ((n->setMask & bit) == 0) carried |= bit;
      if ((n->setMask & bit) != 0) continue;
    } else {
      carried &= ~bit;
    }
    const bool real = s->trackType == kTrackReal, colour = s->trackType == kTrackColour;
    bool wrote = true;
    switch (id) {
      // The comma expression discards Sample's result, so the parameter counts as written whenever
      // the track has the right value type.
      case kParamGain: wrote = real && (Sample(s, 0, &n->gain, head, length), true); break;
      case kParamPitch: wrote = real && (Sample(s, 0, &n->pitch, head, length), true); break;
      case kParamFalloff:
        if ((wrote = real)) {
          Sample(s, 0, &n->falloffRef, head, length);
          Sample(s, 1, &n->falloffMax, head, length);
          Sample(s, 2, &n->falloffFactor, head, length);
        }
        break;
      case kParamRotation: wrote = real && (Sample(s, 0, &n->rotation, head, length), true); break;
      case kParamBlendAdd:
        if ((wrote = colour)) SampleColour(s, 0, n->coloradd, head, length);
        break;
      case kParamBlendMultiply:
        if ((wrote = colour)) SampleColour(s, 0xFFFFFFFFu, n->colormultiply, head, length);
        break;
      case kParamPosition:
        if ((wrote = real)) {
          Sample(s, 0, &n->posx, head, length);
          Sample(s, 1, &n->posy, head, length);
        }
        break;
      case kParamScale:
        if ((wrote = real)) {
          Sample(s, 0, &n->scalex, head, length);
          Sample(s, 1, &n->scaley, head, length);
        }
        break;
      case kParamOrigin:
        if ((wrote = real)) {
          Sample(s, 0, &n->xorigin, head, length);
          Sample(s, 1, &n->yorigin, head, length);
        }
        break;
      case kParamImageSpeed:
        if ((wrote = real)) {
          Sample(s, 0, &n->imagespeed, head, length);
          n->scriptSetFlags |= 0x4;
          // -1 means no progress was worked out. For instance and graphic tracks with a keyframe
          // under the head, the speed is integrated from that keyframe's frame to the head, say
          // from 10 to 25, so speed changes along the way count.
          n->imageProgress = -1;
          if (t->trackType == kTrackInstance || t->trackType == kTrackGraphic) {
            KeyframeStore* store = t->ResolvedStore();
            const int32_t at = store != nullptr ? store->GetKeyframeIndexAt(head, length) : -1;
            if (at >= 0)
              ParameterTrack_IntegrateChannel(s, 0, &n->imageProgress, store->keyframes[size_t(at)]->frame, head);
          }
        }
        break;
      case kParamImageIndex:
        if ((wrote = real)) {
          Sample(s, 0, &n->imageindex, head, length);
          n->scriptSetFlags |= 0x8;
        }
        break;
      case kParamFrameSize:
        if ((wrote = real)) {
          Sample(s, 0, &n->frameSize[0], head, length);
          Sample(s, 1, &n->frameSize[1], head, length);
        }
        break;
      case kParamCharacterSpacing: wrote = real && (Sample(s, 0, &n->characterSpacing, head, length), true); break;
      case kParamLineSpacing: wrote = real && (Sample(s, 0, &n->lineSpacing, head, length), true); break;
      case kParamParagraphSpacing: wrote = real && (Sample(s, 0, &n->paragraphSpacing, head, length), true); break;
      case 24: wrote = real && (Sample(s, 0, &n->textEffects.thickness, head, length), true); break;
      case 25:
        if ((wrote = colour))
          SampleColourWord(s, &n->textEffects.coreColour, &n->textEffects.coreAlpha, head, length);
        break;
      case 26: wrote = real && (Sample(s, 0, &n->textEffects.glowStart, head, length), true); break;
      case 27: wrote = real && (Sample(s, 0, &n->textEffects.glowEnd, head, length), true); break;
      case 28:
        if ((wrote = colour))
          SampleColourWord(s, &n->textEffects.glowColour, &n->textEffects.glowAlpha, head, length);
        break;
      case 29: wrote = real && (Sample(s, 0, &n->textEffects.outlineDist, head, length), true); break;
      case 30:
        if ((wrote = colour))
          SampleColourWord(s, &n->textEffects.outlineColour, &n->textEffects.outlineAlpha, head, length);
        break;
      case 31: wrote = real && (Sample(s, 0, &n->textEffects.shadowSoftness, head, length), true); break;
      case 32:
        if ((wrote = real)) {
          Sample(s, 0, &n->textEffects.shadowOffsetX, head, length);
          Sample(s, 1, &n->textEffects.shadowOffsetY, head, length);
        }
        break;
      case 33:
        if ((wrote = colour))
          SampleColourWord(s, &n->textEffects.shadowColour, &n->textEffects.shadowAlpha, head, length);
        break;
      default:
        // Audio-effect sub-tracks drive their bus or effect, not the node.
        if (id >= kParamAudioEffectFirst && id <= kParamAudioEffectLast) SequenceEval_AudioEffectTrack(s, head, length);
        wrote = false;
    }
    // A sub-track of the wrong value type or an unhandled id leaves no bit, so later steps do not
    // treat its field as set.
    if (wrote) n->setMask |= bit;
  }
  n->carriedMask = carried & mask;
}

// These bounds must match the numbered cases in the switch above.
constexpr int32_t kParamTextEffectFirst = 24, kParamTextEffectLast = 33;

// Which effects the written text-effect values switch on.
void SequenceEval_TextEffectFlags(TrackEvalNode* n) {
  TrackEvalTextEffects& e = n->textEffects;
  auto set = [&](int32_t id) { return ((n->setMask >> id) & 1) != 0; };
  // Without a text-effect value the three effect flags stay as they are (a
  // script may have set them).
  e.effectsEnabled = false;
  // Builds a mask of bits 24 to 33: all bits below 34, minus those below 24.
  const uint64_t all = ((uint64_t(1) << (kParamTextEffectLast + 1)) - 1) & ~((uint64_t(1) << kParamTextEffectFirst) - 1);
  if ((n->setMask & all) == 0) return;
  // A written value switches an effect on only if it differs from neutral; for the core colour
  // that is full white with alpha 1. Glow, outline and shadow colours alone switch nothing on.
  e.effectsEnabled = (set(24) && e.thickness != 0) || (set(25) && (e.coreColour != 0xFFFFFFFFu || e.coreAlpha != 1));
  e.glowEnabled = (set(26) && e.glowStart != 0) || (set(27) && e.glowEnd != 0);
  e.outlineEnabled = set(29) && e.outlineDist != 0;
  e.dropShadowEnabled =
      (set(31) && e.shadowSoftness != 0) || (set(32) && (e.shadowOffsetX != 0 || e.shadowOffsetY != 0));
  if (e.glowEnabled || e.outlineEnabled || e.dropShadowEnabled) e.effectsEnabled = true;
}


void SequenceEval_ComposeNode(TrackEvalNode* n) {
  SeqMatrix_Identity(n->matrix);
  SeqMatrix_BuildTransform2D(n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin, n->yorigin);
  TrackEvalNode* p = n->parent;
  if (p == nullptr) return;
  // The parent's own transform begins by subtracting its origin; this adds it back for the child.
  // With a parent origin of (3, 4), the child's translation grows by (3, 4).
  if (p->track == nullptr || (p->track->traits & 1) == 0) Translate(n->matrix, p->xorigin, p->yorigin);
  // Must be computed before the masks are merged on the next line, or no parameter would look
  // parent-only and nothing would be copied.
  const uint64_t onlyParent = p->setMask & ~n->setMask;
  n->setMask |= p->setMask;
  auto has = [&](int32_t id) { return (n->setMask >> id) & 1; };
  auto copy = [&](int32_t id) { return (onlyParent >> id) & 1; };
  if (has(kParamBlendMultiply))
    for (int i = 0; i < 4; ++i)
      n->colormultiply[i] = copy(kParamBlendMultiply) ? p->colormultiply[i] : n->colormultiply[i] * p->colormultiply[i];
  if (has(kParamBlendAdd))
    for (int i = 0; i < 4; ++i) n->coloradd[i] = copy(kParamBlendAdd) ? p->coloradd[i] : n->coloradd[i] + p->coloradd[i];
  auto mul = [&](int32_t id, float& mine, float theirs) {
    // A parameter only the parent set is copied; otherwise the two are multiplied. Parent gain 0.5
    // with child gain 0.8 gives 0.4, and with no child gain gives 0.5. If only the child set it,
    // the parent's field still takes part.
    if (has(id)) mine = copy(id) ? theirs : mine * theirs;
  };
  mul(kParamGain, n->gain, p->gain);
  mul(kParamPitch, n->pitch, p->pitch);
  mul(kParamFalloff, n->falloffRef, p->falloffRef);
  mul(kParamFalloff, n->falloffMax, p->falloffMax);
  mul(kParamFalloff, n->falloffFactor, p->falloffFactor);
  mul(kParamImageSpeed, n->imagespeed, p->imagespeed);
  // Image indices add up instead: parent 2 and child 3 give 5.
  if (has(kParamImageIndex)) n->imageindex = copy(kParamImageIndex) ? p->imageindex : n->imageindex + p->imageindex;
}

float SpriteFramesTrack_GetImageIndexAt(CSequenceBaseTrack* track, float head) {
  KeyframeStore* store = track->keyframeStore;
  if (store == nullptr) return -1;
  Keyframe* k = nullptr;
  Keyframe* k2 = nullptr;
  store->GetKeyframesAt(head, &k, &k2);
  auto image = [](Keyframe* f) {
    auto* key = f != nullptr ? static_cast<CSpriteFramesTrackKey*>(f->FirstKey()) : nullptr;
    return key;
  };
  CSpriteFramesTrackKey* a = image(k);
  CSpriteFramesTrackKey* b = image(k2);
  // -1 tells the caller there is no image at this head; a missing store gives the same.
  if (a == nullptr && b == nullptr) return -1;
  if (a == nullptr) return float(b->imageIndex);
  // Moves evenly between the two keyframes: from image 0 at frame 10 to image 5 at frame 20, head
  // 14 gives 2.
  if (b != nullptr)
    return float(a->imageIndex) + float(b->imageIndex - a->imageIndex) * (head - k->frame) / (k2->frame - k->frame);
  // With no next keyframe, the fraction of the current one is added: image 7 at frame 30 with
  // length 4 gives 7.75 at head 33. A length of 0 counts as one frame, which also avoids dividing
  // by zero.
  const float end = k->length == 0 ? k->frame + 1 : k->frame + k->length;
  return float(a->imageIndex) + (head - k->frame) / (end - k->frame);
}
