/*
 * Reduced set of the layer element functions that element_draw.cpp also defines, so a program
 * links one of the two. Spriteless backgrounds fill the target and instances run their Draw event;
 * sprites and tiles produce no output.
 */
#include "runtime/run/element_draw_stub.h"

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/event.h"
#include "runtime/run/layer.h"
#include "runtime/sprite/sprite_stub.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {
// An instance passes when, of these four bits, only 0x10 is set: 0x10 passes, 0x12 does not.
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
  // Identity matrices turn the corner positions from -1 to 1 into the edges of the target. The
  // caller's three matrices were copied first so they can be put back.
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
  // Send the batched quad while the identity matrices and changed states still hold; restoring
  // first would draw it under the caller's camera.
  Graphics::Flush();
  GR_SetMatrices(world, view, projection);
  g_States.RestoreStates(false);
}
}  // namespace

void Layer_DrawBackground(const float*, const CLayer*, CLayerBackgroundElement* element) {
  const LayerBackground* b = element->background;
  if (b == nullptr || !b->visible) return;
  // A background with a sprite is sprite drawing (not built yet).
  if (Sprite_Get(b->spriteIndex) != nullptr) return;
  // The element's alpha is folded into the colour's alpha byte, as the fill takes no separate
  // alpha.
  FillTarget(Colour_WithAlpha(b->blend, Colour_AlphaToByte(b->alpha)));
}

void Layer_DrawInstance(CLayerInstanceElement* element) {
  CInstance* inst = element->instance;
  if (inst == nullptr || (inst->i_flags & kDrawableMask) != kDrawable) return;
  // Skipped only when both sequence bits are set. The object test must come before HasEvent, which
  // is called through that pointer.
  if ((inst->i_flags & kDrawnBySequence) == kDrawnBySequence || inst->i_object == nullptr) return;
  if (inst->i_object->HasEvent(8, 0)) {
    Instance_PerformEvent(inst, inst, 8, 0);
    return;
  }
  // Default drawing of the instance's sprite: sprite drawing (not built yet).
}

// Empty bodies keep the layer pass linking and let it walk these elements without effect.
void Layer_DrawTileBatch(const float*, const CLayer*, CLayerTileBatchElement*) {}
void Layer_DrawSprite(const CLayer*, CLayerSpriteElement*) {}
void Layer_DrawTile(const float*, const CLayer*, CLayerTileElement*) {}
