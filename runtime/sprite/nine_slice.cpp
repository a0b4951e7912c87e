// Nine-slice layout and drawing. Both drawing paths lay the frame out the same
// way; layouts with tiled, single or hidden cells are kept and replayed until the
// target size, frame, sprite or settings change, the all-stretch one (nine quads)
// is laid out at every draw into a reused scratch list.
#include "runtime/sprite/nine_slice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tile_bound.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

// Grid lines of one axis: target lines d[] (unsigned, from the target's start)
// and frame-pixel source lines s[].
struct AxisLines {
  float d[4];
  float s[4];
};

// Corners keep their size; when the target is too small the near inset wins and
// is cut, then the far inset shows only its first pixels, and the centre goes.
AxisLines CutAxis(float target, int32_t size, int32_t lo, int32_t hi) {
  lo = std::max(lo, 0);
  hi = std::max(hi, 0);
  float near, centre, far;
  if (float(lo) > target) {
    near = target, centre = 0, far = 0;
  } else if (target < float(lo) + float(hi)) {
    near = float(lo), centre = 0, far = target - float(lo);
  } else {
    near = float(lo), far = float(hi), centre = target - float(lo) - float(hi);
  }
  // Insets are any 32-bit numbers a script sets: their sums are taken in 64 bits.
  const float centreSource = float(std::max<int64_t>(int64_t(size) - lo - hi, 0));
  return AxisLines{{0, near, near + centre, near + centre + far},
                   {0, near, near + centreSource, near + centreSource + far}};
}

// One visible span of a cell along an axis: target [d0, d1), source s0 -> s1
// (s0 > s1 for a mirrored tile).
struct Span {
  float d0, d1, s0, s1;
};

// A stretched cell cut to the frame's cropped image [lo, hi), its target edges
// moved in proportion. False when nothing of it is left.
bool StretchSpan(float d0, float d1, float s0, float s1, float lo, float hi, Span* out) {
  if (!(s0 < s1) || s1 <= lo || s0 >= hi || !(d0 < d1)) return false;
  const float k = (d1 - d0) / (s1 - s0);
  out->d0 = s0 < lo ? d0 + k * (lo - s0) : d0;
  out->d1 = s1 > hi ? d0 + k * (hi - s0) : d1;
  out->s0 = std::max(s0, lo);
  out->s1 = std::min(s1, hi);
  return out->d0 < out->d1;
}

// Tiles of a repeated, mirrored or single cell along an axis: source pixels
// drawn 1:1 from the cell's start, the last tile cut at the cell's end.
void TileSpans(int32_t mode, float d0, float d1, float s0, float s1, float lo, float hi, std::vector<Span>* out) {
  out->clear();
  const float q = s1 - s0;
  if (!(q > 0) || !(d0 < d1) || s0 >= hi) return;
  const float h = std::max(lo - s0, 0.0f), l = std::min(q, hi - s0);
  if (h >= l) return;
  const bool tiled = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR;
  // Bounded: a cell is at most the target's size, which the caller keeps finite.
  const int64_t count = tiled ? int64_t(std::ceil((d1 - d0) / q)) : 1;
  for (int64_t c = 0; c < count; ++c) {
    const float base = d0 + float(c) * q;
    Span t;
    if (mode == NINESLICE_MIRROR && (c & 1) != 0) {
      t = Span{base + q - l, base + q - h, s0 + l, s0 + h};
    } else {
      t = Span{base + h, base + l, s0 + h, s0 + l};
    }
    if (t.d0 >= d1) continue;
    if (t.d1 > d1) {
      t.s1 = t.s0 + (t.s1 - t.s0) * (d1 - t.d0) / (t.d1 - t.d0);
      t.d1 = d1;
    }
    out->push_back(t);
  }
}

int32_t CellMode(const int32_t* tilemode, int row, int column) {
  if (row == 1 && column == 1) return tilemode[NINESLICE_CENTRE];
  if (row == 1) return column == 0 ? tilemode[NINESLICE_LEFT] : tilemode[NINESLICE_RIGHT];
  if (column == 1) return row == 0 ? tilemode[NINESLICE_TOP] : tilemode[NINESLICE_BOTTOM];
  return NINESLICE_STRETCH;  // corners
}

int32_t WrapFrame(int32_t frame, int32_t count) {
  const int32_t r = frame % count;
  return r < 0 ? r + count : r;
}

// The frame's page entry and its resident texture page; false when either is
// missing.
bool FrameTexture(const CSprite* s, int32_t frame, TPageEntry** entry, TexturePage** page) {
  *entry = frame >= 0 && frame < int32_t(s->frameEntries.size()) ? s->frameEntries[size_t(frame)] : nullptr;
  if (*entry == nullptr) return false;
  *page = GR_Texture_Get((*entry)->texture, false, false, false, true);
  return *page != nullptr;
}

// Turns laid-out quads into placed, textured vertices in the batch.
class VertexSink {
 public:
  VertexSink(const TPageEntry* e, const TexturePage* p, uint32_t colour, float alpha, float x, float y, float ox,
             float oy, float angle)
      : m_texture(p->texture), m_x(x), m_y(y), m_ox(ox), m_oy(oy), m_rotate(angle != 0.0f) {
    const uint32_t ab = uint32_t(std::clamp(Real_ToInt32(alpha * 255.0f), 0, 255));  // NaN draws as 0
    m_colour = (ab << 24) | (colour & 0xFFFFFFu);
    m_z = GR_Draw_GetDepth();
    m_cos = std::cos(angle * kDegToRad);
    m_sin = std::sin(angle * kDegToRad);
    // Frame pixels to page texels: through the crop offset and the page scale.
    const float cw = float(std::max<int16_t>(e->cropWidth, 1)), ch = float(std::max<int16_t>(e->cropHeight, 1));
    m_ku = float(e->w) / cw * p->texelWidth;
    m_kv = float(e->h) / ch * p->texelHeight;
    m_bu = float(e->x) * p->texelWidth - float(e->xOffset) * m_ku;
    m_bv = float(e->y) * p->texelHeight - float(e->yOffset) * m_kv;
  }
  // Writes `count` vertices (x, y relative to the target, u, v in frame pixels).
  template <typename V>
  void Write(const V* in, size_t count) {
    const size_t most = size_t(std::max(Graphics::GetMaxVerts() / 3, 1)) * 3;
    while (count > 0) {
      const size_t n = std::min(count, most);
      auto* out = static_cast<VertexTCP*>(
          Graphics::AllocVerts(kPrimTriangleList, m_texture, kLayoutTextureColourPosition, int32_t(n)));
      if (out == nullptr) return;  // the batch could not grow: the rest is not drawn
      for (size_t i = 0; i < n; ++i) {
        const float dx = in[i].x - m_ox, dy = in[i].y - m_oy;
        float px = m_x + dx, py = m_y + dy;
        if (m_rotate) {
          px = m_x + dx * m_cos + dy * m_sin;
          py = m_y - dx * m_sin + dy * m_cos;
        }
        out[i] = VertexTCP{m_bu + in[i].u * m_ku, m_bv + in[i].v * m_kv, m_colour, px, py, m_z};
      }
      in += n;
      count -= n;
    }
  }

 private:
  Texture* m_texture;
  float m_x, m_y, m_ox, m_oy;
  bool m_rotate;
  uint32_t m_colour = 0;
  float m_z = 0, m_cos = 1, m_sin = 0;
  float m_ku = 0, m_kv = 0, m_bu = 0, m_bv = 0;
};

struct PlainVertex {
  float x, y, u, v;
};

// Two triangles per quad; with exactly one axis mirrored the order turns so
// that the winding stays the same on screen.
template <typename V>
void AppendQuad(const NineSliceQuad& q, bool flipped, std::vector<V>* out) {
  const V tl{q.x0, q.y0, q.u0, q.v0}, tr{q.x1, q.y0, q.u1, q.v0};
  const V bl{q.x0, q.y1, q.u0, q.v1}, br{q.x1, q.y1, q.u1, q.v1};
  if (flipped) {
    out->insert(out->end(), {bl, tr, tl, br, tr, bl});
  } else {
    out->insert(out->end(), {tl, tr, bl, bl, tr, br});
  }
}

bool AllStretch(const int32_t* tilemode) {
  return std::all_of(tilemode, tilemode + 5, [](int32_t m) { return m == NINESLICE_STRETCH; });
}

}  // namespace

void CNineSliceData::SetInsets(int32_t l, int32_t t, int32_t r, int32_t b) {
  left = l, top = t, right = r, bottom = b;
  m_dirty = true;
}

void CNineSliceData::SetTileMode(int32_t slot, int32_t mode) {
  if (slot < 0 || slot > 4) return;
  tilemode[slot] = mode;
  m_dirty = true;
}

bool CNineSliceData::Layout(const CSprite* s, int32_t frame, float width, float height,
                            std::vector<NineSliceQuad>* out) const {
  out->clear();
  if (s == nullptr || s->kind != SPRITE_KIND_BITMAP || s->frameCount < 1) return false;
  if (!std::isfinite(width) || !std::isfinite(height)) return false;
  frame = WrapFrame(frame, s->frameCount);
  const TPageEntry* e = frame < int32_t(s->frameEntries.size()) ? s->frameEntries[size_t(frame)] : nullptr;
  if (e == nullptr) return false;
  // A target far beyond any screen is clamped so that tiling stays bounded.
  const float w = std::min(std::fabs(width), 65536.0f), h = std::min(std::fabs(height), 65536.0f);
  const float sx = width < 0 ? -1.0f : 1.0f, sy = height < 0 ? -1.0f : 1.0f;
  const AxisLines cols = CutAxis(w, s->width, left, right);
  const AxisLines rows = CutAxis(h, s->height, top, bottom);
  // The part of the frame that has pixels on the page.
  const float x0 = e->xOffset, x1 = float(e->xOffset) + float(std::max<int16_t>(e->cropWidth, 1));
  const float y0 = e->yOffset, y1 = float(e->yOffset) + float(std::max<int16_t>(e->cropHeight, 1));
  // Every cell's spans first: their product is the quad count, bounded by what
  // the target can show before any quad is made.
  std::vector<Span> xs[9], ys[9];
  double quads = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int32_t mode = CellMode(tilemode, r, c);
      std::vector<Span>& cx = xs[3 * r + c];
      std::vector<Span>& cy = ys[3 * r + c];
      if (mode == NINESLICE_HIDE) continue;
      if (mode == NINESLICE_STRETCH) {
        Span sx1, sy1;
        if (!StretchSpan(cols.d[c], cols.d[c + 1], cols.s[c], cols.s[c + 1], x0, x1, &sx1)) continue;
        if (!StretchSpan(rows.d[r], rows.d[r + 1], rows.s[r], rows.s[r + 1], y0, y1, &sy1)) continue;
        cx.assign(1, sx1);
        cy.assign(1, sy1);
      } else {
        TileSpans(mode, cols.d[c], cols.d[c + 1], cols.s[c], cols.s[c + 1], x0, x1, &cx);
        TileSpans(mode, rows.d[r], rows.d[r + 1], rows.s[r], rows.s[r + 1], y0, y1, &cy);
      }
      quads += double(cx.size()) * double(cy.size());
    }
  }
  if (!GR_TilesFitTarget(quads, "Nine-slice drawing")) return false;
  out->reserve(size_t(quads));
  for (int cell = 0; cell < 9; ++cell) {
    for (const Span& v : ys[cell]) {
      for (const Span& u : xs[cell]) {
        out->push_back(NineSliceQuad{u.d0 * sx, v.d0 * sy, u.d1 * sx, v.d1 * sy, u.s0, v.s0, u.s1, v.s1});
      }
    }
  }
  return true;
}

void CNineSliceData::BuildGeometry(int32_t frame, const CSprite* s, float width, float height) {
  m_cachedWidth = width;
  m_cachedHeight = height;
  m_cachedSprite = s->index;
  m_cachedFrame = frame;
  m_dirty = false;
  m_vertices.clear();
  TPageEntry* e;
  TexturePage* p;
  // Without its texture the key is kept with no geometry: the layout is redone
  // only once the key or the settings change.
  if (!FrameTexture(s, frame, &e, &p)) return;
  std::vector<NineSliceQuad> quads;
  Layout(s, frame, width, height, &quads);
  const bool flipped = (width < 0) != (height < 0);
  for (const NineSliceQuad& q : quads) AppendQuad(q, flipped, &m_vertices);
}

void CNineSliceData::Draw(uint32_t colour, int32_t frame, const CSprite* s, bool originIgnored, float x, float y,
                          float width, float height, float angle, float alpha) {
  if (s == nullptr || s->kind != SPRITE_KIND_BITMAP || s->frameCount < 1) return;
  frame = WrapFrame(frame, s->frameCount);
  float ox = 0, oy = 0;
  if (!originIgnored) {
    ox = s->width > 0 ? float(s->originX) * std::fabs(width) / float(s->width) : 0.0f;
    oy = s->height > 0 ? float(s->originY) * std::fabs(height) / float(s->height) : 0.0f;
    if (width < 0) ox = -ox;
    if (height < 0) oy = -oy;
  }
  if (!AllStretch(tilemode)) {
    if (m_dirty || m_cachedWidth != width || m_cachedHeight != height || m_cachedFrame != frame ||
        m_cachedSprite != s->index) {
      BuildGeometry(frame, s, width, height);
    }
    TPageEntry* e;
    TexturePage* p;
    if (!FrameTexture(s, m_cachedFrame, &e, &p)) return;
    VertexSink(e, p, colour, alpha, x, y, ox, oy, angle).Write(m_vertices.data(), m_vertices.size());
    return;
  }
  TPageEntry* e;
  TexturePage* p;
  if (!FrameTexture(s, frame, &e, &p)) return;
  // Main thread only: the scratch lists keep their storage between draws.
  static std::vector<NineSliceQuad> quads;
  static std::vector<PlainVertex> vertices;
  Layout(s, frame, width, height, &quads);
  vertices.clear();
  const bool flipped = (width < 0) != (height < 0);
  for (const NineSliceQuad& q : quads) AppendQuad(q, flipped, &vertices);
  VertexSink(e, p, colour, alpha, x, y, ox, oy, angle).Write(vertices.data(), vertices.size());
}
