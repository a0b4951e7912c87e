// Once per step: layer scrolling and the self-animating elements (backgrounds,
// sprites, tilemaps).
#include <cmath>

#include "runtime/platform/game_timer.h"
#include "runtime/run/room.h"
#include "runtime/world/background.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

namespace {
float Wrap(float index, int32_t count) {
  const float c = float(count);
  if (index >= c) return index - c;
  if (index < 0) return index + c;
  return index;
}
}  // namespace

void CRoom::StepLayers() {
  for (CLayer* layer = layerHead; layer != nullptr; layer = layer->next) {
    const float fps = float(g_GameTimer.GetFPS());
    layer->x += layer->hspeed;
    layer->y += layer->vspeed;
    for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
      const int32_t kind = LayerElement_Kind(e->kind);
      if (kind == LAYER_ELEMENT_BACKGROUND) {
        LayerBackground* bg = static_cast<CLayerBackgroundElement*>(e)->background;
        if (bg == nullptr) continue;
        if (bg->speedType == 1) bg->imageIndex += bg->imageSpeed;
        else if (fps != 0) bg->imageIndex += bg->imageSpeed / fps;
        bg->imageIndex = Wrap(bg->imageIndex, Layer_SpriteFrameCount(bg->spriteIndex));
      } else if (kind == LAYER_ELEMENT_INSTANCE) {
        // Deactivated instances sit at the tail of a room layer: nothing animates after them.
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst != nullptr && (inst->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0 && layer->type == LAYER_TYPE_ROOM) break;
      } else if (kind == LAYER_ELEMENT_SPRITE) {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        CSprite* sprite = Sprite_Get(s->spriteIndex);
        // A sprite whose frames come from its sequence moves the sequence's head
        // at the sprite's own speed (in frames a second, none while the rate is
        // 0; the speed factor is the head's direction) and shows its key's frame.
        if (sprite != nullptr && sprite->sequence != nullptr && g_SpriteSequenceHooks.advanceElement != nullptr) {
          const float per = sprite->playbackSpeedType != 0 ? 1.0f : fps;
          const float frames = per != 0 ? sprite->playbackSpeed / per * s->imageSpeed : 0.0f;
          if (g_SpriteSequenceHooks.advanceElement(sprite->sequence, frames, fps, s->imageSpeed, &s->animTime,
                                                   &s->animSpeedFactor, &s->imageIndex, s->id)) {
            continue;
          }
        }
        if (sprite != nullptr && fps != 0) {
          const float per = sprite->playbackSpeedType != 0 ? 1.0f : fps;
          s->imageIndex += sprite->playbackSpeed / per * s->imageSpeed;
        }
        s->imageIndex = Wrap(s->imageIndex, Layer_SpriteFrameCount(s->spriteIndex));
      } else if (kind == LAYER_ELEMENT_TILEMAP) {
        auto* t = static_cast<CLayerTilemapElement*>(e);
        const TilesetAnimation* set = Background_Get(t->tileset);
        if (set == nullptr || set->frameCount <= 0 || set->frameTimeUs == 0 || fps == 0) continue;
        t->animFrame = float(double(t->animFrame) + 1000000.0 / double(set->frameTimeUs) / double(fps));
        t->animFrame = std::fmod(t->animFrame, float(set->frameCount));
      }
    }
  }
}
