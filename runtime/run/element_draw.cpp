#include "runtime/run/element_draw.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/event.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {
constexpr uint32_t kDrawableMask = 0x100013;  // destroyed-kept, deactivated, marked, visible
constexpr uint32_t kDrawable = 0x10;           // visible only
constexpr uint32_t kDrawnBySequence = 0x1800000;

// The whole target in one colour, whatever the camera and depth say.
void FillTarget(uint32_t colour) {
  float world[16], view[16], projection[16], identity[16];
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  Matrix_BuildIdentity(identity);
  GR_SetMatrices(identity, identity, identity);
  g_States.SaveStates();
  g_States.SetRenderState(kRS_CullMode, 0);
  g_States.SetRenderState(kRS_FogEnable, 0);
  const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  if (Shader_GetRequestedShader() != nullptr && white != nullptr) {
    auto* v = static_cast<VertexTCP*>(
        Graphics::AllocVerts(kPrimTriangleStrip, white->texture, kLayoutTextureColourPosition, 4));
    v[0] = {0, 0, colour, -1, -1, 1};
    v[1] = {0, 1, colour, -1, 1, 1};
    v[2] = {1, 0, colour, 1, -1, 1};
    v[3] = {1, 1, colour, 1, 1, 1};
  } else {
    auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, kLayoutPositionColour, 4));
    v[0] = {-1, -1, 1, colour};
    v[1] = {-1, 1, 1, colour};
    v[2] = {1, -1, 1, colour};
    v[3] = {1, 1, 1, colour};
  }
  Graphics::Flush();
  GR_SetMatrices(world, view, projection);
  g_States.RestoreStates(false);
}
}  // namespace

void Layer_DrawBackground(const float*, const CLayer* layer, CLayerBackgroundElement* element) {
  const LayerBackground* b = element->background;
  if (b == nullptr || !b->visible) return;
  const CSprite* sprite = Sprite_Get(b->spriteIndex);
  if (sprite == nullptr) {
    FillTarget(Colour_WithAlpha(b->blend, Colour_AlphaToByte(b->alpha)));
    return;
  }
  if (sprite->frameCount < 1) return;
  float xscale = b->xscale, yscale = b->yscale;
  if (b->stretch && g_RunRoom != nullptr && sprite->width > 0 && sprite->height > 0) {
    xscale = float(g_RunRoom->width) / float(sprite->width);
    yscale = float(g_RunRoom->height) / float(sprite->height);
  }
  // Backgrounds are placed by their top-left corner, whatever the sprite's origin.
  TPageEntry* entry = sprite->GetFrameTPE(sprite->FrameOf(std::trunc(b->imageIndex)));
  if (entry == nullptr) return;
  GR_TPE_Draw_Tiled(entry, b->htiled != 0, b->vtiled != 0, b->blend, 0, 0, layer->x, layer->y, xscale, yscale,
                    b->alpha);
}

void Layer_DrawInstance(CLayerInstanceElement* element) {
  CInstance* inst = element->instance;
  if (inst == nullptr || (inst->i_flags & kDrawableMask) != kDrawable) return;
  if ((inst->i_flags & kDrawnBySequence) == kDrawnBySequence || inst->i_object == nullptr) return;
  if (inst->i_object->HasEvent(8, 0)) {
    Instance_PerformEvent(inst, inst, 8, 0);
    return;
  }
  const CSprite* sprite = Sprite_Get(inst->i_spriteindex);
  if (sprite == nullptr) return;
  if ((inst->i_flags & INSTANCE_FLAG_SIMPLE_DRAW) != 0) sprite->DrawSimpleInstance(inst);
  else sprite->DrawInstance(inst);
}

void Layer_DrawTileBatch(const float*, const CLayer*, CLayerTileBatchElement*) {}
void Layer_DrawSprite(const CLayer* layer, CLayerSpriteElement* e) {
  const CSprite* sprite = Sprite_Get(e->spriteIndex);
  if (sprite == nullptr) return;
  sprite->Draw(e->blend, e->imageIndex, e->x + layer->x, e->y + layer->y, e->xscale, e->yscale, e->angle, e->alpha);
}

void Layer_DrawTile(const float* area, const CLayer* layer, CLayerTileElement* t) {
  if (!t->tileVisible) return;
  const CSprite* sprite = Sprite_Get(t->backgroundIndex);
  if (sprite == nullptr) return;
  // Culled where the tile stands in the room, drawn with the layer's offset.
  const float x2 = t->x + float(t->width) * t->xscale, y2 = t->y + float(t->height) * t->yscale;
  if (std::min(t->x, x2) > area[2] || std::min(t->y, y2) > area[3] || std::max(t->x, x2) < area[0] ||
      std::max(t->y, y2) < area[1]) {
    return;
  }
  sprite->DrawPart(t->blend, 0, float(t->left), float(t->top), float(t->width), float(t->height), t->x + layer->x,
                   t->y + layer->y, t->xscale, t->yscale, t->alpha);
}
