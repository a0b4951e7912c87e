#include "runtime/sequence/sequence_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/real_to_int.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_clip_states.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/sequence_sprite_events.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/gfx/matrices.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/layer_text_draw.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/value/instance.h"

namespace {

struct DrawContext {
  uint32_t blend;
  float alpha;
  double gameSpeed;
};

float FramesPerStep(float speed, int32_t type, double gameSpeed) {
  return type == 1 ? speed : float(double(speed) / gameSpeed);
}

// The frame of a graphic key's sprite at `head`: its own animation from the
// key's start, or the node's image index when a track sets it.
float ImageIndex(const TrackEvalNode* n, const CSprite* sprite, const CSequence* seq, const KeyframeStore* store,
                 int32_t at, float head, double gameSpeed) {
  const int32_t frames = std::max(sprite->frameCount, 1);
  if ((n->scriptSetFlags & 0x8) != 0)
    return n->imageindex < 0 ? 0.0f : std::min(std::floor(n->imageindex), float(frames - 1));
  if (frames < 2) return 0;
  const Keyframe* k = store->keyframes[size_t(at)];
  float span = k->length;
  if (k->stretch)
    span = (size_t(at) + 1 < store->keyframes.size() ? store->keyframes[size_t(at) + 1]->frame : seq->length) -
           k->frame - 1;
  float time = std::clamp(head - k->frame, 0.0f, std::max(span, 0.0f));
  if (sprite->sequence != nullptr) {
    // The sprite's own sequence picks the frame at its own time.
    if ((n->scriptSetFlags & 0x4) != 0 && n->imageProgress >= 0) time = n->imageProgress;
    // Drawn at the two sequences' rates per game step.
    const CSequence* own = sprite->sequence;
    const float outer = FramesPerStep(seq->playbackSpeed, seq->playbackSpeedType, gameSpeed);
    const float rate = outer != 0 ? FramesPerStep(own->playbackSpeed, own->playbackSpeedType, gameSpeed) / outer : 0;
    const float image = SpriteSequence_ImageIndexAt(own, SpriteSequence_Wrap(own, time * rate));
    if (image >= 0) return std::min(std::floor(image), float(frames - 1));
  }
  const float outer = FramesPerStep(seq->playbackSpeed, seq->playbackSpeedType, gameSpeed);
  const float rate = outer != 0 ? FramesPerStep(sprite->playbackSpeed, sprite->playbackSpeedType, gameSpeed) / outer : 0;
  float local = time * rate;
  if ((n->scriptSetFlags & 0x4) != 0 && n->imageProgress >= 0) local = rate * n->imageProgress;
  const float wrapped = std::fmod(std::floor(local), float(frames));
  return wrapped < 0 ? wrapped + float(frames) : wrapped;
}

// A node's alpha times the element's, at most 1 (graphic tracks also at least 0).
float NodeAlpha(const TrackEvalNode* n, float elementAlpha) {
  return std::min((n->colormultiply[3] + n->coloradd[3]) * elementAlpha, 1.0f);
}

uint32_t Tint(uint32_t blend, const TrackEvalNode* n) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const float channel = float((blend >> (8 * c)) & 0xFFu) * (n->colormultiply[c] + n->coloradd[c]);
    out |= Real_ToUint32(std::clamp(channel, 0.0f, 255.0f)) << (8 * c);  // no number: 0
  }
  return out;
}

// Drawing in a node's space: for the scope the world matrix is the node's (a 2D
// matrix, so z and w of the current world pass through) times the current one.
class NodeWorld {
 public:
  explicit NodeWorld(const float node[16]) {
    GR_GetMatrix(kMatrixWorld, m_saved);
    float local[16];
    std::copy(node, node + 16, local);
    local[10] = 1;
    local[15] = 1;
    float placed[16];
    SeqMatrix_Multiply(placed, local, m_saved);
    GR_SetMatrix(kMatrixWorld, placed);
  }
  ~NodeWorld() { GR_SetMatrix(kMatrixWorld, m_saved); }
  NodeWorld(const NodeWorld&) = delete;
  NodeWorld& operator=(const NodeWorld&) = delete;

 private:
  float m_saved[16];
};

// An axis length of a node matrix that differs from 1 (a scaled axis), else 1.
float AxisScale(float a, float b) {
  const float length = std::sqrt(a * a + b * b);
  return length < 0.999f || length > 1.001f ? length : 1.0f;
}

// Each node was evaluated at its own timeline's head (nested sequences play at
// their local time), which is the head it draws at. The sprite is drawn in the
// node's space, sheared as a stretched parent and a turned child make it.
void DrawGraphic(const TrackEvalNode* n, CSequenceBaseTrack* t, const CSequence* seq, const DrawContext& ctx) {
  const float head = n->lastHead;
  const CSprite* sprite = Sprite_Get(n->spriteIndex);
  KeyframeStore* store = t->ResolvedStore();
  if (sprite == nullptr || store == nullptr) return;
  const int32_t at = store->GetKeyframeIndexAt(head, seq->length);
  if (at < 0) return;
  float node[16];
  std::copy(n->world, n->world + 16, node);
  float xscale = 1, yscale = 1;
  if (sprite->NineSliceActive()) {
    // A nine-slice sprite stretches its middle, not its edges: the node's scale
    // goes to the sprite's own scales and leaves the matrix.
    xscale = AxisScale(node[0], node[1]);
    yscale = AxisScale(node[4], node[5]);
    if (xscale > 0 && xscale != 1) node[0] /= xscale, node[1] /= xscale;
    if (yscale > 0 && yscale != 1) node[4] /= yscale, node[5] /= yscale;
  }
  const float alpha = std::max(NodeAlpha(n, ctx.alpha), 0.0f);
  const float image = ImageIndex(n, sprite, seq, store, at, head, ctx.gameSpeed);
  const NodeWorld world(node);
  // The sprite's top-left at the node's origin.
  sprite->Draw(Tint(ctx.blend, n), image, float(sprite->originX) * xscale, float(sprite->originY) * yscale, xscale,
               yscale, 0, alpha);
}

FontEffects NodeEffects(const TrackEvalTextEffects& e) {
  FontEffects fx;
  fx.enabled = e.effectsEnabled;
  fx.thickness = e.thickness;
  fx.coreColour = e.coreColour;
  fx.coreAlpha = e.coreAlpha;
  fx.glowEnable = e.glowEnabled;
  fx.glowStart = e.glowStart;
  fx.glowEnd = e.glowEnd;
  fx.glowColour = e.glowColour;
  fx.glowAlpha = e.glowAlpha;
  fx.outlineEnable = e.outlineEnabled;
  fx.outlineDistance = e.outlineDist;
  fx.outlineColour = e.outlineColour;
  fx.outlineAlpha = e.outlineAlpha;
  fx.dropShadowEnable = e.dropShadowEnabled;
  fx.dropShadowSoftness = e.shadowSoftness;
  fx.dropShadowOffsetX = e.shadowOffsetX;
  fx.dropShadowOffsetY = e.shadowOffsetY;
  fx.dropShadowColour = e.shadowColour;
  fx.dropShadowAlpha = e.shadowAlpha;
  return fx;
}

// A text key drawn in its node's space: the world matrix takes the node's
// transform for the call. The node's frame size and spacings apply where its
// parameter tracks set them; its effects stand in for the font's own.
void DrawText(const TrackEvalNode* n, CSequenceBaseTrack* t, const CSequence* seq, const DrawContext& ctx) {
  KeyframeStore* store = t->ResolvedStore();
  if (store == nullptr) return;
  const int32_t at = store->GetKeyframeIndexAt(n->lastHead, seq->length);
  if (at < 0) return;
  const auto* key = static_cast<const CTextTrackKey*>(store->keyframes[size_t(at)]->FirstKey());
  if (key == nullptr || key->text.empty()) return;
  const auto set = [&](int32_t id) { return ((n->setMask >> id) & 1) != 0; };
  TextItem item;
  item.text = key->text.c_str();
  item.font = key->fontIndex;
  item.colour = Tint(ctx.blend, n);
  item.alignment = key->alignment;
  item.framed = key->wrap;
  item.wrapMode = key->wrapMode;
  item.alpha = NodeAlpha(n, ctx.alpha);
  item.frameWidth = set(kParamFrameSize) ? n->frameSize[0] : -1;
  item.frameHeight = set(kParamFrameSize) ? n->frameSize[1] : -1;
  item.charSpacing = set(kParamCharacterSpacing) ? n->characterSpacing : 0;
  item.lineSpacing = set(kParamLineSpacing) ? n->lineSpacing : 0;
  item.paragraphSpacing = set(kParamParagraphSpacing) ? n->paragraphSpacing : 0;
  // The node's per-character data: its effects, when it switches them on (else
  // the font's own stand).
  const FontEffects effects = NodeEffects(n->textEffects);
  if (n->textEffects.effectsEnabled) item.characterData = &effects;
  const NodeWorld world(n->world);
  Text_DrawItem(item);
}

// The instance the track's active key drives draws itself at its own room
// position, as an instance element would, when it is visible, alive and left
// to the sequence to draw.
void DrawInstanceTrack(const TrackEvalNode* n) {
  constexpr uint32_t kDrawnMask = 0x1100013, kDrawn = 0x1000010;
  CInstance* target = n->instanceID >= 0 ? CInstance_Find(n->instanceID) : nullptr;
  if (target == nullptr || (target->i_flags & kDrawnMask) != kDrawn) return;
  float saved[16], identity[16];
  GR_GetMatrix(kMatrixWorld, saved);
  SeqMatrix_Identity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  Layer_DrawInstanceSelf(target);
  GR_SetMatrix(kMatrixWorld, saved);
}

// The tracks of a list with the nodes the last walk gave them: a node per track
// that is neither a parameter kind nor disabled, in list order. A track the
// walk has not met yet (added since) has no node and draws nothing; nodes past
// the list (of tracks taken out since) are not drawn.
template <typename Fn>
void WithNodes(const std::vector<TrackEvalNode*>& nodes, const std::vector<CSequenceBaseTrack*>& tracks, Fn fn) {
  size_t slot = 0;
  for (CSequenceBaseTrack* t : tracks) {
    if (t->IsParameterKind() || t->Disabled()) continue;
    if (slot == nodes.size()) return;
    if (!fn(t, nodes[slot++])) return;
  }
}

void DrawTracks(const std::vector<TrackEvalNode*>& nodes, const std::vector<CSequenceBaseTrack*>& tracks,
                const CSequence* seq, const DrawContext& ctx, int depth);

// The first sub-track of that kind with its node; null when there is none.
const TrackEvalNode* PartOfType(const TrackEvalNode* n, const CSequenceBaseTrack* t, int32_t type,
                                CSequenceBaseTrack** part) {
  const TrackEvalNode* found = nullptr;
  *part = nullptr;
  WithNodes(n->children, t->subTracks, [&](CSequenceBaseTrack* sub, const TrackEvalNode* node) {
    if (sub->trackType != type) return true;
    *part = sub;
    found = node;
    return false;
  });
  return found;
}

// The subject shows only where the mask covers (and where every enclosing clip
// lets it). A clip met while a mask is drawn adds its subject's shape to that mask.
void DrawClipMask(const TrackEvalNode* n, const CSequenceBaseTrack* t, const CSequence* seq, const DrawContext& ctx,
                  int depth) {
  CSequenceBaseTrack *maskTrack, *subjectTrack;
  const TrackEvalNode* mask = PartOfType(n, t, kTrackClipMaskMask, &maskTrack);
  const TrackEvalNode* subject = PartOfType(n, t, kTrackClipMaskSubject, &subjectTrack);
  if (subject == nullptr) return;
  if (SequenceClip_InMask()) {
    DrawTracks(subject->children, subjectTrack->subTracks, seq, ctx, depth + 1);
    return;
  }
  SequenceClip_BeginMask();
  if (mask != nullptr) DrawTracks(mask->children, maskTrack->subTracks, seq, ctx, depth + 1);
  SequenceClip_BeginSubject();
  DrawTracks(subject->children, subjectTrack->subTracks, seq, ctx, depth + 1);
  SequenceClip_BeginUnmask();
  if (mask != nullptr) DrawTracks(mask->children, maskTrack->subTracks, seq, ctx, depth + 1);
  SequenceClip_End();
}

void DrawTracks(const std::vector<TrackEvalNode*>& nodes, const std::vector<CSequenceBaseTrack*>& tracks,
                const CSequence* seq, const DrawContext& ctx, int depth) {
  if (depth > 32) return;
  WithNodes(nodes, tracks, [&](CSequenceBaseTrack* t, const TrackEvalNode* n) {
    if (t->Invisible()) return true;
    if (t->trackType == kTrackClipMask) {
      DrawClipMask(n, t, seq, ctx, depth);
      return true;
    }
    if (t->trackType == kTrackGraphic && n->spriteIndex >= 0) DrawGraphic(n, t, seq, ctx);
    if (t->trackType == kTrackText) DrawText(n, t, seq, ctx);
    if (t->trackType == kTrackParticle) SequenceParticles_Draw(n, Tint(ctx.blend, n), NodeAlpha(n, ctx.alpha));
    if (t->trackType == kTrackInstance) DrawInstanceTrack(n);
    // A sequence track's nested tracks draw only while one of its keys is active.
    if (t->trackType == kTrackSequence) {
      if (n->sequence != nullptr) DrawTracks(n->children, n->sequence->tracks, n->sequence, ctx, depth + 1);
      return true;
    }
    DrawTracks(n->children, t->subTracks, seq, ctx, depth + 1);
    return true;
  });
}

}  // namespace

void Sequence_DrawInstance(const CSequenceInstance* instance, uint32_t blend, float alpha, double gameSpeed) {
  if (instance == nullptr) return;
  const CSequence* seq = SequenceManager::GetSequence(instance->sequenceIndex);
  if (seq == nullptr) return;
  DrawContext ctx{blend, alpha, gameSpeed > 0 ? gameSpeed : 60};
  DrawTracks(instance->roots, seq->tracks, seq, ctx, 0);
}
