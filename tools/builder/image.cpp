// Placeholder art, labels and PNG coding for the builder.
#include "tools/builder/image.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <csetjmp>

#include "tools/builder/builder.h"

namespace orvbuild {

const char* const kLabelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Overwrites the pixel, alpha included, where blend mixes. The bounds test is needed because at()
// makes none.
void Image::set(int x, int y, uint32_t v) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = at(x, y);
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

void Image::blend(int x, int y, uint32_t v, unsigned coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // The colour's alpha and the coverage multiply: alpha 128 at full coverage gives 128, at
  // coverage 127 gives 63.
  const unsigned cov = coverage * (v & 255) / 255;
  // Besides saving work, this keeps oa above 0 for the divisions below, even on a fully
  // transparent pixel.
  if (cov == 0) return;
  const unsigned cr = v >> 24, cg = (v >> 16) & 255, cb = (v >> 8) & 255;
  uint8_t* p = at(x, y);
  const unsigned da = p[3];
  const unsigned oa = cov + da * (255 - cov) / 255;
  // Colours are stored unmultiplied, so each side is weighted by its alpha and the sum divided by
  // the resulting alpha. Red 255 at cov 128 over opaque black: oa = 128 + 127 = 255, red = 255 *
  // 128 / 255 = 128.
  p[0] = uint8_t((cr * cov + p[0] * da * (255 - cov) / 255) / oa);
  p[1] = uint8_t((cg * cov + p[1] * da * (255 - cov) / 255) / oa);
  p[2] = uint8_t((cb * cov + p[2] * da * (255 - cov) / 255) / oa);
  p[3] = uint8_t(oa);
}

void Image::fill(int x0, int y0, int x1, int y1, uint32_t v) {
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) set(x, y, v);
}

namespace {

// ParseShape and ShapeName both search this table, so a new Shape needs a row here as well as a
// case in InShape.
const struct {
  const char* name;
  Shape shape;
} kShapes[] = {
    {"rect", Shape::Rect},         {"ellipse", Shape::Ellipse},       {"diamond", Shape::Diamond},
    {"slope_up", Shape::SlopeUp},  {"slope_down", Shape::SlopeDown},  {"outline", Shape::Outline},
    {"none", Shape::None},
};

// Tells whether pixel (x, y) of a w by h frame belongs to the shape. The centre lies at (w - 1) /
// 2 because x and y are pixel indices: for w = 4 it is 1.5, midway between columns 1 and 2.
bool InShape(Shape s, int x, int y, int w, int h) {
  double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  double rx = w / 2.0, ry = h / 2.0;
  switch (s) {
    case Shape::Rect:
      return true;
    case Shape::Ellipse: {
      double dx = (x - cx) / rx, dy = (y - cy) / ry;
      // In a 4 by 4 frame the corner gives 0.75² + 0.75² = 1.125 and stays out, while its
      // neighbour gives 0.0625 + 0.5625 = 0.625 and is in.
      return dx * dx + dy * dy < 1.0;
    }
    case Shape::Diamond:
      return std::fabs(x - cx) / rx + std::fabs(y - cy) / ry < 1.0;
    case Shape::SlopeUp:
      // Pixel centre on or below the line from (0, h) to (w, 0).
      return (y + 0.5) * w >= (w - (x + 0.5)) * h;
    case Shape::SlopeDown:
      // Multiplying out avoids a division; pixels whose centre lies exactly on the diagonal count
      // as solid, as they do for SlopeUp.
      return (y + 0.5) * w >= (x + 0.5) * h;
    case Shape::Outline:
      // A frame at most 4 pixels wide or high has no inside left and comes out solid.
      return x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
    case Shape::None:
      return false;
  }
  return false;
}

// Needs a non-empty search text, since an empty one would match without end.
std::string Replace(std::string s, const std::string& what, const std::string& with) {
  size_t p = 0;
  while ((p = s.find(what, p)) != std::string::npos) {
    s.replace(p, what.size(), with);
    // Stepping past the inserted text keeps it from being searched again, so a replacement that
    // contains the search text cannot loop.
    p += with.size();
  }
  return s;
}

// One FreeType library and label face for the process; the builder is single-threaded.
struct LabelFace {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  bool tried = false;
  ~LabelFace() {
    // The face has to go before the library that owns it.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
};

FT_Face GetLabelFace() {
  static LabelFace lf;
  if (!lf.tried) {
    // Set before the attempt, so a failure is remembered: later calls throw at once without trying
    // the font again.
    lf.tried = true;
    if (FT_Init_FreeType(&lf.lib) == 0) {
      if (FT_New_Face(lf.lib, kLabelFontPath, 0, &lf.face) != 0) lf.face = nullptr;
    }
  }
  if (!lf.face) throw BuildError(std::string("cannot open the label font \"") + kLabelFontPath + "\"");
  return lf.face;
}

}  // namespace

// Names match exactly, case included; out keeps its value when none does.
bool ParseShape(const std::string& name, Shape& out) {
  for (const auto& s : kShapes)
    if (name == s.name) {
      out = s.shape;
      return true;
    }
  return false;
}

const char* ShapeName(Shape s) {
  for (const auto& e : kShapes)
    if (e.shape == s) return e.name;
  return "?";
}

uint32_t ColourFromName(const std::string& name) {
  // FNV-1a, then kept in a mid range so labels stay readable on it.
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  // Seven bits from each of the three low hash bytes put every channel in 48 to 175: a low byte of
  // 0xC5 gives 48 + 0x45 = 117.
  uint32_t r = 48 + (h & 0x7F), g = 48 + ((h >> 8) & 0x7F), b = 48 + ((h >> 16) & 0x7F);
  return r << 24 | g << 16 | b << 8 | 0xFF;
}

void DrawLabel(Image& img, const std::string& text, uint32_t rgba, int pixel_size) {
  // Returning before GetLabelFace means that an empty label does not need the font to be
  // installed.
  if (text.empty() || img.width <= 0 || img.height <= 0) return;
  FT_Face face = GetLabelFace();
  // The face is shared between calls and keeps its last size, so the size is set anew each time
  // before the metrics are read.
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(pixel_size, 4)));
  int ascender = int(face->size->metrics.ascender >> 6);
  int line = int(face->size->metrics.height >> 6);
  // pen_y is the baseline, not the top of the line: with an ascender of 12 the first line's
  // baseline is at 13, leaving a one-pixel margin.
  int pen_x = 1, pen_y = 1 + ascender;
  for (unsigned char ch : text) {
    if (ch == '\n') {
      pen_x = 1;
      pen_y += line;
      continue;
    }
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        img.blend(pen_x + g->bitmap_left + int(col), pen_y - g->bitmap_top + int(row), rgba,
                  bm.buffer[row * unsigned(bm.pitch) + col]);
      }
    }
    pen_x += int(g->advance.x >> 6);
  }
}

// Works in layers: shape, then marker, then label. The marker comes before the label so that it
// brightens shape pixels only and leaves the text alone.
Image MakePlaceholder(int width, int height, const Placeholder& look, const std::string& name, int frame,
                      int frame_count) {
  Image img(width, height);
  uint32_t colour = look.colour ? look.colour : ColourFromName(name);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (InShape(look.shape, x, y, width, height)) img.set(x, y, colour);
  if (look.marker && frame_count > 1) {
    // A light band along the top whose position tells the frame; only recolours
    // pixels the shape already covers.
    int band = std::max(1, width / frame_count);
    int x0 = frame * width / frame_count;
    int rows = std::max(1, height / 8);
    // Only rows where the band met a covered pixel use up the count, so on a diamond the band
    // slides down to where the shape begins.
    for (int y = 0; y < height && rows > 0; ++y) {
      bool any = false;
      for (int x = x0; x < std::min(width, x0 + band); ++x) {
        uint8_t* p = img.at(x, y);
        if (p[3] == 0) continue;
        any = true;
        // Moves the channel two thirds of the way to white: 48 becomes 255 - 207 / 3 = 186.
        p[0] = uint8_t(255 - (255 - p[0]) / 3);
        p[1] = uint8_t(255 - (255 - p[1]) / 3);
        p[2] = uint8_t(255 - (255 - p[2]) / 3);
      }
      if (any) --rows;
    }
  }
  if (!look.label.empty()) {
    // "{frame}" is replaced first, so an asset name that itself contains "{frame}" is shown as it
    // is.
    std::string text = Replace(Replace(look.label, "{frame}", std::to_string(frame)), "{name}", name);
    // Half the height, within 6 to 24: a 32-pixel image gets 16-pixel text.
    int px = std::clamp(height / 2, 6, 24);
    DrawLabel(img, text, look.label_colour, px);
  }
  return img;
}

// ---- PNG ------------------------------------------------------------------------

namespace {

struct PngWriteState {
  std::vector<uint8_t>* out;
};

void PngWrite(png_structp png, png_bytep data, png_size_t len) {
  auto* st = static_cast<PngWriteState*>(png_get_io_ptr(png));
  st->out->insert(st->out->end(), data, data + len);
}
// The output is a vector in memory, so there is nothing to flush.
void PngFlush(png_structp) {}

struct PngReadState {
  const std::vector<uint8_t>* in;
  size_t pos;
};

void PngRead(png_structp png, png_bytep data, png_size_t len) {
  auto* st = static_cast<PngReadState*>(png_get_io_ptr(png));
  // libpng expects the full len bytes or an error. png_error does not return, so the copy below
  // runs only when they are there.
  if (st->pos + len > st->in->size()) png_error(png, "truncated PNG data");
  std::memcpy(data, st->in->data() + st->pos, len);
  st->pos += len;
}

// libpng requires that an error handler never returns. The message goes into the caller's string,
// which outlives the jump, and control resumes at the setjmp of EncodePngRaw or DecodePngRaw.
void PngErrorFn(png_structp png, png_const_charp msg) {
  auto* err = static_cast<std::string*>(png_get_error_ptr(png));
  if (err) *err = msg;
  png_longjmp(png, 1);
}
void PngWarnFn(png_structp, png_const_charp) {}

}  // namespace

namespace {

// The libpng calls live in functions whose frames hold only pointers and plain
// values, so the error longjmp clobbers nothing.
bool EncodePngRaw(const Image* img, std::vector<uint8_t>* out, std::string* err, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, err, PngErrorFn, PngWarnFn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Has to come before the calls below, as their errors jump back here and continue in this
  // branch.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  PngWriteState st{out};
  png_set_write_fn(png, &st, PngWrite, PngFlush);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, png_uint_32(img->width), png_uint_32(img->height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool DecodePngRaw(const std::vector<uint8_t>* bytes, std::string* err, Image* img) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, err, PngErrorFn, PngWarnFn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  png_bytep* volatile rows = nullptr;  // set after setjmp, read after the longjmp
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // Still null if the error came before the allocation, which delete[] accepts.
    delete[] rows;
    return false;
  }
  PngReadState st{bytes, 0};
  png_set_read_fn(png, &st, PngRead);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // Checked before any pixel memory is reserved: the largest accepted image takes 16384 * 16384 *
  // 4 bytes, 1 GiB.
  if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(png, "image size out of range");
  int ct = png_get_color_type(png, info);
  // These transforms bring every colour type to four 8-bit channels, the layout of Image. A 16-bit
  // grey image, for example, is cut to 8 bits, spread to RGB and given an alpha of 255.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (ct == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (ct == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (trns) png_set_tRNS_to_alpha(png);
  if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Filler goes in only when neither the colour type nor a tRNS chunk supplies alpha; otherwise a
  // pixel would get a fifth byte.
  if (!(ct & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Makes the transforms take effect, so they all have to be requested before this call.
  png_read_update_info(png, info);
  img->width = int(w);
  img->height = int(h);
  // Sized before the row pointers are taken, since they point straight into this buffer and a
  // later resize would leave them dangling.
  img->rgba.assign(size_t(w) * size_t(h) * 4, 0);
  rows = new png_bytep[h];
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = img->at(0, int(y));
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  delete[] rows;
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Image& img) {
  std::vector<uint8_t> out;
  std::string err;
  std::vector<png_bytep> rows(size_t(std::max(img.height, 0)));
  // libpng's write interface takes non-const rows but only reads them here. The array lives in
  // this frame, which the error jump does not skip, so its destructor still runs.
  for (int y = 0; y < img.height; ++y) rows[size_t(y)] = const_cast<png_bytep>(img.at(0, y));
  if (!EncodePngRaw(&img, &out, &err, rows.data())) throw BuildError("PNG encoding failed: " + err);
  return out;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Image& out, std::string& error) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    error = "not a PNG image";
    return false;
  }
  std::string err;
  // Decoding into a local image leaves out untouched when the data turns out to be damaged.
  Image img;
  if (!DecodePngRaw(&bytes, &err, &img)) {
    error = "damaged PNG image: " + err;
    return false;
  }
  out = std::move(img);
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot read \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked, and before it
  // is closed. A directory, for instance, can open on Linux and fail only when read.
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    error = "cannot read \"" + path + "\"";
    return false;
  }
  return true;
}

bool LoadPngFile(const std::string& path, Image& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(path, bytes, error)) return false;
  std::string e;
  if (!DecodePng(bytes, out, e)) {
    error = "\"" + path + "\": " + e;
    return false;
  }
  return true;
}

bool SplitStrip(const Image& strip, int frame_width, int frames, std::vector<Image>& out, std::string& error) {
  // The width has to match exactly: 3 frames of 32 need 96 pixels, and 100 is refused. out is
  // cleared only after this test.
  if (frames < 1 || frame_width < 1 || strip.width != frame_width * frames) {
    error = "image is " + std::to_string(strip.width) + " pixels wide, expected " + std::to_string(frames) +
            " frames of " + std::to_string(frame_width);
    return false;
  }
  out.clear();
  for (int f = 0; f < frames; ++f) {
    // A frame's rows are not adjacent in the strip, so they are copied one by one: frame 2 of
    // width 32 starts at column 64 and takes 128 bytes per row.
    Image img(frame_width, strip.height);
    for (int y = 0; y < strip.height; ++y)
      std::memcpy(img.at(0, y), strip.at(f * frame_width, y), size_t(frame_width) * 4);
    out.push_back(std::move(img));
  }
  return true;
}

}  // namespace orvbuild
