// Precise instance-against-instance collision checks per second: instances of a
// 32 x 32 disc sprite with a precise mask, every overlapping pair tested through
// the instance collision test, against a brute-force loop that walks the pair's
// shared pixels and reads both masks' bits (same pairs, same answers, same run).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "harness.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

constexpr int kSize = 32;
constexpr float kArea = 600;

struct Pair {
  int a, b;
};

std::vector<std::pair<float, float>> Positions(int n) {
  std::vector<std::pair<float, float>> p;
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < n; ++i) p.push_back({std::floor(next() * kArea), std::floor(next() * kArea)});
  return p;
}

// The plain form: one bit array for the disc, positions as integers, every
// shared pixel read from both.
bool BruteForce(const std::vector<uint8_t>& bits, int ax, int ay, int bx, int by) {
  const int left = std::max(ax, bx), right = std::min(ax, bx) + kSize;
  const int top = std::max(ay, by), bottom = std::min(ay, by) + kSize;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (bits[size_t((y - ay) * kSize + (x - ax))] && bits[size_t((y - by) * kSize + (x - bx))]) return true;
    }
  }
  return false;
}

}  // namespace

int main() {
  g_CommandLine.headless = true;
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  orvbuild::GameFileBuilder b;
  b.header().project = "CollisionBench";
  b.add_sprite(0, "spr_disc", kSize, kSize, 1, {orvbuild::Shape::Ellipse}).precise();
  b.add_object(0, "disc").sprite = 0;
  b.add_room(0, "arena", 1024, 1024);
  LoadedGame game;
  if (!game.Load(b.build()) || !game.Start()) {
    std::printf("the benchmark game did not load\n");
    return 1;
  }
  const CSprite* sprite = Sprite_Get(0);
  std::vector<uint8_t> bits(kSize * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) bits[size_t(y * kSize + x)] = sprite->TestMaskPixel(sprite->GetMaskData(0), false, float(x), float(y));
  }

  const auto at = Positions(2000);
  std::vector<CInstance*> instances;
  for (const auto& p : at) instances.push_back(Instance_CreateDepth(0, 0, nullptr, nullptr, p.first, p.second));
  for (CInstance* i : instances) i->UpdateBoundingBox(true);
  std::vector<Pair> pairs;
  for (int i = 0; i < int(at.size()); ++i) {
    for (int j = i + 1; j < int(at.size()); ++j) {
      if (std::fabs(at[size_t(i)].first - at[size_t(j)].first) < kSize &&
          std::fabs(at[size_t(i)].second - at[size_t(j)].second) < kSize) {
        pairs.push_back({i, j});
      }
    }
  }
  long hitsRuntime = 0, hitsPlain = 0;
  // Alternating rounds timed by thread CPU time: a shared machine's load falls
  // on both sides alike.
  const auto [ours, plain] = bench::paired_ns_per_op(
      [&] {
        hitsRuntime = 0;
        for (const Pair& p : pairs) hitsRuntime += instances[size_t(p.a)]->CollisionInstance(instances[size_t(p.b)], false);
      },
      [&] {
        hitsPlain = 0;
        for (const Pair& p : pairs) {
          hitsPlain += BruteForce(bits, int(at[size_t(p.a)].first), int(at[size_t(p.a)].second),
                                  int(at[size_t(p.b)].first), int(at[size_t(p.b)].second));
        }
      },
      long(pairs.size()));
  // The same checks with every pair on the per-pixel path (how they ran before
  // the word-wise rows).
  long hitsPixel = 0;
  g_SpriteMaskWordPath = false;
  const auto [pixel, plain2] = bench::paired_ns_per_op(
      [&] {
        hitsPixel = 0;
        for (const Pair& p : pairs) hitsPixel += instances[size_t(p.a)]->CollisionInstance(instances[size_t(p.b)], false);
      },
      [&] {
        long h = 0;
        for (const Pair& p : pairs) {
          h += BruteForce(bits, int(at[size_t(p.a)].first), int(at[size_t(p.a)].second), int(at[size_t(p.b)].first),
                          int(at[size_t(p.b)].second));
        }
        bench::keep(h);
      },
      long(pairs.size()));
  g_SpriteMaskWordPath = true;
  std::printf("%zu overlapping box pairs of 32x32 discs; hits %ld (runtime) / %ld (brute force)\n", pairs.size(),
              hitsRuntime, hitsPlain);
  bench::report("precise instance collision check", ours, "brute-force bit loop", plain);
  bench::report("  the same, per-pixel path only", pixel, "brute-force bit loop", plain2);
  std::printf("checks per second: runtime %.0f, brute force %.0f\n", 1e9 / ours, 1e9 / plain);
  game.Unload();
  return hitsRuntime == hitsPlain && hitsPixel == hitsPlain ? 0 : 1;
}
