// One frame of a room made of full-window tilemap layers (1280 x 720, 16-pixel
// tiles, 8 layers: 28,800 cells a frame, a quarter of them empty, the rest with
// random mirror, flip and rotate bits) drawn by Room_Draw, against a hand-written
// GL loop drawing the same quads from the same cells and texture in the same run
// (vertices rebuilt every frame, one draw per layer, blending on as tiles need).
// Needs an X display (the test script's Xvfb, or any other).
#include <cstdio>
#include <cstring>
#include <vector>

#include "gl_window.h"
#include "compiled_runner.h"
#include "harness.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/views.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {
// kWidth and kHeight must stay multiples of kTile for the cells to cover the window exactly: 1280
// / 16 gives 80 columns and 720 / 16 gives 45 rows.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTile = 16;
constexpr int kColumns = kWidth / kTile;
constexpr int kRows = kHeight / kTile;
constexpr int kLayers = 8;
constexpr int kSetColumns = 8;  // tileset: 8 x 8 tiles
constexpr int kQuadsPerFrame = kColumns * kRows * kLayers;

// The seed depends on the layer number alone, so the room built in main and the hand loop get
// identical cells by calling this separately.
std::vector<uint32_t> Cells(int layer) {
  std::vector<uint32_t> cells(size_t(kColumns) * kRows);
  uint32_t seed = 777u + uint32_t(layer) * 1013u;
  for (uint32_t& c : cells) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a few steps, and r % 4 below would inherit
    // that pattern, so the lowest eight are dropped.
    const uint32_t r = seed >> 8;
    // The index lies in 1 to 63, since 0 means an empty cell. Three further bits of r become flag
    // bits 28 to 30. For r = 1281, 1281 % 4 is 1, the index is 1 + 21 = 22 and the flags are 5,
    // which sets bits 28 and 30: the cell is 0x50000016.
    c = (r % 4 == 0) ? 0 : (1 + r % 63) | ((r >> 8) & 7u) << 28;
  }
  return cells;
}

// The image is 128 pixels square, so x * 2 and y * 2 stay within a byte (254 at most) and no two
// texels are equal. A wrong tile or a wrong orientation therefore changes the pixels that Picture
// sums up.
orvbuild::Image TilesetImage() {
  orvbuild::Image img(kSetColumns * kTile, kSetColumns * kTile);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.set(x, y, (uint32_t(x * 2) << 24) | (uint32_t(y * 2) << 16) | (uint32_t((x ^ y) & 0xFF) << 8) | 0xFFu);
  return img;
}

// Pixel positions become clip coordinates with y turned over: (0, 0) goes to (-1, 1) and (1280,
// 720) to (1, -1). The 640 and 360 are half of kWidth and kHeight written out, so they have to
// change with them.
const char* kVertex =
    "#version 120\nattribute vec2 pos;\nattribute vec2 uv;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = uv; gl_Position = vec4(pos / vec2(640.0, -360.0) + vec2(-1.0, 1.0), 0.0, 1.0); }\n";
const char* kFragment =
    "#version 120\nuniform sampler2D tex;\nvarying vec2 v_uv;\nvoid main() { gl_FragColor = texture2D(tex, v_uv); }\n";

struct HandVertex {
  float x, y, u, v;
};

// The baseline: the tile quads written straight from the cells.
struct HandLoop {
  GLuint program = 0, texture = 0;
  GLint pos = -1, uv = -1;
  std::vector<std::vector<uint32_t>> layers;
  // Sized once for a layer without empty cells and reused by each layer. It must not be resized
  // during Frame, which hands its address to GL before the first draw.
  std::vector<HandVertex> verts;

    void Init(const orvbuild::Image& img) {
    program = bench::LinkProgram(kVertex, kFragment);
    pos = g_GL.GetAttribLocation(program, "pos");
    uv = g_GL.GetAttribLocation(program, "uv");
    g_GL.GenTextures(1, &texture);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter needs mipmaps, and only level 0 is uploaded; without this line
    // the texture would be incomplete.
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    for (int l = 0; l < kLayers; ++l) layers.push_back(Cells(l));
    verts.resize(size_t(kColumns) * kRows * 6);
  }

  void Frame() {
    g_GL.Viewport(0, 0, kWidth, kHeight);
    // The scissor box also clips glClear, so it is switched off before clearing; GiveTheDeviceBack
    // switches it on again.
    g_GL.Disable(GL_SCISSOR_TEST);
    g_GL.ClearColor(0, 0, 0, 1);
    g_GL.Clear(GL_COLOR_BUFFER_BIT);
    g_GL.UseProgram(program);
    g_GL.Enable(GL_BLEND);
    g_GL.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    g_GL.EnableVertexAttribArray(GLuint(pos));
    g_GL.EnableVertexAttribArray(GLuint(uv));
    // These are addresses in client memory, which GL accepts as such only while no buffer is bound
    // to GL_ARRAY_BUFFER. The data is read at each glDrawArrays, so one setup serves all layers
    // although verts is rewritten between the draws.
    g_GL.VertexAttribPointer(GLuint(pos), 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), &verts[0].x);
    g_GL.VertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, sizeof(HandVertex), &verts[0].u);
    const float step = 1.0f / kSetColumns;
    for (const std::vector<uint32_t>& cells : layers) {
      int n = 0;
      for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
          const uint32_t c = cells[size_t(row) * kColumns + size_t(col)];
          // The low 19 bits are the tile index; the orientation flags sit above them.
          const uint32_t tile = c & 0x7FFFF;
          if (tile == 0) continue;
          // Tile 22 is column 22 % 8 = 6 and row 22 / 8 = 2, so its corner is at u = 0.75, v =
          // 0.25.
          float uL = float(tile % kSetColumns) * step, uR = uL + step;
          float vT = float(tile / kSetColumns) * step, vB = vT + step;
          if (c & 0x10000000u) std::swap(uL, uR);
          if (c & 0x20000000u) std::swap(vT, vB);
          // Rotation comes after mirror and flip, because it works on the already swapped
          // coordinates. The top right corner takes (uL, vT), which belonged to the top left: a
          // quarter turn clockwise.
          const bool rot = (c & 0x40000000u) != 0;
          const float x0 = float(col * kTile), y0 = float(row * kTile), x1 = x0 + kTile, y1 = y0 + kTile;
          const HandVertex tl{x0, y0, uL, rot ? vB : vT}, tr{x1, y0, rot ? uL : uR, vT};
          const HandVertex bl{x0, y1, rot ? uR : uL, vB}, br{x1, y1, uR, rot ? vT : vB};
          HandVertex* q = &verts[size_t(n) * 6];
          q[0] = tl, q[1] = tr, q[2] = bl, q[3] = bl, q[4] = tr, q[5] = br;
          // Only filled cells advance n, so the quads lie packed at the front of verts and n * 6
          // vertices cover them all.
          ++n;
        }
      }
      g_GL.DrawArrays(GL_TRIANGLES, 0, n * 6);
    }
    g_GL.DisableVertexAttribArray(GLuint(pos));
    g_GL.DisableVertexAttribArray(GLuint(uv));
    // Waits until the drawing is done, so that the measured time includes it and not just the
    // issuing of commands.
    g_GL.Finish();
    g_GL.UseProgram(0);
  }
};

// A checksum of the back buffer: both loops must have drawn the same picture.
uint64_t Picture() {
  std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
  g_GL.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // The running value is multiplied after each byte, so the order of the pixels counts as well as
  // their values; the product wraps at 64 bits.
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : px) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The hand loop changes GL state behind the engine's caches: forget them.
void GiveTheDeviceBack() {
  Shader_ForgetProgramInUse();
  Graphics::ResetStages();
  g_States.ApplyAllStates();
  Graphics::RestoreViewportGL();
  g_GL.Enable(GL_SCISSOR_TEST);
}

void EngineFrame() {
  GR_D3D_StartFrame();
  Room_Draw();
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}

}  // namespace

int main() {
  // A negative status means the window is open and the run goes on; anything else is the exit
  // code.
  if (const int status = bench::OpenWindowDevice("bench_tilemap_frame", kWidth, kHeight); status >= 0) return status;
  bench::PrepareCompiledRunner(nullptr);

  const orvbuild::Image image = TilesetImage();
  orvbuild::GameFileBuilder b;
  b.header().project = "TilemapBench";
  b.header().window_width = kWidth;
  b.header().window_height = kHeight;
  b.options().window_colour = 0;  // black, as the hand loop clears
  b.add_tileset(0, "ts", kTile, kTile, kSetColumns, kSetColumns * kSetColumns).image = image;
  orvbuild::Room& room = b.add_room(0, "tiles", kWidth, kHeight);
  for (int l = 0; l < kLayers; ++l) {
    // Depth falls from 100 to 93 as l rises, to stack the layers in the order the hand loop draws
    // them.
    orvbuild::Layer& layer = room.add_layer("Tiles" + std::to_string(l), l + 1, gamedata::LAYER_TILEMAP, 100 - l);
    layer.tileset = 0;
    layer.map_width = kColumns;
    layer.map_height = kRows;
    layer.cells = Cells(l);
  }
  LoadedGame game;
  if (!game.Load(b.build()) || !game.Start()) {
    std::printf("bench_tilemap_frame: the room did not load\n");
    return 1;
  }

  HandLoop hand;
  hand.Init(image);
  for (bool surface : {false, true}) {
    g_ApplicationSurfaceEnabled = surface;
    EngineFrame();  // the batch block reaches its size, the page is uploaded
    // Only the second frame is counted, so the warm-up draws above do not enter the number.
    const int64_t before = g_BatchStats.drawCalls;
    EngineFrame();
    const int64_t calls = g_BatchStats.drawCalls - before;
    // Must be read before hand.Frame, which clears and redraws the same back buffer.
    const uint64_t ourPicture = Picture();
    hand.Frame();
    const bool same = Picture() == ourPicture;
    GiveTheDeviceBack();
    // One operation is one whole frame here, hence the division by 1e6 below to get milliseconds.
    const double ours = bench::ns_per_op([] { EngineFrame(); }, 1, 9);
    const double base = bench::ns_per_op([&] { hand.Frame(); }, 1, 9);
    // The hand loop ran last, so its state has to be cleared away before the next pass or the
    // shutdown.
    GiveTheDeviceBack();
    bench::report(surface ? "Room_Draw via the application surface" : "Room_Draw straight to the window", ours,
                  "hand GL loop, same quads", base);
    std::printf("  %d tile cells per frame (%d layers): %.2f ms per frame, %lld draw calls (hand loop %.2f ms); %s\n",
                kQuadsPerFrame, kLayers, ours / 1e6, static_cast<long long>(calls), base / 1e6,
                same ? "the same picture" : "PICTURES DIFFER");
  }
  // Textures are freed while the device still exists, and the window goes last.
  game.Unload();
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  return 0;
}
