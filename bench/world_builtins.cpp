// The world builtins as compiled code calls them, against plain C++ doing the
// same work in the same run: instance_create_depth then instance_destroy of
// 100,000 instances (baseline: new and delete of as many records kept in a
// vector), and collision_rectangle_list over 10,000 instances (baseline: a loop
// testing the same 8x8 boxes against the rectangle and appending the hits).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "compiled_runner.h"
#include "harness.h"
#include "runtime/data/ds_ext.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

constexpr int kRoomSize = 4096;
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr};

RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

// Calls a builtin by index with real arguments; the result is released.
double CallReal(int32_t index, CInstance* self, std::initializer_list<double> values) {
  RValue args[12];
  int n = 0;
  for (double v : values) args[n++] = Real(v);
  RValue result = Real(0);
  Function_CallBuiltin(index, result, self, self, n, args);
  const double out = RValue_Kind(&result) == VALUE_REF ? double(int32_t(uint32_t(result.i64))) : result.real;
  RValue_Free(&result);
  return out;
}

struct Box {
  float x, y;
};
std::vector<Box> Positions(int n) {
  std::vector<Box> out;
  uint32_t seed = 777;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24);
  };
  for (int i = 0; i < n; ++i) out.push_back({next() * kRoomSize, next() * kRoomSize});
  return out;
}

CSprite g_sprite;
LoadedGame g_game;

void StartGame() {
  orvbuild::GameFileBuilder b;
  b.header().project = "WorldBuiltinsBench";
  b.add_object(0, "thing");
  b.add_room(0, "arena", kRoomSize, kRoomSize);
  if (!g_game.Load(b.build()) || !g_game.Start()) {
    std::fprintf(stderr, "the benchmark game did not start\n");
    std::exit(1);
  }
  g_sprite.bboxRight = g_sprite.bboxBottom = 7;
  g_sprite.width = g_sprite.height = 8;
  // One frame with a box mask: a sprite without frames has no mask, and its
  // instances would meet nothing.
  g_sprite.frameCount = 1;
  g_sprite.collisionKind = SPRITE_COLLISION_RECT;
  Sprite_Put(0, &g_sprite, nullptr, false);
  Object_Get(0)->m_spriteIndex = 0;
}

struct PlainThing {
  float x, y, depth;
  int32_t id;
};

}  // namespace

int main() {
  g_CommandLine.headless = true;
  bench::PrepareCompiledRunner(&kModule);
  StartGame();
  const int32_t create = Function_FindBuiltin("instance_create_depth");
  const int32_t destroy = Function_FindBuiltin("instance_destroy");
  const int32_t rectList = Function_FindBuiltin("collision_rectangle_list");

  // Create then destroy 100,000 instances (destruction applied at the pass end).
  constexpr int kMany = 100000;
  const std::vector<Box> many = Positions(kMany);
  std::vector<int32_t> ids(kMany);
  const double ours = bench::ns_per_op(
      [&] {
        for (int i = 0; i < kMany; ++i) ids[size_t(i)] = int32_t(CallReal(create, nullptr, {many[size_t(i)].x, many[size_t(i)].y, 0, 0}));
        for (int i = 0; i < kMany; ++i) CallReal(destroy, nullptr, {double(ids[size_t(i)])});
        Run_ProcessDeferred();
      },
      kMany, 3);
  std::vector<PlainThing*> plain(kMany);
  const double base = bench::ns_per_op(
      [&] {
        for (int i = 0; i < kMany; ++i) plain[size_t(i)] = new PlainThing{many[size_t(i)].x, many[size_t(i)].y, 0, i};
        for (int i = 0; i < kMany; ++i) delete plain[size_t(i)];
      },
      kMany, 3);
  bench::report("instance_create_depth + instance_destroy", ours, "new + delete", base);

  // collision_rectangle_list over 10,000 instances: 200 rectangles of 256 x 256.
  constexpr int kField = 10000, kQueries = 200;
  const std::vector<Box> field = Positions(kField);
  for (const Box& b : field) CallReal(create, nullptr, {b.x, b.y, 0, 0});
  const std::vector<Box> corners = Positions(kQueries);
  const int32_t list = DsExt_ListCreate();
  long hits = 0;
  const double queryOurs = bench::ns_per_op(
      [&] {
        for (const Box& q : corners) {
          DS_GetList(list)->Clear();
          hits += long(CallReal(rectList, nullptr, {q.x, q.y, q.x + 256, q.y + 256, 0, 0, 0, double(list), 0}));
        }
      },
      kQueries);
  std::vector<int32_t> found;
  long plainHits = 0;
  const double queryBase = bench::ns_per_op(
      [&] {
        for (const Box& q : corners) {
          found.clear();
          for (size_t i = 0; i < field.size(); ++i) {
            const Box& b = field[i];
            if (b.x <= q.x + 256 && b.x + 7 >= q.x && b.y <= q.y + 256 && b.y + 7 >= q.y) found.push_back(int32_t(i));
          }
          plainHits += long(found.size());
        }
      },
      kQueries);
  bench::report("collision_rectangle_list (10,000)", queryOurs, "loop over the boxes", queryBase);
  std::printf("(hits per round: %ld / %ld)\n", hits / 8, plainHits / 8);
  bench::keep(hits);
  bench::keep(plainHits);
  return 0;
}
