#include "runtime/run/layer_cover.h"

#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tiled_cover.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/rvalue.h"

namespace {

// As Layer_RunScript takes the value: nothing, or the number -1, runs nothing.
bool HasScript(const RValue& script) {
  const uint32_t kind = RValue_Kind(&script);
  if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return false;
  const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
  return !number || RValue_ToInt32(&script) != -1;
}

// A room layer whose walk runs no code and changes no state beyond its depth:
// no effect methods, shader, scripts or view set-up.
bool Quiet(const CLayer* layer) {
  return layer->type == LAYER_TYPE_ROOM && !(layer->effectEnabled != 0 && EffectInstance_From(&layer->effect) != nullptr) &&
         layer->shader == -1 && !HasScript(layer->scriptBegin) && !HasScript(layer->scriptEnd);
}

// What a background element draws from: its sprite's frame, with the sprite;
// false when it draws nothing at all.
bool Frame(const LayerBackground* b, const CSprite** sprite, TPageEntry** entry) {
  if (b == nullptr || !b->visible) return false;
  *sprite = Sprite_Get(b->spriteIndex);
  *entry = nullptr;
  if (*sprite == nullptr) return true;  // a fill of the colour
  if ((*sprite)->NineSliceActive() || (*sprite)->frameCount < 1) return true;
  *entry = (*sprite)->GetFrameTPE((*sprite)->FrameOf(std::trunc(b->imageIndex)));
  return true;
}

// The scale a background is drawn at (stretched over the room, or its own).
void Scale(const LayerBackground* b, const CSprite* sprite, float* xscale, float* yscale) {
  *xscale = b->xscale;
  *yscale = b->yscale;
  if (b->stretch && g_RunRoom != nullptr && sprite->width > 0 && sprite->height > 0) {
    *xscale = float(g_RunRoom->width) / float(sprite->width);
    *yscale = float(g_RunRoom->height) / float(sprite->height);
  }
}

// A resident page of the game data or of a loaded group (not lent a stand-in).
bool Resident(const TPageEntry* entry) {
  const TexturePage* p = GR_Texture_Lookup(entry->texture);
  return p != nullptr && p->borrowed == 0 && p->texture != nullptr && p->texture->HasGLTexture();
}

// The layer draws only backgrounds, each of which draws without raising or
// saying anything and from a page that is there.
bool DrawsOnlyBackgrounds(const CLayer* layer) {
  if (!Quiet(layer)) return false;
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (!e->visible) continue;
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_BACKGROUND) return false;
    const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
    const CSprite* sprite = nullptr;
    TPageEntry* entry = nullptr;
    if (!Frame(b, &sprite, &entry) || sprite == nullptr) continue;
    if (sprite->NineSliceActive()) return false;  // its drawing raises
    if (entry == nullptr) continue;
    // (A frame of no size is given one by its first draw.)
    if (entry->cropWidth == 0 || entry->cropHeight == 0) return false;
    float xscale, yscale;
    Scale(b, sprite, &xscale, &yscale);
    if (!Resident(entry) || !GR_TPE_TiledDrawIsQuiet(entry, b->htiled != 0, b->vtiled != 0, layer->x, layer->y,
                                                     xscale, yscale)) {
      return false;
    }
  }
  return true;
}

// Drawn by the walk, but drawing nothing and running nothing.
bool Inert(const CLayer* layer, int32_t mask) {
  if (!layer->visible || (layer->type & mask) == 0) return true;
  if (!Quiet(layer)) return false;
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->visible) return false;
  }
  return true;
}

// The layer's first drawing covers the viewport whole, before its own begin
// script or anything else of it runs.
bool Covers(const CLayer* layer) {
  if (!layer->visible || layer->type != LAYER_TYPE_ROOM || HasScript(layer->scriptBegin) || layer->shader != -1 ||
      (layer->effectEnabled != 0 && EffectInstance_From(&layer->effect) != nullptr)) {
    return false;
  }
  const CLayerElementBase* e = layer->elementHead;
  while (e != nullptr && !e->visible) e = e->next;
  if (e == nullptr || LayerElement_Kind(e->kind) != LAYER_ELEMENT_BACKGROUND || e->clipRect != nullptr) return false;
  const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
  const CSprite* sprite = nullptr;
  TPageEntry* entry = nullptr;
  if (!Frame(b, &sprite, &entry) || sprite == nullptr || entry == nullptr || sprite->NineSliceActive()) return false;
  float xscale, yscale;
  Scale(b, sprite, &xscale, &yscale);
  // The depth its draw will stand at, as the walk sets it.
  const float depth = GR_ClampDepth(GR_DepthOverrideOn() ? GR_DepthOverrideValue() : float(layer->depth));
  return GR_TPE_TiledCoversViewport(entry, b->htiled != 0, b->vtiled != 0, b->blend, layer->x, layer->y, xscale,
                                    yscale, b->alpha, depth);
}

}  // namespace

bool Layer_PassCovered(CLayer* layer, int32_t mask) {
  if (layer->type != LAYER_TYPE_ROOM || !DrawsOnlyBackgrounds(layer)) return false;
  const CLayer* next = layer->prev;  // the walk goes from the deepest layer on
  while (next != nullptr && Inert(next, mask)) next = next->prev;
  if (next == nullptr || (next->type & mask) == 0 || !Covers(next)) return false;
  // A page asked for may bring its whole group in: that is done as before.
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (!e->visible) continue;
    const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
    const CSprite* sprite = nullptr;
    TPageEntry* entry = nullptr;
    if (!Frame(b, &sprite, &entry) || entry == nullptr) continue;
    float xscale, yscale;
    Scale(b, sprite, &xscale, &yscale);
    if (std::fabs(xscale) >= 0.0001f && std::fabs(yscale) >= 0.0001f) GR_Texture_Get(entry->texture, false, false, false, true);
  }
  return true;
}
