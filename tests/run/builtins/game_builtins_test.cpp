// Builtins that work on a loaded game: events run by hand, asset lookup over
// every kind, objects and rooms.
#include <string>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/audio/audio.h"
#include "runtime/builtins/asset_lookup.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/gfx/camera.h"
#include "runtime/particle/particle_usage.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/world/background.h"

using namespace builtin_test;
using runtest::OBJ_A;
using runtest::OBJ_B;
using Lines = std::vector<std::string>;

namespace {

// Fixture for tests that each start their own game. SetUp starts none, so a test can add assets to
// the builder from Game() before it calls Start.
class GameBuiltins : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
  }
  // The tests put sprites, tile sets, sequences and particle systems straight into global tables,
  // so those are emptied here before the base class takes the game down.
  void TearDown() override {
    Sprite_Init();
    Background_ResetTable();
    Sequence_Shutdown();
    ParticleAssets_Reset();
    RunTrace::TearDown();
  }
  // The default game with two additions the tests lean on: obj_b inherits from obj_a, and script
  // slot 0 has a name, which lookups report as index 100000.
  static orvbuild::GameFileBuilder Game() {
    orvbuild::GameFileBuilder b = runtest::DefaultGame();
    b.object(OBJ_B).parent = OBJ_A;
    b.add_script(0, "scr_shared", runtest::R_A_USER0);
    return b;
  }
  // Shows a reference as "type:index". The upper 32 bits hold the type tag, of which the low byte
  // is kept, and the lower 32 bits hold the index: tag 0x01000003 with index 1 reads "3:1". Any
  // other kind gives a text that matches no expected pair.
  static std::string RefText(const Held& h) {
    if (h.v.kind != VALUE_REF) return "<not a ref>";
    return std::to_string(int32_t(uint64_t(h.v.i64) >> 32) & 0xFF) + ":" + std::to_string(int32_t(uint32_t(h.v.bits)));
  }
};

TEST_F(GameBuiltins, EventsRunByHand) {
  Start(Game());
  // Run_ApplyRoomChange carries out the change asked for here. Take then drops the lines traced so
  // far, so that the comparisons below see just the events run by hand.
  Room_Goto(1);
  Run_ApplyRoomChange();
  Take();
  // These ids follow from the instances the default game places: room 1 holds an obj_a as 100004
  // and an obj_b as 100005.
  CInstance* a = CInstance_Find(100004);
  CInstance* b = CInstance_Find(100005);
  ASSERT_TRUE(a != nullptr && b != nullptr);

  // User event 0 is number 10 of EVENT_OTHER, which is how event_perform_object reaches the same
  // code further down.
  CallWith(a, a, "event_user", {Real(0)});
  EXPECT_EQ(Take(), (Lines{"a.user0:100004"}));

  // obj_b inherits obj_a's user event; event_perform_object names the table.
  Held ran = CallWith(b, b, "event_perform_object", {Real(OBJ_A), Real(EVENT_OTHER), Real(10)});
  // A result of 1 says the event was found and run. The trace pairs obj_a's code with obj_b's id:
  // the table comes from the named object, self stays the caller.
  EXPECT_EQ(ran.v.real, 1);
  EXPECT_EQ(Take(), (Lines{"a.user0:100005"}));

  // event_inherited inside obj_b's step runs the parent's step for the same instance.
  On("b.step", [](CInstance* self) { CallWith(self, self, "event_inherited", {}); });
  // event_inherited takes no arguments and goes by the event being run, so the step has to be
  // started as a real event.
  Instance_PerformEvent(b, b, EVENT_STEP, 0);
  EXPECT_EQ(Take(), (Lines{"b.step:100005", "a.step:100005"}));

  // event_perform_async queues the event with its map for the next dispatch.
  const int32_t map = CreateDsMap();
  // Instance a queues the event, yet b's handler is the one that traces it: the dispatch is not
  // tied to the caller.
  CallWith(a, a, "event_perform_async", {Real(62), Real(map)});
  EXPECT_EQ(Take(), Lines{});
  Run_HttpAsyncEvents();
  EXPECT_EQ(Take(), (Lines{"b.http:100005"}));
  // The dispatch also destroys the map, so the test must not do it again.
  EXPECT_FALSE(DsMap_Exists(map));
}

// The debug overlay's main-thread callbacks get the JSON text they were queued
// with as their argument, undefined without one.
std::vector<std::string> g_CallbackArguments;
// Runs as a plain function pointer and so cannot capture, hence the global list. argc is tested
// before args[0] is read, and "none" keeps a call without arguments apart from one given
// undefined.
void RecordCallbackArgument(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  g_CallbackArguments.push_back(argc < 1                            ? "none"
                                : RValue_Kind(&args[0]) == VALUE_UNDEFINED ? "undefined"
                                                                       : std::to_string(RValue_ToReal(&args[0])));
  RValue_SetUndefined(&result);
}

TEST_F(GameBuiltins, MainThreadCallbacksGetTheirJsonArgument) {
  Start(Game());
  RValue callable;
  callable.obj = Function_CreateNative(RecordCallbackArgument, 1, false);
  callable.flags = 0;
  callable.kind = VALUE_OBJECT;
  // The list is global and would otherwise carry over entries from an earlier run.
  g_CallbackArguments.clear();
  Run_QueueMainThreadCallback(&callable, "42");
  Run_QueueMainThreadCallback(&callable, nullptr);
  Run_HttpAsyncEvents();
  // The callbacks ran in the order they were queued. The expected number is formatted as the
  // recorder does it, so 42 is "42.000000" on both sides.
  EXPECT_EQ(g_CallbackArguments, (std::vector<std::string>{std::to_string(42.0), "undefined"}));
}

// Takes each name through the lookup in both directions: name to index and type, reference back to
// plain index, and index and type back to name.
TEST_F(GameBuiltins, AssetLookupOverEveryKind) {
  orvbuild::GameFileBuilder game = Game();
  game.add_path(0, "pth_zero").point(0, 0).point(10, 0);
  // A name two kinds share resolves to the earlier kind: paths before rooms.
  game.add_path(1, "room1").point(0, 0).point(10, 0);
  game.add_timeline(5, "tl_five");
  game.add_shader(6, "sh_six", "void main() {}", "void main() {}");
  game.add_tone(1, "snd_one", 440, 0.05);
  game.add_font(3, "fnt_three", orvbuild::kLabelFontPath, 12);
  Start(game);
  // Sounds are found through the running audio library.
  Audio_Init();
  // From here on the assets go directly into the running tables instead of the game data, so this
  // has to come after Start.
  Sprite_Put(2, nullptr, "spr_two", true);
  Background_Put(4, "ts_four");
  auto* sequence = new CSequence();
  sequence->name = "seq_seven";
  SequenceManager::PlaceSequence(sequence, 7);
  auto* curve = new CAnimCurve();
  curve->name = "ac_eight";
  curve->hasName = true;
  AnimCurveManager::PlaceCurve(curve, 8);
  // The empty system takes index 0, so ps_one lands at index 1 as the table below expects.
  ParticleSystemAsset_AppendEmpty();
  auto* particles = new ParticleSystemAsset;
  particles->SetName("ps_one");
  ParticleSystemAsset_Append(particles);

  const struct {
    const char* name;
    int32_t type;
    int32_t index;
  } cases[] = {
      {"obj_b", ASSET_OBJECT, OBJ_B},
      {"spr_two", ASSET_SPRITE, 2},
      {"snd_one", ASSET_SOUND, 1},
      {"room0", ASSET_ROOM, 0},
      {"pth_zero", ASSET_PATH, 0},
      {"scr_shared", ASSET_SCRIPT, 100000},
      {"string_length", ASSET_SCRIPT, Function_FindBuiltin("string_length")},
      {"fnt_three", ASSET_FONT, 3},
      {"tl_five", ASSET_TIMELINE, 5},
      {"sh_six", ASSET_SHADER, 6},
      {"seq_seven", ASSET_SEQUENCE, 7},
      {"ac_eight", ASSET_ANIMCURVE, 8},
      {"ps_one", ASSET_PARTICLE_SYSTEM, 1},
      {"ts_four", ASSET_TILESET, 4},
      {"room1", ASSET_PATH, 1},
  };
  for (const auto& c : cases) {
    int32_t type = -1;
    EXPECT_EQ(Asset_FindByName(c.name, &type), c.index) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    Held index = Call("asset_get_index", {Str(c.name)});
    // This comparison relies on the ASSET_ constants being equal to the low byte of the reference
    // tags.
    EXPECT_EQ(RefText(index), std::to_string(c.type) + ":" + std::to_string(c.index)) << c.name;
    EXPECT_EQ(Call("asset_get_type", {Str(c.name)}).v.real, c.type) << c.name;
    // Given a reference instead of a name, asset_get_index answers its index as a plain number.
    EXPECT_EQ(Call("asset_get_index", {index.Copy()}).v.real, c.index) << c.name;
    // Builtin functions share ASSET_SCRIPT with the game's scripts, which start at 100000. The way
    // back to a name is checked for the latter, so string_length is left out.
    if (c.type != ASSET_SCRIPT || c.index >= 100000) {
      const char* name = Asset_GetName(c.index, c.type);
      EXPECT_STREQ(name != nullptr ? name : "(null)", c.name);
    }
  }
  // A lookup that finds nothing must leave the caller's type alone; 77 would show a stray write.
  int32_t untouched = 77;
  EXPECT_EQ(Asset_FindByName("@@NewKwLObject@@", &untouched), -1);
  EXPECT_EQ(untouched, 77);
  EXPECT_EQ(Call("asset_get_index", {Str("no_such_asset")}).v.real, -1);
  // Tag 0x04000001 marks an instance reference, as room_instance_add returns below. An instance is
  // no asset, so both builtins answer -1.
  EXPECT_EQ(Call("asset_get_index", {Ref(0x04000001, 100001)}).v.real, -1);
  EXPECT_EQ(Call("asset_get_type", {Ref(0x04000001, 100001)}).v.real, -1);
  EXPECT_EQ(Items(Call("asset_get_ids", {Real(ASSET_NONE)})), "");
  EXPECT_EQ(Items(Call("asset_get_ids", {Real(99)})), "");
  Held rooms = Call("asset_get_ids", {Real(ASSET_ROOM)});
  ASSERT_EQ(rooms.v.arr->length, 2);
  // Checks the whole tag, where RefText would compare its low byte alone.
  EXPECT_EQ(uint64_t(rooms.v.arr->items[1].i64) >> 32, 0x01000003u);
  EXPECT_EQ(int32_t(uint32_t(rooms.v.arr->items[1].bits)), 1);
}

TEST_F(GameBuiltins, ObjectsAndRooms) {
  Start(Game());
  EXPECT_EQ(Call("object_exists", {Real(OBJ_B)}).v.kind, VALUE_BOOL);
  EXPECT_EQ(Call("object_exists", {Real(OBJ_B)}).v.real, 1);
  EXPECT_EQ(Call("object_exists", {Real(99)}).v.real, 0);
  // Quiet about range and kind, but a text is still read as a number.
  EXPECT_EQ(ErrorOf("object_exists", {Str("x")}), "object_exists argument 1 incorrect type (string) expecting a Number (QkGI32)");
  EXPECT_EQ(Text(Call("object_get_name", {Real(OBJ_B)})), "obj_b");
  EXPECT_EQ(Text(Call("object_get_name", {Real(99)})), "<undefined>");
  // The object comes first, the possible ancestor second. An object does not count as its own
  // ancestor.
  EXPECT_EQ(Call("object_is_ancestor", {Real(OBJ_B), Real(OBJ_A)}).v.real, 1);
  EXPECT_EQ(Call("object_is_ancestor", {Real(OBJ_A), Real(OBJ_B)}).v.real, 0);
  EXPECT_EQ(Call("object_is_ancestor", {Real(OBJ_A), Real(OBJ_A)}).v.real, 0);
  Held parent = Call("object_get_parent", {Real(OBJ_B)});
  EXPECT_EQ(RefText(parent), "0:0");
  Held sprite = Call("object_get_sprite", {Real(OBJ_B)});
  EXPECT_EQ(uint64_t(sprite.v.i64) >> 32, 0x01000001u);
  Call("object_set_solid", {Real(OBJ_B), Bool(true)});
  Held solid = Call("object_get_solid", {Real(OBJ_B)});
  // Unlike object_exists, which answers a bool, this getter answers a real.
  EXPECT_EQ(solid.v.kind, VALUE_REAL);
  EXPECT_EQ(solid.v.real, 1);
  Call("object_set_visible", {Real(OBJ_B), Bool(false)});
  EXPECT_EQ(Call("object_get_visible", {Real(OBJ_B)}).v.real, 0);
  Call("object_set_mask", {Real(OBJ_B), Real(12)});
  EXPECT_EQ(RefText(Call("object_get_mask", {Real(OBJ_B)})), "1:12");
  EXPECT_EQ(ErrorOf("object_get_solid", {Real(99)}),
            "object_get_solid argument 1 invalid reference to (object) - requested 99 max is " +
                std::to_string(g_ObjectNextIndex));

  EXPECT_EQ(Call("room_exists", {Real(1)}).v.real, 1);
  EXPECT_EQ(Call("room_exists", {Real(7)}).v.real, 0);
  EXPECT_EQ(Text(Call("room_get_name", {Real(0)})), "room0");
  Call("room_set_width", {Real(1), Real(800)});
  EXPECT_EQ(Room_Data(1)->width, 800);
  Call("room_set_viewport", {Real(1), Real(2), Bool(true), Real(1), Real(2), Real(3), Real(4)});
  EXPECT_EQ(Items(Call("room_get_viewport", {Real(1), Real(2)})), "1,1,2,3,4");
  // Views 8 and -1 are out of range: the viewport comes back as five zeros and the camera as -1,
  // with no error raised.
  EXPECT_EQ(Items(Call("room_get_viewport", {Real(1), Real(8)})), "0,0,0,0,0");
  EXPECT_EQ(Items(Call("room_get_viewport", {Real(1), Real(-1)})), "0,0,0,0,0");
  Call("room_set_camera", {Real(1), Real(2), Real(5)});
  EXPECT_EQ(Call("room_get_camera", {Real(1), Real(2)}).v.real, 5);
  EXPECT_EQ(Call("room_get_camera", {Real(1), Real(8)}).v.real, -1);
  EXPECT_EQ(Call("room_set_background_colour", {Real(0), Real(0), Real(0)}).v.real, 0);

  // The entry list may be null for a room without instances, which counts as zero. The new entry
  // is then expected at position `before`.
  const int32_t before = Room_Data(0)->instanceEntries != nullptr ? Room_Data(0)->instanceEntries->count : 0;
  Held added = Call("room_instance_add", {Real(0), Real(10.7), Real(3), Real(OBJ_A)});
  EXPECT_EQ(uint64_t(added.v.i64) >> 32, 0x04000001u);
  ASSERT_NE(Room_Data(0)->instanceEntries, nullptr);
  ASSERT_EQ(Room_Data(0)->instanceEntries->count, before + 1);
  // An entry holds whole coordinates, and the fraction is cut off, not rounded: 10.7 becomes 10.
  EXPECT_EQ(Room_Data(0)->instanceEntries->entries[before]->x, 10);
  Call("room_instance_clear", {Real(0)});
  EXPECT_EQ(Room_Data(0)->instanceEntries != nullptr ? Room_Data(0)->instanceEntries->count : 0, 0);

  // A view showing a camera the running room made: the copy's view keeps it
  // past the end of the room.
  ASSERT_NE(g_CameraManager, nullptr);
  CCamera* camera = g_CameraManager->CreateCamera();
  ASSERT_NE(camera, nullptr);
  const int32_t cameraId = camera->m_id;  // the copy's view shows this camera or a clone of it
  // Marks the camera as one that RoomEnd clears away; without it the check after RoomEnd would
  // prove nothing.
  camera->m_roomCreated = true;
  Call("room_set_camera", {Real(1), Real(3), Real(cameraId)});
  Held copy = Call("room_duplicate", {Real(1)});
  ASSERT_EQ(copy.v.kind, VALUE_REF);
  const int32_t copyIndex = int32_t(uint32_t(copy.v.bits));
  EXPECT_EQ(Room_Data(copyIndex)->width, 800);
  const int32_t copyCamera = int32_t(Call("room_get_camera", {Real(copyIndex), Real(3)}).v.real);
  ASSERT_NE(g_CameraManager->GetCamera(copyCamera), nullptr);
  g_CameraManager->RoomEnd();
  EXPECT_NE(g_CameraManager->GetCamera(copyCamera), nullptr);
  EXPECT_EQ(Call("room_get_camera", {Real(copyIndex), Real(3)}).v.real, copyCamera);
  // The copy may share the camera or hold a clone. The two tests keep a shared one from being
  // destroyed twice and allow for the original having gone at RoomEnd.
  if (copyCamera != cameraId) g_CameraManager->DestroyCamera(copyCamera);
  if (g_CameraManager->GetCamera(cameraId) != nullptr) g_CameraManager->DestroyCamera(cameraId);
  // The bound counts room slots: the game's two rooms and the duplicate just made give 3.
  EXPECT_EQ(ErrorOf("room_duplicate", {Real(40)}), "room_duplicate argument 1 invalid reference to (room) - requested 40 max is 3");
  Held made = Call("room_add");
  EXPECT_TRUE(Room_Exists(int32_t(uint32_t(made.v.bits))));
}

// room_instance_add keeps the room's own entries where they are (it makes the
// pointer array and the new entry, nothing per existing entry), and an
// allocation that fails leaves the room's entries as they were.
TEST_F(GameBuiltins, RoomInstanceAddMakesTwoBlocksAndLosesNothingWhenOneFails) {
  Start(Game());
  // Lists the x of each entry of room 1 in order, such as "1;2;", so that one text comparison
  // covers count, order and content.
  const auto entries = [] {
    std::string out;
    const RoomInstanceEntries* e = Room_Data(1)->instanceEntries;
    for (int32_t i = 0; e != nullptr && i < e->count; ++i) out += std::to_string(e->entries[i]->x) + ";";
    return out;
  };
  for (int32_t x = 1; x <= 4; ++x) Call("room_instance_add", {Real(1), Real(x), Real(0), Real(OBJ_A)});
  const std::string four = entries();
  // Room 1 may have entries of its own in front, so just the tail is compared: four entries of two
  // characters each make 8.
  ASSERT_EQ(four.substr(four.size() - 8), "1;2;3;4;");
  // Two blocks a call, however many entries the room has.
  MemoryManager::FailAllocation(2);
  // Two allocations are let through and a third would fail, so an empty error text proves the call
  // needs no more than two.
  EXPECT_EQ(ErrorOf("room_instance_add", {Real(1), Real(5), Real(0), Real(OBJ_A)}), "");
  MemoryManager::FailAllocation(-1);
  const std::string five = entries();
  EXPECT_EQ(five, four + "5;");
  for (const bool swallow : {false, true}) {
    // 0 fails the first block and 1 the second, covering a failure before anything is made and one
    // halfway through.
    for (int32_t after : {0, 1}) {
      g_CodeErrorSwallow = swallow;
      MemoryManager::FailAllocation(after);
      // The error text does not matter here, since it depends on whether errors are swallowed;
      // what counts is that the entries stay the same.
      ErrorOf("room_instance_add", {Real(1), Real(6), Real(0), Real(OBJ_A)});
      // Both switches are global and are put back before the check, so a failed expectation cannot
      // leave them set.
      MemoryManager::FailAllocation(-1);
      g_CodeErrorSwallow = false;
      EXPECT_EQ(entries(), five) << "failing allocation " << after << (swallow ? ", swallowed" : "");
    }
  }
}

}  // namespace

namespace {

// The GUI size a game sets outlives game_restart (a new load of the game data
// puts it back: Rooms.LoadingTheRoomsResetsTheGuiSize).
TEST_F(GameBuiltins, TheGuiSizeOutlivesARestart) {
  Start(Game());
  runtest::TheTrace().recordOff = true;
  Call("display_set_gui_size", {Real(320), Real(200)});
  Command_GameRestart();
  Run_ApplyRoomChange();
  EXPECT_EQ(RValue_ToReal(Call("display_get_gui_width").get()), 320);
  EXPECT_EQ(RValue_ToReal(Call("display_get_gui_height").get()), 200);
  // Since the size outlives a restart, it is given up here so that it does not reach later tests.
  Call("display_set_gui_size", {Real(-1), Real(-1)});
}

}  // namespace
