// Images for the builder: RGBA pixel buffers, generated placeholder art (shapes with
// real transparency, frame markers, labels drawn with FreeType), PNG in and out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvbuild {

// RGBA, 8 bits per channel, rows top to bottom, no padding.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
  uint8_t* at(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  uint8_t alpha(int x, int y) const { return at(x, y)[3]; }
  void set(int x, int y, uint32_t rgba_value);  // 0xRRGGBBAA
  // Source-over with straight alpha: rgba_value's alpha, scaled by coverage
  // (0 to 255: how much of the pixel the ink covers), over what is there; cut
  // to the image.
  void blend(int x, int y, uint32_t rgba_value, unsigned coverage = 255);
  // [x0, x1) x [y0, y1) in one colour, cut to the image.
  void fill(int x0, int y0, int x1, int y1, uint32_t rgba_value);
};

enum class Shape {
  Rect,       // fills the frame
  Ellipse,    // inscribed ellipse
  Diamond,    // inscribed diamond
  SlopeUp,    // right triangle rising to the right: solid below the diagonal from bottom-left to top-right
  SlopeDown,  // right triangle falling to the right: solid below the diagonal from top-left to bottom-right
  Outline,    // a 2-pixel frame, transparent inside
  None,       // fully transparent (a label alone, or nothing)
};

// A generated image: the shape in a colour, a marker showing the frame number (drawn
// only over the shape's own pixels, so it never changes a collision mask) and an
// optional label ("{frame}" is replaced by the frame number; "{name}" by the asset's
// name). The label adds pixels of its own.
struct Placeholder {
  Placeholder() = default;
  Placeholder(Shape s) : shape(s) {}  // NOLINT: a shape alone is a look

  Shape shape = Shape::Rect;
  uint32_t colour = 0;        // 0xRRGGBBAA; 0 = derived from the asset's name
  std::string label;
  uint32_t label_colour = 0xFFFFFFFF;
  bool marker = true;
};

bool ParseShape(const std::string& name, Shape& out);
const char* ShapeName(Shape s);

// Deterministic opaque colour for a name.
uint32_t ColourFromName(const std::string& name);

Image MakePlaceholder(int width, int height, const Placeholder& look, const std::string& name, int frame,
                      int frame_count);

// Draws text with the builder's label face (DejaVu Sans from fonts-dejavu-core), clipped
// to the image, alpha-blended. Throws BuildError when the face cannot be opened.
void DrawLabel(Image& img, const std::string& text, uint32_t rgba, int pixel_size);
extern const char* const kLabelFontPath;

// PNG encoding (RGBA8, no ancillary chunks, fixed compression: byte-identical output
// for identical pixels) and decoding (any colour type, expanded to RGBA8).
std::vector<uint8_t> EncodePng(const Image& img);
bool DecodePng(const std::vector<uint8_t>& bytes, Image& out, std::string& error);
bool LoadPngFile(const std::string& path, Image& out, std::string& error);

// Splits a horizontal strip into `frames` frames of width `frame_width`.
bool SplitStrip(const Image& strip, int frame_width, int frames, std::vector<Image>& out, std::string& error);

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);

}  // namespace orvbuild
