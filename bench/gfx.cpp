// Textured quads through the vertex batch against a hand-written GL loop that
// draws the same quads with the engine's own program and the same 24-byte
// vertex layout (so the comparison is of batching, not of shader work): one
// texture (the hand loop uploads one array and draws it once), and two textures
// alternating (the hand loop binds and draws per quad). Both sides end with
// glFinish; rounds alternate and the least wall time of each side counts, so a
// loaded machine's pauses fall out. The two images are compared once. Needs an
// X display (the test script's Xvfb, or any other).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gl_window.h"
#include "harness.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 20000;

float QuadX(int i) { return float(i % 600); }
float QuadY(int i) { return float((i / 600) % 440); }

void EngineFrame(int32_t a, int32_t b, bool alternate) {
  GR_D3D_StartFrame();
  GR_Draw_Clear(0xFF000000u);
  for (int i = 0; i < kQuads; ++i) {
    GR_Texture_Draw_Stretched(alternate && (i & 1) ? b : a, 0xFFFFFF, QuadX(i), QuadY(i), 8, 8, 1.0f);
  }
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}

// The baseline: the program the engine draws this layout with (its uniforms as
// the engine left them), the engine's vertex layout, one buffer.
struct HandLoop {
  GLuint program = 0;
  GLint position = -1, colour = -1, uv = -1;
  GLuint buffer = 0;
  GLuint textures[2] = {};
  std::vector<VertexTCP> verts;

  void Init(int32_t a, int32_t b) {
    // One engine draw puts the program in use with the frame's uniforms.
    EngineFrame(a, a, false);
    GR_D3D_StartFrame();
    Graphics::SetTexture(0, GR_Texture_GetDevice(a));
    const ShaderProgram* p = Graphics::SelectProgram(kLayoutTextureColourPosition);
    Graphics::DisableEnabledAttributes();
    GR_D3D_EndFrame(false);
    program = p->program;
    position = p->positionLocation;
    colour = p->colourLocation;
    uv = p->textureCoordLocation;
    textures[0] = GR_Texture_GetDevice(a)->glTexture;
    textures[1] = GR_Texture_GetDevice(b)->glTexture;
    g_GL.GenBuffers(1, &buffer);
    verts.resize(size_t(kQuads) * 6);
  }

  void Draw(bool alternate) {
    g_GL.ClearColor(0, 0, 0, 1);
    g_GL.Clear(GL_COLOR_BUFFER_BIT);
    for (int i = 0; i < kQuads; ++i) {
      const float x = QuadX(i), y = QuadY(i);
      VertexTCP* q = &verts[size_t(i) * 6];
      q[0] = {0, 0, 0xFFFFFFFFu, x, y, 0};
      q[1] = {1, 0, 0xFFFFFFFFu, x + 8, y, 0};
      q[2] = {1, 1, 0xFFFFFFFFu, x + 8, y + 8, 0};
      q[3] = q[2];
      q[4] = {0, 1, 0xFFFFFFFFu, x, y + 8, 0};
      q[5] = q[0];
    }
    g_GL.UseProgram(program);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(VertexTCP)), verts.data(), GL_STREAM_DRAW);
    for (GLint at : {position, colour, uv}) g_GL.EnableVertexAttribArray(GLuint(at));
    g_GL.VertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, sizeof(VertexTCP), reinterpret_cast<void*>(0));
    g_GL.VertexAttribPointer(GLuint(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VertexTCP), reinterpret_cast<void*>(8));
    g_GL.VertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, sizeof(VertexTCP), reinterpret_cast<void*>(12));
    if (alternate) {
      for (int i = 0; i < kQuads; ++i) {
        g_GL.BindTexture(GL_TEXTURE_2D, textures[i & 1]);
        g_GL.DrawArrays(GL_TRIANGLES, i * 6, 6);
      }
    } else {
      g_GL.BindTexture(GL_TEXTURE_2D, textures[0]);
      g_GL.DrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    }
    for (GLint at : {position, colour, uv}) g_GL.DisableVertexAttribArray(GLuint(at));
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.Finish();
    // The engine's state caches must not take the hand loop's bindings for theirs.
    Shader_ForgetProgramInUse();
    Graphics::MarkStageDirty(0);
  }
};

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  g_GL.ReadBuffer(GL_BACK);
  g_GL.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// Alternating rounds; the least wall time per quad of each side.
template <class A, class B>
std::pair<double, double> LeastOfRounds(A&& a, B&& b, int rounds = 15) {
  double bestA = 1e300, bestB = 1e300;
  auto time = [](auto& body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kQuads;
  };
  a();
  b();
  for (int r = 0; r < rounds; ++r) {
    bestA = std::min(bestA, time(a));
    bestB = std::min(bestB, time(b));
  }
  return {bestA, bestB};
}
}  // namespace

int main() {
  if (const int status = bench::OpenWindowDevice("bench_gfx", kWidth, kHeight); status >= 0) return status;
  uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  const int32_t a = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0);
  texels[3] = 0xFF808080u;
  const int32_t b = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0);
  HandLoop hand;
  hand.Init(a, b);

  int failures = 0;
  for (bool alternate : {false, true}) {
    EngineFrame(a, b, alternate);
    const std::vector<uint8_t> ours = Frame();
    hand.Draw(alternate);
    const bool same = Frame() == ours;
    failures += same ? 0 : 1;
    const int64_t before = g_BatchStats.drawCalls;
    EngineFrame(a, b, alternate);
    const int64_t callsPerFrame = g_BatchStats.drawCalls - before;
    const auto [batch, base] = LeastOfRounds([&] { EngineFrame(a, b, alternate); }, [&] { hand.Draw(alternate); });
    bench::report(alternate ? "batch, two textures alternating" : "batch, one texture", batch,
                  alternate ? "hand GL, bind+draw per quad" : "hand GL, one draw", base);
    std::printf("  %d quads per frame: %lld batch draws per frame, same image: %s\n", kQuads,
                static_cast<long long>(callsPerFrame), same ? "yes" : "NO");
  }
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  return failures == 0 ? 0 : 1;
}
