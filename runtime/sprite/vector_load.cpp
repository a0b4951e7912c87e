// Reading vector payloads (little-endian words, byte blocks padded to words).
// Every count is checked against the bytes left before anything is allocated,
// and every stored index against the array it names, so that drawing never
// has to check them again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/platform/stream.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

namespace {

// Turns the bytes of two vector sprite forms into a VectorData owned by a CSprite, and computes
// gradient colours from the fills read. LoadVectorSWF and LoadVectorSVG each wrap the bytes in one
// Payload and pass it by reference down through ReadShape, ReadSubshape, ReadPrimitive and
// ReadFill, so its read position and first error are shared by the whole parse. Both then go
// through FinishSprite, which sets the sprite's size, box and origin before the masks are
// unpacked, because the mask size is worked out from that box. The new VectorData is moved into
// the sprite after the last error check, and the bounding radius comes last because it needs the
// box, origin and shapes.
constexpr float kTwip = 0.05f;

// A read cursor with a sticky error. A failed read returns 0 or null and leaves the position where
// it was, so callers may read several values in a row and test Bad() once, before they rely on the
// results. It borrows the bytes, which must outlive it and any pointer Block returns.
class Payload {
 public:
  // Null data gets length 0, so the first read fails with a message and the null pointer is not
  // followed.
  Payload(const uint8_t* data, size_t length) : m_data(data), m_length(data != nullptr ? length : 0) {}

  bool Bad() const { return !m_error.empty(); }
  const std::string& Error() const { return m_error; }
  void Fail(const std::string& why) {
    // The first failure wins: later ones are mostly its consequences and would hide the position
    // where the data went wrong.
    if (m_error.empty()) m_error = why + " (at byte " + std::to_string(m_at) + ")";
  }
  // Cannot wrap below zero, because m_at moves forward only after a check against this same value.
  size_t Left() const { return m_length - m_at; }
  size_t Used() const { return m_at; }

  uint32_t U32() {
    if (Left() < 4) {
      Fail("the data ends early");
      return 0;
    }
    uint32_t v;
    // Copied and not cast, since a word may start at any address within the caller's buffer.
    std::memcpy(&v, m_data + m_at, 4);
    m_at += 4;
    return v;
  }
  int32_t I32() { return int32_t(U32()); }
  float F32() {
    const uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  // A count of records of `wordsEach` words that must still fit in the data.
  uint32_t Count(uint64_t wordsEach, const char* what) {
    const int32_t n = I32();
    if (Bad()) return 0;
    // The product is formed in 64 bits, so a huge count cannot wrap into a small one. With 40
    // bytes left and 2 words each, 5 records pass and 6 fail. With wordsEach 0 just negative
    // counts are refused, and the caller has to check the size.
    if (n < 0 || uint64_t(n) * wordsEach * 4 > Left()) {
      Fail(std::string("the ") + what + " count " + std::to_string(n) + " runs past the data");
      return 0;
    }
    return uint32_t(n);
  }
  // A byte block of `n` bytes padded to a word; null when it does not fit.
  const uint8_t* Block(uint64_t n) {
    // Rounds up to a multiple of 4: 5 bytes take 8, and 8 stay 8. The 64-bit argument lets a
    // caller pass a sum of several 32-bit lengths without overflow.
    const uint64_t padded = (n + 3) & ~uint64_t(3);
    if (padded > Left()) {
      Fail("a block of " + std::to_string(n) + " bytes runs past the data");
      return nullptr;
    }
    const uint8_t* p = m_data + m_at;
    m_at += size_t(padded);
    return p;
  }
  // Allocates before it reads, so the caller must already have checked n against the bytes left,
  // as ReadPrimitive does with its word total.
  void Floats(uint32_t n, std::vector<float>* out) {
    out->resize(n);
    for (float& f : *out) f = F32();
  }
  // Indices kept as 16-bit values; each must name one of `limit` elements.
  void Indices(uint32_t n, uint32_t limit, std::vector<uint16_t>* out, const char* what) {
    out->resize(n);
    for (uint16_t& i : *out) {
      i = uint16_t(U32());
      if (i >= limit) Fail(std::string("a ") + what + " index names element " + std::to_string(i) + " of " +
                           std::to_string(limit));
    }
  }

 private:
  const uint8_t* m_data;
  size_t m_length;
  size_t m_at = 0;
  std::string m_error;
};

// Tells the caller how far a payload was read, on every way out of a reader.
struct UsedBytes {
  // Held by reference, so this object must be declared after the Payload it reports on; locals are
  // destroyed in reverse order, and the Payload is then still alive when the destructor asks for
  // Used().
  const Payload& payload;
  size_t* out;
  ~UsedBytes() {
    if (out != nullptr) *out = payload.Used();
  }
};

VectorMatrix SixMatrix(Payload& p) {
  float six[6];
  for (float& f : six) f = p.F32();
  return VectorMatrix::FromSix(six);
}

// The type word decides how many words follow, so each case must consume exactly its own layout or
// the styles after it are read from the wrong place. hasPageWord says whether a gradient carries a
// page entry word.
void ReadFill(Payload& p, bool hasPageWord, VectorFill* f) {
  f->type = p.I32();
  switch (f->type) {
    case VECTOR_FILL_SOLID:
      f->colour = p.U32();
      break;
    case VECTOR_FILL_GRADIENT: {
      f->gradientKind = p.I32();
      f->pageEntry = hasPageWord ? p.I32() : -1;
      // Any negative entry is folded to -1, leaving one value for "no page entry".
      if (f->pageEntry < 0) f->pageEntry = -1;
      f->matrix = SixMatrix(p);
      // Three more words follow the six of the matrix; they are read just to move past them.
      for (int i = 0; i < 3; ++i) p.U32();
      // Count has made sure two words per stop remain, so the resize below is bounded by the size
      // of the data.
      const uint32_t stops = p.Count(2, "gradient stop");
      f->stops.resize(stops);
      for (VectorGradientStop& s : f->stops) {
        s.ratio = p.I32();
        s.colour = p.U32();
      }
      break;
    }
    case VECTOR_FILL_BITMAP:
      f->bitmapMode = p.I32();
      f->bitmapId = p.U32();
      f->matrix = SixMatrix(p);
      for (int i = 0; i < 3; ++i) p.U32();
      break;
    default:
      f->type = 0;  // an empty style
      break;
  }
}

// Header words by payload version: 13 from version 6 (and in shape lists),
// 11 in version 5, 9 before.
void ReadPrimitive(Payload& p, int32_t headerWords, VectorPrimitive* pr) {
  // Headers of 9 or 11 words leave the remaining entries of the array as they were initialised.
  for (int32_t i = 0; i < headerWords; ++i) pr->header[i] = p.I32();
  if (p.Bad()) return;
  // Starts at 3 because the fill and line numbers in entries 1 and 2 may be negative, which means
  // none. The upper bound keeps the 32-bit products below from wrapping: 3 * 0x1000000 is
  // 0x3000000.
  for (int32_t i = 3; i < 13; ++i) {
    if (pr->header[i] < 0 || pr->header[i] > 0x1000000) {
      p.Fail("a primitive count is out of range (" + std::to_string(pr->header[i]) + ")");
      return;
    }
  }
  pr->fill = pr->header[1];
  pr->line = pr->header[2];
  const uint32_t vc = uint32_t(pr->header[3]), colours = uint32_t(pr->header[4]), pairs = uint32_t(pr->header[5]);
  const uint32_t fillTris = uint32_t(pr->header[6]), lineVc = uint32_t(pr->header[7]);
  const uint32_t lineTris = uint32_t(pr->header[8]), fillEdges = uint32_t(pr->header[9]);
  const uint32_t fillNormals = uint32_t(pr->header[10]), lineEdges = uint32_t(pr->header[11]);
  const uint32_t lineNormals = uint32_t(pr->header[12]);
  // The size of all ten arrays together, summed in 64 bits and checked once before the first
  // resize. A triangle is 3 index words, an edge or pair 2, and a vertex or normal 2 floats.
  const uint64_t words = 2ull * vc + colours + 2ull * pairs + 3ull * fillTris + 2ull * lineVc + 3ull * lineTris +
                         2ull * fillEdges + 2ull * fillNormals + 2ull * lineEdges + 2ull * lineNormals;
  if (words * 4 > p.Left()) {
    p.Fail("a primitive's arrays run past the data");
    return;
  }
  // Per-vertex colours, when present, are one per vertex; fringe edges need a
  // normal for each vertex they name.
  if (colours != 0 && colours < vc) p.Fail("a primitive has fewer vertex colours than vertices");
  // The arrays follow the header in this fixed order, so these reads must not be rearranged. Fill
  // indices are checked against vc and line indices against lineVc, as the two sets of vertices
  // are separate.
  p.Floats(2 * vc, &pr->vertices);
  pr->colours.resize(colours);
  for (uint32_t& c : pr->colours) c = p.U32();
  // The limit 0x10000 is above every 16-bit value, so pairs are stored without a range check.
  p.Indices(2 * pairs, 0x10000, &pr->pairs, "pair");
  p.Indices(3 * fillTris, vc, &pr->fillTriangles, "fill triangle");
  p.Floats(2 * lineVc, &pr->lineVertices);
  p.Indices(3 * lineTris, lineVc, &pr->lineTriangles, "line triangle");
  p.Indices(2 * fillEdges, vc, &pr->fillEdges, "fill edge");
  p.Floats(2 * fillNormals, &pr->fillNormals);
  p.Indices(2 * lineEdges, lineVc, &pr->lineEdges, "line edge");
  p.Floats(2 * lineNormals, &pr->lineNormals);
}

// The three counts come first, then the styles, the line colours and the primitives in that order.
// Reading stops at the first bad record, and the caller learns of it from p.Bad().
void ReadSubshape(Payload& p, bool hasPageWord, int32_t headerWords, VectorSubshape* s) {
  const uint32_t fills = p.Count(1, "fill style");
  const uint32_t lines = p.Count(1, "line colour");
  // Nine words is the shortest primitive header, so this bound holds for every payload version.
  const uint32_t prims = p.Count(9, "primitive");
  if (p.Bad()) return;
  s->fills.resize(fills);
  for (VectorFill& f : s->fills) {
    if (p.Bad()) return;
    ReadFill(p, hasPageWord, &f);
  }
  s->lineColours.resize(lines);
  for (uint32_t& c : s->lineColours) c = p.U32();
  s->primitives.resize(prims);
  for (VectorPrimitive& pr : s->primitives) {
    if (p.Bad()) return;
    ReadPrimitive(p, headerWords, &pr);
  }
}

// Fills the shape's vertex counts and whether it needs texture coordinates.
void VectorShape_CountVertices(VectorShape* shape) {
  // Kept in 64 bits while adding up, as many primitives with large counts could pass 32 bits; the
  // results are capped at UINT32_MAX.
  uint64_t triangles = 0, edges = 0;
  for (const VectorSubshape& sub : shape->subshapes) {
    for (const VectorPrimitive& pr : sub.primitives) {
      const uint32_t fillTris = uint32_t(pr.header[6]);
      // A fill number outside the subshape's styles adds nothing, and neither does a style left
      // empty by ReadFill.
      if (pr.fill >= 0 && fillTris != 0 && size_t(pr.fill) < sub.fills.size()) {
        const VectorFill& f = sub.fills[size_t(pr.fill)];
        if (f.type == VECTOR_FILL_SOLID || f.type == VECTOR_FILL_GRADIENT || f.type == VECTOR_FILL_BITMAP) {
          triangles += fillTris;
          edges += 2ull * uint32_t(pr.header[9]);
          // A gradient needs coordinates only when the primitive has no colours per vertex to
          // stand for it.
          if (f.type == VECTOR_FILL_BITMAP || (f.type == VECTOR_FILL_GRADIENT && pr.colours.empty())) {
            shape->needsTexCoords = true;
          }
        }
      }
      if (pr.line >= 0 && pr.header[8] != 0) {
        triangles += uint32_t(pr.header[8]);
        edges += 2ull * uint32_t(pr.header[11]);
      }
    }
  }
  shape->triangleVertexCount = uint32_t(std::min<uint64_t>(3 * triangles, UINT32_MAX));
  // Each fringe edge counts as two triangles, hence the doubling above. 10 triangles and 4 edges
  // give 30 triangle vertices and 30 + 3 * 8 = 54 in total.
  shape->totalVertexCount = uint32_t(std::min<uint64_t>(3 * triangles + 3 * edges, UINT32_MAX));
}

// Returns false once the payload has failed; the shape may then be partly filled and the callers
// drop it. The bounds are stored axis by axis (both x, then both y), unlike the left, top, right,
// bottom order of the sprite's box.
bool ReadShape(Payload& p, bool hasPageWord, int32_t headerWords, VectorShape* shape) {
  shape->minX = p.F32();
  shape->maxX = p.F32();
  shape->minY = p.F32();
  shape->maxY = p.F32();
  // A subshape takes at least three words, its own three counts.
  const uint32_t subs = p.Count(3, "subshape");
  shape->subshapes.resize(subs);
  for (VectorSubshape& s : shape->subshapes) {
    if (p.Bad()) return false;
    ReadSubshape(p, hasPageWord, headerWords, &s);
  }
  VectorShape_CountVertices(shape);
  return !p.Bad();
}

// Pixels from one of the decoders, copied into the bitmap and released.
template <typename Free>
void TakePixels(VectorBitmap* b, uint8_t* px, int32_t w, int32_t h, Free release) {
  // Null means the decoder failed, so there is nothing to release. Any other buffer is released
  // exactly once below, even when its size is not positive and nothing is copied.
  if (px == nullptr) return;
  if (w > 0 && h > 0) {
    b->pixels.resize(size_t(w) * size_t(h));
    std::memcpy(b->pixels.data(), px, b->pixels.size() * 4);
    b->width = w, b->height = h;
  }
  release(px);
}

// Shared tables and an image decode as one JPEG. Tables written as a stream of
// their own end in an end-of-image marker and the image opens with a
// start-of-image one; both are dropped so the decoder sees one stream.
std::vector<uint8_t> JoinJpeg(const uint8_t* tables, size_t tableBytes, const uint8_t* image, size_t n) {
  while (tableBytes > 0 && tables[tableBytes - 1] == 0) --tableBytes;  // the block's padding
  // The markers are dropped as a pair. Tables ending FF D9 before an image opening FF D8 lose
  // both; if either is absent, the two blocks are joined unchanged.
  if (tableBytes >= 2 && tables[tableBytes - 2] == 0xFF && tables[tableBytes - 1] == 0xD9 && n >= 2 &&
      image[0] == 0xFF && image[1] == 0xD8) {
    tableBytes -= 2;
    image += 2, n -= 2;
  }
  std::vector<uint8_t> joined(tables, tables + tableBytes);
  joined.insert(joined.end(), image, image + n);
  return joined;
}

void DecodeJpeg(VectorBitmap* b, const uint8_t* data, size_t n) {
  int32_t w = 0, h = 0;
  uint8_t* px = ReadJPEG(data, n, &w, &h);
  TakePixels(b, px, w, h, JPEG_FreePixels);
}

// The alpha plane is zlib data inflating to a byte per pixel.
void ApplyAlphaPlane(VectorBitmap* b, const uint8_t* alpha, size_t f) {
  // The length is written as a signed 32-bit integer, so a longer block is refused, and without
  // decoded pixels there is nothing to apply alpha to.
  if (b->pixels.empty() || f == 0 || f > size_t(INT32_MAX)) return;
  CStream packed(0);
  packed.WriteInteger(int32_t(f));
  packed.Write(alpha, int64_t(f));
  // Back to the start, so that decompression begins at the length written ahead of the data.
  packed.Seek(0, 0);
  std::unique_ptr<CStream> plane(ZDecompressStream(&packed, int64_t(b->pixels.size())));
  if (plane == nullptr) return;
  // A plane shorter than the image changes the pixels it covers and leaves the rest with the alpha
  // they had.
  const size_t count = std::min(b->pixels.size(), size_t(plane->GetSize()));
  const uint8_t* a = plane->GetData();
  // Alpha is the top byte: 0xFF112233 with a plane byte of 0x80 becomes 0x80112233.
  for (size_t i = 0; i < count; ++i) b->pixels[i] = (b->pixels[i] & 0x00FFFFFFu) | uint32_t(a[i]) << 24;
}

// Inline bitmap images by format: JPEG (with the payload's shared tables, whole,
// or with a zlib alpha plane), PNG, GIF, 8-bit palette indices (rows padded to 4
// bytes) and raw RGBA words. Anything else, or an image that does not decode,
// keeps no pixels. The encoded formats take their size from the image (the
// decoders bound it); the stated size is only the palette and raw formats'.
void VectorBitmap_Decode(VectorBitmap* b, int32_t format, int32_t width, int32_t height, const uint8_t* image, size_t n,
                  const uint8_t* alpha, size_t f, const uint8_t* palette, size_t paletteBytes,
                  const uint8_t* jpegTables, size_t tableBytes) {
  // Every early return and failed decode below leaves the list empty, which is how a bitmap
  // without an image is told apart; its width and height may still hold the stated size.
  b->pixels.clear();
  if (format >= 5 && (width <= 0 || height <= 0)) return;
  if (format == 0 && jpegTables != nullptr) {
    const std::vector<uint8_t> joined = JoinJpeg(jpegTables, tableBytes, image, n);
    DecodeJpeg(b, joined.data(), joined.size());
  } else if (format == 0 || format == 1 || format == 2) {
    DecodeJpeg(b, image, n);
    if (format == 2) ApplyAlphaPlane(b, alpha, f);
  } else if (format == 3) {
    int32_t w = 0, h = 0;
    // The signature is tested first, and data that lacks it goes to TakePixels as null.
    uint8_t* px = PNG_IsPNG(image, n) ? PNG_Decode(image, n, &w, &h, 0) : nullptr;
    TakePixels(b, px, w, h, PNG_FreePixels);
  } else if (format == 4) {
    int32_t w = 0, h = 0;
    uint8_t* px = ReadGIF(image, n, &w, &h, false);
    TakePixels(b, px, w, h, GIF_FreePixels);
  } else if (format == 5 || format == 8) {
    const size_t row = (size_t(width) + 3) & ~size_t(3);
    // The padded row length counts here, not the width: 5 pixels by 2 rows need 16 bytes.
    if (row * size_t(height) > n) return;
    b->pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const size_t at = size_t(image[size_t(y) * row + size_t(x)]) * 4;
        uint32_t c = 0;
        // An index past the palette's end gives 0, transparent black. A 16-byte palette has
        // entries 0 to 3, and index 4 would need bytes 16 to 19.
        if (at + 4 <= paletteBytes) std::memcpy(&c, palette + at, 4);
        b->pixels[size_t(y) * size_t(width) + size_t(x)] = c;
      }
    }
    b->width = width, b->height = height;
  } else if (format == 6 || format == 7 || format == 9) {
    if (size_t(width) * size_t(height) * 4 > n) return;
    b->pixels.resize(size_t(width) * size_t(height));
    std::memcpy(b->pixels.data(), image, b->pixels.size() * 4);
    b->width = width, b->height = height;
  }
}

// The masks' run-length blocks, each a byte length and its bytes.
void ReadMasks(Payload& p, uint32_t count, CSprite* s) {
  // Holds pointers into the payload, not copies, so the masks must be built while the payload's
  // bytes are alive.
  std::vector<std::pair<const uint8_t*, uint32_t>> runs(count);
  for (auto& [data, length] : runs) {
    length = p.Count(0, "mask byte");
    if (uint64_t(length) > p.Left()) p.Fail("a mask runs past the data");
    data = p.Block(length);
    // One bad block ends the reading before any mask is built, so no partial set results.
    if (p.Bad()) return;
  }
  s->BuildVectorMasks(runs);
}

// What both forms do once the masks' header is read.
void FinishSprite(Payload& p, CSprite* s, uint32_t masks, int32_t maskWidth, int32_t maskHeight, int32_t fallbackW,
                  int32_t fallbackH, const float box[4], int32_t originX, int32_t originY, int32_t frames) {
  if (masks > 0) {
    s->width = maskWidth, s->height = maskHeight;
  } else {
    s->width = fallbackW, s->height = fallbackH;
  }
  // A sprite on data pages keeps the box, origin and mask settings it already has; the payload's
  // values are for the others.
  if (!s->onDataPages) {
    s->separateMasks = masks > 0;
    s->bboxMode = SPRITE_BBOX_AUTOMATIC;
    s->preload = true;
    s->bboxLeft = box[0], s->bboxTop = box[1], s->bboxRight = box[2], s->bboxBottom = box[3];
    s->originX = originX, s->originY = originY;
  }
  // Must come after the box and separateMasks are set, since BuildVectorMasks reads both.
  ReadMasks(p, masks, s);
  s->frameCount = frames;
  s->transparent = true;
}

// The largest distance from the origin to the four corners. With the origin at 0,0, a box from
// -3,-4 to 3,4 gives 5. A NaN corner is passed over, because std::max keeps best when the
// comparison is false.
int32_t CornerRadius(const CSprite* s, float l, float t, float r, float b, bool ceil) {
  float best = 0;
  for (float x : {l, r}) {
    for (float y : {t, b}) best = std::max(best, std::hypot(x - float(s->originX), y - float(s->originY)));
  }
  return chunk_le::TruncF32(ceil ? std::ceil(best) : best);  // the box may hold any floats
}

// About the origin: the animation form's box corners, or the farthest corner of
// any shape of the shape-list form.
int32_t VectorRadius(const CSprite* s, bool animation) {
  if (animation) return CornerRadius(s, s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom, false);
  int32_t radius = 0;
  if (s->vector == nullptr) return radius;
  for (const auto& shape : s->vector->shapes) {
    radius = std::max(radius, CornerRadius(s, shape->minX, shape->minY, shape->maxX, shape->maxY, true));
  }
  return radius;
}

}  // namespace

// Takes two rows of three, the third of each being the translation, and spreads them over a 4x4
// matrix with the translation in elements 12 and 13. The six values 1 0 0 0 1 0 give the identity.
VectorMatrix VectorMatrix::FromSix(const float six[6]) {
  VectorMatrix v{};
  v.m[0] = six[0], v.m[1] = six[3];
  v.m[4] = six[1], v.m[5] = six[4];
  v.m[10] = 1;
  v.m[12] = six[2], v.m[13] = six[5];
  v.m[15] = 1;
  return v;
}

// Masks in runs: each byte gives a bit value (bit 7) and a run of (low 7 bits
// + 1) bits, consumed row by row including the padding bits of each row.
void CSprite::BuildVectorMasks(const std::vector<std::pair<const uint8_t*, uint32_t>>& runs) {
  ownedMasks.clear();
  if (runs.empty() || !separateMasks) return;
  // The box comes from the payload's floats: NaN and sizes no mask could have
  // are refused before they are turned into byte counts.
  const float boxW = bboxRight - bboxLeft + 1, boxH = bboxBottom - bboxTop + 1;
  // Written as a negated "in range" test because each comparison with NaN is false, so a NaN box
  // returns here too.
  if (!(boxW >= 1 && boxH >= 1 && boxW <= 65536 && boxH <= 65536)) return;
  const uint64_t bytes = uint64_t(MaskRowBytes()) * MaskRows();
  // A limit of 64 MB per mask, checked before anything is allocated.
  if (bytes > (1u << 26)) return;
  ownedMasks.resize(runs.size());
  for (size_t m = 0; m < runs.size(); ++m) {
    std::vector<uint8_t>& mask = ownedMasks[m];
    mask.assign(size_t(bytes), 0);
    uint64_t bit = 0;
    const uint64_t bits = bytes * 8;
    for (uint32_t i = 0; i < runs[m].second && bit < bits; ++i) {
      const uint8_t b = runs[m].first[i];
      // A run is cut at the end of the mask. Byte 0x83 sets the next 4 bits and 0x09 skips 10;
      // bits no run reaches stay 0.
      const uint64_t end = std::min<uint64_t>(bit + (b & 0x7F) + 1, bits);
      for (; bit < end; ++bit) {
        // Pixels run from the high bit down: bit 0 of the mask is 0x80 of the first byte, bit 9 is
        // 0x40 of the second.
        if ((b & 0x80) != 0) mask[size_t(bit >> 3)] |= uint8_t(0x80u >> (bit & 7));
      }
    }
  }
}

// Reads a dictionary of bitmaps and shapes, then the timeline whose objects name items by index,
// then the masks. Returns false with a message in error when the payload is bad, and false without
// one when data is null. The position reached is reported through used either way.
bool CSprite::LoadVectorSWF(const uint8_t* data, size_t length, int32_t originX, int32_t originY, std::string* error,
                            size_t* used) {
  CSprite* s = this;
  if (used != nullptr) *used = 0;
  if (data == nullptr) return false;
  Payload p(data, length);
  const UsedBytes report{p, used};
  auto v = std::make_unique<VectorData>();
  // The low 31 bits are the byte length of the shared JPEG tables and the top bit says that a
  // version word follows. 0x80000010 means a version word, then 16 bytes of tables; without the
  // bit the version is 4.
  const uint32_t head = p.U32();
  const uint32_t tables = head & 0x7FFFFFFFu;
  v->version = (head & 0x80000000u) != 0 ? p.I32() : 4;
  const uint8_t* jpegTables = tables != 0 ? p.Block(tables) : nullptr;
  const bool pageWords = v->version >= 8;
  const int32_t headerWords = v->version >= 6 ? 13 : v->version == 5 ? 11 : 9;
  const uint32_t items = p.Count(2, "dictionary item");
  v->items.resize(items);
  for (uint32_t i = 0; i < items && !p.Bad(); ++i) {
    VectorItem& it = v->items[i];
    it.type = p.U32();
    it.id = p.U32();
    if (it.type == VECTOR_ITEM_BITMAP) {
      const int32_t format = p.I32(), w = p.I32(), h = p.I32();
      it.bitmap.width = w, it.bitmap.height = h;
      // From version 8 a bitmap is a reference to a page entry and has no image bytes in the
      // payload.
      if (pageWords) {
        it.bitmap.pageEntry = p.I32();
      } else {
        const uint32_t n = p.U32(), f = p.U32(), t = p.U32();
        // Image, alpha and palette lie back to back and are padded as one block, so the second and
        // third start right after the bytes before them, not on a word boundary.
        const uint8_t* block = p.Block(uint64_t(n) + f + t);
        if (block != nullptr) {
          VectorBitmap_Decode(&it.bitmap, format, w, h, block, n, block + n, f, block + uint64_t(n) + f, t, jpegTables,
                       jpegTables != nullptr ? tables : 0);
        }
      }
    } else if (it.type == VECTOR_ITEM_SHAPE) {
      it.shape = std::make_unique<VectorShape>();
      if (!ReadShape(p, pageWords, headerWords, it.shape.get())) break;
      // Bitmap fills name earlier dictionary items by id; the first match wins.
      for (VectorSubshape& sub : it.shape->subshapes) {
        for (VectorFill& f : sub.fills) {
          if (f.type != VECTOR_FILL_BITMAP) continue;
          // Just the items before this shape are searched. The test on bitmapItem ends the loop at
          // the first match.
          for (uint32_t k = 0; k < i && f.bitmapItem < 0; ++k) {
            if (v->items[k].id == f.bitmapId && v->items[k].type == VECTOR_ITEM_BITMAP) f.bitmapItem = int32_t(k);
          }
        }
      }
    } else {
      // An unknown type is kept as an empty item, so later items keep the indices that frame
      // objects use.
      it.type = VECTOR_ITEM_EMPTY;
    }
  }
  VectorTimeline& tl = v->timeline;
  tl.kept = p.I32();
  const uint32_t frames = p.Count(5, "frame");
  // Timeline bounds are stored in twentieths of a pixel: 200 becomes 10.
  tl.minX = p.F32() * kTwip, tl.maxX = p.F32() * kTwip, tl.minY = p.F32() * kTwip, tl.maxY = p.F32() * kTwip;
  const uint32_t masks = p.Count(1, "mask");
  const int32_t maskW = p.I32(), maskH = p.I32();
  tl.frames.resize(frames);
  for (VectorFrame& fr : tl.frames) {
    if (p.Bad()) break;
    const uint32_t objects = p.Count(25, "frame object");
    for (float& b : fr.bounds) b = p.F32() * kTwip;
    fr.objects.resize(objects);
    for (VectorFrameObject& o : fr.objects) {
      o.present = p.I32();
      o.item = p.I32();
      o.depth = p.I32();
      o.clipDepth = p.I32();
      for (int32_t& m : o.multiply) m = p.I32();
      for (int32_t& a : o.add) a = p.I32();
      for (float& b : o.bounds) b = p.F32() * kTwip;
      o.matrix = SixMatrix(p);
      for (int k = 0; k < 3; ++k) p.U32();
      if (o.item < 0 || uint32_t(o.item) >= items) o.present = 0;  // names nothing: never drawn
    }
  }
  // Checked before FinishSprite so that a failure up to here leaves the sprite untouched. The mask
  // size matters only when there are masks.
  if (p.Bad() || (masks > 0 && (maskW <= 0 || maskH <= 0))) {
    if (error != nullptr) *error = p.Bad() ? p.Error() : "the mask size is not positive";
    return false;
  }
  const float box[4] = {tl.minX, tl.minY, tl.maxX, tl.maxY};
  FinishSprite(p, s, masks, maskW, maskH, chunk_le::TruncF32(tl.maxX), chunk_le::TruncF32(tl.maxY), box,
               originX, originY, int32_t(frames));
  // Tested again because FinishSprite reads the mask blocks. On failure here the sprite's size and
  // box may already be changed, but its vector data is still the earlier one.
  if (p.Bad()) {
    if (error != nullptr) *error = p.Error();
    return false;
  }
  s->vector = std::move(v);
  s->boundingRadius = VectorRadius(s, true);
  return true;
}

// Reads a list of shapes in which each frame names one shape by index. The version comes from the
// caller, not from the payload; below 4 the data holds a single shape and the sprite has one
// frame.
bool CSprite::LoadVectorSVG(const uint8_t* data, size_t length, int32_t originX, int32_t originY, int32_t version,
                            std::string* error, size_t* used) {
  CSprite* s = this;
  if (used != nullptr) *used = 0;
  if (data == nullptr) return false;
  Payload p(data, length);
  const UsedBytes report{p, used};
  auto v = std::make_unique<VectorData>();
  v->version = version;
  uint32_t shapes = 1;
  if (version >= 4) {
    const uint32_t frames = p.Count(1, "frame");
    v->frameShapes.resize(frames);
    for (int32_t& f : v->frameShapes) f = p.I32();
    // The smallest shape is six words: one skipped word, four bounds and the subshape count.
    shapes = p.Count(6, "shape");
    for (int32_t f : v->frameShapes) {
      if (f < 0 || uint32_t(f) >= shapes) p.Fail("a frame names shape " + std::to_string(f));
    }
  } else {
    v->frameShapes.assign(1, 0);
  }
  v->shapes.reserve(shapes);
  float box[4] = {0, 0, 0, 0};
  int32_t w = 0, h = 0;
  for (uint32_t i = 0; i < shapes && !p.Bad(); ++i) {
    p.U32();
    v->shapes.push_back(std::make_unique<VectorShape>());
    VectorShape& shape = *v->shapes.back();
    if (!ReadShape(p, true, 13, &shape)) break;
    // The size is that of the widest and the tallest shape, while the box is the union of them
    // all. Shapes spanning x 0 to 10 and 20 to 50 give width 30 and a box from 0 to 50.
    w = std::max(w, chunk_le::TruncF32(shape.maxX - shape.minX));  // a file's floats may be anything
    h = std::max(h, chunk_le::TruncF32(shape.maxY - shape.minY));
    // The first shape sets the box outright; merging it with the initial zeros would stretch the
    // box to the point 0,0.
    if (i == 0) {
      box[0] = shape.minX, box[1] = shape.minY, box[2] = shape.maxX, box[3] = shape.maxY;
    } else {
      box[0] = std::min(box[0], shape.minX), box[1] = std::min(box[1], shape.minY);
      box[2] = std::max(box[2], shape.maxX), box[3] = std::max(box[3], shape.maxY);
    }
  }
  const uint32_t masks = p.Count(1, "mask");
  const int32_t maskW = p.I32(), maskH = p.I32();
  if (p.Bad() || (masks > 0 && (maskW <= 0 || maskH <= 0))) {
    if (error != nullptr) *error = p.Bad() ? p.Error() : "the mask size is not positive";
    return false;
  }
  // The frame count is the number of entries in frameShapes, not of shapes, since several frames
  // may share one shape.
  FinishSprite(p, s, masks, maskW, maskH, w, h, box, originX, originY, int32_t(v->frameShapes.size()));
  if (p.Bad()) {
    if (error != nullptr) *error = p.Error();
    return false;
  }
  s->vector = std::move(v);
  // Must follow the move above: this form's radius is taken from s->vector.
  s->boundingRadius = VectorRadius(s, false);
  return true;
}

// Works the radius out again from the sprite's present origin; other sprite kinds keep the radius
// they have.
void CSprite::ComputeVectorBoundingRadius() {
  if (kind == SPRITE_KIND_SWF || kind == SPRITE_KIND_SVG) boundingRadius = VectorRadius(this, kind == SPRITE_KIND_SWF);
}

// Ratios before the first stop or after the last take that stop's colour, and a fill without stops
// gives 0. In between, the four 8-bit channels are blended separately.
uint32_t VectorGradient_Sample(const VectorFill& g, int32_t ratio) {
  ratio = std::clamp(ratio, 0, 255);
  if (g.stops.empty()) return 0;
  if (ratio < g.stops[0].ratio) return g.stops[0].colour;
  size_t i = 1;
  while (i < g.stops.size() && g.stops[i].ratio < ratio) ++i;
  if (i >= g.stops.size()) return g.stops.back().colour;
  const VectorGradientStop &a = g.stops[i - 1], &b = g.stops[i];
  // The weight of b in 256ths; equal ratios take a's colour and avoid a division by zero. For
  // stops at 0 and 255, ratio 128 gives 32768 / 255 = 128, so a channel going from 0 to 255 comes
  // out as 127.
  const int32_t d = b.ratio == a.ratio ? 0 : ((ratio - a.ratio) * 256) / (b.ratio - a.ratio);
  uint32_t out = 0;
  for (int c = 0; c < 32; c += 8) {
    const int32_t ca = int32_t((a.colour >> c) & 0xFF), cb = int32_t((b.colour >> c) & 0xFF);
    const int32_t v = ((d * cb) >> 8) + ((ca * (256 - d)) >> 8);
    out |= uint32_t(std::clamp(v, 0, 255)) << c;
  }
  return out;
}

// Builds the gradient's texture: a 256 by 1 strip for kind 0, a 64 by 64 disc for kind 1. Other
// kinds return no pixels and a size of 0 by 0.
std::vector<uint32_t> VectorGradient_Ramp(const VectorFill& g, int32_t* width, int32_t* height) {
  std::vector<uint32_t> px;
  *width = *height = 0;
  if (g.gradientKind == 0) {
    *width = 256, *height = 1;
    px.resize(256);
    for (int32_t i = 0; i < 256; ++i) px[size_t(i)] = VectorGradient_Sample(g, i);
  } else if (g.gradientKind == 1) {
    *width = *height = 64;
    px.resize(64 * 64);
    for (int32_t r = 0; r < 64; ++r) {
      for (int32_t c = 0; c < 64; ++c) {
        const double d = std::sqrt(double((r - 31) * (r - 31) + (c - 31) * (c - 31)));
        // Distance 31 from the centre texel 31,31 maps to ratio 255, and 15 to 123. Texels farther
        // out, such as the corners, go past 255 and are clamped to it in VectorGradient_Sample.
        px[size_t(r * 64 + c)] = VectorGradient_Sample(g, int32_t(d / 31 * 255));
      }
    }
  }
  return px;
}
