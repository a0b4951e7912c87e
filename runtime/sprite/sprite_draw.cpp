// Drawing a sprite frame: frame choice, culling against the view frustum, the
// quad drawers of the texture pages and the nine-slice layout. Bitmap and
// vector frames draw here; skeleton sprites hand over to the skeleton runtime.
#include <algorithm>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_draw.h"
#include "runtime/value/instance.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

// The largest axis scale of the world matrix (NaN lengths passed over).
float WorldScale(const float* w) {
  float s = 0;
  for (int c = 0; c < 3; ++c) {
    const float len = std::sqrt(w[c] * w[c] + w[c + 4] * w[c + 4] + w[c + 8] * w[c + 8]);
    if (!std::isnan(len)) s = std::max(s, len);
  }
  return s;
}

// False when culling is on and the sphere around (x, y) lies outside the view.
bool Visible(float x, float y, float radius) {
  if (!GR_SpriteCulling()) return true;
  float w[16];
  GR_GetMatrix(kMatrixWorld, w);
  const float z = GR_Draw_GetDepth();
  const float cx = x * w[0] + y * w[4] + z * w[8] + w[12];
  const float cy = x * w[1] + y * w[5] + z * w[9] + w[13];
  const float cz = x * w[2] + y * w[6] + z * w[10] + w[14];
  return ViewFrustum_IntersectsSphere(GR_GetViewFrustum(), cx, cy, cz, radius * WorldScale(w));
}

}  // namespace

CInstance* g_pDrawingInstance = nullptr;

bool ViewFrustum_IntersectsSphere(const float* f, float x, float y, float z, float radius) {
  if (f == nullptr) return true;
  for (int p = 0; p < 6; ++p) {
    const float* plane = f + 4 * p;
    if (plane[0] * x + plane[1] * y + plane[2] * z + plane[3] < -radius) return false;
  }
  return true;
}

int32_t CSprite::FrameOf(float subimage) const {
  const int32_t f = Real_ToInt32(std::floor(subimage));  // NaN shows frame 0
  const int32_t r = f % frameCount;
  return r < 0 ? r + frameCount : r;
}

namespace {
// The frame a stretched or tiled vector draw shows: the animation form wraps
// the truncated sub-image, the shape-list form the floor like every draw.
int32_t VectorFrameOf(const CSprite* s, float subimage) {
  return s->FrameOf(s->kind == SPRITE_KIND_SWF ? std::trunc(subimage) : subimage);
}

// A vector frame by the sprite's form: the animation or the shape list.
void DrawVectorFrame(const CSprite* s, int32_t frame, uint32_t colour, float originX, float originY, float x, float y,
                     float xscale, float yscale, float angle, float alpha) {
  if (s->kind == SPRITE_KIND_SWF) {
    s->DrawSWFFrame(frame, colour, originX, originY, x, y, xscale, yscale, angle, alpha);
  } else {
    s->DrawSVGFrame(frame, colour, originX, originY, x, y, xscale, yscale, angle, alpha);
  }
}

// The frame's entry, or null after the "not loaded" message.
TPageEntry* EntryOrReport(const CSprite* s, int32_t frame) {
  TPageEntry* e = frame < int32_t(s->frameEntries.size()) ? s->frameEntries[size_t(frame)] : nullptr;
  if (e == nullptr) g_Console->Output("Error: Texture page for %s is not loaded\n", s->name != nullptr ? s->name : "");
  return e;
}

bool Bitmap(const CSprite* s) { return s->kind == SPRITE_KIND_BITMAP || s->kind == SPRITE_KIND_SKELETON; }
bool Vector(const CSprite* s) { return s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG; }

void Report(const CSprite* s, const char* form) {
  g_Console->Output(form, s->name != nullptr ? s->name : "");
}

// A bitmap frame by what the sprite keeps: its page entry (a missing one
// reported as not loaded) or, for a sprite with no entry table (frames kept as
// separate textures; a skeleton sprite on the bitmap path keeps neither), the
// frame's texture id, -1 when there is none. A drawer that finds its texture
// unavailable answers false, and the form's message for that way is printed.
template <typename EntryDraw, typename TextureDraw>
void DrawBitmapFrame(const CSprite* s, int32_t frame, const char* entryMessage, const char* textureMessage,
                     EntryDraw byEntry, TextureDraw byTexture) {
  if (s->frameEntries.empty()) {
    const int32_t id = frame >= 0 && size_t(frame) < s->frameTextures.size() ? s->frameTextures[size_t(frame)] : -1;
    if (!byTexture(id)) Report(s, textureMessage);
    return;
  }
  TPageEntry* e = EntryOrReport(s, frame);
  if (e != nullptr && !byEntry(e)) Report(s, entryMessage);
}

// A sprite played by its sequence has no frame before the first: a negative
// sub-image draws nothing (the instance forms wrap it as usual).
bool BeforeSequence(const CSprite* s, float subimage) { return s->sequence != nullptr && subimage < 0; }

// Operations that cannot lay out nine slices refuse such sprites.
bool RefuseNineSlice(const CSprite* s) {
  if (!s->NineSliceActive()) return false;
  Code_Error("This function can't be used to draw sprites that have nine-slice drawing enabled");
  return true;
}

// The instance forms of a skeleton sprite: the image index with the frames the
// animation step wrapped away, used up, and the instance as the drawing
// instance while its skeleton draws.
void DrawInstanceSkeleton(const CSprite* s, CInstance* in, uint32_t colour, float xscale, float yscale, float angle,
                          float alpha) {
  const float frame = in->GetImageIndex() + in->i_imageindexdelta;
  in->i_imageindexdelta = 0;
  g_pDrawingInstance = in;
  SkeletonSprite_DrawFrame(s, in, colour, frame, in->i_x, in->i_y, xscale, yscale, angle, alpha);
  g_pDrawingInstance = nullptr;
}

// A nine-slice frame, unless its page slot is empty (reported).
void DrawNineSlice(const CSprite* s, uint32_t colour, int32_t frame, bool originIgnored, float x, float y, float w,
                   float h, float angle, float alpha) {
  if (EntryOrReport(s, frame) == nullptr) return;
  s->nineSlice->Draw(colour, frame, s, originIgnored, x, y, w, h, angle, alpha);
}
}  // namespace

void CSprite::Draw(uint32_t colour, float subimage, float x, float y, float xscale, float yscale, float angle,
                   float alpha) const {
  // The section opens once there are frames: a frameless sprite records none.
  if (frameCount < 1) return;
  const ProfileScope section(kProfileEngine, kProfSpriteDraw);
  if (kind == SPRITE_KIND_SKELETON) {
    SkeletonSprite_DrawFrame(this, g_pDrawingInstance, colour, subimage, x, y, xscale, yscale, angle, alpha);
    return;
  }
  if (BeforeSequence(this, subimage) || (!Bitmap(this) && !Vector(this))) return;
  const float scale = std::max(std::fabs(xscale), std::fabs(yscale));
  if (!Visible(x, y, float(boundingRadius) * scale)) return;
  if (Vector(this)) {
    DrawVectorFrame(this, FrameOf(subimage), colour, float(originX), float(originY), x, y, xscale, yscale, angle,
                    alpha);
    return;
  }
  if (NineSliceActive()) {
    DrawNineSlice(this, colour, FrameOf(subimage), false, x, y, float(width) * xscale, float(height) * yscale, angle,
                  alpha);
    return;
  }
  const float ox = float(originX), oy = float(originY), a = angle * kDegToRad;
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite %s\n", "Error attempting to draw sprite %s\n",
      [&](TPageEntry* e) { return GR_TPE_Draw(e, colour, ox, oy, x, y, xscale, yscale, a, alpha); },
      [&](int32_t id) { return GR_Texture_Draw(id, colour, ox, oy, x, y, xscale, yscale, a, alpha); });
}

void CSprite::DrawInstance(CInstance* in) const {
  if (frameCount < 1) return;
  const ProfileScope section(kProfileEngine, kProfSpriteDraw);
  if (kind == SPRITE_KIND_SKELETON) {
    DrawInstanceSkeleton(this, in, in->i_imageblend, in->i_imagescalex, in->i_imagescaley, in->i_imageangle,
                         in->i_imagealpha);
    return;
  }
  if (!Bitmap(this) && !Vector(this)) return;
  const float scale = std::max(std::fabs(in->i_imagescalex), std::fabs(in->i_imagescaley));
  if (!Visible(in->i_x, in->i_y, float(boundingRadius) * scale)) return;
  if (Vector(this)) {
    DrawVectorFrame(this, FrameOf(in->GetImageIndex()), in->i_imageblend, float(originX), float(originY), in->i_x,
                    in->i_y, in->i_imagescalex, in->i_imagescaley, in->i_imageangle, in->i_imagealpha);
    return;
  }
  if (NineSliceActive()) {
    DrawNineSlice(this, in->i_imageblend, FrameOf(in->GetImageIndex()), false, in->i_x, in->i_y,
                  float(width) * in->i_imagescalex, float(height) * in->i_imagescaley, in->i_imageangle,
                  in->i_imagealpha);
    return;
  }
  const float ox = float(originX), oy = float(originY), a = in->i_imageangle * kDegToRad;
  DrawBitmapFrame(
      this, FrameOf(in->GetImageIndex()), "Error attempting to draw sprite (3) %s\n",
      "Error attempting to draw sprite (4) %s\n",
      [&](TPageEntry* e) {
        return GR_TPE_Draw(e, in->i_imageblend, ox, oy, in->i_x, in->i_y, in->i_imagescalex, in->i_imagescaley, a,
                           in->i_imagealpha);
      },
      [&](int32_t id) {
        return GR_Texture_Draw(id, in->i_imageblend, ox, oy, in->i_x, in->i_y, in->i_imagescalex, in->i_imagescaley,
                               a, in->i_imagealpha);
      });
}

void CSprite::DrawSimple(float subimage, float x, float y) const {
  const ProfileScope section(kProfileEngine, kProfSpriteDrawSimple);
  if (frameCount < 1) return;
  if (kind == SPRITE_KIND_SKELETON) {
    SkeletonSprite_DrawFrame(this, g_pDrawingInstance, 0xFFFFFF, subimage, x, y, 1, 1, 0, 1);
    return;
  }
  if (BeforeSequence(this, subimage) || (!Bitmap(this) && !Vector(this))) return;
  if (!Visible(x, y, float(boundingRadius))) return;
  if (Vector(this)) {
    DrawVectorFrame(this, FrameOf(subimage), 0xFFFFFFFFu, float(originX), float(originY), x, y, 1, 1, 0, 1);
    return;
  }
  if (NineSliceActive()) {
    DrawNineSlice(this, 0xFFFFFFFFu, FrameOf(subimage), false, x, y, float(width), float(height), 0, 1);
    return;
  }
  const float left = x - float(originX), top = y - float(originY);
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite (7) %s\n", "Error attempting to draw sprite (6) %s\n",
      [&](TPageEntry* e) { return GR_TPE_Draw_Simple(e, left, top); },
      [&](int32_t id) { return GR_Texture_Draw_Simple(id, left, top); });
}

void CSprite::DrawSimpleInstance(CInstance* in) const {
  const ProfileScope section(kProfileEngine, kProfSpriteDrawSimple);
  // The cull comes first here, but a skeleton sprite is never culled.
  if (kind != SPRITE_KIND_SKELETON && !Visible(in->i_x, in->i_y, float(boundingRadius))) return;
  if (frameCount < 1) return;
  if (kind == SPRITE_KIND_SKELETON) {
    DrawInstanceSkeleton(this, in, 0xFFFFFF, 1, 1, 0, 1);
    return;
  }
  if (!Bitmap(this) && !Vector(this)) return;
  if (Vector(this)) {
    DrawVectorFrame(this, FrameOf(std::trunc(in->GetImageIndex())), 0xFFFFFFFFu, float(originX), float(originY),
                    in->i_x, in->i_y, 1, 1, 0, 1);
    return;
  }
  if (NineSliceActive()) {
    // The index wraps as a real first, so -0.5 shows the last frame.
    const double n = frameCount;
    const double wrapped = std::fmod(std::fmod(double(in->GetImageIndex()), n) + n, n);
    DrawNineSlice(this, 0xFFFFFFFFu, std::clamp(Real_ToInt32(wrapped), 0, frameCount - 1), false, in->i_x, in->i_y,
                  float(width), float(height), 0, 1);
    return;
  }
  // Truncated toward zero, then wrapped.
  const int32_t f = Real_ToInt32(std::trunc(in->GetImageIndex()));
  const int32_t r = f % frameCount;
  const float left = in->i_x - float(originX), top = in->i_y - float(originY);
  DrawBitmapFrame(
      this, r < 0 ? r + frameCount : r, "Error attempting to draw sprite (9) %s\n",
      "Error attempting to draw sprite (8) %s\n", [&](TPageEntry* e) { return GR_TPE_Draw_Simple(e, left, top); },
      [&](int32_t id) { return GR_Texture_Draw_Simple(id, left, top); });
}

void CSprite::DrawStretched(uint32_t colour, float subimage, float x, float y, float w, float h, float alpha) const {
  if (frameCount < 1 || BeforeSequence(this, subimage) || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
  if (Vector(this)) {
    DrawVectorFrame(this, VectorFrameOf(this, subimage), colour, 0, 0, x, y, w / float(width), h / float(height), 0,
                    alpha);
    return;
  }
  if (!Bitmap(this)) return;
  if (NineSliceActive()) {
    DrawNineSlice(this, colour, FrameOf(subimage), true, x, y, w, h, 0, alpha);
    return;
  }
  const float xs = w / float(width), ys = h / float(height);
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite (10) %s\n",
      "Error attempting to draw sprite (11) %s\n",
      [&](TPageEntry* e) { return GR_TPE_Draw(e, colour, 0, 0, x, y, xs, ys, 0, alpha); },
      [&](int32_t id) { return GR_Texture_Draw(id, colour, 0, 0, x, y, xs, ys, 0, alpha); });
}

void CSprite::DrawPart(uint32_t colour, float subimage, float left, float top, float w, float h, float x, float y,
                       float xscale, float yscale, float alpha) const {
  if (frameCount < 1 || BeforeSequence(this, subimage) || kind != SPRITE_KIND_BITMAP || RefuseNineSlice(this)) return;
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite (12) %s\n",
      "Error attempting to draw sprite (13) %s\n",
      [&](TPageEntry* e) { return GR_TPE_Draw_Part(e, colour, left, top, w, h, x, y, xscale, yscale, alpha); },
      [&](int32_t id) { return GR_Texture_Draw_Part(id, colour, left, top, w, h, x, y, xscale, yscale, alpha); });
}

void CSprite::DrawPos(uint32_t colour, float subimage, float x1, float y1, float x2, float y2, float x3, float y3,
                      float x4, float y4, float alpha) const {
  if (frameCount < 1 || BeforeSequence(this, subimage) || RefuseNineSlice(this) || frameEntries.empty()) return;
  TPageEntry* e = EntryOrReport(this, FrameOf(subimage));
  if (e == nullptr) return;
  if (!GR_TPE_Draw_Pos(e, colour, x1, y1, x2, y2, x3, y3, x4, y4, alpha)) {
    Report(this, "Error attempting to draw sprite (5) %s\n");
  }
}

void CSprite::DrawGeneral(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float subimage, float left, float top,
                          float w, float h, float x, float y, float xscale, float yscale, float angle,
                          float alpha) const {
  if (frameCount < 1 || BeforeSequence(this, subimage) || kind != SPRITE_KIND_BITMAP) return;
  const float dw = float(width) * xscale, dh = float(height) * yscale, t = angle * kDegToRad;
  const float cx = x + (dw * std::cos(t) + dh * std::sin(t)) / 2, cy = y + (dh * std::cos(t) - dw * std::sin(t)) / 2;
  if (!Visible(cx, cy, 0.5f * std::sqrt(dw * dw + dh * dh)) || RefuseNineSlice(this)) return;
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite (14) %s\n",
      "Error attempting to draw sprite (15) %s\n",
      [&](TPageEntry* e) {
        return GR_TPE_Draw_General(e, c1, c2, c3, c4, left, top, w, h, x, y, xscale, yscale, t, alpha);
      },
      [&](int32_t id) {
        return GR_Texture_Draw_General(id, c1, c2, c3, c4, left, top, w, h, x, y, xscale, yscale, t, alpha);
      });
}

void CSprite::DrawTiled(bool horizontal, bool vertical, uint32_t colour, float subimage, float x, float y,
                        float xscale, float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                        float alpha) const {
  // The page drawer covers the current view area itself.
  if (frameCount < 1 || BeforeSequence(this, subimage)) return;
  if (Vector(this)) {
    if (kind == SPRITE_KIND_SWF) {
      DrawTiledSWF(VectorFrameOf(this, subimage), horizontal, vertical, colour, x, y, xscale, yscale, areaLeft,
                   areaTop, areaWidth, areaHeight, alpha);
    } else {
      DrawTiledSVG(VectorFrameOf(this, subimage), horizontal, vertical, colour, x, y, xscale, yscale, areaLeft,
                   areaTop, areaWidth, areaHeight, alpha);
    }
    return;
  }
  if (!Bitmap(this) || RefuseNineSlice(this)) return;
  const float ox = float(originX), oy = float(originY);
  // A whole texture covers the area it is given.
  DrawBitmapFrame(
      this, FrameOf(subimage), "Error attempting to draw sprite (16) %s\n",
      "Error attempting to draw sprite (17) %s\n",
      [&](TPageEntry* e) { return GR_TPE_Draw_Tiled(e, horizontal, vertical, colour, ox, oy, x, y, xscale, yscale, alpha); },
      [&](int32_t id) {
        return GR_Texture_Draw_Tiled(id, horizontal, vertical, colour, ox, oy, x, y, xscale, yscale, areaLeft, areaTop,
                                     areaWidth, areaHeight, alpha);
      });
}
