// The step's mouse pass over a room of N instances of one object with mouse
// enter and leave events and a 16 x 16 sprite, the mouse still (so no event
// runs: the cost is the states), against the same states kept for as many plain
// C++ boxes, measured in the same run. Figures: ns per instance per pass; a
// pass that grew with the square of N would show it as N grows.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "compiled_runner.h"
#include "harness.h"
#include "runtime/platform/window.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/step.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

void kwl_Object_hover_Mouse(CInstance*, CInstance*) {}

ScriptTableRow g_Table[] = {
    KwlRow("kwl_Object_hover_Mouse_10", kwl_Object_hover_Mouse, nullptr),
};
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 1, nullptr, nullptr, g_Table, nullptr};

struct RuntimeScene {
  LoadedGame game;

  explicit RuntimeScene(int n) {
    orvbuild::GameFileBuilder b;
    b.header().project = "MousePassBench";
    b.add_code("kwl_Object_hover_Mouse_10");
    b.add_sprite(0, "spr_box", 16, 16, 1, {orvbuild::Shape::Rect});
    orvbuild::Object& hover = b.add_object(0, "hover");
    hover.sprite = 0;
    hover.on(gamedata::EV_MOUSE, 10, 0).on(gamedata::EV_MOUSE, 11, 0);
    b.add_room(0, "arena", 1024, 1024);
    Boot_StartAreas();
    game.Load(b.build());
    game.Start();
    for (int i = 0; i < n; ++i) Instance_CreateDepth(0, 0, nullptr, nullptr, float(i % 1000), float(i / 1000 * 8));
    g_WindowVisible = true;
    Run_MouseEvents();  // the states settle: no enter or leave from here on
  }
  ~RuntimeScene() {
    game.EndPass();
    g_FirstRoomStarted = false;
    g_NewRoom = ROOM_PENDING_NONE;
  }
};

struct Box {
  float left, top, right, bottom;
  uint16_t state = 0;
};

struct PlainScene {
  std::vector<Box> boxes;
  float mouseX = 0, mouseY = 0;
  explicit PlainScene(int n) {
    for (int i = 0; i < n; ++i) {
      const float x = float(i % 1000), y = float(i / 1000 * 8);
      boxes.push_back({x, y, x + 16, y + 16});
    }
  }
  void Pass() {
    for (Box& b : boxes) {
      const uint16_t s = mouseX >= b.left && mouseX < b.right && mouseY >= b.top && mouseY < b.bottom ? 1 : 2;
      const uint16_t previous = b.state & 3;
      b.state = uint16_t(s | ((previous ^ s) << 2));
    }
    bench::keep(boxes.front().state);
  }
};

}  // namespace

int main() {
  g_CommandLine.headless = true;
  bench::PrepareCompiledRunner(&kModule);
  for (int n : {1000, 3000, 12000, 48000}) {
    RuntimeScene runtime(n);
    PlainScene plain(n);
    const int passes = std::max(1, 200000 / n);
    const auto [ours, base] = bench::paired_ns_per_op(
        [&] {
          for (int p = 0; p < passes; ++p) Run_MouseEvents();
        },
        [&] {
          for (int p = 0; p < passes; ++p) plain.Pass();
        },
        long(n) * passes);
    char label[64];
    std::snprintf(label, sizeof label, "mouse states, %d instances", n);
    bench::report(label, ours, "plain C++ boxes", base);
  }
  return 0;
}
