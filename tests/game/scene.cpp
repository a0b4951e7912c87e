/*
 * Builds a small, known scene in a running game and drives it frame by frame. SetUp starts the
 * session, enters the scene room, empties it and fills in the match state that persistent objects
 * hold. A test then adds terrain and a character, whose missing variables come from a table here.
 * Key calls change the input state at once, and Step takes that state into the game at the start
 * of the next frame. SetUp and ClearScene both walk the room's active list and use the persistent
 * flag to tell what must survive.
 */
#include "scene.h"

#include <cmath>

#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/exception.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"

namespace gametest {

namespace {

using kwl::Value;

// The scene room: a map room (2048 x 1024) whose generated terrain and
// furniture the fixture removes.
constexpr int32_t kSceneRoom = 7;  // room_greenhill
// SetUp creates it after emptying the room. It is not taken to be persistent, so ClearScene has to
// spare it by this number.
constexpr int32_t kLevelController = 123;

// The movement numbers are fallbacks: Spawn uses them only for variables the object's own Create
// event has not set.
struct Kind {
  int32_t object;
  double acc, maxHSpeed, jumpForce;
  bool canSpin;
  const char* special;  // the ability script
};
// The Create events' parameters of the ten characters.
Kind KindOf(Character c) {
  switch (c) {
    case kTails: return {272, 0.046875, 11, 7, true, "kwl_Script_scr_tails_special"};
    case kKnux: return {121, 0.046835, 11, 6.5, true, "kwl_Script_scr_knux_special"};
    case kEgg: return {72, 0.045835, 9, 6.2, false, "kwl_Script_scr_egg_special"};
    case kAmy: return {17, 0.046875, 11, 7, false, "kwl_Script_scr_amy_special"};
    case kCream: return {47, 0.046875, 11, 7, true, "kwl_Script_scr_cream_special"};
    case kSally: return {253, 0.046875, 11, 6.5, false, "kwl_Script_scr_sally_special"};
    case kExe: return {78, 0.056875, 12, 7, true, "kwl_Script_scr_exe_special"};
    case kChaos: return {37, 0.056875, 12, 7, true, "kwl_Script_scr_chaos_special"};
    case kExetior: return {87, 0.051875, 11, 7, true, "kwl_Script_scr_exetior_special"};
    case kExeller: return {83, 0.056875, 12, 7, true, "kwl_Script_scr_exeller_special"};
  }
  return {};
}

// Terrain divides the wanted size by this one to get the image scale, so it must match the sprite
// for a piece to cover its rectangle.
struct Shape {
  int32_t object;
  double width, height;  // of the object's sprite
};
Shape ShapeOf(Ground g) {
  switch (g) {
    case Ground::Block: return {212, 32, 32};         // obj_solid_block2
    case Ground::Up45: return {101, 32, 32};          // obj_ghz_slope3
    case Ground::Down45: return {102, 32, 32};        // obj_ghz_slope4
    case Ground::Up: return {99, 64, 32};             // obj_ghz_slope
    case Ground::Down: return {100, 64, 32};          // obj_ghz_slope2
    case Ground::UpGentle: return {116, 64, 16};      // obj_kaf_slope1
    case Ground::DownGentle: return {117, 64, 16};    // obj_kaf_slope2
    case Ground::Platform: return {221, 32, 8};       // obj_platform
    case Ground::DepthLimit: return {18, 16, 16};     // obj_depthlimit
  }
  return {};
}

CInstance* Create(int32_t object, double x, double y, double depth = 0) {
  return Instance_CreateDepth(object, int32_t(depth), nullptr, nullptr, float(x), float(y));
}

Value Bool(bool b) { return Value(b); }

// Variables of a persistent object's first instance.
void SetOn(int32_t object, const char* name, const Value& v) {
  // A failed assertion leaves only this helper: the test is marked as failed, but the caller goes
  // on with its next line.
  CInstance* instance = Instance_Resolve(object);
  ASSERT_NE(instance, nullptr) << name;
  Value copy = v;
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(instance), Variable_GetOrAddId(name), &copy);
}
void SetOn(CInstance* instance, const char* name, const Value& v) {
  Value copy = v;
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(instance), Variable_GetOrAddId(name), &copy);
}

}  // namespace

void SceneTest::SetUp() {
  // A fatal failure here ends SetUp; the test body is then skipped, while TearDown still runs.
  ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
  // The room's spawn points make nobody: each test makes its own players.
  game::global.player = kwl::Value(-4);
  // Room_Goto only asks for the change. Applying it here, outside a frame, makes the new room
  // current before its instances are collected.
  Room_Goto(kSceneRoom);
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, kSceneRoom);
  // Collected first and destroyed afterwards, so that the walk along i_roomnext never depends on
  // an instance already destroyed.
  std::vector<CInstance*> placed;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) == 0) placed.push_back(i);
  }
  for (CInstance* i : placed) Instance_Destroy(i);
  g_RunRoom->RemoveDestroyedInstances(true);
  // What the network client and the achievements hold during a match.
  SetOn(205, "isServerReady", Bool(true));
  SetOn(205, "sendTimeout", Value(0));
  SetOn(205, "lvlId", Value(-1));
  SetOn(205, "nid", Value(kLocalNetId));
  SetOn(205, "gameEnds", Bool(false));
  Value achievements = kwl::Call(kwl::kFn<"array_create">, 40, false);
  SetOn(5, "achivements", achievements);
  SetOn(5, "pelcoins", Value(0));
  // The player owns no items: no taunts.
  SetOn(274, "trades", kwl::Call(kwl::kFn<"@@NewKwLArray@@">));
  game::match.timeMinutes = 0;
  kwl::Value seconds(0);
  Variable_SetGlobalWhole(Variable_GetOrAddId("timeSeconds"), &seconds);
  game::match.net_snds = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  // The level controller of the match.
  Create(kLevelController, 0, 0);
  // Comes last because its constructor empties the record: a test sees only what was sent after
  // the scene was ready.
  m_messages = std::make_unique<MessageRecorder>();
}

// Recorded messages and held keys stay as they are. The player pointer is cleared, so the next
// case must spawn its own character.
void SceneTest::ClearScene() {
  // Depth changes and the like wait for the end of the frame: applied first, as a
  // frame would, so that none is left for an instance removed here.
  Run_ProcessDeferred();
  std::vector<CInstance*> made;
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) == 0 && i->i_objindex != kLevelController) made.push_back(i);
  }
  for (CInstance* i : made) Instance_Destroy(i);
  g_RunRoom->RemoveDestroyedInstances(true);
  m_player = nullptr;
}

void SceneTest::TearDown() {
  // The doubles put the script rows' functions back while the session is still running, so this
  // must come before End.
  m_messages.reset();
  // A tap made after the last Step has had no frame to release it.
  for (int key : m_tapped) IO_KeyUpCode(key);
  m_session.End();
}

CInstance* SceneTest::Terrain(Ground kind, double x, double y, double w, double h) {
  const Shape s = ShapeOf(kind);
  CInstance* piece = Create(s.object, x, y);
  // A floor of 2048 x 64 from the 32 x 32 block gets the scales 64 and 2.
  piece->SetImageXScale(float(w / s.width));
  piece->SetImageYScale(float(h / s.height));
  return piece;
}

// The character spawned last becomes the local player, both for player() and for the game's
// global.
CInstance* SceneTest::Spawn(Character character, double x, double y) {
  const Kind k = KindOf(character);
  CInstance* p = Create(k.object, x, y);
  // Relies on the order of the enum: survivors are 1 to 6, killers 10 to 13.
  const bool killer = character >= kExe;
  const Value f = Bool(false), t = Bool(true);
  struct Setting {
    const char* name;
    Value value;
  };
  const Setting settings[] = {
      {"xspd", 0}, {"yspd", 0}, {"gspd", 0}, {"angle", 0}, {"acc", k.acc}, {"maxHSpeed", k.maxHSpeed},
      {"maxYSpeed", 12}, {"yAccel", 0.21875}, {"jumpForce", k.jumpForce}, {"isGrounded", f}, {"isJumping", f},
      {"justJumped", f}, {"isSpinning", f}, {"isLookingDown", f}, {"isLookingUp", f}, {"isOnEdge", f},
      {"edgeDir", 1}, {"canMove", t}, {"canSpin", Bool(k.canSpin)}, {"canLookDown", t}, {"canLookUp", t},
      {"state", 0}, {"emotion", f}, {"taunt1", f}, {"taunt2", f}, {"isDead", f}, {"isHurt", f},
      {"isBoosting", f}, {"effectTime", 0}, {"bounceTimer", 0}, {"isAttacking", f}, {"isHiding", f},
      {"isZipline", f}, {"hp", killer ? 10000 : 100}, {"hurttime", 0}, {"shockedTimer", 0},
      {"invisTimer", character == kExe ? -1200 : 0}, {"attackTimer", 0}, {"isFlying", Bool(character == kCream)},
      {"flyTimer", character == kTails ? -420 : 0}, {"rings", 0}, {"revivalTimes", 0}, {"redRingTimer", 0},
      {"chunkX", -1000}, {"chunkY", -1000}, {"chunkTimer", 0}, {"isGliding", f}, {"isStuck", f},
      {"glideTimer", 0}, {"shieldRechrage", 0}, {"shieldTimer", 0}, {"isSliding", f}, {"slideSpeed", 5},
      {"dashing", 0}, {"ringsSpawn", 0}, {"attackAfter", 0}, {"slimeTimer", -1200}, {"stuckTimer", 0},
      {"stuckDashTimer", 0}, {"stuckDir", 0}, {"dashedIntoPussy", 0}, {"leftPressed", f},
      {"rightPressed", f}, {"upPressed", f}, {"isStomping", f}, {"isHJ", f},
  };
  // The character's own Create event has made its state, its ability and its
  // sensors; the variables that other objects' events would give it are filled
  // in.
  for (const Setting& s : settings) {
    // A variable that already has a slot keeps its value, whatever the table says, so the Create
    // event wins over these defaults.
    if (p->FindSlot(Variable_GetOrAddId(s.name)) != nullptr) continue;
    SetOn(p, s.name, s.value);
  }
  // The eight sensors as their own Create events leave them.
  for (int32_t sensor = 224; sensor <= 231; ++sensor) {
    // A missing sensor fails the test without stopping the loop, so one run names each sensor that
    // is absent.
    CInstance* s = Instance_Resolve(sensor);
    if (s == nullptr) {
      ADD_FAILURE() << "no sensor of object " << sensor;
      continue;
    }
    if (sensor == 226 || sensor == 227) SetOn(s, "coll", f);
    if (sensor == 228 || sensor == 229) {
      SetOn(s, "dist", Value(0));
      SetOn(s, "coll", Bool(sensor == 229));
    }
  }
  // The two numbers exclude each other: kAmy gives character 4 and exeCharacter -1, kChaos (11)
  // gives character 0 and exeCharacter 1.
  game::global.character = killer ? 0 : int(character);
  game::global.exeCharacter = killer ? int(character) - kExe : -1;
  game::global.player = kwl::ObjectRef(k.object);
  m_player = p;
  return p;
}

// The floor must exist before the step, which lets the character settle on it at y = 400 - 18 =
// 382.
CInstance* SceneTest::StandOnFloor(Character character, double x) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(character, x, kStanding);
  Step(1);
  return p;
}

void SceneTest::Hold(int key) { IO_KeyDownCode(key); }
void SceneTest::Release(int key) { IO_KeyUpCode(key); }
void SceneTest::Tap(int key) {
  IO_KeyDownCode(key);
  m_tapped.push_back(key);
}

void SceneTest::Step(int frames) {
  for (int f = 0; f < frames; ++f) {
    // Input is read before the taps are released, so the game sees a tapped key down for exactly
    // one frame. After Tap and Step(3), frame 0 has the key down and frame 1 finds it up.
    IO_StepInput();
    for (int key : m_tapped) IO_KeyUpCode(key);
    m_tapped.clear();
    try {
      Run_Step();
    } catch (QkKwLException& e) {
      // A script can throw something other than an object with a string message; the failure then
      // shows "?".
      const RValue* error = Code_GetCaughtValue(e);
      const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                  ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                  : nullptr;
      ADD_FAILURE() << "script error in frame " << f << ": "
                    << (message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
      // The remaining frames are not run, and this frame's deferred work is left undone.
      return;
    }
    Run_ProcessDeferred();
  }
}

}  // namespace gametest
