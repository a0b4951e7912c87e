// A match room with survivors stepping (and, under an X display, drawing) through
// their own events, in the real game data: each of the six survivors alone, all
// six together with an idle killer instance, and beside them the same room empty
// (floor, level controller and the persistent objects) in the same run. Figures:
// ms per frame, headless (step only) and windowed (step and draw); the
// per-character cost is a room's frame less the empty room's.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiled_runner.h"
#include "game/globals/globals.h"
#include "game/player/player.h"
#include "gl_window.h"
#include "harness.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"
#include "tests/support/loaded_game.h"

namespace {

struct Character {
  const char* name;
  int32_t object;
  int number;
};
const Character kSurvivors[] = {{"tails", 272, 1}, {"knux", 121, 2}, {"egg", 72, 3},
                                {"amy", 17, 4},    {"cream", 47, 5}, {"sally", 253, 6}};
constexpr int32_t kKiller = 78;
constexpr int32_t kLevel = 123;

void SetOn(CInstance* i, const char* name, kwl::Value v) {
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(i), Variable_GetOrAddId(name), &v);
}

struct Match {
  LoadedGame game;

  bool Start() {
    g_CommandLine.headless = true;
    bench::PrepareCompiledRunner(nullptr);
    Boot_StartAreas();
    IO_Init();
    std::ifstream in(ORV_BUILD_DIR "/assets/game.unx", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty() || !game.Load(std::move(bytes)) || !PrepareGame() || !game.Start()) return false;
    // What the network client and the achievements hold during a match.
    CInstance* net = Instance_Resolve(game::object::obj_netclient);
    SetOn(net, "isServerReady", true);
    SetOn(net, "sendTimeout", 0);
    SetOn(net, "lvlId", -1);
    SetOn(net, "nid", 1);
    SetOn(net, "gameEnds", false);
    game::obj_achivements.achivements = kwl::Call(kwl::kFn<"array_create">, 40, false);
    game::obj_achivements.pelcoins = 0;
    game::match.timeMinutes = 3;
    game::match.net_snds = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    kwl::Value seconds(0);
    Variable_SetGlobalWhole(Variable_GetOrAddId("timeSeconds"), &seconds);
    return true;
  }

  // The map room emptied, a floor, the level controller and the characters.
  void Build(const std::vector<int32_t>& survivors, bool killer) {
    Room_Goto(7);
    Run_ApplyRoomChange();
    std::vector<CInstance*> placed;
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) == 0) placed.push_back(i);
    }
    for (CInstance* i : placed) Instance_Destroy(i);
    g_RunRoom->RemoveDestroyedInstances(true);
    CInstance* floor = Instance_CreateDepth(212, 0, nullptr, nullptr, 0, 400);
    floor->SetImageXScale(64);
    floor->SetImageYScale(2);
    Instance_CreateDepth(kLevel, 0, nullptr, nullptr, 0, 0);
    double x = 200;
    for (int32_t object : survivors) {
      CInstance* s = Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), 382);
      // Variables the movement step reads that other objects' events give a
      // survivor in a match.
      for (const char* name : {"taunt1", "taunt2", "isStomping", "leftPressed", "rightPressed", "upPressed",
                               "isGliding", "isStuck", "isSliding", "isHJ", "canMove"}) {
        if (s->FindSlot(Variable_GetOrAddId(name)) == nullptr) SetOn(s, name, std::strcmp(name, "canMove") == 0);
      }
      for (const char* name : {"invisTimer", "slimeTimer", "stuckTimer", "stuckDashTimer", "stuckDir",
                               "dashedIntoPussy", "attackTimer", "glideTimer", "shieldTimer", "shieldRechrage",
                               "dashing", "ringsSpawn", "attackAfter", "flyTimer", "slideSpeed"}) {
        if (s->FindSlot(Variable_GetOrAddId(name)) == nullptr) SetOn(s, name, 0);
      }
      game::global.player = kwl::ObjectRef(object);
      x += 150;
    }
    for (int32_t sensor : {226, 227, 228, 229}) {
      if (survivors.empty()) break;
      game::Sensor s(sensor);
      s.coll = sensor == 229;
      s.dist = 0;
    }
    if (killer) Instance_CreateDepth(kKiller, 0, nullptr, nullptr, 1500, 382);
    game::global.character = survivors.empty() ? -1 : 1;
    IO_KeyDownCode(39);  // every survivor runs right
    IO_StepInput();
  }

  void Frame(bool draw) {
    IO_StepInput();
    Run_Step();
    if (draw) Run_Draw();
    Run_ProcessDeferred();
  }

  void End() {
    game.EndPass();
    Extension_Free();
    DLL_FreeAll();
  }
};

double MsPerFrame(Match& m, bool draw) {
  constexpr long kFrames = 120;
  return bench::ns_per_op(
             [&] {
               for (long i = 0; i < kFrames; ++i) m.Frame(draw);
             },
             kFrames, 5) /
         1e6;
}

void Measure(Match& m, bool draw) {
  m.Build({}, false);
  const double empty = MsPerFrame(m, draw);
  std::printf("%s: empty room %.3f ms/frame\n", draw ? "windowed (step and draw)" : "headless (step)", empty);
  for (const Character& c : kSurvivors) {
    m.Build({c.object}, false);
    const double one = MsPerFrame(m, draw);
    std::printf("  %-6s alone  %.3f ms/frame   cost %.3f ms\n", c.name, one, one - empty);
  }
  std::vector<int32_t> all;
  for (const Character& c : kSurvivors) all.push_back(c.object);
  m.Build(all, true);
  const double six = MsPerFrame(m, draw);
  std::printf("  six survivors and the killer %.3f ms/frame   cost %.3f ms, %.3f ms per character\n", six,
              six - empty, (six - empty) / 7);
}

}  // namespace

int main(int argc, char** argv) {
  const bool windowed = argc > 1 && std::strcmp(argv[1], "--windowed") == 0;
  if (windowed) {
    const int code = bench::OpenWindowDevice("bench_survivors", 960, 540);
    if (code >= 0) return code;
  }
  Match m;
  if (!m.Start()) {
    std::fprintf(stderr, "the game did not start (is %s/assets/game.unx built?)\n", ORV_BUILD_DIR);
    return 1;
  }
  Measure(m, windowed);
  m.End();
  return 0;
}
