// Text drawing and measuring: glyphs per second for a full window of text with a
// bitmap font and with an SDF font (through its shader), each against a
// hand-written GL loop drawing the same glyph quads in the same run; and
// string_width of 10,000 short strings against a plain loop summing the same
// advances from a table. Needs an X display (the test script's Xvfb, or any other).
#include <cstdio>
#include <string>
#include <vector>

#include "gl_window.h"
#include "harness.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/text/font.h"
#include "runtime/text/font_sdf.h"
#include "runtime/text/font_table.h"
#include "runtime/text/text_draw.h"
#include "runtime/text/text_lines.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"
#include "tools/builder/sdf_shaders.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kCell = 8;                        // glyph cell and advance
constexpr int kColumns = kWidth / kCell;        // 80
// The 12 here must match the line height given to SetGlyphs in MakeFont and the y step in
// HandLoop::Draw. If they differ, the two sides no longer cover the same window.
constexpr int kRows = kHeight / 12;             // 40 lines of line height 12
// 80 x 40 = 3200 glyphs a frame. It sizes the hand loop's vertex buffer and is the divisor that
// turns a frame's time into ns per glyph.
constexpr int kGlyphs = kColumns * kRows;

// Turns window pixels with y down into clip space: (0, 0) goes to (-1, 1) and (640, 480) to (1,
// -1). The 320 and 240 are half of kWidth and kHeight written out, so a new window size has to be
// changed here too.
const char* kVertex =
    "#version 120\nattribute vec2 pos;\nattribute vec2 uv;\nattribute vec4 colour;\nvarying vec2 v_uv;\n"
    "varying vec4 v_colour;\n"
    "void main() { v_uv = uv; v_colour = colour;\n"
    "  gl_Position = vec4(pos / vec2(320.0, -240.0) + vec2(-1.0, 1.0), 0.0, 1.0); }\n";
const char* kFragment =
    "#version 120\nuniform sampler2D tex;\nvarying vec2 v_uv;\nvarying vec4 v_colour;\n"
    "void main() { gl_FragColor = v_colour * texture2D(tex, v_uv); }\n";
// The distance-field peer: the edge at alpha one half, smoothed over a pixel.
const char* kSdfFragment =
    "#version 120\nuniform sampler2D tex;\nvarying vec2 v_uv;\nvarying vec4 v_colour;\n"
    "void main() { float d = texture2D(tex, v_uv).a; float w = fwidth(d);\n"
    "  gl_FragColor = vec4(v_colour.rgb, v_colour.a * smoothstep(0.5 - w, 0.5 + w, d)); }\n";

// Five 4-byte fields, 20 bytes in all. The colour is read by GL as four normalised bytes, not as
// an integer, so 0xFFFFFFFF is opaque white.
struct HandVertex {
  float x, y, u, v;
  uint32_t colour;
};

// 95 glyphs (codes 32..126) in a 16 x 6 grid of 10 x 10 cells on a 160 x 60 sheet.
TPageEntry g_page{};
// Every call rewrites the one g_page, so it describes the texture of the latest call. The glyph
// rectangles are fixed and match the sheet main fills, which is why both fonts can share its
// pixels.
CFontKw* MakeFont(int32_t texture) {
  constexpr int kCount = 95;
  auto* records = static_cast<CFontGlyph*>(MemoryManager_calloc(kCount, sizeof(CFontGlyph)));
  auto** table = static_cast<CFontGlyph**>(MemoryManager_calloc(kCount, sizeof(CFontGlyph*)));
  for (int i = 0; i < kCount; ++i) {
    // The + 1 skips the cell's border pixel. 'A' (65) has i = 33, column 1 and row 2, so its 8 x 8
    // rectangle starts at (11, 21).
    records[i] = CFontGlyph{static_cast<uint16_t>(32 + i), static_cast<int16_t>((i % 16) * 10 + 1),
                            static_cast<int16_t>((i / 16) * 10 + 1), kCell, kCell, kCell, 0, 0, 0};
    // The table holds pointers into the records block, so it is usable only as long as that block
    // lives.
    table[i] = &records[i];
  }
  g_page = TPageEntry{0, 0, 160, 60, 0, 0, 160, 60, 160, 60, static_cast<int16_t>(texture)};
  auto* font = new CFontKw();
  font->SetGlyphs(table, kCount, records, &g_page, 12);
  return font;
}

// Each line starts 7 codes after the one above: row 0 with '!', row 1 with '('. The modulo 94
// keeps codes within 33 to 126, so there are no spaces and every glyph has ink. The result is 3200
// glyphs plus 40 line breaks.
std::string ScreenText() {
  std::string text;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) text.push_back(static_cast<char>('!' + (r * 7 + c) % 94));
    text.push_back('\n');
  }
  return text;
}

// The baseline: the same quads (cell grown by a pixel) written by hand.
struct HandLoop {
  GLuint program = 0;
  GLuint texture = 0;
  GLint pos = -1, uv = -1, colour = -1;
  std::vector<HandVertex> verts;
  std::string text;

  // Needs a current GL context. It makes its own texture from the same pixels, so the hand loop
  // does not depend on the runtime's texture table.
  void Init(const std::vector<uint32_t>& sheet, const char* fragment) {
    program = bench::LinkProgram(kVertex, fragment);
    pos = g_GL.GetAttribLocation(program, "pos");
    uv = g_GL.GetAttribLocation(program, "uv");
    colour = g_GL.GetAttribLocation(program, "colour");
    g_GL.GenTextures(1, &texture);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps. With only level 0 uploaded, the texture would
    // be incomplete without this line.
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 160, 60, 0, GL_RGBA, GL_UNSIGNED_BYTE, sheet.data());
    // Two triangles per glyph without an index buffer. Draw writes here unchecked, so the text
    // must not hold more than kGlyphs characters besides line breaks.
    verts.resize(size_t(kGlyphs) * 6);
    text = ScreenText();
  }

  // Lays out all the quads again on each call, so the baseline pays for layout as well as for
  // drawing. It uses the viewport and blend state already in force.
  void Draw() {
    size_t n = 0;
    float x = 0, y = 0;
    for (char ch : text) {
      if (ch == '\n') {
        x = 0;
        y += 12;
        continue;
      }
      const int i = ch - 32;
      // The whole 10 x 10 cell is mapped, border included, onto a 10 x 10 pixel quad, one texel
      // per pixel. For 'A' the corner is (10/160, 20/60). With an advance of 8, neighbouring quads
      // overlap by two pixels.
      const float u0 = ((i % 16) * 10) / 160.0f, v0 = ((i / 16) * 10) / 60.0f;
      const float u1 = u0 + 10 / 160.0f, v1 = v0 + 10 / 60.0f;
      HandVertex* q = &verts[n];
      q[0] = {x - 1, y - 1, u0, v0, 0xFFFFFFFFu};
      q[1] = {x + 9, y - 1, u1, v0, 0xFFFFFFFFu};
      q[2] = {x + 9, y + 9, u1, v1, 0xFFFFFFFFu};
      q[3] = q[2];
      q[4] = {x - 1, y + 9, u0, v1, 0xFFFFFFFFu};
      q[5] = q[0];
      n += 6;
      x += kCell;
    }
    g_GL.UseProgram(program);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    for (GLint a : {pos, uv, colour}) g_GL.EnableVertexAttribArray(static_cast<GLuint>(a));
    // These are addresses in client memory, which GL reads as such only while no buffer is bound
    // to GL_ARRAY_BUFFER.
    g_GL.VertexAttribPointer(static_cast<GLuint>(pos), 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), &verts[0].x);
    g_GL.VertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), &verts[0].u);
    g_GL.VertexAttribPointer(static_cast<GLuint>(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(HandVertex),
                             &verts[0].colour);
    g_GL.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(n));
    for (GLint a : {pos, uv, colour}) g_GL.DisableVertexAttribArray(static_cast<GLuint>(a));
    // Waits for the GPU, so that the timing covers the drawing and not just the queueing of
    // commands. EngineFrame ends the same way.
    g_GL.Finish();
    g_GL.UseProgram(0);
  }
};

// Pixels of the back buffer with any red: a check that a measured frame drew.
long InkedPixels() {
  std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4);
  g_GL.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  long inked = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) inked += rgba[i] > 64 ? 1 : 0;
  return inked;
}

void EngineFrame(const std::string& text) {
  GR_D3D_StartFrame();
  GR_Text_Draw(text.c_str(), -1, -1, 0, 0);
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}

}  // namespace

int main() {
  // A status of zero or more is an exit code to return at once; a negative one means the benchmark
  // can go on.
  if (const int status = bench::OpenWindowDevice("bench_text", kWidth, kHeight); status >= 0) return status;
  // White everywhere with alpha 0, then opaque where a glyph has ink. The diagonal pattern shifts
  // with i; glyph 0 gets 43 of its 64 texels.
  std::vector<uint32_t> sheet(160 * 60, 0x00FFFFFFu);
  for (int i = 0; i < 95; ++i)
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x)
        if ((x + y + i) % 3 != 0) sheet[size_t(((i / 16) * 10 + 1 + y) * 160 + (i % 16) * 10 + 1 + x)] = 0xFFFFFFFFu;
  const int32_t texture = GR_Texture_CreateFromPixels(160, 60, sheet.data(), int32_t(sheet.size() * 4), 6, 0);
  GR_Text_SetFont(Font_AddMade(MakeFont(texture)));
  GR_Draw_SetColour(0xFFFFFF);
  HandLoop hand;
  hand.Init(sheet, kFragment);
  const std::string text = ScreenText();

  EngineFrame(text);
  // Read before the hand loop draws into the same buffer.
  const long inked = InkedPixels();
  const double ours = bench::ns_per_op([&] { EngineFrame(text); }, kGlyphs);
  const double base = bench::ns_per_op([&] { hand.Draw(); }, kGlyphs);
  std::printf("  inked pixels of one frame: %ld (hand loop %ld)\n", inked, InkedPixels());
  bench::report("draw_text, bitmap font, full window", ours, "hand GL glyph quads", base);
  std::printf("  %d glyphs per frame: %.0f glyphs/s (hand loop %.0f glyphs/s)\n", kGlyphs, 1e9 / ours, 1e9 / base);

  // Measuring: 10,000 short strings.
  std::vector<std::string> words;
  // 997 different strings of 6 to 8 characters, from "word0!" to "word996!", repeated in turn.
  for (int i = 0; i < 10000; ++i) words.push_back("word" + std::to_string(i % 997) + "!");
  int16_t advances[128] = {};
  for (int c = 32; c < 127; ++c) advances[c] = kCell;
  long sink = 0;
  const double width = bench::ns_per_op(
      [&] {
        for (const std::string& w : words) sink += GR_Text_Width(w.c_str(), -1, 0.0f);
      },
      10000);
  const double plain = bench::ns_per_op(
      [&] {
        for (const std::string& w : words) {
          int sum = 0;
          // The mask keeps any byte inside the 128 entries. "word0!" sums to 6 x 8 = 48.
          for (unsigned char c : w) sum += advances[c & 127];
          sink += sum;
        }
      },
      10000);
  // Both loops add to sink, and using it here keeps the compiler from dropping their work.
  bench::keep(sink);
  bench::report("string_width, 10,000 short strings", width, "advance table loop", plain);

  // The same screen with the font's sheet read as distance fields, through the
  // SDF shader of a data file, against a hand loop with a distance-field shader.
  {
    orvbuild::GameFileBuilder b;
    b.header().project = "TextBench";
    orvbuild::AddSDFShaders(b, 0);
    LoadedGame game;
    if (game.Load(b.build())) {
      Font_InitSDFShaders();
      // Loading a game starts the texture and font tables afresh.
      const int32_t sdfTexture = GR_Texture_CreateFromPixels(160, 60, sheet.data(), int32_t(sheet.size() * 4), 6, 0);
      CFontKw* sdf = MakeFont(sdfTexture);
      sdf->SetSDFState(true, 1);
      GR_Text_SetFont(Font_AddMade(sdf));
      GR_Draw_SetColour(0xFFFFFF);
      HandLoop sdfHand;
      // Same quads and sheet as the first hand loop; only the fragment shader differs. The sheet's
      // alpha is 0 or 1, so each texel lies clearly on one side of the 0.5 edge.
      sdfHand.Init(sheet, kSdfFragment);
      EngineFrame(text);
      const long sdfInked = InkedPixels();
      const double sdfOurs = bench::ns_per_op([&] { EngineFrame(text); }, kGlyphs);
      const double sdfBase = bench::ns_per_op([&] { sdfHand.Draw(); }, kGlyphs);
      std::printf("  inked pixels of one frame: %ld (hand loop %ld)\n", sdfInked, InkedPixels());
      bench::report("draw_text, SDF font, full window", sdfOurs, "hand GL distance-field quads", sdfBase);
      std::printf("  %d glyphs per frame: %.0f glyphs/s (hand loop %.0f glyphs/s)\n", kGlyphs, 1e9 / sdfOurs,
                  1e9 / sdfBase);
      game.Unload();
    } else {
      std::printf("draw_text, SDF font: the shader data did not load, not measured\n");
    }
  }

  // Teardown goes from the users to what they use: fonts, textures, graphics device, then the
  // window.
  Font_FreeAll();
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  return 0;
}
