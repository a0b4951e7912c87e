// 100,000 live particles of one system updated and drawn per frame, against a
// plain C++ particle loop in the same run that does the same motion (speed
// along a direction, gravity, growing size, alpha over life) and draws the same
// quads of the same built-in disk texture through a hand-written GL loop (one
// buffer, one draw, the engine's program and vertex layout). Both sides end
// with glFinish; rounds alternate and the least wall time of each side counts.
// Needs an X display (the test script's Xvfb, or any other).
//   bench_particles [N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gl_window.h"
#include "harness.h"
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/platform/builtin_images.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/platform/random.h"
#include "runtime/platform/window.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr float kStep = 1.0f / 60;

// The engine side: one system, one emitter, one long-lived type.
struct EngineScene {
  int32_t system = -1;
  int32_t type = -1;

  void Init(int32_t n) {
    type = ParticleType_Create();
    ParticleType_SetShape(type, 1);
    ParticleType_SetLife(type, 1 << 30, 1 << 30);
    ParticleType_SetSize(type, 0.1f, 0.2f, 0.0001f, 0);
    ParticleType_SetSpeed(type, 0.5f, 2, 0, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetGravity(type, 0.001f, 270);
    ParticleType_SetAlpha2(type, 1, 0.5f);
    system = ParticleSystemRegistry_Add();
    ParticleSystem_CreateParticles(system, kWidth / 2.0f, kHeight / 2.0f, type, n);
  }
  void Frame() {
    GR_D3D_StartFrame();
    GR_Draw_Clear(0xFF000000u);
    ParticleSystem_Update(system, kStep);
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    GR_D3D_EndFrame(false);
    g_GL.Finish();
  }
};

// The baseline: plain structs, the same maths, one buffer and one draw.
struct HandLoop {
  struct P {
    float x, y, vx, vy, size, age, life;
  };
  std::vector<P> particles;
  std::vector<VertexTCP> verts;
  GLuint program = 0, buffer = 0, texture = 0;
  GLint position = -1, colour = -1, uv = -1;

  void Init(int32_t n, Texture *disk) {
    particles.resize(size_t(n));
    for (P &p : particles) {
      const float dir = float(Random_NextDouble(360)) * 0.017453292f;
      const float speed = 0.5f + float(Random_NextDouble(1.5));
      p = {kWidth / 2.0f, kHeight / 2.0f, std::cos(dir) * speed, -std::sin(dir) * speed,
           0.1f + float(Random_NextDouble(0.1)), 0, float(1 << 30)};
    }
    verts.resize(size_t(n) * 6);
    GR_D3D_StartFrame();
    Graphics::SetTexture(0, disk);
    const ShaderProgram *s = Graphics::SelectProgram(kLayoutTextureColourPosition);
    Graphics::DisableEnabledAttributes();
    GR_D3D_EndFrame(false);
    program = s->program;
    position = s->positionLocation;
    colour = s->colourLocation;
    uv = s->textureCoordLocation;
    texture = disk->glTexture;
    g_GL.GenBuffers(1, &buffer);
  }

  void Frame() {
    g_GL.ClearColor(0, 0, 0, 1);
    g_GL.Clear(GL_COLOR_BUFFER_BIT);
    VertexTCP *v = verts.data();
    for (P &p : particles) {
      p.age += 1;
      p.vy += 0.001f;
      p.x += p.vx;
      p.y += p.vy;
      p.size += 0.0001f;
      const float t = p.age / p.life;
      const float alpha = t < 0.5f ? 1 - t : 0.5f;
      const uint32_t c = 0x00FFFFFFu | (uint32_t(alpha * 255) << 24);
      const float X = std::trunc(p.x), Y = std::trunc(p.y), h = 32 * p.size;
      v[0] = {0, 0, c, X - h, Y - h, 0};
      v[1] = {1, 0, c, X + h, Y - h, 0};
      v[2] = {1, 1, c, X + h, Y + h, 0};
      v[3] = v[2];
      v[4] = {0, 1, c, X - h, Y + h, 0};
      v[5] = v[0];
      v += 6;
    }
    g_GL.UseProgram(program);
    g_GL.ActiveTexture(GL_TEXTURE0);
    g_GL.BindTexture(GL_TEXTURE_2D, texture);
    g_GL.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_GL.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(VertexTCP)), verts.data(), GL_STREAM_DRAW);
    for (GLint at : {position, colour, uv}) g_GL.EnableVertexAttribArray(GLuint(at));
    g_GL.VertexAttribPointer(GLuint(uv), 2, GL_FLOAT, GL_FALSE, sizeof(VertexTCP), reinterpret_cast<void *>(0));
    g_GL.VertexAttribPointer(GLuint(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VertexTCP),
                             reinterpret_cast<void *>(8));
    g_GL.VertexAttribPointer(GLuint(position), 3, GL_FLOAT, GL_FALSE, sizeof(VertexTCP),
                             reinterpret_cast<void *>(12));
    g_GL.DrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    for (GLint at : {position, colour, uv}) g_GL.DisableVertexAttribArray(GLuint(at));
    g_GL.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_GL.Finish();
    // The engine's state caches must not take the hand loop's bindings for theirs.
    Shader_ForgetProgramInUse();
    Graphics::MarkStageDirty(0);
  }
};

double Ms(const std::chrono::steady_clock::time_point &t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv) {
  const int32_t n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  if (const int status = bench::OpenWindowDevice("bench_particles", kWidth, kHeight); status >= 0) return status;
  Random_SetSeed(1);
  BuiltinImages_Register();  // as the runner's start does: the shapes are made from it
  ParticleShapes_Init();
  EngineScene engine;
  engine.Init(n);
  engine.Frame();  // the disk texture reaches the device
  HandLoop hand;
  hand.Init(n, ParticleShape_Texture(1));
  std::printf("%d live particles per frame (engine %d)\n", n, ParticleSystem_ParticleCount(engine.system));
  double bestEngine = 1e300, bestHand = 1e300;
  engine.Frame();
  hand.Frame();
  for (int round = 0; round < 15; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    engine.Frame();
    bestEngine = std::min(bestEngine, Ms(t0));
    t0 = std::chrono::steady_clock::now();
    hand.Frame();
    bestHand = std::min(bestHand, Ms(t0));
  }
  std::printf("%-40s %8.2f ms/frame   %-28s %8.2f ms/frame   ratio %5.2fx\n", "particles: update + draw", bestEngine,
              "plain C++ loop + hand GL", bestHand, bestEngine / bestHand);
  ParticleSystem_DestroyAll();
  ParticleType_DestroyAll();
  ParticleShapes_Free();
  GR_Texture_FreeAll();
  Graphics_Shutdown();
  Window_Destroy();
  return 0;
}
