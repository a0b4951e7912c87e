// Textured quads per second through the vertex batch (one texture, and
// alternating between two), against the same quads drawn by a minimal
// hand-written GL loop in the same run and under the same renderer. Needs an X
// display (the test script's Xvfb, or any other).
#include <cstdio>
#include <cstring>
#include <vector>

#include "gl_window.h"
#include "harness.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 20000;

const char* kVertex =
    "#version 120\nattribute vec2 pos;\nattribute vec2 uv;\nvarying vec2 v_uv;\n"
    "void main() { v_uv = uv; gl_Position = vec4(pos / vec2(320.0, -240.0) + vec2(-1.0, 1.0), 0.0, 1.0); }\n";
const char* kFragment =
    "#version 120\nuniform sampler2D tex;\nvarying vec2 v_uv;\nvoid main() { gl_FragColor = texture2D(tex, v_uv); }\n";

struct HandQuad {
  float x, y, u, v;
};

// The baseline: one program, client-side arrays, quads written into one array.
struct HandLoop {
  GLuint program = 0;
  GLuint textures[2] = {};
  GLint pos = -1, uv = -1;
  std::vector<HandQuad> verts;

  void Init() {
    program = bench::LinkProgram(kVertex, kFragment);
    pos = g_GL.GetAttribLocation(program, "pos");
    uv = g_GL.GetAttribLocation(program, "uv");
    const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    g_GL.GenTextures(2, textures);
    for (GLuint t : textures) {
      g_GL.BindTexture(GL_TEXTURE_2D, t);
      g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      g_GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      g_GL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    }
    verts.resize(size_t(kQuads) * 6);
  }

  void Draw(bool alternate) {
    g_GL.UseProgram(program);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.EnableVertexAttribArray(static_cast<GLuint>(pos));
    g_GL.EnableVertexAttribArray(static_cast<GLuint>(uv));
    g_GL.VertexAttribPointer(static_cast<GLuint>(pos), 2, GL_FLOAT, GL_FALSE, sizeof(HandQuad), &verts[0].x);
    g_GL.VertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, sizeof(HandQuad), &verts[0].u);
    for (int i = 0; i < kQuads; ++i) {
      const float x = float(i % 600);
      const float y = float((i / 600) % 440);
      HandQuad* q = &verts[size_t(i) * 6];
      q[0] = {x, y, 0, 0};
      q[1] = {x + 8, y, 1, 0};
      q[2] = {x + 8, y + 8, 1, 1};
      q[3] = q[2];
      q[4] = {x, y + 8, 0, 1};
      q[5] = q[0];
    }
    if (alternate) {
      for (int i = 0; i < kQuads; ++i) {
        g_GL.BindTexture(GL_TEXTURE_2D, textures[i & 1]);
        g_GL.DrawArrays(GL_TRIANGLES, i * 6, 6);
      }
    } else {
      g_GL.BindTexture(GL_TEXTURE_2D, textures[0]);
      g_GL.DrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    }
    g_GL.DisableVertexAttribArray(static_cast<GLuint>(pos));
    g_GL.DisableVertexAttribArray(static_cast<GLuint>(uv));
    g_GL.Finish();
    // The engine's program cache must not think its program is still in use.
    g_GL.UseProgram(0);
  }
};

void EngineFrame(int32_t a, int32_t b, bool alternate) {
  GR_D3D_StartFrame();
  for (int i = 0; i < kQuads; ++i) {
    const float x = float(i % 600);
    const float y = float((i / 600) % 440);
    GR_Texture_Draw_Stretched(alternate && (i & 1) ? b : a, 0xFFFFFF, x, y, 8, 8, 1.0f);
  }
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}
}  // namespace

int main() {
  if (const int status = bench::OpenWindowDevice("bench_gfx", kWidth, kHeight); status >= 0) return status;
  const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  const int32_t a = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0);
  const int32_t b = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0);
  HandLoop hand;
  hand.Init();

  for (bool alternate : {false, true}) {
    EngineFrame(a, b, alternate);  // the batch block reaches its size
    const int64_t before = g_BatchStats.drawCalls;
    EngineFrame(a, b, alternate);
    const int64_t callsPerFrame = g_BatchStats.drawCalls - before;
    const double ours = bench::ns_per_op([&] { EngineFrame(a, b, alternate); }, kQuads);
    const double base = bench::ns_per_op([&] { hand.Draw(alternate); }, kQuads);
    bench::report(alternate ? "batch, two textures alternating" : "batch, one texture", ours,
                  alternate ? "hand GL, bind+draw per quad" : "hand GL, one draw", base);
    std::printf("  %d quads per frame: %lld draw calls per frame, %.0f quads/s (hand loop %.0f quads/s)\n", kQuads,
                static_cast<long long>(callsPerFrame), 1e9 / ours, 1e9 / base);
  }
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  return 0;
}
