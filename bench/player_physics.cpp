// One step of the local player's physics (the movement step, the eight sensors
// and the collision pass: scr_move_basic and scr_collision_basic of the game's
// compiled code) per character, in the real game data started headless: a
// character running right over flat ground and a hill (two slopes and a
// plateau) between walls, turned back at the wall. Beside it the same arithmetic
// in plain C++ (plain structs, the same rules, the same pixel-by-pixel sensor
// probes against the same shapes) in the same run. Figures: ns per step.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "compiled_runner.h"
#include "game/globals/globals.h"
#include "game/player/player.h"
#include "harness.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "tests/support/loaded_game.h"

namespace {

// ---- The course ---------------------------------------------------------------------

enum class PieceKind { Block, SlopeUp, SlopeDown };
// Position and size in room pixels, with x and y the top-left corner and y growing down. A slope's
// box is its bounding rectangle, and its surface runs corner to corner.
struct Piece {
  PieceKind kind;
  double x, y, w, h;
};
// The pieces join without gaps: 600 + 128 = 728 and 728 + 256 = 984, and the hill's boxes end at y
// 400, the floor's top. Both scenes are built from this table, and PlainScene keeps pointers into
// it.
const Piece kCourse[] = {
    {PieceKind::Block, 0, 400, 2048, 64},        // floor
    {PieceKind::Block, 32, 200, 32, 200},        // left wall
    {PieceKind::Block, 1700, 200, 32, 200},      // right wall
    {PieceKind::SlopeUp, 600, 336, 128, 64},     // the hill: up, plateau, down
    {PieceKind::Block, 728, 336, 256, 64},
    {PieceKind::SlopeDown, 984, 336, 128, 64},
};
// 382 is the floor's top at 400 less the 18 pixels from a standing character's y to its feet. Both
// scenes start airborne there, and the plain one lands in its first step.
constexpr double kStartX = 200, kStartY = 382;
// Shared by both scenes so that their runs stay comparable. From rest on flat ground, top speed
// takes 11 / 0.046875, about 235 steps.
constexpr double kAcc = 0.046875, kMaxH = 11, kMaxY = 12, kGravity = 0.21875;

// ---- The game's code in the runtime ---------------------------------------------------

struct GameScene {
  LoadedGame game;
  CInstance* player = nullptr;
  // 1 for right, -1 for left. It must agree with the arrow key held down, which Start and Step see
  // to.
  int direction = 1;

  bool Start() {
    g_CommandLine.headless = true;
    g_CommandLine.codeExecution = true;
    bench::PrepareCompiledRunner(nullptr);
    Boot_StartAreas();
    IO_Init();
    std::ifstream in(ORV_BUILD_DIR "/assets/game.unx", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file also ends here, since a stream that did not open yields no bytes. The checks
    // run left to right, and the first failure stops the start.
    if (bytes.empty() || !game.Load(std::move(bytes)) || !PrepareGame() || !game.Start()) return false;
    Room_Goto(7);
    Run_ApplyRoomChange();
    // Collected first and destroyed afterwards, so that the walk along i_roomnext doesn't depend
    // on links of instances already destroyed. Persistent instances stay.
    std::vector<CInstance*> placed;
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) == 0) placed.push_back(i);
    }
    for (CInstance* i : placed) Instance_Destroy(i);
    g_RunRoom->RemoveDestroyedInstances(true);
    // Terrain objects: block, 1-in-2 slopes up and down.
    for (const Piece& p : kCourse) {
      // Scales are the piece's size over 32 x 32 for a block and 64 x 32 for a slope: the floor
      // becomes 64 by 2, each hill slope 2 by 2.
      const int32_t object = p.kind == PieceKind::Block ? 212 : p.kind == PieceKind::SlopeUp ? 99 : 100;
      const double sw = p.kind == PieceKind::Block ? 32 : 64, sh = 32;
      CInstance* i = Instance_CreateDepth(object, 0, nullptr, nullptr, float(p.x), float(p.y));
      i->SetImageXScale(float(p.w / sw));
      i->SetImageYScale(float(p.h / sh));
    }
    // obj_tails: its Create event makes its eight sensors.
    player = Instance_CreateDepth(272, 0, nullptr, nullptr, float(kStartX), float(kStartY));
    using kwl::Value;
    game::Player p(player);
    p.xspd = 0, p.yspd = 0, p.gspd = 0, p.angle = 0, p.acc = kAcc, p.maxHSpeed = kMaxH, p.maxYSpeed = kMaxY;
    p.yAccel = kGravity, p.jumpForce = 7, p.isGrounded = false, p.isJumping = false, p.justJumped = false;
    p.isSpinning = false, p.isLookingDown = false, p.isLookingUp = false, p.isOnEdge = false, p.edgeDir = 1;
    p.canMove = true, p.canSpin = true, p.canLookDown = true, p.canLookUp = true, p.state = 0, p.emotion = false;
    p.isDead = false, p.isHurt = false, p.isBoosting = false, p.bounceTimer = 0, p.isAttacking = false;
    p.shockedTimer = 0, p.rings = 0, p.revivalTimes = 0, p.chunkX = -1000, p.chunkY = -1000, p.chunkTimer = 0;
    p.ringsSpawn = 0;
    Value special;
    Method_CreateForIndex(&special, kFunctionIndexScriptBase + Script_FindIndex("kwl_Script_scr_tails_special"));
    p.specialFunc = special;
    for (int32_t sensor : {226, 227, 228, 229}) {
      game::Sensor s(sensor);
      s.coll = false;
      s.dist = 0;
    }
    game::global.character = 1;
    game::global.player = kwl::ObjectRef(272);
    const game::NetClient& net = game::obj_netclient;
    net.isServerReady = true;
    net.sendTimeout = 0;
    net.lvlId = -1;
    game::obj_achivements.achivements = kwl::Call(kwl::kFn<"array_create">, 40, false);
    game::match.timeMinutes = 0;
    // Key 39 is the right arrow, matching direction = 1. It stays held across steps, and input is
    // stepped again only when the character turns.
    IO_KeyDownCode(39);
    IO_StepInput();
    return true;
  }

  // Movement comes first because the collision pass works on the speeds it sets.
  void Step() {
    kwl::Value result;
    kwl_Script_scr_move_basic(player, player, &result, 0, nullptr);
    kwl_Script_scr_collision_basic(player, player, &result, 0, nullptr);
    // Turned back at the walls: the other arrow key.
    const double x = player->i_x;
    // Testing the direction as well makes each turn happen once. By position alone, a character
    // still braking beyond 1600 would swap keys on every step.
    if ((direction > 0 && x > 1600) || (direction < 0 && x < 150)) {
      IO_KeyUpCode(direction > 0 ? 39 : 37);
      direction = -direction;
      IO_KeyDownCode(direction > 0 ? 39 : 37);
      IO_StepInput();
    }
  }

  double X() const { return player->i_x; }

  void End() {
    game.EndPass();
    Extension_Free();
    DLL_FreeAll();
  }
};

// ---- The same in plain C++ --------------------------------------------------------------

struct PlainSensor {
  float x = 0, y = 0;
  bool coll = false;
  double dist = 0;
};

// The steps share the position, speeds and sensors, so their order in Step matters. Angles are in
// radians, positive where the ground rises to the right.
struct PlainScene {
  // The shapes as the sprites draw them: a slope pixel is solid when its centre
  // lies on or below the line (sprite space: 64 x 32 scaled to the piece).
  static bool Solid(const Piece& p, float px, float py) {
    if (px < p.x || py < p.y || px >= p.x + p.w || py >= p.y + p.h) return false;
    if (p.kind == PieceKind::Block) return true;
    // Undoes the scaling to find the sprite pixel. On the up slope at px 663, lx is 31: py 368
    // gives ly 16 and 1056 >= 1040, solid, while py 367 gives 992, empty.
    const double sx = p.w / 64, sy = p.h / 32;
    const double lx = std::floor((px - p.x) / sx), ly = std::floor((py - p.y) / sy);
    if (p.kind == PieceKind::SlopeUp) return (ly + 0.5) * 64 >= (64 - (lx + 0.5)) * 32;
    return (ly + 0.5) * 64 >= (lx + 0.5) * 32;
  }

  float x = float(kStartX), y = float(kStartY);
  double xspd = 0, yspd = 0, gspd = 0, angle = 0, facing = 1;
  bool grounded = false;
  int direction = 1;
  PlainSensor L, R, TL, TR, BL, BR, AL, AR;
  // The only pieces Hit looks at, rebuilt by Gather in each step before any probe.
  std::vector<const Piece*> candidates;

  bool Hit(float px, float py) const {
    for (const Piece* p : candidates)
      if (Solid(*p, px, py)) return true;
    return false;
  }
  // Moves the sensor one pixel at a time until it meets something solid, and returns the pixels
  // moved. The caller places the sensor first. A start inside a shape returns 0; a result equal to
  // the limit is read as a miss by Ceiling and Ground.
  template <class Limit>
  double Probe(PlainSensor& s, int dx, int dy, Limit limit) const {
    double count = 0;
    bool found = Hit(s.x, s.y);
    while (!found && count < limit()) {
      s.x += float(dx);
      s.y += float(dy);
      count += 1;
      found = Hit(s.x, s.y);
    }
    return count;
  }

  void Move() {
    const bool left = direction < 0, right = direction > 0;
    if (!grounded) {
      angle = 0;
      if (left) xspd -= 2 * kAcc, facing = -1;
      else if (right) xspd += 2 * kAcc, facing = 1;
      // Air drag near the top of a rise: at xspd 5 it takes off 40 / 256, about 0.156.
      if (yspd < 0 && yspd > -4 && std::fabs(xspd) > 0) xspd -= std::ceil(xspd / 0.125) / 256;
      return;
    }
    if (left) {
      if (gspd < 0) facing = -1;
      // Braking against the motion is much stronger than accelerating. Crossing zero jumps
      // straight to 0.5 the other way: 0.3 becomes -0.2, then -0.5.
      if (gspd > 0) {
        gspd -= 0.5;
        if (gspd <= 0) gspd = -0.5;
      } else if (gspd > -kMaxH) {
        gspd -= kAcc;
        if (gspd <= -kMaxH) gspd = -kMaxH;
      }
    } else if (right) {
      if (gspd > 0) facing = 1;
      if (gspd < 0) {
        gspd += 0.5;
        if (gspd >= 0) gspd = 0.5;
      } else if (gspd < kMaxH) {
        gspd += kAcc;
        if (gspd >= kMaxH) gspd = kMaxH;
      }
    }
    // Slope pull. At 26.57 degrees it is about 0.056 a step, more than kAcc, so running uphill
    // slowly loses speed.
    gspd -= std::sin(angle) * 0.125;
    xspd = gspd * std::cos(angle);
    yspd = -gspd * std::sin(angle);
  }

  // Keeps pieces whose nearest point is within 80 pixels, ordered by the distance of their
  // top-left corner. This runs before the character moves, so longer probes or higher speeds may
  // need a larger radius.
  void Gather() {
    candidates.clear();
    std::vector<std::pair<double, const Piece*>> near;
    for (const Piece& p : kCourse) {
      const double cx = std::clamp(double(x), p.x, p.x + p.w), cy = std::clamp(double(y), p.y, p.y + p.h);
      const double d2 = (cx - x) * (cx - x) + (cy - y) * (cy - y);
      if (d2 <= 80 * 80) near.emplace_back((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y), &p);
    }
    std::sort(near.begin(), near.end());
    for (auto& n : near) candidates.push_back(n.second);
  }

  void Walls() {
    L.coll = R.coll = false;
    auto reach = [] { return kMaxH + 1; };
    // Rows from 16 above y down to just above it on the ground; in the air further down, but less
    // so at speed: to y + 14 at rest, y + 3 at 11.
    for (double i = -16; i < (grounded ? 0 : 15 - std::fabs(xspd)); i += 1) {
      L.x = std::ceil(x) - 8, L.y = float(std::ceil(y + i));
      R.x = std::ceil(x) + 8, R.y = float(std::ceil(y + i));
      const double cl = Probe(L, -1, 0, reach), cr = Probe(R, 1, 0, reach);
      L.dist = cl, R.dist = cr;
      // A wall counts when the gap is no more than this step's travel, or 1 pixel if slower. At
      // xspd -5 a gap of 5 hits and 6 doesn't. Both speeds are cleared, so Step's later move adds
      // nothing.
      if (-cl >= std::min(xspd, -1.0)) {
        L.coll = true;
        if (xspd < 0) {
          x = std::ceil(L.x) + 8, xspd = gspd = 0;
          return;
        }
      }
      if (cr <= std::max(xspd, 1.0)) {
        R.coll = true;
        if (xspd > 0) {
          x = std::ceil(R.x) - 8, xspd = gspd = 0;
          return;
        }
      }
    }
  }

  void Ceiling() {
    TL.x = std::ceil(x) - 7, TL.y = std::ceil(y) - 18, TR.x = std::ceil(x) + 7, TR.y = std::ceil(y) - 18;
    auto reach = [] { return kMaxY + 1; };
    const double cl = Probe(TL, 0, -1, reach), cr = Probe(TR, 0, -1, reach);
    const bool fl = cl != kMaxY + 1, fr = cr != kMaxY + 1;
    if (!fl && !fr) return;
    // With both found, the larger y is the lower ceiling, which is met first.
    const bool useLeft = fl && (!fr || TL.y >= TR.y);
    const PlainSensor& s = useLeft ? TL : TR;
    const double c = useLeft ? cl : cr;
    // Stops only a rise that would reach the ceiling: at yspd -4 a gap of 3 stops it, a gap of 5
    // doesn't.
    if (-c >= yspd && yspd < 0) y = std::ceil(s.y) + 18, yspd = 0;
  }

  void Ground() {
    BL.x = std::ceil(x) - 7, BR.x = std::ceil(x) + 7, BL.coll = BR.coll = false;
    if (!grounded) {
      angle = 0;
      BL.y = BR.y = std::ceil(y) - 16;
      const double cl = Probe(BL, 0, 1, [] { return 35.0; }), cr = Probe(BR, 0, 1, [] { return 35.0; });
      const bool fl = cl != 35, fr = cr != 35;
      if (fl || fr) {
        const bool useRight = fr && (!fl || BL.y < BR.y);
        // Lands only while falling, so a rising character passes through. Ground speed is taken
        // over from xspd, as Move leaves gspd alone in the air.
        if (yspd > 0) y = (useRight ? BR.y : BL.y) - 18, grounded = true, yspd = 0, gspd = xspd;
      }
    }
    if (!grounded) return;
    // Also runs in the step of landing. Standing, the surface is 34 pixels below this start, so
    // the ground can drop by up to 13 before both probes reach 48 and the character comes loose.
    BL.y = BR.y = std::ceil(y) - 16;
    const double cl = Probe(BL, 0, 1, [] { return 48.0; }), cr = Probe(BR, 0, 1, [] { return 48.0; });
    if (cl == 48 && cr == 48) {
      angle = 0, grounded = false;
      return;
    }
    if (BL.y == BR.y) BL.coll = BR.coll = true;
    // The smaller y is the higher surface, and the feet rest on that one.
    if (BL.y > BR.y) BR.coll = true, y = BR.y - 18;
    else BL.coll = true, y = BL.y - 18;
    AL.x = x - 7, AL.y = y - 16, AR.x = x + 7, AR.y = y - 16;
    const double dl = Probe(AL, 0, 1, [] { return 66.0; }), dr = Probe(AR, 0, 1, [] { return 66.0; });
    // With ground under one side only, as at a ledge, the character is treated as level.
    if (dl == 66 || dr == 66) {
      angle = 0;
    } else {
      // Ground 8 pixels higher on the right gives atan2(8, 16), 26.57 degrees; 8 lower gives
      // -26.57, stored as 333.43.
      float degrees = float(std::atan2(-(dr - dl), 16.0) * 180.0 / M_PI);
      if (degrees < 0) degrees += 360;
      angle = double(degrees) * M_PI / 180.0;
    }
  }

  void Step() {
    Move();
    // Clamped before gravity is added, so a fall can move 12.21875 in one step. Walls must see x
    // before it moves, Ceiling and Ground after.
    xspd = std::clamp(xspd, -kMaxH, kMaxH);
    yspd = std::clamp(yspd, -kMaxY, kMaxY);
    if (!grounded) yspd += kGravity;
    Gather();
    Walls();
    x = float(x + xspd);
    Ceiling();
    y = float(y + yspd);
    Ground();
    if ((direction > 0 && x > 1600) || (direction < 0 && x < 150)) direction = -direction;
  }
};

}  // namespace

int main() {
  GameScene game;
  if (!game.Start()) {
    std::fprintf(stderr, "the game did not start (is %s/assets/game.unx built?)\n", ORV_BUILD_DIR);
    return 1;
  }
  PlainScene plain;
  constexpr long kSteps = 2000;
  // Neither scene is reset between rounds, so each round continues the run where the last one
  // stopped.
  const auto [ours, baseline] = bench::paired_ns_per_op(
      [&] {
        for (long i = 0; i < kSteps; ++i) game.Step();
      },
      [&] {
        for (long i = 0; i < kSteps; ++i) plain.Step();
        bench::keep(plain.x);
      },
      kSteps, 5);
  std::printf("Local player physics step (movement, 8 sensors, collision pass), one character\n");
  bench::report("scr_move_basic + scr_collision_basic", ours, "plain C++ same rules", baseline);
  std::printf("positions after the runs: game x %.2f, plain x %.2f\n", game.X(), double(plain.x));
  game.End();
  return 0;
}
