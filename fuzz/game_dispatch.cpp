// What the match server sends the game is outside input. The game (its default
// data file beside this program, with its compiled code) is started once; each
// input is one message put into the network client's receive buffer and read
// by the game's reliable or unreliable reader in one client state (the input's
// first byte picks both, and in the match who the local player is), as the poll
// loop hands it over. In the match the messages meet a scene: markers, a black
// ring, exit spawn points, the crystals and judger of one map, puppets of the
// killer and the egg character (each with its revival indicator and heal bar),
// the level controller, the survivor indicator,
// the camera, the exit ring, two of the exeller's clones, ice blocks, a
// snowball on its track, shards and their counter, lifts, smoke areas, vases
// and lava columns, the Weed zone's controller and lanterns, a floor (the stomp balls a message makes take one step on it) and (by the first
// byte) a local player (a survivor, a killer stand-in or the exeller itself),
// whether a tails projectile flies and whether the level controller is there
// (a match's end without it goes back to the
// lobby). A script error is a finding: bad input must be dropped, never end the
// game.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/net/net.h"
#include "game/stage/stage.h"
#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/thread.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"
#include "tests/support/loaded_game.h"

void kwl_Object_obj_menu_waiting_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waiting_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_menu_waitkick_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exetior_stompballs_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_water_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_ghz_water_Draw_0(CInstance* self, CInstance* other);

namespace {

// The directory of this program, where the build puts assets/.
std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string p(path);
  return p.substr(0, p.rfind('/'));
}

LoadedGame* g_game = nullptr;
// The saves a match's end writes go to a directory of their own, removed at exit.
std::string g_saveArea;

bool StartGame() {
  g_CommandLine.headless = true;
  g_CommandLine.codeExecution = true;
  g_CommandLine.trace = false;
  g_RunTiming.pacingEnabled = false;
  Thread_MarkMainThread();
  Boot_StartAreas();
  IO_Init();
  const std::string assets = ProgramDir() + "/assets/";
  LoadSave_SetBundleRoot(assets.c_str());
  char area[] = "/tmp/fuzz_game_dispatch.XXXXXX";
  if (mkdtemp(area) == nullptr) return false;
  g_saveArea = area;
  LoadSave_SetSaveArea((g_saveArea + "/").c_str());
  std::ifstream in(assets + "game.unx", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  g_game = new LoadedGame;
  if (!g_game->Load(std::move(bytes)) || !PrepareGame() || !g_game->Start()) return false;
  // What the unlockables' Create event (not written yet) gives the identity.
  struct Unlockables : kwl::View {
    Unlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
    Field<"lobbyIcon"> lobbyIcon{*this};
    Field<"pet"> pet{*this};
  };
  Unlockables().lobbyIcon = 0;
  Unlockables().pet = -1;
  return true;
}

// Ends the game as the runner ends a pass (sounds played, the extension), so
// that what a run leaves is not taken for a leak.
void EndGame() {
  if (g_game == nullptr) return;
  g_game->EndPass();
  Extension_Free();
  DLL_FreeAll();
  delete g_game;
  g_game = nullptr;
  LoadSave_SetSaveArea(nullptr);
  std::error_code ignored;
  if (!g_saveArea.empty()) std::filesystem::remove_all(g_saveArea, ignored);
}

namespace obj = game::stage::object;
constexpr int32_t kLocalSurvivor = 72;  // obj_egg
constexpr int32_t kEnding = 91;  // obj_ending
constexpr double kKillerNid = 5;
constexpr double kLocalNid = 8;
constexpr int32_t kRingSpawner = 210;
constexpr int32_t kCrystal = 134, kJudger = 139;  // obj_marijuna_crystal, obj_marijuna_judger
constexpr int32_t kLavaPlatform = 150;  // obj_marijuna_lavaplatform
constexpr int32_t kExitSpawn = 251, kExitRing = 25, kExitFlash = 16, kCheatMarker = 222, kHealSparkle = 112;
constexpr int32_t kExeller = 83, kExellerClone = 79;  // obj_exeller, obj_exeller_clone
constexpr int32_t kTailsShot = 270;  // obj_tails_projectile
// obj_nap_iceblock, obj_nap_snowball_waypoint, obj_nap_snowball, obj_ravintmist_shard,
// obj_ravinemist_controller, obj_pf_lift, obj_ycr_smokearea, obj_darktower_sisi, obj_movingspike,
// obj_soundemitter, obj_vv_lavacolumn, obj_vv_vase, obj_weed_lantern, obj_weed_lantern2, obj_weed
constexpr int32_t kIceBlock = 198, kSnowballMarker = 202, kSnowball = 203, kShard = 240, kShardCounter = 239,
                  kLift = 220, kSmokeArea = 298, kSisi = 54, kMovingSpike = 195, kSoundEmitter = 258,
                  kLavaColumn = 277, kVase = 278, kLantern = 238, kHangingLantern = 244, kWeedController = 294;
// What a sisi's shatter and drip make, and the dark tower's doll.
constexpr int32_t kSisiPart = 51, kSisiDrop = 50, kTailsDoll = 56;
// What a map turn's flash and the roaming enemy's placing make.
constexpr int32_t kTurnFlash = 209, kRmzEnemy = 252;  // obj_np_white, obj_rmzvorpo
// What their messages make: ice-block, snowball and vase pieces, smoke puffs.
constexpr int32_t kIcePiece = 197, kSnowballPiece = 201, kSmokePuff = 297, kVasePiece = 279;
constexpr int32_t kStompBall = 86, kTerrain = 212;  // obj_exetior_stompballs, obj_solid_block2
constexpr int32_t kRedRing = 243, kRing = 249;
constexpr int32_t kWater = 103;  // obj_ghz_water
// obj_hd_crystal, obj_hd_door, obj_hd_door2 (the passages' toggle needs all three), obj_kaf_speedboobster
constexpr int32_t kHdCrystal = 107, kHdDoor = 108, kHdDoor2 = 109, kMonitor = 120;
constexpr int32_t kCircuit = 124;  // obj_limpcity_echain1
constexpr int32_t kTerminal = 126, kCameraEye = 127;  // obj_limpcity_eyeA, obj_limpcity_eyeB

int Count(int32_t object) { return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).integer(); }
CInstance* Make(int32_t object, double x, double y) {
  return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
}
void Puppet(double nid, int character, const char* palette) {
  CInstance* i = Make(obj::obj_player_puppet, 300, 300);
  kwl::Frame frame("fuzz", i, i);
  const game::stage::StagePuppet p(i);
  p.master_id = nid;
  p.character = character;
  p.palleteName = palette;
  p.isDemonized = false;
  // Its revival indicator, tagged as the puppet's step tags it.
  const kwl::Value indicator = kwl::Call(kwl::kFn<"variable_instance_get">, kwl::Value(double(i->i_id)), "reviveObj");
  kwl::Call(kwl::kFn<"variable_instance_set">, indicator, "master_id", nid);
}

// The match scene, made again where a message removed part of it. `local`
// picks the local player: none, the egg character, or the killer side.
void MatchScene(int local, bool level, bool exeller, bool shot) {
  game::NetClient(kwl::Place::Target(game::object::obj_netclient)).exeId = kKillerNid;
  // With a local player the client has its own id, which credits name.
  game::NetClient(kwl::Place::Target(game::object::obj_netclient)).nid = local == 0 ? -1.0 : kLocalNid;
  while (Count(obj::obj_blackring_spawner) < 2) Make(obj::obj_blackring_spawner, 100 * Count(obj::obj_blackring_spawner), 200);
  if (level && Count(obj::obj_level) == 0) Make(obj::obj_level, 0, 0);
  if (!level) kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_level));
  if (Count(obj::obj_camera) == 0) Make(obj::obj_camera, 0, 0);
  if (Count(kExitRing) == 0) Make(kExitRing, 400, 300);
  if (Count(obj::obj_surv_indicator) == 0) Make(obj::obj_surv_indicator, 0, 0);
  // Ground under the players, for the stomp balls to stand on.
  if (Count(kTerrain) == 0) Make(kTerrain, 0, 320)->SetImageXScale(40);
  // A black ring for the palette messages to change the look of.
  if (Count(obj::obj_blackring) == 0) Make(obj::obj_blackring, 400, 200);
  // Ring spawn points, and a ring of id 1 for a removal to find.
  while (Count(kRingSpawner) < 2) Make(kRingSpawner, 200 + 100 * Count(kRingSpawner), 300);
  if (Count(kRing) == 0) {
    CInstance* ring = Make(kRing, 300, 400);
    kwl::Frame frame("fuzz", ring, ring);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(ring->i_id)), "nid", 1);
  }
  // Where the exit ring may be placed.
  while (Count(kExitSpawn) < 2) Make(kExitSpawn, 700 + 100 * Count(kExitSpawn), 300);
  // The server-driven crystal and judger, one with its sound emitter, one
  // whose emitter is gone.
  for (int32_t object : {kCrystal, kJudger}) {
    while (Count(object) < 2) {
      CInstance* i = Make(object, 500, 200);
      if (Count(object) == 2) {
        kwl::Frame frame("fuzz", i, i);
        const kwl::Value id(double(i->i_id));
        kwl::Call(kwl::kFn<"audio_emitter_free">, kwl::Call(kwl::kFn<"variable_instance_get">, id, "emitter"));
        kwl::Call(kwl::kFn<"variable_instance_set">, id, "emitter", kwl::Value());
      }
    }
  }
  // The stage objects of some maps, numbered as their room numbers them, for
  // the messages that name them: ice blocks, a snowball track with a snowball,
  // shards with their counter, lifts, smoke areas, sisis, vases, lava columns,
  // lanterns and ring eaters.
  const auto numbered = [](int32_t object, const char* name, int count, double y) {
    while (Count(object) < count) {
      CInstance* i = Make(object, 200 + 100 * Count(object), y);
      kwl::Frame frame("fuzz", i, i);
      kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), name, Count(object) - 1);
    }
  };
  numbered(kIceBlock, "nid", 2, 200);
  numbered(kSnowballMarker, "wid", 3, 100);
  numbered(kSnowball, "nid", 1, 150);
  numbered(kShard, "gid", 2, 250);
  numbered(kLift, "nid", 3, 280);
  numbered(kSmokeArea, "nid", 2, 300);
  numbered(kSisi, "nid", 2, 150);
  numbered(kVase, "nid", 2, 310);
  numbered(kLavaColumn, "nid", 3, 320);
  numbered(kLantern, "nid", 2, 200);
  numbered(kHangingLantern, "nid", 1, 100);
  // Ring eaters for the streamed position (unreliable 47 kind 1) to move.
  numbered(kRmzEnemy, "nid", 2, 330);
  if (Count(kWeedController) == 0) Make(kWeedController, 0, 0);
  // Lava platforms, one under the local survivor, for the server's 76 to carry it.
  while (Count(kLavaPlatform) < 2) Make(kLavaPlatform, 220 + 400 * Count(kLavaPlatform), 316);
  // Moving spikes, with the sound emitter that answers them.
  while (Count(kMovingSpike) < 2) Make(kMovingSpike, 300 + 100 * Count(kMovingSpike), 320);
  if (Count(kSoundEmitter) == 0) {
    CInstance* i = Make(kSoundEmitter, 300, 300);
    kwl::Frame frame("fuzz", i, i);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "stype", 0);
  }
  numbered(kTerminal, "nid", 2, 310);
  numbered(kCameraEye, "nid", 2, 320);
  if (Count(kShardCounter) == 0) Make(kShardCounter, 0, 0);
  // Water under the local survivor's feet, which the lightning electrifies.
  if (Count(kWater) == 0) Make(kWater, 250, 280);
  for (int32_t object : {kHdCrystal, kHdDoor, kHdDoor2, kCircuit}) {
    if (Count(object) == 0) Make(object, 600, 200);
  }
  // Three monitors: the server's index wraps round their number.
  while (Count(kMonitor) < 3) Make(kMonitor, 700 + 40 * Count(kMonitor), 290);
  if (shot && Count(kTailsShot) == 0) {
    // As the projectile's own message makes it.
    CInstance* i = Make(kTailsShot, 350, 300);
    kwl::Frame frame("fuzz", i, i);
    for (const char* name : {"charge", "dmg"}) kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), name, 2);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "dir", -1);
  }
  if (Count(obj::obj_player_puppet) == 0) {
    Puppet(kKillerNid, 0, "menace");
    Puppet(6, 3, "");
  }
  // Clones 1 and 2 of the exeller, in its slots 0 and 1 (messages may name them).
  while (Count(kExellerClone) < 2) {
    CInstance* i = Make(kExellerClone, 600, 300);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "nid", Count(kExellerClone));
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "pindex", Count(kExellerClone) - 1);
  }
  if (local == 0) {
    game::global.player = kwl::Noone();
    return;
  }
  if (local == 2 && exeller) {
    // The exeller played here, with its Create's record and companions.
    if (Count(kExeller) == 0) Make(kExeller, 500, 300);
    game::global.player = kwl::ObjectRef(kExeller);
    game::global.character = 0;
    game::global.exeCharacter = 3;
    return;
  }
  if (Count(kLocalSurvivor) == 0) {
    // What the match's other objects give the local player besides its Create.
    CInstance* i = Make(kLocalSurvivor, 300, 300);
    kwl::Frame frame("fuzz", i, i);
    const game::stage::LocalPlayer p(i);
    p.hp = 100;
    p.rings = 0;
    p.revivalTimes = 0;
    p.isDead = false;
    // What a killer has and the killer side reads: its invisibility (when it
    // sends a sound) and its match result (when it is hit).
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "invisTimer", 0);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "won", false);
    kwl::Call(kwl::kFn<"variable_instance_set">, kwl::Value(double(i->i_id)), "lost", false);
    // Its revival indicator, tagged as the survivor's step tags it.
    const kwl::Value indicator = kwl::Call(kwl::kFn<"variable_instance_get">, kwl::Value(double(i->i_id)), "reviveObj");
    kwl::Call(kwl::kFn<"variable_instance_set">, indicator, "master_id",
              game::NetClient(kwl::Place::Target(game::object::obj_netclient)).nid.value());
  }
  game::global.player = kwl::ObjectRef(kLocalSurvivor);
  game::global.character = local == 1 ? 3 : 0;
  game::global.exeCharacter = local == 1 ? -1 : 2;
}

// The waiting screen and its minigame host, for the pending state's messages;
// after each message the screen steps and draws what it holds, and so does any
// selector the message opened.
constexpr int32_t kWaitingScreen = 185, kMinigame = 173, kWaitKick = 170;
void WaitingScene() {
  if (Count(kMinigame) == 0) Make(kMinigame, 0, 0);
  if (Count(kWaitingScreen) == 0) Make(kWaitingScreen, 0, 0);
}
void WaitingFrame() {
  kwl::Frame frame("fuzz", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(kWaitingScreen), [](CInstance* i) {
    kwl_Object_obj_menu_waiting_Step_0(i, i);
    kwl_Object_obj_menu_waiting_Draw_64(i, i);
    return true;
  });
  kwl::With(kwl::ObjectRef(kWaitKick), [](CInstance* i) {
    kwl_Object_obj_menu_waitkick_Draw_0(i, i);
    return true;
  });
}

// The stomp balls a message made take their first step (sound, ground, hit).
void StompBallsFrame() {
  kwl::Frame frame("fuzz", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(kStompBall), [](CInstance* i) {
    kwl_Object_obj_exetior_stompballs_Step_0(i, i);
    return true;
  });
}

// The water takes a step with the local player in it (hurt, splash, slow) and draws.
void WaterFrame() {
  kwl::Frame frame("fuzz", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(kWater), [](CInstance* i) {
    kwl_Object_obj_ghz_water_Step_0(i, i);
    kwl_Object_obj_ghz_water_Draw_0(i, i);
    return true;
  });
}

// What one message may leave behind that the next input must not see.
void Settle() {
  g_NewRoom = ROOM_PENDING_NONE;
  game::global.errorCode = -1;
  game::global.cameraMode = 0;  // an eye camera granted to the local player
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kWaitKick));  // selectors the pending state opens
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kWaitingScreen));  // its roster goes with it
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(130));  // and the lobby's
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(137));  // the flash of the vote's end
  // Stage objects the match messages made.
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_blackring));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_eggtrack));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kRing));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kRedRing));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kHealSparkle));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kExellerClone));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kTailsShot));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kStompBall));
  for (int32_t object : {kIcePiece, kSnowballPiece, kSnowball, kShard, kSmokePuff, kSisi, kSisiPart, kSisiDrop,
                         kTailsDoll, kVasePiece, kTurnFlash, kRmzEnemy}) {
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(object));
  }
  // The ending screen a match's end shows.
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kEnding));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kExitRing));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kExitFlash));
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kCheatMarker));
  // Depth changes wait for the frame's end: applied before the removal.
  Run_ProcessDeferred();
  if (g_RunRoom != nullptr) g_RunRoom->RemoveDestroyedInstances(true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!StartGame()) {
    std::fprintf(stderr, "fuzz_game_dispatch: the game's data file (assets/game.unx beside the program) did not start\n");
    std::abort();
  }
  std::atexit(EndGame);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int state = int(data[0] % 7) - 1;  // -1 .. 4 the client states, 5 none of them
  const bool unreliable = (data[0] / 7) % 2 == 1;
  const int local = data[0] / 14 % 3;
  const bool level = data[0] / 42 % 2 == 0;
  const bool exeller = data[0] / 84 % 2 == 1;
  const bool shot = data[0] / 168 % 2 == 1;
  ++data;
  --size;
  if (size > size_t(game::buf::kMessageSize)) size = game::buf::kMessageSize;
  const game::NetClient client(kwl::Place::Target(game::object::obj_netclient));
  try {
    // The menu seeded the generator from the clock: each input starts from the
    // same seed, so that what one run finds, its input finds again.
    kwl::Call(kwl::kFn<"random_set_seed">, kwl::Value(1));
    client.state = state;
    client.isConnected = true;
    if (state == game::client_state::kMatch) MatchScene(local, level, exeller, shot);
    if (state == game::client_state::kPending) WaitingScene();
    const kwl::Value buffer = client.buffer.value();
    const kwl::Value address = kwl::Call(kwl::kFn<"buffer_get_address">, buffer);
    auto* p = static_cast<uint8_t*>(address.ptr);
    std::memset(p, 0, game::buf::kMessageSize);
    if (size > 0) std::memcpy(p, data, size);
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    // The poll loop reads unreliable messages only during a match.
    if (!unreliable) {
      game::net_tcpprocess(buffer);
    } else if (state == game::client_state::kMatch) {
      game::net_udpprocess(buffer);
    }
    if (state == game::client_state::kPending) WaitingFrame();
    if (state == game::client_state::kMatch) {
      StompBallsFrame();
      WaterFrame();
    }
    Settle();
  } catch (QkKwLException& e) {
    const RValue* error = Code_GetCaughtValue(e);
    const RValue* message = RValue_Kind(error) == VALUE_OBJECT && error->obj != nullptr
                                ? error->obj->FindSlot(Variable_GetOrAddId("message"))
                                : nullptr;
    std::fprintf(stderr, "fuzz_game_dispatch: a message in state %d raised a script error: %s\n", state,
                 message != nullptr && RValue_Kind(message) == VALUE_STRING ? message->str->text : "?");
    std::abort();
  }
  return 0;
}
