// Particles drawn with one sprite frame each: a quad per particle written
// straight into the vertex batch, in runs as long as the batch takes.
#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/physics/physics_world.h"
#include "runtime/sprite/sprite.h"

namespace {

// Corner order of the two triangles: top-left, top-right, bottom-right,
// bottom-right, bottom-left, top-left.
constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};

// Everything DrawQuads needs from the sprite, filled by PrepareFrame. The u and v arrays run
// top-left, top-right, bottom-right, bottom-left, which is the order kCorner indexes and the order
// the corners callbacks must use for x, y and colour. PrepareFrame fills it by position, so the
// order of the fields matters.
struct FrameQuad {
  TPageEntry* entry;
  TexturePage* page;
  float u[4], v[4];
};

// Returns false, leaving the quad unset, when there is no sprite, frame, entry or page; both
// callers then draw nothing.
bool PrepareFrame(CSprite* sprite, int32_t subimage, FrameQuad* quad) {
  if (sprite == nullptr || sprite->frameCount <= 0) return false;
  // The subimage wraps in both directions. With 8 frames, 9 gives 1; -1 % 8 is -1 in C++, so the
  // next line adds 8 and gives 7.
  int32_t frame = subimage % sprite->frameCount;
  if (frame < 0) frame += sprite->frameCount;
  TPageEntry* e = sprite->GetFrameTPE(frame);
  if (e == nullptr) return false;
  TexturePage* page = GR_Texture_Get(e->texture, false, false, false, true);
  if (page == nullptr) return false;
  // The callers size the quad from the crop fields, so a zero would collapse it to nothing. The 1
  // is written into the entry itself, not into a copy.
  if (e->cropWidth == 0) e->cropWidth = 1;
  if (e->cropHeight == 0) e->cropHeight = 1;
  // Texture coordinates span w and h, while the drawn size comes from cropWidth and cropHeight.
  // With a texelWidth of 1/256, x = 64 and w = 32 give u from 0.25 to 0.375.
  const float left = float(e->x) * page->texelWidth, top = float(e->y) * page->texelHeight;
  const float right = float(e->x + e->w) * page->texelWidth, bottom = float(e->y + e->h) * page->texelHeight;
  *quad = FrameQuad{e, page, {left, right, right, left}, {top, top, bottom, bottom}};
  return true;
}

// A particle is drawn when its flags are plain (0) or meet the type flags, and
// the category matches (0: any).
bool Selected(uint32_t flags, int32_t particleCategory, uint32_t typeFlags, int32_t category) {
  return (flags == 0 || (flags & typeFlags) != 0) && (category == 0 || particleCategory == category);
}

// Writes one quad per selected particle; corners(i, x[4], y[4], colour[4]) places it.
template <typename Corners>
void DrawQuads(const CPhysicsParticles& particles, uint32_t typeFlags, int32_t category, const FrameQuad& quad,
               Corners&& corners) {
  const uint32_t* flags = particles.Flags();
  const int32_t* categories = particles.Categories();
  const int32_t n = particles.Count();
  int32_t remaining = 0;
  // Counting first lets each batch ask for exactly the vertices it fills. It also bounds the
  // writing loop, which has no check of i against n, so both passes must use the same test.
  for (int32_t i = 0; i < n; ++i) remaining += Selected(flags[i], categories[i], typeFlags, category) ? 1 : 0;
  if (remaining == 0) return;
  // A limit of 1000 vertices gives 166 quads, or 996 vertices. The minimum of 1 keeps the loop
  // below moving when the limit is under 6.
  const int32_t perBatch = b2Max(1, Graphics::GetMaxVerts() / 6);
  const float z = GR_Draw_GetDepth();
  int32_t i = 0;
  while (remaining > 0) {
    const int32_t quads = b2Min(remaining, perBatch);
    auto* v = static_cast<VertexTCP*>(
        Graphics::AllocVerts(kPrimTriangleList, quad.page->texture, kLayoutTextureColourPosition, quads * 6));
    // Batches already filled stay as they are; the remaining particles are not drawn.
    if (v == nullptr) return;
    // i carries on across batches and moves past skipped particles too, while written counts only
    // quads. With 400 selected and 166 per batch, the runs are 166, 166 and 68.
    for (int32_t written = 0; written < quads; ++i) {
      if (!Selected(flags[i], categories[i], typeFlags, category)) continue;
      float x[4], y[4];
      uint32_t colour[4];
      corners(i, x, y, colour);
      for (int k = 0; k < 6; ++k) {
        const int c = kCorner[k];
        *v++ = VertexTCP{quad.u[c], quad.v[c], colour[c], x[c], y[c], z};
      }
      ++written;
    }
    remaining -= quads;
  }
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t subimage) {
  FrameQuad quad;
  if (!PrepareFrame(sprite, subimage, &quad)) return;
  const TPageEntry& e = *quad.entry;
  // Distance in pixels from the particle to the quad's top-left corner: an xOffset of 2 with an
  // originX of 16 gives -14.
  const float ox = float(e.xOffset - sprite->originX), oy = float(e.yOffset - sprite->originY);
  const b2Vec2* positions = m_particles->Positions();
  const ParticleColour* colours = m_particles->Colours();
  const bool cornerIds = GR_Draw_CornerIdMode();
  DrawQuads(*m_particles, typeFlags, category, quad, [&](int32_t i, float* x, float* y, uint32_t* colour) {
    // Positions are in metres and scale is metres per pixel, so 2 m at 0.1 lands on pixel 20.
    const float left = positions[i].x / scale + ox, top = positions[i].y / scale + oy;
    const float right = left + float(e.cropWidth), bottom = top + float(e.cropHeight);
    x[0] = x[3] = left;
    x[1] = x[2] = right;
    y[0] = y[1] = top;
    y[2] = y[3] = bottom;
    const ParticleColour& c = colours[i];
    const uint32_t rgb = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
    const uint32_t packed = rgb | uint32_t(c.a) << 24;
    // The corner-id mode marks the corners in the low bits of red and blue.
    static constexpr uint32_t kCodes[4] = {0x000000, 0x000001, 0x010000, 0x010001};
    // The low bit of red and of blue is cleared before the code goes in, so a colour with those
    // bits set cannot change the corner it names.
    for (int k = 0; k < 4; ++k) colour[k] = cornerIds ? ((packed & ~0x010001u) | kCodes[k]) : packed;
  });
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeFlags, int32_t category, CSprite* sprite, int32_t subimage,
                                     float xScale, float yScale, float angle, uint32_t colour, float alpha) {
  FrameQuad quad;
  if (!PrepareFrame(sprite, subimage, &quad)) return;
  const TPageEntry& e = *quad.entry;
  // The same offset as in DrawParticles, but scaled, so the sprite's origin stays on the particle.
  // A negative scale puts right to the left of left and mirrors the image.
  const float left = -(float(sprite->originX) - float(e.xOffset)) * xScale;
  const float top = -(float(sprite->originY) - float(e.yOffset)) * yScale;
  const float right = float(e.cropWidth) * xScale + left, bottom = float(e.cropHeight) * yScale + top;
  float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
  if (std::fabs(angle) >= 0.001f) {
    // A positive angle turns counter-clockwise on screen.
    const float c = std::cos(angle), s = std::sin(angle);
    for (int k = 0; k < 4; ++k) {
      // Both old coordinates are needed for both results, so they are copied before cx[k] is
      // overwritten. At a quarter turn (10, 0) becomes (0, -10), which is up on screen.
      const float lx = cx[k], ly = cy[k];
      cx[k] = lx * c + ly * s;
      cy[k] = -lx * s + ly * c;
    }
  }
  uint32_t colours[4];
  // Colours and turned corners are the same for every particle, so they are worked out once; the
  // callback only adds the position. The particles' own colours are not used here.
  GR_Draw_QuadColours(colour, alpha, colours);
  const b2Vec2* positions = m_particles->Positions();
  DrawQuads(*m_particles, typeFlags, category, quad, [&](int32_t i, float* x, float* y, uint32_t* out) {
    const float px = positions[i].x / scale, py = positions[i].y / scale;
    for (int k = 0; k < 4; ++k) {
      x[k] = px + cx[k];
      y[k] = py + cy[k];
      out[k] = colours[k];
    }
  });
}
