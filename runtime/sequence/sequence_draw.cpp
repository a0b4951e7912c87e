#include "runtime/sequence/sequence_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_clip_states.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/sequence_sprite_events.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/matrices.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_draw.h"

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
    const float image =
        SpriteSequence_ImageIndexAt(sprite->sequence, SpriteSequence_LocalTime(seq, sprite->sequence, time, gameSpeed));
    if (image >= 0) return std::min(std::floor(image), float(frames - 1));
  }
  const float outer = FramesPerStep(seq->playbackSpeed, seq->playbackSpeedType, gameSpeed);
  const float rate = outer != 0 ? FramesPerStep(sprite->playbackSpeed, sprite->playbackSpeedType, gameSpeed) / outer : 0;
  float local = time * rate;
  if ((n->scriptSetFlags & 0x4) != 0 && n->imageProgress >= 0) local = rate * n->imageProgress;
  const float wrapped = std::fmod(std::floor(local), float(frames));
  return wrapped < 0 ? wrapped + float(frames) : wrapped;
}

uint32_t Tint(uint32_t blend, const TrackEvalNode* n) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const float channel = float((blend >> (8 * c)) & 0xFFu) * (n->colormultiply[c] + n->coloradd[c]);
    out |= uint32_t(std::clamp(channel, 0.0f, 255.0f)) << (8 * c);
  }
  return out;
}

// Each node was evaluated at its own timeline's head (nested sequences play at
// their local time), which is the head it draws at.
void DrawGraphic(const TrackEvalNode* n, const CSequence* seq, const DrawContext& ctx) {
  const float head = n->lastHead;
  const CSprite* sprite = Sprite_Get(n->spriteIndex);
  KeyframeStore* store = n->track->ResolvedStore();
  if (sprite == nullptr || store == nullptr) return;
  const int32_t at = store->GetKeyframeIndexAt(head, seq->length);
  if (at < 0) return;
  const float* m = n->world;
  // The sprite's origin pixel in the node's space lands where the sprite is drawn.
  const float ox = float(sprite->originX), oy = float(sprite->originY);
  const float x = ox * m[0] + oy * m[4] + m[12];
  const float y = ox * m[1] + oy * m[5] + m[13];
  float xscale = std::sqrt(m[0] * m[0] + m[1] * m[1]);
  float yscale = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  const float angle = float(-std::atan2(double(m[1]), double(m[0])) * 180.0 / M_PI);
  if (m[0] * m[5] - m[1] * m[4] < 0) yscale = -yscale;  // mirrored
  const float alpha = std::clamp((n->colormultiply[3] + n->coloradd[3]) * ctx.alpha, 0.0f, 1.0f);
  sprite->Draw(Tint(ctx.blend, n), ImageIndex(n, sprite, seq, store, at, head, ctx.gameSpeed), x, y, xscale, yscale,
               angle, alpha);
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
// transform for the call, and the draw state its font, alignment and colour.
void DrawText(const TrackEvalNode* n, const CSequence* seq, const DrawContext& ctx) {
  KeyframeStore* store = n->track->ResolvedStore();
  if (store == nullptr) return;
  const int32_t at = store->GetKeyframeIndexAt(n->lastHead, seq->length);
  if (at < 0) return;
  const auto* key = static_cast<const CTextTrackKey*>(store->keyframes[size_t(at)]->FirstKey());
  if (key == nullptr || key->text.empty()) return;
  float saved[16], placed[16];
  GR_GetMatrix(kMatrixWorld, saved);
  float local[16];
  std::copy(n->world, n->world + 16, local);
  // Node matrices are 2D: keep z and w of the current world.
  local[10] = 1;
  local[15] = 1;
  float full[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += local[r * 4 + k] * saved[k * 4 + c];
      full[r * 4 + c] = s;
    }
  std::copy(full, full + 16, placed);
  const int32_t font = GR_Text_GetFont(), halign = GR_Text_GetHAlign(), valign = GR_Text_GetVAlign();
  const uint32_t colour = GR_Draw_GetColour();
  const float alpha = GR_Draw_GetAlpha();
  GR_SetMatrix(kMatrixWorld, placed);
  GR_Text_SetFont(key->fontIndex);
  GR_Text_SetAlign(key->alignment & 0xFF, (key->alignment >> 8) & 0xFF);
  GR_Draw_SetColour(Tint(ctx.blend, n));
  GR_Draw_SetAlpha(std::clamp((n->colormultiply[3] + n->coloradd[3]) * ctx.alpha, 0.0f, 1.0f));
  const int32_t wrapWidth = key->wrap ? int32_t(n->frameSize[0]) : -1;
  // The node's effects stand in for the font's own for this one text.
  CFontKw* current = Font_Current();
  const bool ownEffects = current != nullptr && n->textEffects.effectsEnabled;
  FontEffects fontEffects;
  if (ownEffects) {
    fontEffects = current->Effects();
    current->Effects() = NodeEffects(n->textEffects);
  }
  GR_Text_Draw(key->text.c_str(), -1, wrapWidth, 0, 0);
  if (ownEffects) current->Effects() = fontEffects;
  GR_Draw_SetAlpha(alpha);
  GR_Draw_SetColour(colour);
  GR_Text_SetAlign(halign, valign);
  GR_Text_SetFont(font);
  GR_SetMatrix(kMatrixWorld, saved);
}

void DrawNodes(const std::vector<TrackEvalNode*>& nodes, const CSequence* seq, const DrawContext& ctx, int depth);

const TrackEvalNode* ChildOfType(const TrackEvalNode* n, int32_t type) {
  for (const TrackEvalNode* c : n->children)
    if (c->track != nullptr && c->track->trackType == type) return c;
  return nullptr;
}

// The subject shows only where the mask covers (and where every enclosing clip
// lets it). A clip met while a mask is drawn adds its subject's shape to that mask.
void DrawClipMask(const TrackEvalNode* n, const CSequence* seq, const DrawContext& ctx, int depth) {
  const TrackEvalNode* mask = ChildOfType(n, kTrackClipMaskMask);
  const TrackEvalNode* subject = ChildOfType(n, kTrackClipMaskSubject);
  if (subject == nullptr) return;
  if (SequenceClip_InMask()) {
    DrawNodes(subject->children, seq, ctx, depth + 1);
    return;
  }
  SequenceClip_BeginMask();
  if (mask != nullptr) DrawNodes(mask->children, seq, ctx, depth + 1);
  SequenceClip_BeginSubject();
  DrawNodes(subject->children, seq, ctx, depth + 1);
  SequenceClip_BeginUnmask();
  if (mask != nullptr) DrawNodes(mask->children, seq, ctx, depth + 1);
  SequenceClip_End();
}

void DrawNodes(const std::vector<TrackEvalNode*>& nodes, const CSequence* seq, const DrawContext& ctx, int depth) {
  if (depth > 32) return;
  for (const TrackEvalNode* n : nodes) {
    if (n->track == nullptr || n->track->Invisible()) continue;
    if (n->track->trackType == kTrackClipMask) {
      DrawClipMask(n, seq, ctx, depth);
      continue;
    }
    if (n->track->trackType == kTrackGraphic && n->spriteIndex >= 0) DrawGraphic(n, seq, ctx);
    if (n->track->trackType == kTrackText) DrawText(n, seq, ctx);
    if (n->track->trackType == kTrackParticle) SequenceParticles_Draw(n);
    // A sequence track's nested nodes draw only while one of its keys is active.
    if (n->track->trackType == kTrackSequence && n->sequence == nullptr) continue;
    DrawNodes(n->children, n->sequence != nullptr ? n->sequence : seq, ctx, depth + 1);
  }
}

}  // namespace

void Sequence_DrawInstance(const CSequenceInstance* instance, uint32_t blend, float alpha, double gameSpeed) {
  if (instance == nullptr) return;
  const CSequence* seq = SequenceManager::GetSequence(instance->sequenceIndex);
  if (seq == nullptr) return;
  DrawContext ctx{blend, alpha, gameSpeed > 0 ? gameSpeed : 60};
  DrawNodes(instance->roots, seq, ctx, 0);
}
