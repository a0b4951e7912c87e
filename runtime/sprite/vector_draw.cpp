// Drawing vector frames. Shapes come triangulated: drawing transforms the
// stored vertices, colours them (or maps gradient and bitmap coordinates),
// adds a transparent fringe along outline edges when anti-aliasing, and
// submits triangle lists. Shapes that need no texture coordinates are drawn
// from the render cache as one vertex buffer per colour transform and scale.
#include "runtime/sprite/vector_draw.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/render_values.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tile_bound.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_cache.h"
#include "runtime/sprite/vector_shape.h"

// Anti-aliasing switches and fringe levels, kept separately for SWF and SVG sprites and read at
// each draw.
VectorDrawSettings g_VectorDraw;

void VectorSprites_Reset() {
  VectorCache_Clear();
  // Written directly and not through VectorCache_SetLimit: the cache has just been emptied, so
  // there is nothing to prune.
  g_VectorCache = VectorCacheSettings{};
  g_VectorDraw = VectorDrawSettings{};
}

namespace {

// SWF coordinates are in twips, 20 to a pixel.
constexpr float kTwip = 0.05f;
// As many vertices as a 16-bit index can name.
constexpr size_t kMaxVerts = 65536;
constexpr float kDegToRad = 3.1415927f / 180.0f;

// The 2D part of a 4x4 matrix. BuildPart also uses a to d alone, to turn directions without moving
// them.
struct Affine {
  float a, b, c, d, tx, ty;  // x' = a x + c y + tx, y' = b x + d y + ty
  explicit Affine(const VectorMatrix& m) : a(m.m[0]), b(m.m[1]), c(m.m[4]), d(m.m[5]), tx(m.m[12]), ty(m.m[13]) {}
  void Apply(float x, float y, float* ox, float* oy) const {
    *ox = a * x + c * y + tx;
    *oy = b * x + d * y + ty;
  }
};

VectorMatrix Identity() {
  VectorMatrix m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1;
  return m;
}

// Row vectors: p' = p A B.
VectorMatrix Multiply(const VectorMatrix& a, const VectorMatrix& b) {
  // The left matrix is applied first, so chains read in the order the steps happen:
  // Multiply(Scale, Translate) scales and then moves.
  VectorMatrix r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i * 4 + k] * b.m[k * 4 + j];
      r.m[i * 4 + j] = s;
    }
  }
  return r;
}

VectorMatrix Translate(float x, float y) {
  VectorMatrix m = Identity();
  // With row vectors the translation sits in the last row.
  m.m[12] = x, m.m[13] = y;
  return m;
}

VectorMatrix Scale(float x, float y) {
  VectorMatrix m = Identity();
  m.m[0] = x, m.m[5] = y;
  return m;
}

// Counter-clockwise on screen (y down), like the bitmap sprite drawers.
VectorMatrix Rotate(float degrees) {
  VectorMatrix m = Identity();
  const float c = std::cos(degrees * kDegToRad), s = std::sin(degrees * kDegToRad);
  // At 90 degrees the point (1, 0) goes to (0, -1), which is up on a screen whose y runs down.
  m.m[0] = c, m.m[1] = -s;
  m.m[4] = s, m.m[5] = c;
  return m;
}

// The sprite's placement: origin to 0, scale, turn, move to (x, y).
VectorMatrix Placement(float ox, float oy, float x, float y, float xs, float ys, float angle) {
  // With origin (16, 16), scale 2, no turn and position (100, 50), sprite pixel (16, 16) lands on
  // (100, 50) and (17, 16) on (102, 50).
  return Multiply(Multiply(Multiply(Translate(-ox, -oy), Scale(xs, ys)), Rotate(angle)), Translate(x, y));
}

// Maps gradient space (a square of 32768 units about 0) to 0..1.
VectorMatrix GradientBase() {
  VectorMatrix m = Identity();
  // -16384 maps to 0 and 16384 to 1: the scale gives -0.5 to 0.5 and the offset of a half moves
  // that to 0 to 1.
  m.m[0] = m.m[5] = 1.0f / 32768.0f;
  m.m[12] = m.m[13] = 0.5f;
  return m;
}

uint32_t VertexColour(uint32_t colour, float alpha) {
  // The alpha argument replaces the colour's own top byte. Values above 1 are clamped: 2 gives 510
  // and then 255.
  const uint32_t ab = uint32_t(std::clamp(Real_ToInt32(alpha * 255.0f), 0, 255));  // NaN draws as 0
  return (ab << 24) | (colour & 0xFFFFFFu);
}

// Payloads give multipliers and additions of any 32-bit size: products and
// sums are worked in 64 bits before the clamp to a byte.
struct ColourTransform {
  int32_t m[4], add[4];
  uint32_t Apply(uint32_t c) const {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
      const int64_t v = int64_t((c >> (8 * i)) & 0xFF);
      // A multiplier of 256 leaves a channel as it is. Channel 200 with multiplier 128 and
      // addition 10 gives 200 * 128 / 256 + 10 = 110.
      out |= uint32_t(std::clamp<int64_t>((v * m[i]) / 256 + add[i], 0, 255)) << (8 * i);
    }
    return out;
  }
  // The transform of white, for textured parts whose colour comes from the texture. Multiplier 256
  // with addition 0 is clamped from 256 to 255, the same as Apply gives for a channel of 255.
  uint32_t Flat() const {
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) out |= uint32_t(std::clamp<int64_t>(int64_t(m[i]) + add[i], 0, 255)) << (8 * i);
    return out;
  }
};

// Effective multipliers: the object's, scaled by the draw colour's channels
// (at most the multiplier itself, so they stay 32-bit).
ColourTransform Effective(uint32_t colour, const int32_t multiply[4], const int32_t add[4]) {
  ColourTransform t{};
  for (int i = 0; i < 4; ++i) {
    // Adding 1 makes a full channel neutral: multiplier 256 with channel 255 gives 256 * 256 >> 8
    // = 256, and with channel 127 it gives 128. Additions are not scaled by the draw colour.
    t.m[i] = int32_t((int64_t(multiply[i]) * int64_t(((colour >> (8 * i)) & 0xFF) + 1)) >> 8);
    t.add[i] = add[i];
  }
  return t;
}

// Working form of a vertex. Depth is added when it is converted to VertexPC or VertexTCP.
struct Vertex {
  float x, y, u, v;
  uint32_t colour;
};

// Where a fill takes its texture and coordinates from; null texture: flat colour.
struct FillSource {
  Texture* texture = nullptr;
  VectorMatrix uv{};  // shape space to texture coordinates
  bool repeat = false;
  bool textured = false;
};

TexturePage* PageOf(const CSprite* s, int32_t entry, const TPageEntry** e) {
  *e = entry >= 0 && size_t(entry) < s->frameEntries.size() ? s->frameEntries[size_t(entry)] : nullptr;
  // The entry may be set while the page is null, so callers test the page before they use the
  // entry.
  if (*e == nullptr) return nullptr;
  return GR_Texture_Get((*e)->texture, false, false, false, true);
}

// Ramp and inline bitmap textures are made when first drawn.
Texture* TextureOfId(int32_t* id, const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
  // The new id is written back into the fill or bitmap it came from, so later draws find it and
  // skip the upload.
  if (*id < 0 && !pixels.empty()) {
    *id = GR_Texture_CreateFromPixels(w, h, pixels.data(), w * h * 4, kSurfaceRGBA8, 0);
  }
  if (*id < 0) return nullptr;
  TexturePage* p = GR_Texture_Get(*id, false, false, false, true);
  return p != nullptr ? p->texture : nullptr;
}

// False when the fill draws nothing; `stop` when the rest of the subshape must
// be skipped (its page texture is not available).
bool ResolveFill(const CSprite* s, VectorData* data, VectorFill& f, bool hasColours, const VectorMatrix& gradientBase,
                 FillSource* out, bool* stop) {
  // No source is needed: the colour comes from the fill or from the primitive's own vertex
  // colours, and `out` stays untextured.
  if (f.type == VECTOR_FILL_SOLID || (f.type == VECTOR_FILL_GRADIENT && hasColours)) return true;
  if (f.type == VECTOR_FILL_GRADIENT) {
    // Takes shape space to gradient space and then to 0..1. A page image adds one more step below,
    // from 0..1 to its rectangle on the page.
    VectorMatrix uv = Multiply(f.matrix, gradientBase);
    if (f.pageEntry >= 0) {
      const TPageEntry* e;
      TexturePage* page = PageOf(s, f.pageEntry, &e);
      if (page == nullptr) {
        *stop = true;
        return false;
      }
      const float pw = float(page->textureWidth), ph = float(page->textureHeight);
      // One pixel less than the entry's size, so that 1 maps to its last pixel and not to its
      // neighbour: for an entry 256 wide at x 512 on a page of 1024, u runs from 512/1024 to
      // 767/1024.
      uv = Multiply(uv, Multiply(Scale((float(e->w) - 1) / pw, (float(e->h) - 1) / ph),
                                 Translate(float(e->x) / pw, float(e->y) / ph)));
      out->texture = page->texture;
    } else if (s->kind == SPRITE_KIND_SVG) {
      return false;  // a shape list's gradients come only as page images
    } else {
      // The ramp is built at the first draw and its id kept in the fill.
      const int32_t ramp = VectorGradient_BuildTexture(f);
      TexturePage* page = ramp >= 0 ? GR_Texture_Get(ramp, false, false, false, true) : nullptr;
      out->texture = page != nullptr ? page->texture : nullptr;
    }
    // Drops just this fill: without `stop` the rest of the subshape is still drawn.
    if (out->texture == nullptr) return false;
    out->uv = uv;
    out->textured = true;
    return true;
  }
  if (f.type == VECTOR_FILL_BITMAP) {
    if (f.bitmapItem < 0 || size_t(f.bitmapItem) >= data->items.size()) return false;
    VectorBitmap& b = data->items[size_t(f.bitmapItem)].bitmap;
    if (b.pageEntry >= 0) {
      const TPageEntry* e;
      TexturePage* page = PageOf(s, b.pageEntry, &e);
      if (page == nullptr) {
        *stop = true;
        return false;
      }
      const float pw = float(page->textureWidth), ph = float(page->textureHeight);
      // The matrix gives bitmap pixels at the frame size, while the entry may be stored at another
      // size. With a frame width of 100 stored 50 wide, pixel 100 lands 50 page pixels right of
      // e->x. The minimum of 1 keeps a size of 0 from being divided by.
      const float ow = float(std::max<int16_t>(e->frameWidth, 1)), oh = float(std::max<int16_t>(e->frameHeight, 1));
      out->uv = Multiply(f.matrix, Multiply(Scale(float(e->w) / ow / pw, float(e->h) / oh / ph),
                                            Translate(float(e->x) / pw, float(e->y) / ph)));
      out->texture = page->texture;
    } else {
      out->texture = TextureOfId(&b.texture, b.pixels, b.width, b.height);
      if (out->texture == nullptr || b.width <= 0 || b.height <= 0) return false;
      out->uv = Multiply(f.matrix, Scale(1.0f / float(b.width), 1.0f / float(b.height)));
      // The pixels are no longer needed once the texture exists. From here on the id in b.texture
      // is the one way to the image, since TextureOfId cannot make it again from an empty list.
      b.pixels.clear();
      b.pixels.shrink_to_fit();
    }
    // Decides the sampler address mode that VectorShape::Draw sets for the part.
    out->repeat = f.bitmapMode == 0 || f.bitmapMode == 2;
    out->textured = true;
    return true;
  }
  return false;
}

// Vertices of one part (fill or line) of a primitive: the fringe quads first,
// then the triangles. `outer` scales the normals (0: no fringe).
void BuildPart(const std::vector<float>& verts, size_t count, const std::vector<uint16_t>& triangles,
               const std::vector<uint16_t>& edges, const std::vector<float>& normals, const Affine& m, float fringe,
               const std::vector<uint32_t>& colours, const FillSource* fill, std::vector<Vertex>* out) {
  // Kept between calls for their capacity and overwritten by each one, so BuildPart must not run
  // on two threads at once.
  static std::vector<Vertex> placed, outer;
  placed.resize(count);
  for (size_t i = 0; i < count; ++i) {
    Vertex& v = placed[i];
    m.Apply(verts[2 * i], verts[2 * i + 1], &v.x, &v.y);
    // A single colour serves the whole part. Otherwise there must be one for each vertex.
    v.colour = colours[colours.size() == 1 ? 0 : i];
    v.u = v.v = 0;
    if (fill != nullptr && fill->textured) {
      const Affine uv(fill->uv);
      // Coordinates come from the untransformed position, so a fill stays fixed to its shape
      // however the sprite is placed.
      uv.Apply(verts[2 * i], verts[2 * i + 1], &v.u, &v.v);
    }
  }
  // With fewer normals than vertices the part is drawn without a fringe, which keeps the loop
  // below inside the array.
  const bool withFringe = fringe > 0 && !edges.empty() && normals.size() / 2 >= count;
  if (withFringe) {
    outer.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const float nx = normals[2 * i] * fringe, ny = normals[2 * i + 1] * fringe;
      outer[i] = placed[i];
      // The offset is a direction, so it takes the matrix without its translation. It is measured
      // in shape units and grows with the sprite's scale, which Setup allows for.
      outer[i].x += m.a * nx + m.c * ny;
      outer[i].y += m.b * nx + m.d * ny;
      // The colour is kept and only alpha is cleared, so the edge fades out without shifting in
      // hue.
      outer[i].colour &= 0x00FFFFFFu;
    }
    // Indices come in pairs, one pair an edge, and an odd one left at the end is ignored.
    for (size_t e = 0; e + 1 < edges.size(); e += 2) {
      const size_t a = edges[e], b = edges[e + 1];
      if (a >= count || b >= count) continue;
      // Two triangles span the strip between the edge and its copy moved outwards, six vertices
      // for each edge.
      out->insert(out->end(), {placed[a], placed[b], outer[a], outer[a], placed[b], outer[b]});
    }
  }
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    // A triangle with an index outside the part is dropped whole, so the output stays a multiple
    // of three.
    if (triangles[t] >= count || triangles[t + 1] >= count || triangles[t + 2] >= count) continue;
    out->insert(out->end(), {placed[triangles[t]], placed[triangles[t + 1]], placed[triangles[t + 2]]});
  }
}

// Textured parts carry their own coordinates; with `white` every vertex of an
// untextured part takes the white texel of `texture` instead.
void Submit(const std::vector<Vertex>& v, Texture* texture, bool textured, bool white, float whiteU, float whiteV) {
  if (v.empty()) return;
  const float z = GR_Draw_GetDepth();
  // Rounded down to whole triangles, so that no triangle is split between two batches: a maximum
  // of 1000 gives 999. It is at least 3, so the loop always advances.
  const size_t most = size_t(std::max(Graphics::GetMaxVerts() / 3, 1)) * 3;
  for (size_t at = 0; at < v.size(); at += most) {
    const size_t n = std::min(most, v.size() - at);
    if (textured) {
      auto* out = static_cast<VertexTCP*>(
          Graphics::AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, int32_t(n)));
      if (out == nullptr) return;  // the batch could not grow: the rest is not drawn
      for (size_t i = 0; i < n; ++i) {
        const Vertex& s = v[at + i];
        out[i] = VertexTCP{white ? whiteU : s.u, white ? whiteV : s.v, s.colour, s.x, s.y, z};
      }
    } else {
      auto* out = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleList, nullptr, kLayoutPositionColour,
                                                               int32_t(n)));
      if (out == nullptr) return;
      for (size_t i = 0; i < n; ++i) out[i] = VertexPC{v[at + i].x, v[at + i].y, z, v[at + i].colour};
    }
  }
}

// Walks the shape's primitives, building each part's vertices with `part`
// (fill or line, its source, its vertices); false stops the subshape.
struct ShapeWalk {
  const CSprite* sprite;
  VectorData* data;
  const Affine m;
  // Width in shape units, 0 for none.
  float fringe;
  // Already combined with the draw colour by Effective.
  ColourTransform colour;
  bool sourcesAllowed;  // textured fills resolved (not for cache builds)
  VectorMatrix gradientBase;
};

template <typename Emit>
int32_t WalkShape(VectorShape* shape, const ShapeWalk& w, Emit emit) {
  // One buffer is reused for all parts, so `emit` must copy or submit what it gets before it
  // returns.
  static std::vector<Vertex> part;
  static std::vector<uint32_t> colours;
  int32_t triangles = 0;
  for (VectorSubshape& sub : shape->subshapes) {
    // Reset for each subshape: a missing page in one does not hide the others.
    bool stop = false;
    for (VectorPrimitive& pr : sub.primitives) {
      if (stop) break;
      const size_t vc = pr.vertices.size() / 2;
      const bool hasFill = pr.fill >= 0 && size_t(pr.fill) < sub.fills.size() && !pr.fillTriangles.empty();
      if (hasFill && vc > kMaxVerts) {
        g_Console->Output("SWF/Vector subshape has too many verts!!\n");
        // Skips the whole primitive, its line included.
        continue;
      }
      if (hasFill && w.fringe > 0 && pr.fillNormals.size() / 2 > kMaxVerts) {
        g_Console->Output("SWF/Vector subshape has too many aa verts!!\n");
        continue;
      }
      if (hasFill) {
        VectorFill& f = sub.fills[size_t(pr.fill)];
        FillSource source;
        // Cache builds take just the fills that need no texture. A fill that raises `stop` ends
        // the walk at the next primitive, so this primitive's own line is still drawn.
        const bool drawn = w.sourcesAllowed ? ResolveFill(w.sprite, w.data, f, !pr.colours.empty(), w.gradientBase,
                                                          &source, &stop)
                                            : f.type == VECTOR_FILL_SOLID ||
                                                  (f.type == VECTOR_FILL_GRADIENT && !pr.colours.empty());
        if (drawn) {
          colours.clear();
          if (source.textured) {
            // The texture brings the colour, so the vertices carry just the transform.
            colours.push_back(w.colour.Flat());
          } else if (f.type == VECTOR_FILL_SOLID) {
            colours.push_back(w.colour.Apply(f.colour));
          } else {
            // Needs a colour for each vertex of the primitive.
            for (size_t i = 0; i < vc; ++i) colours.push_back(w.colour.Apply(pr.colours[i]));
          }
          part.clear();
          BuildPart(pr.vertices, vc, pr.fillTriangles, pr.fillEdges, pr.fillNormals, w.m, w.fringe, colours,
                    &source, &part);
          triangles += int32_t(part.size() / 3);
          emit(part, source);
        }
      }
      if (pr.line >= 0 && size_t(pr.line) < sub.lineColours.size() && !pr.lineTriangles.empty()) {
        // Unlike a fill, a line with too many vertices is cut and not refused: 16-bit indices
        // cannot name the ones beyond.
        const size_t lc = std::min(pr.lineVertices.size() / 2, kMaxVerts);
        colours.assign(1, w.colour.Apply(sub.lineColours[size_t(pr.line)]));
        part.clear();
        BuildPart(pr.lineVertices, lc, pr.lineTriangles, pr.lineEdges, pr.lineNormals, w.m, w.fringe, colours,
                  nullptr, &part);
        triangles += int32_t(part.size() / 3);
        emit(part, FillSource{});
      }
    }
  }
  return triangles;
}

// Pixels one shape unit spans on the current target under M.
float UnitPixels(const VectorMatrix& m) {
  float world[16], view[16], proj[16];
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, proj);
  VectorMatrix w{}, v{}, p{};
  std::copy(world, world + 16, w.m);
  std::copy(view, view + 16, v.m);
  std::copy(proj, proj + 16, p.m);
  // Projects the origin and the unit points on both axes as the GPU would, so the result takes in
  // view, projection and any script world matrix.
  const VectorMatrix all = Multiply(Multiply(Multiply(m, w), v), p);
  int32_t tw = 0, th = 0;
  Graphics::GetTargetSize(&tw, &th);
  const float z = GR_Draw_GetDepth();
  float px[3], py[3];
  const float pts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    const float x = pts[i][0], y = pts[i][1];
    const float cx = x * all.m[0] + y * all.m[4] + z * all.m[8] + all.m[12];
    const float cy = x * all.m[1] + y * all.m[5] + z * all.m[9] + all.m[13];
    const float cw = x * all.m[3] + y * all.m[7] + z * all.m[11] + all.m[15];
    // A w of 0 has no screen position, and the point counts as 0.
    px[i] = cw != 0 ? cx / cw * float(tw) : 0;
    py[i] = cw != 0 ? cy / cw * float(th) : 0;
  }
  const float l1 = std::hypot(px[1] - px[0], py[1] - py[0]), l2 = std::hypot(px[2] - px[0], py[2] - py[0]);
  // Clip space is 2 wide across the target, hence the half: on an 800 pixel target showing 800
  // units, one unit spans 2/800 * 800 = 2 and half of it is 1 pixel. The longer axis counts, so a
  // stretched shape gets no fringe wider than asked for.
  return 0.5f * std::max(l1, l2);
}

}  // namespace

namespace {

// Where a shape draws from: its fringe scale s, and with a user shader (every
// vertex then carries texture coordinates) the texture and white texel that
// untextured parts take.
struct DrawSetup {
  float fringe = 1;
  bool textured = false;
  float whiteU = 0, whiteV = 0;
  Texture* texture = nullptr;
};

// A shader counts as soon as it is requested, even when it is not applied yet.
bool UserShaderSet() { return Shader_GetApplied() != nullptr || Shader_GetRequestedShader() != nullptr; }

// The sprite's first page entry gives the texture and its corner the white
// texel; a shape list without entries draws with the primitives' white texture
// at (0, 0).
DrawSetup Setup(const CSprite* s, const VectorMatrix& m, bool aa, float level) {
  DrawSetup d;
  if (aa) {
    const float h = UnitPixels(m);
    // Turns a width in pixels into shape units: at 4 pixels to a unit, level 1 gives 0.25. A shape
    // squashed to nothing keeps the level itself, which avoids a division by 0.
    d.fringe = h > 0 ? level / h : level;
  }
  const TPageEntry* first;
  if (TexturePage* page = PageOf(s, 0, &first)) {
    d.texture = page->texture;
    d.whiteU = float(first->x) * page->texelWidth;
    d.whiteV = float(first->y) * page->texelHeight;
  } else if (s->kind == SPRITE_KIND_SVG) {
    const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
    d.texture = white != nullptr ? white->texture : nullptr;
  }
  // Without a texture to point at, untextured parts are drawn without coordinates even under a
  // user shader.
  d.textured = d.texture != nullptr && UserShaderSet();
  return d;
}

// A new cache entry's vertex buffer: the vertices the direct path would make
// for a shape needing no texture coordinates, in shape space, the fringe
// `fringe` wide (0: none). Null when the cache has no room (the shape is then
// drawn directly).
VectorCacheEntry* BuildVertexBuffer(const CSprite* s, VectorShape* shape, VectorCacheKey* key, float scale,
                                    float fringe, const ColourTransform& ct, bool textured, float whiteU,
                                    float whiteV, bool aa) {
  // Sizes of VertexTCP (five floats and a colour) and VertexPC (three floats and a colour).
  const int32_t stride = textured ? 24 : 16;
  const uint32_t count = aa ? shape->totalVertexCount : shape->triangleVertexCount;
  // The count is checked before it is multiplied, so the byte size fits in 32 bits. Making room
  // comes last because it can prune other entries.
  if (count == 0 || count > uint32_t(INT32_MAX / stride) || !VectorCache_MakeRoom(key, int32_t(count) * stride)) {
    return nullptr;
  }
  static std::vector<Vertex> all;
  all.clear();
  // The identity matrix keeps the vertices in shape space, so one buffer serves every placement:
  // VectorShape::Draw puts the placement in the world matrix.
  const ShapeWalk walk{s, s->vector.get(), Affine(Identity()), fringe, ct, false, Identity()};
  WalkShape(shape, walk, [](const std::vector<Vertex>& part, const FillSource&) {
    all.insert(all.end(), part.begin(), part.end());
  });
  // The entry is charged for the vertices really built, which can be fewer than the count room was
  // made for, as the walk may skip primitives.
  VectorCacheEntry* entry = VectorCache_Add(key, scale, int32_t(all.size()), stride);
  const int32_t layout = textured ? kLayoutTextureColourPosition : kLayoutPositionColour;
  // An entry left without a device buffer is still returned. VectorShape::Draw tests for the
  // buffer and falls back to the direct path.
  if (all.empty() || !entry->buffer.CreateDeviceBuffer(layout, int32_t(all.size()), 0)) return entry;
  const float z = GR_Draw_GetDepth();
  if (textured) {
    std::vector<VertexTCP> bytes(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      bytes[i] = VertexTCP{whiteU, whiteV, all[i].colour, all[i].x, all[i].y, z};
    }
    entry->buffer.UploadDeviceBuffer(bytes.data(), bytes.size() * sizeof(VertexTCP));
  } else {
    std::vector<VertexPC> bytes(all.size());
    for (size_t i = 0; i < all.size(); ++i) bytes[i] = VertexPC{all[i].x, all[i].y, z, all[i].colour};
    entry->buffer.UploadDeviceBuffer(bytes.data(), bytes.size() * sizeof(VertexPC));
  }
  return entry;
}

}  // namespace

int32_t VectorGradient_BuildTexture(VectorFill& f) {
  // The ramp's pixels are computed just while there is no texture. The result stays negative when
  // none could be made.
  if (f.rampTexture < 0) {
    int32_t w, h;
    const std::vector<uint32_t> ramp = VectorGradient_Ramp(f, &w, &h);
    TextureOfId(&f.rampTexture, ramp, w, h);
  }
  return f.rampTexture;
}

int32_t VectorShape::Draw(const CSprite* s, bool aa, bool textured, const VectorMatrix& gradientBase,
                          uint32_t colour, float fringeScale, float whiteU, float whiteV, const VectorMatrix& m,
                          const int32_t multiply[4], const int32_t add[4], Texture* texture) {
  VectorData* data = s->vector.get();
  if (data == nullptr) return 0;
  const float fringe = aa ? fringeScale : 0;
  const ColourTransform ct = Effective(colour, multiply, add);
  // A limit of 0 turns the cache off. Shapes with texture coordinates take the direct path, since
  // cache builds resolve no textures.
  if (g_VectorCache.limit > 0 && !needsTexCoords) {
    // The key holds the transform after the draw colour is worked in, so each distinct colour or
    // alpha has vertex buffers of its own.
    VectorCacheKey* key = VectorCache_Key(this, aa, ct.m, ct.add);
    // The fringe width serves as the scale, because it is what zooming changes in the buffer. An
    // entry built at 0.25 is used from 0.2 to 0.3125, so a cached fringe can be slightly off the
    // exact width.
    const float scale = aa ? fringeScale : 0;
    VectorCacheEntry* entry = VectorCache_Find(key, scale);
    if (entry == nullptr) entry = BuildVertexBuffer(s, this, key, scale, fringe, ct, textured, whiteU, whiteV, aa);
    if (entry != nullptr && entry->buffer.HasDeviceBuffer()) {
      // Needed for new entries too: VectorCache_Add does not stamp the frame, and the stamp is
      // what keeps pruning off for the next frames.
      VectorCache_Touch(entry);
      float world[16];
      GR_GetMatrix(kMatrixWorld, world);
      VectorMatrix w{};
      std::copy(world, world + 16, w.m);
      // Vertices already queued belong to the old world matrix and must go out before it changes.
      Graphics::Flush();
      // The shape's placement comes first and the current world matrix after it. The saved matrix
      // is put back after the draw.
      GR_SetMatrix(kMatrixWorld, Multiply(m, w).m);
      Graphics::DrawVertexBuffer(kPrimTriangleList, entry->vertexCount, 0, entry->buffer.layout,
                                 textured ? texture : nullptr, &entry->buffer);
      GR_SetMatrix(kMatrixWorld, world);
      return entry->vertexCount / 3;
    }
  }
  const ShapeWalk walk{s, data, Affine(m), fringe, ct, true, gradientBase};
  return WalkShape(this, walk, [&](const std::vector<Vertex>& part, const FillSource& source) {
    if (source.textured) {
      // The address modes are not put back here: the frame drawers restore them through
      // SavedStates.
      const uint32_t mode = source.repeat ? 0 : 1;
      g_States.SetSamplerState(0, kSS_AddressU, mode);
      g_States.SetSamplerState(0, kSS_AddressV, mode);
      Submit(part, source.texture, true, false, 0, 0);
    } else {
      // Under a user shader, solid parts sample the white texel, so the shader finds texture
      // coordinates on every vertex.
      Submit(part, textured ? texture : nullptr, textured, true, whiteU, whiteV);
    }
  });
}

namespace {

// Sampler and render states the frame draws change, saved on entry.
class SavedStates {
 public:
  SavedStates() {
    m_address[0] = g_States.GetSamplerState(0, kSS_AddressU);
    m_address[1] = g_States.GetSamplerState(0, kSS_AddressV);
    for (size_t i = 0; i < 6; ++i) m_render[i] = g_States.GetRenderState(kStates[i]);
  }
  // Runs on every way out of the frame drawers, so their early returns need no clean-up.
  ~SavedStates() {
    g_States.SetSamplerState(0, kSS_AddressU, m_address[0]);
    g_States.SetSamplerState(0, kSS_AddressV, m_address[1]);
    for (size_t i = 0; i < 6; ++i) g_States.SetRenderState(kStates[i], m_render[i]);
  }
  // Index 4 here and 5 below follow the order of kStates: reordering that list means changing
  // these too.
  uint32_t ColourWrite() const { return m_render[4]; }
  uint32_t DepthWrite() const { return m_render[5]; }

 private:
  static constexpr int32_t kStates[6] = {kRS_StencilRef, kRS_StencilEnable, kRS_StencilFunc, kRS_StencilPass,
                                         kRS_ColourWriteEnable, kRS_ZWriteEnable};
  uint32_t m_address[2];
  uint32_t m_render[6];
};

// Draws where the stencil equals the number of active clips, which is where all of them overlap.
// With two clips, a pixel under just one holds 1 and is left out. Colour and depth writes go back
// to what they were on entry.
void StencilDrawing(const SavedStates& saved, size_t active) {
  g_States.SetRenderState(kRS_StencilRef, uint32_t(active));
  g_States.SetRenderState(kRS_StencilFunc, kCmpEqual);
  g_States.SetRenderState(kRS_StencilPass, kOpKeep);
  g_States.SetRenderState(kRS_ColourWriteEnable, saved.ColourWrite());
  g_States.SetRenderState(kRS_ZWriteEnable, saved.DepthWrite());
}

// Prepares for redrawing a clip so that it lowers the stencil and shows nothing. These states stay
// set until StencilDrawing or the end of the frame.
void StencilUndo() {
  g_States.SetRenderState(kRS_StencilFunc, kCmpAlways);
  g_States.SetRenderState(kRS_StencilPass, kOpDecrement);
  g_States.SetRenderState(kRS_ColourWriteEnable, 0);
  g_States.SetRenderState(kRS_ZWriteEnable, 0);
}

}  // namespace

void CSprite::DrawVectorObject(const VectorFrameObject& o, const VectorMatrix& sprite, uint32_t colour,
                               bool aa) const {
  VectorData* data = vector.get();
  // Frame data may name items that do not exist: such an object is skipped and the rest of the
  // frame still draws.
  if (data == nullptr || o.present == 0 || o.item < 0 || size_t(o.item) >= data->items.size()) return;
  VectorItem& item = data->items[size_t(o.item)];
  if (item.type != VECTOR_ITEM_SHAPE || item.shape == nullptr) return;
  // The object's own matrix applies first, then the sprite's.
  const VectorMatrix m = Multiply(o.matrix, sprite);
  // Measured with the combined matrix, so each object gets a fringe that suits its own scale.
  const DrawSetup d = Setup(this, m, aa, g_VectorDraw.swfLevel);
  item.shape->Draw(this, aa, d.textured, GradientBase(), colour, d.fringe, d.whiteU, d.whiteV, m, o.multiply, o.add,
                   d.texture);
}

void CSprite::DrawSVGShape(VectorShape* shape, const VectorMatrix& m, uint32_t colour, bool aa) const {
  // Neutral transform, as 256 stands for a factor of 1: a shape list has no colour transforms, so
  // just the draw colour acts.
  static const int32_t kUnit[4] = {256, 256, 256, 256}, kNone[4] = {0, 0, 0, 0};
  if (shape == nullptr) return;
  const DrawSetup d = Setup(this, m, aa, g_VectorDraw.svgLevel);
  shape->Draw(this, aa, d.textured, GradientBase(), colour, d.fringe, d.whiteU, d.whiteV, m, kUnit, kNone, d.texture);
}

void CSprite::DrawSWFFrame(int32_t frame, uint32_t colour, float ox, float oy, float x, float y, float xs, float ys,
                           float angle, float alpha) const {
  VectorData* data = vector.get();
  if (data == nullptr) return;
  colour = VertexColour(colour, alpha);
  const std::vector<VectorFrame>& frames = data->timeline.frames;
  if (frames.empty()) return;  // nothing to wrap into
  const int32_t n = int32_t(frames.size());
  // Wraps both ways: with 5 frames, frame 7 gives 2 and frame -1 gives 4.
  frame = ((frame % n) + n) % n;
  const SavedStates saved;
  // The origin is given in pixels and the shapes in twips, so an origin of 10 moves them by 200
  // units before the scale turns units into pixels.
  const VectorMatrix m = Multiply(Multiply(Multiply(Translate(-ox / kTwip, -oy / kTwip), Scale(xs * kTwip, ys * kTwip)),
                                           Rotate(angle)),
                                  Translate(x, y));
  const VectorFrame& f = frames[size_t(frame)];
  // Clip objects raise the stencil where they cover; objects up to their clip
  // depth draw where it equals the number of active clips; each clip is drawn
  // again to lower it, leaving the stencil as it was.
  std::vector<const VectorFrameObject*> clips;
  clips.reserve(f.objects.size());
  // Objects must come in rising depth: a clip is removed at the first object beyond its clip depth
  // and does not come back.
  for (const VectorFrameObject& o : f.objects) {
    for (size_t i = 0; i < clips.size();) {
      if (clips[i]->clipDepth >= o.depth) {
        ++i;
        continue;
      }
      StencilUndo();
      // Drawn with the same matrix and no fringe, as when it was raised, so that it lowers the
      // same pixels.
      DrawVectorObject(*clips[i], m, colour, false);
      // The next clip moves into this index, so i does not advance.
      clips.erase(clips.begin() + ptrdiff_t(i));
      StencilDrawing(saved, clips.size());
    }
    const bool clip = o.clipDepth > 0;
    if (clip) {
      // The pointer stays valid because the frame's object list does not change during the draw.
      clips.push_back(&o);
      g_States.SetRenderState(kRS_StencilEnable, 1);
      // A clip raises the stencil wherever it covers, also outside the clips already active. The
      // equality test sorts out the overlap later.
      g_States.SetRenderState(kRS_StencilFunc, kCmpAlways);
      g_States.SetRenderState(kRS_StencilPass, kOpIncrement);
      g_States.SetRenderState(kRS_ColourWriteEnable, 0);
      g_States.SetRenderState(kRS_ZWriteEnable, 0);
    }
    if (clips.empty()) g_States.SetRenderState(kRS_StencilEnable, 0);
    // Clips get no fringe: its transparent triangles would raise the stencil too and widen the
    // clip.
    DrawVectorObject(o, m, colour, g_VectorDraw.swfAntialias && !clip);
    if (clip) StencilDrawing(saved, clips.size());
  }
  // Clips still active after the last object are lowered here, so the next sprite finds the
  // stencil unchanged.
  if (!clips.empty()) {
    StencilUndo();
    for (const VectorFrameObject* c : clips) DrawVectorObject(*c, m, colour, false);
  }
}

void CSprite::DrawSVGFrame(int32_t frame, uint32_t colour, float ox, float oy, float x, float y, float xs, float ys,
                           float angle, float alpha) const {
  VectorData* data = vector.get();
  if (data == nullptr || data->frameShapes.empty()) return;
  const int32_t n = int32_t(data->frameShapes.size());
  // Several frames can share one shape. The frame number wraps both ways, as for SWF, and a shape
  // index out of range draws nothing.
  const int32_t shape = data->frameShapes[size_t(((frame % n) + n) % n)];
  if (shape < 0 || size_t(shape) >= data->shapes.size()) return;
  const SavedStates saved;
  // Shape units count as sprite pixels here, so there is no twip scale.
  DrawSVGShape(data->shapes[size_t(shape)].get(), Placement(ox, oy, x, y, xs, ys, angle), VertexColour(colour, alpha),
               g_VectorDraw.svgAntialias);
}

namespace {

using FrameDraw = void (CSprite::*)(int32_t, uint32_t, float, float, float, float, float, float, float, float) const;

// Tiles of a frame covering the area on the tiled axes, each drawn by `draw`.
void DrawTiles(const CSprite* s, FrameDraw draw, int32_t frame, bool horizontal, bool vertical, uint32_t colour,
               float x, float y, float xs, float ys, float areaLeft, float areaTop, float areaWidth, float areaHeight,
               float alpha) {
  if (xs == 0 || ys == 0) return;
  // A tile's size stays positive when the sprite is mirrored by a negative scale.
  const float tw = std::fabs(xs) * float(s->width), th = std::fabs(ys) * float(s->height);
  float ox = float(s->originX) * xs, oy = float(s->originY) * ys;
  // Distance from a tile's left edge to its origin. For width 32, origin 8 and scale -1, -8
  // becomes 24, since mirroring puts 24 pixels left of the origin.
  if (ox < 0) ox += tw;
  if (oy < 0) oy += th;
  // The first tile at or before the area's start, and enough to cover it.
  auto axis = [](bool tiled, float pos, float start, float origin, float size, float span, float* first) {
    // An axis that is not tiled, or whose tile size is 0 or NaN, gets one tile at the given
    // position.
    if (!tiled || !(size > 0)) {
      *first = pos;
      return int64_t(1);
    }
    double e = double(pos) - start - origin;
    // Brings the offset into 0 to size, also from below: for size 32, 100 becomes 4 and -10
    // becomes 22. An offset of 4 then starts a tile earlier, at -28, and a span of 100 takes 4 + 1
    // = 5 tiles, reaching 132.
    if (e < 0 || e >= size) e = std::fmod(std::fmod(e, double(size)) + size, double(size));
    *first = start + origin + float(e > 0 ? e - size : e);
    // Saturated, so the extra tile cannot overflow; the one bound below refuses
    // counts that large.
    return std::min(Real_ToInt64(std::ceil(span / size)), INT64_MAX - 1) + 1;
  };
  float x0, y0;
  const int64_t columns = axis(horizontal, x, areaLeft, ox, tw, areaWidth, &x0);
  const int64_t rows = axis(vertical, y, areaTop, oy, th, areaHeight, &y0);
  // The bound of every tiled draw; under it the area is covered whole.
  if (!GR_TilesFitOneDraw(double(columns) * double(rows), "Tiled drawing")) return;
  for (int64_t r = 0; r < rows; ++r) {
    // Each position is worked out from the first tile and not from the one before, so rounding
    // does not add up along a row. Tiles are drawn with angle 0.
    for (int64_t c = 0; c < columns; ++c) {
      (s->*draw)(frame, colour, float(s->originX), float(s->originY), x0 + float(c) * tw, y0 + float(r) * th, xs, ys,
                 0, alpha);
    }
  }
}

}  // namespace

void CSprite::DrawTiledSWF(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y, float xs,
                           float ys, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                           float alpha) const {
  // Each tile is a whole DrawSWFFrame call, with its own saved states and its clips undone before
  // the next.
  DrawTiles(this, &CSprite::DrawSWFFrame, frame, horizontal, vertical, colour, x, y, xs, ys, areaLeft, areaTop,
            areaWidth, areaHeight, alpha);
}

void CSprite::DrawTiledSVG(int32_t frame, bool horizontal, bool vertical, uint32_t colour, float x, float y, float xs,
                           float ys, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                           float alpha) const {
  DrawTiles(this, &CSprite::DrawSVGFrame, frame, horizontal, vertical, colour, x, y, xs, ys, areaLeft, areaTop,
            areaWidth, areaHeight, alpha);
}
