// A frozen vertex buffer of 100,000 textured quads drawn each frame, against the
// same quads through the sprite batch and a hand-written GL loop that draws one
// static GL buffer of the same layout (position, colour, texture coordinate)
// with the program the engine picks for it. Each side ends with glFinish; rounds
// alternate and the least wall time of each side counts. The frozen buffer's
// image is compared once with the hand loop's. Needs an X display.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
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
#include "runtime/gfx/vertex_buffer.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/window.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kQuads = 100000;

// position (3 floats), colour, texture coordinate (2 floats): 24 bytes.
struct Vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
// The raw copy into the engine's buffer and the attribute offsets 12 and 16 in HandLoop::Draw
// depend on there being no padding.
static_assert(sizeof(Vertex) == 24);

// Quads start one pixel apart and so overlap heavily. Quad 1250 is at x = 1250 % 600 = 50, y =
// 1250 / 600 = 2. The limits 600 and 440 keep the 8-pixel quads inside the 640 x 480 window.
float QuadX(int i) { return float(i % 600); }
float QuadY(int i) { return float((i / 600) % 440); }

// Two triangles a quad, which share the corners q[0] and q[2]: 600,000 vertices, or 14,400,000
// bytes.
std::vector<Vertex> Quads() {
  std::vector<Vertex> out(size_t(kQuads) * 6);
  for (int i = 0; i < kQuads; ++i) {
    const float x = QuadX(i), y = QuadY(i);
    Vertex* q = &out[size_t(i) * 6];
    q[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
    q[1] = {x + 8, y, 0, 0xFFFFFFFFu, 1, 0};
    q[2] = {x + 8, y + 8, 0, 0xFFFFFFFFu, 1, 1};
    q[3] = q[2];
    q[4] = {x, y + 8, 0, 0xFFFFFFFFu, 0, 1};
    q[5] = q[0];
  }
  return out;
}

// Clears to the same opaque black as HandLoop::Draw, since the two images are compared byte for
// byte.
void FrozenFrame(VertexBuffer* vb, Texture* texture) {
  GR_D3D_StartFrame();
  GR_Draw_Clear(0xFF000000u);
  VertexBuffer_Submit(vb, kPrimTriangleList, texture, 0, -1);
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}

// Submits the quads one by one from the same QuadX and QuadY, so this side pays for building its
// vertices on each frame.
void BatchFrame(int32_t texture) {
  GR_D3D_StartFrame();
  GR_Draw_Clear(0xFF000000u);
  for (int i = 0; i < kQuads; ++i) GR_Texture_Draw_Stretched(texture, 0xFFFFFF, QuadX(i), QuadY(i), 8, 8, 1.0f);
  GR_D3D_EndFrame(false);
  g_GL.Finish();
}

// The program and the texture are borrowed from the engine and must outlive the calls to Draw;
// only the vertex buffer is made here.
struct HandLoop {
  GLuint program = 0, buffer = 0, texture = 0;
  GLint position = -1, colour = -1, uv = -1;

  void Init(int32_t layout, VertexBuffer* vb, Texture* t, const std::vector<Vertex>& quads) {
    // One engine draw puts the program in use with the frame's uniforms.
    FrozenFrame(vb, t);
    GR_D3D_StartFrame();
    Graphics::SetTexture(0, t);
    // The locations are copied out of the engine's record, so Draw does not go through the
    // engine's program selection again.
    const ShaderProgram* p = Graphics::SelectProgram(layout);
    Graphics::DisableEnabledAttributes();
    GR_D3D_EndFrame(false);
    program = p->program;
    position = p->positionLocation;
    colour = p->colourLocation;
    uv = p->textureCoordLocation;
    texture = t->glTexture;
    g_GL.GenBuffers(1, &buffer);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(Vertex)), quads.data(), GL_STATIC_DRAW);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
  }

  // Sets no uniforms, viewport or blending. Uniform values stay with the program object, and the
  // rest is whatever the last engine frame left, so an engine frame has to come first; Init draws
  // one.
  void Draw() {
    g_GL.ClearColor(0, 0, 0, 1);
    g_GL.Clear(GL_COLOR_BUFFER_BIT);
    g_GL.UseProgram(program);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    // All three locations must have been found: a -1 cast to GLuint is no valid attribute index.
    for (GLint at : {position, colour, uv}) g_GL.EnableVertexAttribArray(GLuint(at));
    // With a buffer bound, the last argument is a byte offset into it: 0 for the position, 12
    // after three floats, 16 after the colour.
    g_GL.VertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    // Normalised, so a byte of 255 reaches the shader as 1.0.
    g_GL.VertexAttribPointer(GLuint(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    g_GL.VertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    g_GL.DrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    for (GLint at : {position, colour, uv}) g_GL.DisableVertexAttribArray(GLuint(at));
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.Finish();
    // The engine's state caches must not take the hand loop's bindings for theirs.
    Shader_ForgetProgramInUse();
    Graphics::MarkStageDirty(0);
  }
};

// Has to be called straight after the frame it is meant to capture, before anything else draws
// into the back buffer.
std::vector<uint8_t> Frame() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  g_GL.ReadBuffer(GL_BACK);
  g_GL.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The bodies passed in end with glFinish, so the wall time covers the finished drawing. A frame of
// 5 ms comes out as 50 ns a quad.
double NsPerQuad(const std::function<void()>& body) {
  const auto t0 = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kQuads;
}
}  // namespace

int main() {
  if (const int status = bench::OpenWindowDevice("bench_vertex_buffer", kWidth, kHeight); status >= 0) return status;
  // Four different texels, so that swapped or turned texture coordinates would change the picture.
  const uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  const int32_t textureId = GR_Texture_CreateFromPixels(2, 2, texels, sizeof texels, 6, 0);
  Texture* texture = GR_Texture_GetDevice(textureId);

  auto* format = new VertexFormat;
  // The elements follow the order of the fields in Vertex, whose bytes are copied in unconverted.
  format->AddElement(3, 1);
  format->AddElement(5, 2);
  format->AddElement(2, 4);
  const int32_t layout = VertexFormat_Insert(format);
  const std::vector<Vertex> quads = Quads();
  const auto bytes = uint32_t(quads.size() * sizeof(Vertex));
  VertexBuffer* vb = VertexBuffer_Get(VertexBuffer_Create(bytes));
  std::memcpy(vb->data, quads.data(), bytes);
  // The memcpy goes past the buffer's own write calls, so the write position, vertex count and
  // format are set by hand, and before the freeze.
  vb->writeOffset = bytes;
  vb->vertexCount = int32_t(quads.size());
  vb->submitFormat = layout;
  if (VertexBuffer_Freeze(vb) != 0) {
    std::printf("bench_vertex_buffer: the buffer could not be frozen\n");
    return 1;
  }
  HandLoop hand;
  // Init draws vb through FrozenFrame, so it comes after the freeze.
  hand.Init(layout, vb, texture, quads);

  FrozenFrame(vb, texture);
  const std::vector<uint8_t> ours = Frame();
  hand.Draw();
  const bool same = Frame() == ours;

  // Start values larger than any real time, so the first round replaces them.
  double frozen = 1e300, batch = 1e300, base = 1e300;
  // The three sides take turns within a round, so a slow spell of the machine does not fall on one
  // of them alone.
  for (int round = 0; round < 12; ++round) {
    frozen = std::min(frozen, NsPerQuad([&] { FrozenFrame(vb, texture); }));
    batch = std::min(batch, NsPerQuad([&] { BatchFrame(textureId); }));
    base = std::min(base, NsPerQuad([&] { hand.Draw(); }));
  }
  bench::report("frozen vertex buffer", frozen, "hand GL, static buffer", base);
  bench::report("sprite batch", batch, "hand GL, static buffer", base);
  std::printf("  %d quads per frame, same image (frozen vs hand): %s\n", kQuads, same ? "yes" : "NO");
  GR_Texture_FreeAll();
  VertexFormat_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  // A differing picture fails the run, since the times would then not be for the same work. The
  // sprite batch is timed but not compared.
  return same ? 0 : 1;
}
