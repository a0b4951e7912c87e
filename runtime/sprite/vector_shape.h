// Vector sprites: artwork stored as triangulated shapes instead of bitmap
// frames. Two forms: an animation (shapes and bitmaps in a dictionary, frames
// that place them with a matrix, a colour transform, a depth and a clip depth;
// coordinates in twips, 1/20 pixel) and a shape list (one shape per frame,
// coordinates in pixels). Shapes carry fill and line triangles and, for
// anti-aliasing, outline edges with outward normals.
//
// Errors: a payload that ends early or whose counts or indices run past their
// arrays is refused as a whole (the loader returns false and names the reason).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSprite;
class Texture;
struct VectorCacheKeys;

enum : uint32_t { VECTOR_ITEM_EMPTY = 0, VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };

// 4x4 row-major, points as row vectors; built from (a, c, tx, b, d, ty) as
// [a b 0 0; c d 0 0; 0 0 1 0; tx ty 0 1].
struct VectorMatrix {
  float m[16];
  static VectorMatrix FromSix(const float six[6]);
};

struct VectorGradientStop {
  int32_t ratio;
  uint32_t colour;  // RGBA, red in the lowest byte
};

struct VectorFill {
  int32_t type = 0;  // 0 empty
  uint32_t colour = 0;
  // Gradient.
  int32_t gradientKind = 0;  // 0 linear, 1 radial
  int32_t pageEntry = -1;    // prebuilt gradient image among the sprite's entries
  std::vector<VectorGradientStop> stops;
  int32_t rampTexture = -1;  // built when first drawn
  // Bitmap.
  int32_t bitmapMode = 0;  // 0 and 2 repeat, others clamp
  uint32_t bitmapId = 0;
  int32_t bitmapItem = -1;  // resolved dictionary index, -1 unresolved
  VectorMatrix matrix{};
};

struct VectorPrimitive {
  int32_t header[13] = {};
  int32_t fill = -1, line = -1;
  std::vector<float> vertices;     // x, y pairs
  std::vector<uint32_t> colours;   // per vertex
  std::vector<uint16_t> pairs;     // kept, not drawn
  std::vector<uint16_t> fillTriangles;
  std::vector<float> lineVertices;
  std::vector<uint16_t> lineTriangles;
  std::vector<uint16_t> fillEdges;  // anti-alias outline, index pairs
  std::vector<float> fillNormals;   // one per fill vertex
  std::vector<uint16_t> lineEdges;
  std::vector<float> lineNormals;
};

struct VectorSubshape {
  std::vector<VectorPrimitive> primitives;
  std::vector<VectorFill> fills;
  std::vector<uint32_t> lineColours;
};

struct VectorShape {
  std::vector<VectorSubshape> subshapes;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  uint32_t triangleVertexCount = 0;  // fill and line triangles times 3
  uint32_t totalVertexCount = 0;     // plus 6 per anti-alias edge
  bool needsTexCoords = false;       // gradient or bitmap fills: never cached
  VectorCacheKeys* cache = nullptr;  // render cache keys, made on first cached draw

  VectorShape() = default;
  VectorShape(VectorShape&& other) noexcept;
  VectorShape& operator=(VectorShape&&) = delete;
  ~VectorShape();

  // Draws the shape of `sprite` under matrix M with a colour transform
  // (multipliers, 256 = as is; additions), from the render cache where it can
  // (vector_draw.cpp); returns the triangles submitted. The fringe scale widens
  // the anti-alias fringe; with `textured` every vertex carries texture
  // coordinates, untextured parts the white texel of `texture`. Gradient space
  // maps to 0..1 through `gradientBase`.
  int32_t Draw(const CSprite* sprite, bool antialias, bool textured, const VectorMatrix& gradientBase,
               uint32_t colour, float fringeScale, float whiteU, float whiteV, const VectorMatrix& m,
               const int32_t multiply[4], const int32_t add[4], Texture* texture);
  // Detaches and drops the shape's cache keys (its sprite goes away).
  void FreeCache();
};

struct VectorBitmap {
  int32_t texture = -1;
  int32_t pageEntry = -1;  // -1: the image was inline
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // decoded inline image, uploaded when first drawn
};

struct VectorItem {
  uint32_t type = VECTOR_ITEM_EMPTY;
  uint32_t id = 0;
  std::unique_ptr<VectorShape> shape;
  VectorBitmap bitmap;
};

struct VectorFrameObject {
  int32_t present = 0, item = 0, depth = 0, clipDepth = 0;
  int32_t multiply[4] = {256, 256, 256, 256};
  int32_t add[4] = {0, 0, 0, 0};
  float bounds[4] = {};  // pixels
  VectorMatrix matrix{};  // translation in twips
};

struct VectorFrame {
  std::vector<VectorFrameObject> objects;
  float bounds[4] = {};  // pixels: min x, max x, min y, max y
};

struct VectorTimeline {
  int32_t kept = 0;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;  // pixels
  std::vector<VectorFrame> frames;
};

// A sprite's vector data: the dictionary and timeline of the animation form,
// or the shapes and frame table of the shape-list form.
struct VectorData {
  int32_t version = 0;
  std::vector<VectorItem> items;
  VectorTimeline timeline;
  std::vector<std::unique_ptr<VectorShape>> shapes;
  std::vector<int32_t> frameShapes;
};

// Colour of a gradient at a ratio (clamped to 0..255); 0 without stops.
uint32_t VectorGradient_Sample(const VectorFill& gradient, int32_t ratio);
// The ramp image of a gradient: 256 x 1 for linear, 64 x 64 for radial, empty
// for other kinds.
std::vector<uint32_t> VectorGradient_Ramp(const VectorFill& gradient, int32_t* width, int32_t* height);
// The gradient's ramp texture, made from its ramp when first asked for
// (vector_draw.cpp); -1 for a kind that has none.
int32_t VectorGradient_BuildTexture(VectorFill& gradient);
