// Frames of a headless room with 1,000 / 10,000 / 100,000 moving instances whose
// object has a Step event, run through Run_Frame (pacing off), against the same
// simulation written as a plain C++ loop over a vector in the same run. A second
// table adds collision checks: the object collides with itself, so every frame
// runs the spatial index and the collision events; its baseline adds a uniform
// grid broad phase with box overlap tests to the plain loop.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "compiled_runner.h"
#include "harness.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

constexpr int kRoomSize = 4096;
long g_steps = 0;
long g_hits = 0;

// The Step event: a small piece of game logic (bounce at the room's edges).
void kwl_Object_mover_Step_0(CInstance* self, CInstance*) {
  ++g_steps;
  if (self->i_x < 0 || self->i_x > kRoomSize) self->i_hspeed = -self->i_hspeed;
  if (self->i_y < 0 || self->i_y > kRoomSize) self->i_vspeed = -self->i_vspeed;
}
void kwl_Object_mover_Collision_0(CInstance*, CInstance*) { ++g_hits; }

ScriptTableRow g_Table[] = {
    KwlRow("kwl_Object_mover_Step_0", kwl_Object_mover_Step_0, nullptr),
    KwlRow("kwl_Object_mover_Collision_0", kwl_Object_mover_Collision_0, nullptr),
};
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 2, nullptr, nullptr, g_Table, nullptr};

// The plain simulation: the same state, step and motion in a vector.
struct Mover {
  float x, y, hspeed, vspeed, xprevious, yprevious;
};
void PlainStep(Mover& m) {
  ++g_steps;
  if (m.x < 0 || m.x > kRoomSize) m.hspeed = -m.hspeed;
  if (m.y < 0 || m.y > kRoomSize) m.vspeed = -m.vspeed;
}
void (*volatile g_plainStep)(Mover&) = PlainStep;  // called through a pointer, like an event

void PlainFrame(std::vector<Mover>& movers, bool collisions) {
  for (Mover& m : movers) {
    m.xprevious = m.x;
    m.yprevious = m.y;
  }
  for (Mover& m : movers) g_plainStep(m);
  for (Mover& m : movers) {
    m.x += m.hspeed;
    m.y += m.vspeed;
  }
  if (!collisions) return;
  // Grid broad phase (cells of 32), then 8 x 8 box overlap tests on whole
  // pixels, as the runtime rounds an instance's box.
  std::unordered_map<int64_t, std::vector<int32_t>> grid;
  grid.reserve(movers.size());
  for (size_t i = 0; i < movers.size(); ++i) {
    int64_t cx = int64_t(std::floor(movers[i].x / 32)), cy = int64_t(std::floor(movers[i].y / 32));
    grid[(cx << 32) ^ (cy & 0xffffffff)].push_back(int32_t(i));
  }
  for (size_t i = 0; i < movers.size(); ++i) {
    const Mover& a = movers[i];
    int64_t cx = int64_t(std::floor(a.x / 32)), cy = int64_t(std::floor(a.y / 32));
    for (int64_t dx = -1; dx <= 1; ++dx) {
      for (int64_t dy = -1; dy <= 1; ++dy) {
        auto it = grid.find(((cx + dx) << 32) ^ ((cy + dy) & 0xffffffff));
        if (it == grid.end()) continue;
        for (int32_t j : it->second) {
          if (size_t(j) <= i) continue;
          const Mover& b = movers[size_t(j)];
          if (std::fabs(std::rint(a.x) - std::rint(b.x)) < 8 && std::fabs(std::rint(a.y) - std::rint(b.y)) < 8) g_hits += 2;
        }
      }
    }
  }
}

struct Start {
  float x, y, hs, vs;
};
std::vector<Start> Starts(int n) {
  std::vector<Start> s;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < n; ++i) s.push_back({next() * kRoomSize, next() * kRoomSize, next() * 4 - 2, next() * 4 - 2});
  return s;
}

CSprite g_sprite;

// Loads a one-room game and fills the room with n movers; returns the frames run per second.
double RuntimeFps(int n, bool collisions, int frames, double* msPerFrame) {
  orvbuild::GameFileBuilder b;
  b.header().project = "RunLoopBench";
  b.add_code("kwl_Object_mover_Step_0");
  b.add_code("kwl_Object_mover_Collision_0");
  orvbuild::Object& o = b.add_object(0, "mover");
  o.on(gamedata::EV_STEP, 0, 0);
  if (collisions) o.on(gamedata::EV_COLLISION, 0, 1);
  b.add_room(0, "arena", kRoomSize, kRoomSize);
  // One pass of the runner's areas per measurement, ended by their own duties.
  Boot_StartAreas();
  LoadedGame game;
  game.Load(b.build());
  game.Start();
  g_sprite.bboxRight = g_sprite.bboxBottom = 7;
  g_sprite.width = g_sprite.height = 8;
  g_sprite.frameCount = 1;
  g_sprite.collisionKind = SPRITE_COLLISION_RECT;
  Sprite_Put(0, &g_sprite, nullptr, false);
  for (const Start& s : Starts(n)) {
    CInstance* i = Instance_CreateDepth(0, 0, nullptr, nullptr, s.x, s.y);
    if (collisions) i->SetSpriteIndex(0);
    i->i_imagespeed = 0;
    i->SetHSpeed(s.hs);
    i->SetVSpeed(s.vs);
  }
  // Ending the previous row's game reset the timing, pacing included.
  g_RunTiming.pacingEnabled = false;
  Run_Frame();  // warm-up
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) Run_Frame();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *msPerFrame = seconds * 1000 / frames;
  game.EndPass();
  g_FirstRoomStarted = false;
  g_NewRoom = ROOM_PENDING_NONE;
  return frames / seconds;
}

double PlainFps(int n, bool collisions, int frames, double* msPerFrame) {
  std::vector<Mover> movers;
  for (const Start& s : Starts(n)) movers.push_back({s.x, s.y, s.hs, s.vs, s.x, s.y});
  PlainFrame(movers, collisions);
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) PlainFrame(movers, collisions);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  bench::keep(movers[0].x);
  *msPerFrame = seconds * 1000 / frames;
  return frames / seconds;
}

}  // namespace

int main() {
  g_CommandLine.headless = true;
  bench::PrepareCompiledRunner(&kModule);
  for (bool collisions : {false, true}) {
    std::printf("\n%s\n", collisions ? "moving instances with Step and collision events (self collisions, 8x8 boxes)"
                                     : "moving instances with Step events");
    std::printf("%10s %12s %12s %12s %12s %8s %14s\n", "instances", "runtime fps", "ms/frame", "plain fps", "ms/frame",
                "ratio", "us/instance");
    for (int n : {1000, 10000, 100000}) {
      const int frames = n >= 100000 ? 20 : n >= 10000 ? 100 : 400;
      double runtimeMs = 0, plainMs = 0;
      g_steps = g_hits = 0;
      double runtime = RuntimeFps(n, collisions, frames, &runtimeMs);
      const long runtimeSteps = g_steps, runtimeHits = g_hits;
      g_steps = g_hits = 0;
      double plain = PlainFps(n, collisions, frames, &plainMs);
      std::printf("           (step events %ld / %ld, collision events %ld / %ld)\n", runtimeSteps, g_steps,
                  runtimeHits, g_hits);
      std::printf("%10d %12.1f %12.3f %12.1f %12.3f %7.1fx %14.4f\n", n, runtime, runtimeMs, plain, plainMs,
                  runtimeMs / plainMs, runtimeMs * 1000 / n);
    }
  }
  bench::keep(g_steps);
  bench::keep(g_hits);
  return 0;
}
