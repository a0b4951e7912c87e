/*
 * Draws one layer element at a time for the layer pass. Each function leaves early on a hidden,
 * empty or spriteless element, and otherwise adds the layer's offset to the element's position and
 * hands the drawing to the sprite code. Two cases differ: a spriteless background becomes a
 * full-target fill, and an instance with a Draw event runs that event instead of drawing its
 * sprite. Code that swaps global graphics state here (matrices, render states, the view area) puts
 * it back before returning, because the next element draws with whatever is left.
 */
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
#include "runtime/run/tilemap.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {
// Masking with this and comparing with kDrawable tests four flags at once: 0x10 passes, while 0x11
// (visible plus another masked bit) and 0x00 (not visible) fail.
constexpr uint32_t kDrawableMask = 0x100013;  // destroyed-kept, deactivated, marked, visible
constexpr uint32_t kDrawable = 0x10;           // visible only
constexpr uint32_t kDrawnBySequence = 0x1800000;

// Null outside a Draw event. Layer_DrawInstanceSelf saves and restores it, so nested draws unwind
// to the outer instance.
CInstance* s_drawing = nullptr;  // the instance whose Draw event runs

// Whether a tile's box (x .. x + w, y .. y + h, either end the smaller) meets the
// area. Tiles are culled where they stand in the room, without the layer offset.
bool Overlaps(const float* area, float x, float y, float w, float h) {
  // Negative scales give negative sizes, hence min and max: x 100 with w -32 covers 68 to 100.
  // Edges count as inside, so a tile that just touches the area is still drawn.
  return std::min(x, x + w) <= area[2] && std::min(y, y + h) <= area[3] && std::max(x, x + w) >= area[0] &&
         std::max(y, y + h) >= area[1];
}

// The whole target in one colour, whatever the camera and depth say.
void FillTarget(uint32_t colour) {
  float world[16], view[16], projection[16], identity[16];
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  Matrix_BuildIdentity(identity);
  // With all three matrices set to identity, vertex positions are clip coordinates, so the corners
  // from -1 to 1 span the whole target.
  GR_SetMatrices(identity, identity, identity);
  g_States.SaveStates();
  g_States.SetRenderState(kRS_CullMode, 0);
  g_States.SetRenderState(kRS_FogEnable, 0);
  const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  // A script shader gets the textured vertex layout with the white page, so a shader that samples
  // the texture and multiplies by the vertex colour still yields the fill colour.
  if (Shader_GetRequestedShader() != nullptr && white != nullptr) {
    // Null when the batch could not grow: nothing is drawn.
    if (auto* v = static_cast<VertexTCP*>(
            Graphics::AllocVerts(kPrimTriangleStrip, white->texture, kLayoutTextureColourPosition, 4))) {
      v[0] = {0, 0, colour, -1, -1, 1};
      v[1] = {0, 1, colour, -1, 1, 1};
      v[2] = {1, 0, colour, 1, -1, 1};
      v[3] = {1, 1, colour, 1, 1, 1};
    }
  } else if (auto* v = static_cast<VertexPC*>(
                 Graphics::AllocVerts(kPrimTriangleStrip, nullptr, kLayoutPositionColour, 4))) {
    v[0] = {-1, -1, 1, colour};
    v[1] = {-1, 1, 1, colour};
    v[2] = {1, -1, 1, colour};
    v[3] = {1, 1, 1, colour};
  }
  // The quad is only batched so far. It has to go out before the caller's matrices and states
  // return, or it would be drawn with those.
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
  float xscale = b->xscale, yscale = b->yscale;
  // Stretching replaces the element's own scales: a room 1024 wide and a sprite 256 wide give
  // xscale 4. The size tests keep the divisions from dividing by zero.
  if (b->stretch && g_RunRoom != nullptr && sprite->width > 0 && sprite->height > 0) {
    xscale = float(g_RunRoom->width) / float(sprite->width);
    yscale = float(g_RunRoom->height) / float(sprite->height);
  }
  if (sprite->NineSliceActive()) {
    Code_ErrorText("Background can't draw sprites that have nine-slice drawing enabled\n");
    return;
  }
  if (sprite->frameCount < 1) return;
  // Backgrounds are placed by their top-left corner, whatever the sprite's origin.
  TPageEntry* entry = sprite->GetFrameTPE(sprite->FrameOf(std::trunc(b->imageIndex)));
  if (entry == nullptr) return;
  GR_TPE_Draw_Tiled(entry, b->htiled != 0, b->vtiled != 0, b->blend, 0, 0, layer->x, layer->y, xscale, yscale,
                    b->alpha);
}

void Layer_DrawInstance(CLayerInstanceElement* element) {
  CInstance* inst = element->instance;
  // Both sequence bits must be set to skip the instance; one alone does not.
  if (inst == nullptr || (inst->i_flags & kDrawnBySequence) == kDrawnBySequence) return;
  Layer_DrawInstanceSelf(inst);
}

void Layer_DrawInstanceSelf(CInstance* inst) {
  if ((inst->i_flags & kDrawableMask) != kDrawable || inst->i_object == nullptr) return;
  // Having a Draw event replaces the default sprite drawing altogether. The result of
  // Instance_PerformEvent is ignored, so when a pending room change holds the event back, nothing
  // is drawn for the instance.
  if (inst->i_object->HasEvent(8, 0)) {
    CInstance* outer = s_drawing;
    s_drawing = inst;
    Instance_PerformEvent(inst, inst, 8, 0);
    s_drawing = outer;
    return;
  }
  const CSprite* sprite = Sprite_Get(inst->i_spriteindex);
  if (sprite == nullptr) return;
  if ((inst->i_flags & INSTANCE_FLAG_SIMPLE_DRAW) != 0) sprite->DrawSimpleInstance(inst);
  else sprite->DrawInstance(inst);
}

CInstance* Layer_GetDrawingInstance() { return s_drawing; }

void Layer_DrawTileBatch(const float* area, const CLayer* layer, CLayerTileBatchElement* element) {
  for (const TileBatchChunk* chunk = element->chunkHead; chunk != nullptr; chunk = chunk->next) {
    // The cap of 32 bounds the walk even if a chunk's used count is larger.
    for (uint32_t i = 0; i < chunk->used && i < 32; ++i) {
      const TileBatchEntry& t = chunk->entries[i];
      if (t.visible == 0) continue;
      const CSprite* sprite = Sprite_Get(t.background);
      if (sprite == nullptr || !Overlaps(area, t.x, t.y, float(t.width) * t.xscale, float(t.height) * t.yscale)) {
        continue;
      }
      sprite->DrawPart(t.blend, 0, float(t.left), float(t.top), float(t.width), float(t.height), t.x + layer->x,
                       t.y + layer->y, t.xscale, t.yscale, t.alpha);
    }
  }
}

void Layer_DrawSprite(const CLayer* layer, CLayerSpriteElement* e) {
  const CSprite* sprite = Sprite_Get(e->spriteIndex);
  if (sprite == nullptr) return;
  const float x = e->x + layer->x, y = e->y + layer->y;
  if (e->tileHorizontal == 0 && e->tileVertical == 0) {
    sprite->Draw(e->blend, e->imageIndex, x, y, e->xscale, e->yscale, e->angle, e->alpha);
    return;
  }
  // A tiled sprite element repeats over its own rectangle, not over the view.
  float view[4];
  GR_D3D_GetCullArea(&view[0], &view[1], &view[2], &view[3]);
  // The cull area becomes the element's rectangle: tileX 64 and tileWidth 128 give 64 to 192. It
  // must be put back afterwards, since later draws in the frame read the same area.
  GR_D3D_SetViewArea(e->tileX, e->tileY, e->tileX + e->tileWidth, e->tileY + e->tileHeight);
  sprite->DrawTiled(e->tileHorizontal != 0, e->tileVertical != 0, e->blend, e->imageIndex, x, y, e->xscale,
                    e->yscale, e->tileX, e->tileY, e->tileWidth, e->tileHeight, e->alpha);
  GR_D3D_SetViewArea(view[0], view[1], view[2], view[3]);
}

void Layer_DrawTile(const float* area, const CLayer* layer, CLayerTileElement* t) {
  if (!t->tileVisible) return;
  const CSprite* sprite = Sprite_Get(t->backgroundIndex);
  // The culled box uses the scaled size, while DrawPart below takes the unscaled source rectangle
  // and the scales separately.
  if (sprite == nullptr || !Overlaps(area, t->x, t->y, float(t->width) * t->xscale, float(t->height) * t->yscale)) {
    return;
  }
  sprite->DrawPart(t->blend, 0, float(t->left), float(t->top), float(t->width), float(t->height), t->x + layer->x,
                   t->y + layer->y, t->xscale, t->yscale, t->alpha);
}
