// The saved game through its builtins: a game saved in the middle of a room and
// loaded into a fresh run of it comes back whole (rooms kept alive, layers,
// instances, variables, values of every kind); loads wait for the next tick, run
// no room events and keep a room change the snapshot carries; the queue's
// warnings; files replaced whole inside the save area.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "run/saved_game/saved_game_fixture.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/particle/particle_system.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/struct.h"

using namespace savetest;
using builtin_test::Call;
using builtin_test::Held;
using script_test::Bool;
using script_test::I32;
using script_test::I64;
using script_test::Real;
using script_test::Str;
using Lines = std::vector<std::string>;

namespace {

class SaveAndLoad : public SavedGameRun {
 protected:
  orvbuild::GameFileBuilder Game() override {
    orvbuild::GameFileBuilder b = runtest::LayeredGame();
    b.room(1).persistent = true;
    return b;
  }

  // Loads `file` into a fresh run: the game is the one saved, each case's
  // instance keeps the geometry it was given, and the game steps and draws on.
  template <typename Case, size_t N>
  void ExpectLoadsBackAsSaved(const char* file, const std::string& saved, const std::vector<int32_t>& ids,
                              const Case (&cases)[N]) {
    FreshRun();
    Call("game_load", {Str(file)});
    ASSERT_TRUE(GameLoad_RunQueued());
    EXPECT_EQ(GameDump(), saved);
    for (size_t k = 0; k < ids.size(); ++k) {
      const CInstance* i = CInstance_Find(ids[k]);
      ASSERT_NE(i, nullptr) << cases[k].name;
      ExpectGeometry(*i, cases[k].geometry, cases[k].name);
    }
    EXPECT_EQ(script_test::ErrorOf([] {
      Run_Frame();
      Run_Frame();
    }), "");
  }

  // A game well away from its start: a kept room, values of every kind in
  // instances and globals, changed layers, a deactivated and a new instance.
  void PlayAWhile() {
    Room_Goto(1);
    Run_ApplyRoomChange();
    SetVar(CInstance_Find(100004), "hp", Real(7));
    CInstance_Find(100005)->i_x = 99;
    Room_Goto(0);
    Run_ApplyRoomChange();
    ASSERT_NE(Room_GetLive(1), nullptr) << "the persistent room stays live";

    CInstance* knight = CInstance_Find(100001);
    SetVar(knight, "hp", Real(42.5));
    SetVar(knight, "tag", Str("knight"));
    SetVar(knight, "items", builtin_test::Arr({Real(1), Str("two"), builtin_test::Arr({Real(3), Bool(true)})}));
    SetVar(knight, "flag", Bool(true));
    SetVar(knight, "big", I64(int64_t(1) << 40));
    SetVar(knight, "count", I32(-5));
    RValue owner;
    RValue_SetRef(&owner, 0x04000001, 100002);
    SetVar(knight, "owner", owner);
    knight->i_hspeed = 1.25f;
    knight->SetAlarm(3, 17);
    CInstance* squire = CInstance_Find(100002);
    squire->i_y = 77;
    squire->i_imagescalex = 2;
    Call("instance_deactivate_object", {Real(100002)});
    Run_ProcessDeferred();
    Instance_CreateDepth(runtest::OBJ_B, -300, nullptr, nullptr, 64, 65);
    Run_ProcessDeferred();

    SetVar(g_GlobalObject, "count", Real(3));
    SetVar(g_GlobalObject, "tag", Str("global"));
    g_RunScore = 1234;
    g_RunLives = 2;
    g_RunHealth = 55.5;
    Call("layer_x", {Str("Props"), Real(9)});
    CLayer* ground = g_RunRoom->GetLayerFromName("Ground");
    ASSERT_NE(ground, nullptr);
    static_cast<CLayerTilemapElement*>(ground->elementHead)->cells[0] = 3;
    // An on-screen key, shown (room changes clear the keys, so it comes last).
    Held key = Call("virtual_key_add", {Real(10), Real(20), Real(30), Real(40), Real('K')});
    Call("virtual_key_show", {Real(key.v.real)});
  }
};

bool HasTemporaryFiles(const std::string& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

TEST_F(SaveAndLoad, SavedMidRoomAndLoadedIntoAFreshRunTheGameIsWhole) {
  PlayAWhile();
  std::string saved;
  bool written = false;
  // Saved from inside an event, as a game saves.
  On("a.step", [&](CInstance* self) {
    if (self->i_id != 100001 || written) return;
    saved = GameDump();
    Held ok = Call("game_save", {Str("slot1.sav")});
    written = ok.v.real != 0;
  });
  Run_Frame();
  ASSERT_TRUE(written);
  EXPECT_NE(saved.find("items=[1,\"two\",[3,true]]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("room 1"), std::string::npos) << "the kept room is in the dump";
  EXPECT_NE(saved.find("vkey 0 flags 3 10 20 40 60 key 75"), std::string::npos) << saved;
  EXPECT_TRUE(std::filesystem::exists(m_dir + "/slot1.sav"));
  EXPECT_FALSE(HasTemporaryFiles(m_dir));

  // A load compares the global object's variable count with the snapshot's: the
  // new run has named the same globals by then (a read names one too).
  std::vector<int32_t> globals;
  for (int32_t i = 0; i < g_GlobalObject->m_variables->capacity; ++i) {
    const VariableMapEntry& e = g_GlobalObject->m_variables->entries[i];
    if (e.hash != 0) globals.push_back(e.id);
  }
  FreshRun();
  EXPECT_NE(GameDump(), saved);
  for (int32_t id : globals) g_GlobalObject->FindOrAllocSlot(id);
  Held queued = Call("game_load", {Str("slot1.sav")});
  EXPECT_EQ(queued.v.real, 1);
  EXPECT_TRUE(GameLoad_Pending());
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_EQ(GameDump(), saved);
  EXPECT_EQ(Take(), Lines{}) << "a load runs no events";

  // The game goes on from the snapshot: the deactivated squire stays out of the step.
  Run_Frame();
  const Lines steps = Take();
  EXPECT_NE(std::find(steps.begin(), steps.end(), "a.step:100001"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "a.step:100002"), steps.end());
  EXPECT_EQ(std::find(steps.begin(), steps.end(), "a.create:100001"), steps.end());
  // The kept room is entered as a persistent room is: its changes are there.
  Room_Goto(1);
  Run_ApplyRoomChange();
  ASSERT_NE(CInstance_Find(100005), nullptr);
  EXPECT_EQ(CInstance_Find(100005)->i_x, 99);
  EXPECT_EQ(CInstance_Find(100004)->FindSlot(VarId("hp"))->real, 7);
}

// A kept room's instances come back on its list only; the room puts them on its
// layers when it runs again.
TEST_F(SaveAndLoad, AKeptRoomPlacesItsInstancesWhenItRunsAgain) {
  PlayAWhile();
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
  Call("game_load_buffer", {buffer.Copy()});
  ASSERT_TRUE(GameLoad_RunQueued());
  const CRoom* kept = Room_GetLive(1);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->active.head, nullptr);
  for (const CInstance* i = kept->active.head; i != nullptr; i = i->i_roomnext) {
    EXPECT_EQ(i->i_flags & INSTANCE_FLAG_ON_LAYER, 0u) << i->i_id;
  }
  for (const CLayer* l = kept->layerHead; l != nullptr; l = l->next) EXPECT_EQ(l->elementHead, nullptr) << l->name;
  Room_Goto(1);
  Run_ApplyRoomChange();
  for (const CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
    EXPECT_NE(i->i_flags & INSTANCE_FLAG_ON_LAYER, 0u) << i->i_id;
    EXPECT_NE(g_RunRoom->instanceElementMap.Find(i->i_id), nullptr) << i->i_id;
  }
}

// What the game keeps across rooms (a GUI layer with a sprite on it, an
// instance on that layer) is written with the rest. Loaded into the game that
// keeps them, they stay one each, however often; loaded into a fresh run, they
// come back from their records.
TEST_F(SaveAndLoad, WhatTheGameKeepsAcrossRoomsIsWrittenAndStaysOne) {
  CLayer* hud = g_RunRoom->CreateLayer(-10, "HUD", LAYER_TYPE_GUI);
  CLayerSpriteElement* badge = Layer_NewSpriteElement();
  badge->spriteIndex = runtest::SPR_DECO;
  g_RunRoom->AddElementToLayer(hud, badge, true);
  CInstance* gauge = Instance_CreateLayer(runtest::OBJ_B, hud->id, nullptr, nullptr, 4, 5);
  ASSERT_NE(gauge, nullptr);
  ASSERT_NE(gauge->i_flags & INSTANCE_FLAG_UI_SPACE, 0u);
  const int32_t hudId = hud->id, gaugeId = gauge->i_id;
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);

  SavedGame written;
  std::string error;
  const int32_t index = RValue_Kind(&buffer.v) == VALUE_REF ? int32_t(uint32_t(buffer.v.i64)) : int32_t(buffer.v.real);
  ASSERT_TRUE(GameSave_Read(Buffer_Get(index), &written, &error)) << error;
  const SavedRoom& room = *written.rooms[0];
  int32_t layerCount = 0;
  for (const CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next) ++layerCount;
  EXPECT_EQ(int32_t(room.layers.size()), layerCount) << "every layer, in the room's order";
  const CLayer* l = g_RunRoom->layerHead;
  for (const SavedLayer& saved : room.layers) {
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(saved.id, l->id);
    l = l->next;
  }
  EXPECT_TRUE(std::any_of(room.active.begin(), room.active.end(), [&](const SavedInstance& i) {
    return i.id == gaugeId && (i.flags & INSTANCE_FLAG_UI_SPACE) != 0;
  }));

  const auto count = [](const char* name) {
    int32_t n = 0;
    for (const CLayer* l = g_RunRoom->layerHead; l != nullptr; l = l->next) {
      n += l->name != nullptr && std::string(l->name) == name ? 1 : 0;
    }
    return n;
  };
  for (int load = 0; load < 3; ++load) {
    Call("game_load_buffer", {buffer.Copy()});
    ASSERT_TRUE(GameLoad_RunQueued());
    EXPECT_EQ(count("HUD"), 1) << "load " << load;
    CLayer* kept = g_RunRoom->GetLayerFromID(hudId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->type, LAYER_TYPE_GUI);
    CInstance* live = CInstance_Find(gaugeId);
    ASSERT_NE(live, nullptr);
    int32_t listed = 0;
    for (const CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) listed += i->i_id == gaugeId;
    EXPECT_EQ(listed, 1);
    int32_t elements = 0;
    for (const CLayerElementBase* e = kept->elementHead; e != nullptr; e = e->next) {
      if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
      ++elements;
      EXPECT_EQ(static_cast<const CLayerInstanceElement*>(e)->instance, live);
    }
    EXPECT_EQ(elements, 1);
    // Saved again from the loaded game, the next load meets the same records.
    Call("buffer_seek", {buffer.Copy(), Real(BUFFER_SEEK_START), Real(0)});
    ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
    Run_Frame();
    Take();
    GC_CollectAllAndDispose();
  }

  ASSERT_TRUE(GameSave_ToFile("kept.sav"));
  FreshRun();
  Call("game_load", {Str("kept.sav")});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_EQ(count("HUD"), 1);
  // Without a GUI layer of its own to keep, the run makes the layer again from
  // its record, a room layer, and the instance joins it.
  ASSERT_NE(CInstance_Find(gaugeId), nullptr);
  EXPECT_EQ(CInstance_Find(gaugeId)->i_layerid, hudId);
  Run_Frame();
}

// A load ends no room and starts none: a particle system of the room (not
// persistent) is there after it as before.
TEST_F(SaveAndLoad, ALoadLeavesTheRoomsParticleSystemsBe) {
  Held system = Call("part_system_create_layer", {Str("Props"), Bool(false)});
  const int32_t handle = RValue_Kind(&system.v) == VALUE_REF ? int32_t(uint32_t(system.v.i64)) : int32_t(system.v.real);
  ASSERT_TRUE(ParticleSystem_Exists(handle));
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
  Call("game_load_buffer", {buffer.Copy()});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_TRUE(ParticleSystem_Exists(handle));
  Run_Frame();
}

// The same snapshot loaded again and again: the instances each load replaces
// are left to the collector, which frees them, so the engine's memory stays
// where it was.
TEST_F(SaveAndLoad, LoadingOneSnapshotAgainAndAgainKeepsNoMemory) {
  PlayAWhile();
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
  const auto load = [&] {
    Call("game_load_buffer", {buffer.Copy()});
    ASSERT_TRUE(GameLoad_RunQueued());
    Run_Frame();
    Take();
    // The collector runs a slice a frame, as in play.
    for (int f = 0; f < 30; ++f) {
      Run_Frame();
      Take();
    }
  };
  // What the engine holds once the collector has finished with what it may free.
  const auto settled = [] {
    GC_CollectAllAndDispose();
    return MemoryManager::GetBytesInUse();
  };
  // The first loads grow tables to what a load needs. A table may still double
  // once later, wherever the collector's timing puts the most objects alive at
  // once (tens of kilobytes on a slow machine), so the growth is measured over
  // two runs of loads: a load that keeps memory keeps it in both, a one-off
  // doubling falls in one.
  for (int i = 0; i < 10; ++i) load();
  constexpr int kLoads = 30;
  int64_t kept[2];
  for (int64_t& k : kept) {
    const int64_t before = settled();
    for (int i = 0; i < kLoads; ++i) load();
    k = settled() - before;
  }
  EXPECT_LT(std::min(kept[0], kept[1]) / kLoads, 1024)
      << kept[0] << " and " << kept[1] << " bytes kept over two runs of " << kLoads << " loads";
}

// A snapshot whose globals hold long arrays (few objects holding many values)
// loaded once a frame, as a game that loads again and again does: without a
// collection asked for, the memory manager's figure stays near the game's own
// level instead of climbing by what every load made.
TEST_F(SaveAndLoad, LoadingLongArraysOnceAFrameKeepsTheMemoryLevel) {
  RValue rows;
  RValue_SetUndefined(&rows);
  ArrayRef* table = Array_NewValue(&rows, 100);
  for (int32_t r = 0; r < 100; ++r) {
    RValue row;
    RValue_SetUndefined(&row);
    ArrayRef* values = Array_NewValue(&row, 1000);
    for (int32_t i = 0; i < 1000; ++i) RValue_SetReal(&values->items[i], i);
    ArrayRef_StoreCopy(table, r, &row);
    RValue_Free(&row);
  }
  SetVar(g_GlobalObject, "items", rows);
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
  GC_CollectAllAndDispose();
  const int64_t level = MemoryManager::GetBytesInUse();
  int64_t highest = level;
  constexpr int kLoads = 30;  // about 1.6 MB of arrays each
  for (int i = 0; i < kLoads; ++i) {
    Call("game_load_buffer", {buffer.Copy()});
    Run_Frame();
    Take();
    highest = std::max(highest, MemoryManager::GetBytesInUse());
  }
  // The collector lets garbage reach twice the live level and 16 MB more.
  EXPECT_LT(highest, 2 * level + (int64_t(24) << 20))
      << "from " << level << " up to " << highest << " bytes in " << kLoads << " loads";
}

// The globals a load restores are the running game's from then on: collections
// after the load keep them. (The fixture's global object is made before the game
// loads, as an embedder's is: the load's allocations start collections of the
// generation it was made in.)
TEST_F(SaveAndLoad, GlobalsOutliveACollectionAfterALoad) {
  PlayAWhile();
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  ASSERT_EQ(Call("game_save_buffer", {buffer.Copy()}).v.real, 1);
  const std::string globals = VariablesText(g_GlobalObject);
  ASSERT_NE(globals.find("tag=\"global\""), std::string::npos) << globals;
  for (int load = 0; load < 2; ++load) {
    Call("game_load_buffer", {buffer.Copy()});
    ASSERT_TRUE(GameLoad_RunQueued());
    Run_Frame();
    Take();
    GC_CollectAllAndDispose();
    EXPECT_EQ(VariablesText(g_GlobalObject), globals) << "after load " << load + 1;
  }
}

TEST_F(SaveAndLoad, ALoadWaitsForTheNextTickAndKeepsTheRoomChangeItCarries) {
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  Room_Goto(1);  // a change requested but not yet made
  Held saved = Call("game_save_buffer", {buffer.Copy()});
  EXPECT_EQ(saved.v.real, 1);
  g_NewRoom = ROOM_PENDING_NONE;
  Call("buffer_seek", {buffer.Copy(), Real(BUFFER_SEEK_START), Real(40)});  // loads read from the start anyway
  Held queued = Call("game_load_buffer", {buffer.Copy()});
  EXPECT_EQ(queued.v.real, 1);
  EXPECT_EQ(g_CurrentRoomIndex, 0) << "nothing happens before the tick";
  Run_Frame();
  EXPECT_EQ(g_CurrentRoomIndex, 1) << "the change the snapshot carried is made at the end of the first frame";
}

TEST_F(SaveAndLoad, TheQueueKeepsTheFirstLoadAndWarnsAboutTheRest) {
  ASSERT_TRUE(GameSave_ToFile("a.sav"));
  ASSERT_TRUE(GameSave_ToFile("b.sav"));
  Held buffer = Call("buffer_create", {Real(16), Real(BUFFER_FIXED), Real(1)});
  const struct {
    std::vector<RValue> args;
    const char* builtin;
    bool queued;
    std::string warning;
  } cases[] = {
      {{Str("missing.sav")}, "game_load", false, "WARNING: Game load failed, " + m_dir + "/missing.sav not found\n"},
      {{Real(77)}, "game_load_buffer", false, "WARNING: No buffer available for 77\n"},
      {{Str("a.sav")}, "game_load", true, ""},
      {{Str("b.sav")}, "game_load", false, "WARNING: Load game being ignored due to load game already queued\n"},
      {{buffer.Copy()}, "game_load_buffer", false, "WARNING: Load game being ignored due to load game already queued\n"},
  };
  for (const auto& c : cases) {
    CaptureConsole console;
    Held result = Call(c.builtin, c.args);
    EXPECT_EQ(result.v.real, c.queued ? 1 : 0) << c.builtin;
    EXPECT_EQ(console.text, c.warning) << c.builtin;
  }
  EXPECT_TRUE(GameLoad_RunQueued());
  EXPECT_FALSE(GameLoad_Pending());
}

TEST_F(SaveAndLoad, ABufferDeletedBeforeTheTickLoadsNothing) {
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  Call("game_save_buffer", {buffer.Copy()});
  Call("game_load_buffer", {buffer.Copy()});
  Call("buffer_delete", {buffer.Copy()});
  const std::string before = GameDump();
  CaptureConsole console;
  EXPECT_FALSE(GameLoad_RunQueued());
  EXPECT_NE(console.text.find("No buffer available"), std::string::npos);
  EXPECT_EQ(GameDump(), before);
}

// A save that cannot be made answers false, and says nothing more.
TEST_F(SaveAndLoad, SavesThatCannotBeWrittenAnswerFalse) {
  Held tiny = Call("buffer_create", {Real(16), Real(BUFFER_FIXED), Real(1)});
  CaptureConsole console;
  EXPECT_EQ(Call("game_save_buffer", {tiny.Copy()}).v.real, 0) << "a snapshot that does not fit";
  EXPECT_EQ(Call("game_save_buffer", {Real(90)}).v.real, 0) << "no such buffer";
  EXPECT_EQ(Call("game_save", {Str("../outside.sav")}).v.real, 0);
  EXPECT_EQ(console.text, "");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir).parent_path() / "outside.sav"));
}

// Every global the global object names goes into the snapshot, set or not: one
// unset at the save is unset again after the load.
TEST_F(SaveAndLoad, AGlobalUnsetAtTheSaveIsUnsetAgainAfterTheLoad) {
  const int32_t id = Variable_GetOrAddId("later");
  RValue* slot = g_GlobalObject->FindOrAllocSlot(id);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(RValue_IsUnset(slot));
  ASSERT_TRUE(GameSave_ToFile("unset.sav"));
  SetVar(g_GlobalObject, "later", Real(5));
  Call("game_load", {Str("unset.sav")});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_TRUE(RValue_IsUnset(g_GlobalObject->FindSlot(id)));
}

// Every global of the snapshot gets its slot back, whatever its id: one whose
// name this run has not made yet, and a builtin's. The running global object
// lacks both, so the count check raises; swallowed, the load goes on.
TEST_F(SaveAndLoad, EveryGlobalOfTheSnapshotGetsItsSlotWhateverItsId) {
  const struct {
    const char* what;
    int32_t id;
    double value;
  } globals[] = {
      {"a name this run has not made", kVariableIdScriptBase + Variable_GetNameCount() + 10, 7},
      {"a builtin's id", kBuiltinVariableIdLast, 8},
  };
  for (const auto& g : globals) RValue_SetReal(g_GlobalObject->FindOrAllocSlot(g.id), g.value);
  ASSERT_TRUE(GameSave_ToFile("ids.sav"));
  for (const auto& g : globals) ASSERT_TRUE(g_GlobalObject->RemoveSlot(g.id));
  g_CodeErrorSwallow = true;
  Call("game_load", {Str("ids.sav")});
  EXPECT_TRUE(GameLoad_RunQueued());
  g_CodeErrorSwallow = false;
  for (const auto& g : globals) {
    const RValue* slot = g_GlobalObject->FindSlot(g.id);
    ASSERT_NE(slot, nullptr) << g.what;
    EXPECT_EQ(RValue_ToReal(slot), g.value) << g.what;
    EXPECT_EQ(slot->flags, uint32_t(MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE)) << g.what;
  }
}

TEST_F(SaveAndLoad, ObjectValuesCarryOnlyTheirKind) {
  // A struct in a global stays what it is in the running game; one in an
  // instance comes back undefined (the snapshot holds only its kind).
  Held structValue;
  Struct_Construct(&structValue.v);
  SetVar(g_GlobalObject, "owner", structValue.Copy());
  SetVar(CInstance_Find(100001), "owner", structValue.Copy());
  ASSERT_TRUE(GameSave_ToFile("objects.sav"));
  SetVar(g_GlobalObject, "owner", Real(0));
  Call("game_load", {Str("objects.sav")});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_EQ(RValue_Kind(g_GlobalObject->FindSlot(VarId("owner"))), uint32_t(VALUE_REAL));
  EXPECT_EQ(RValue_Kind(CInstance_Find(100001)->FindSlot(VarId("owner"))), uint32_t(VALUE_UNDEFINED));
}

TEST_F(SaveAndLoad, RecordsKeepWhatTheirFieldsCanHold) {
  g_RunRoom->views[0]->xview = 10.75f;  // the view record holds whole numbers
  // Ports whose far edge is beyond the i32 range (a script may set any).
  g_RunRoom->viewsEnabled = true;
  g_RunRoom->views[0]->visible = true;
  g_RunRoom->views[0]->xport = g_RunRoom->views[0]->wport = 2000000000;
  CLayer* props = g_RunRoom->GetLayerFromName("Props");
  CLayer* backdrop = g_RunRoom->GetLayerFromName("Backdrop");
  Held object;
  Struct_Construct(&object.v);
  RValue_Assign(&props->scriptBegin, &object.v);  // an object (a method value) has no number
  RValue five = Real(5);
  RValue_Assign(&backdrop->scriptBegin, &five);
  // A slot's number is its 32-bit integer as an argument reads it: the low bits.
  RValue past = Real(double(int64_t(1) << 32) + 12);
  RValue_Assign(&backdrop->scriptEnd, &past);
  CInstance* walker = CInstance_Find(100002);
  walker->PathTimeline()->pathPosition = 1.5f;  // a record from outside may hold anything
  walker->i_pathtimeline->pathPositionPrevious = -0.5f;
  CInstance* plain = CInstance_Find(100003);
  ASSERT_EQ(plain->m_variables, nullptr);
  CLayer* empty = g_RunRoom->CreateLayer(7, "EmptyMap", LAYER_TYPE_ROOM);
  g_RunRoom->AddElementToLayer(empty, Layer_NewTilemapElement(), true);
  // A map of no rows keeps its width; one of no columns its height.
  CLayer* flat = g_RunRoom->CreateLayer(8, "FlatMaps", LAYER_TYPE_ROOM);
  for (const auto& [w, h] : {std::pair{5, 0}, std::pair{0, 3}}) {
    CLayerTilemapElement* m = Layer_NewTilemapElement();
    m->width = w;
    m->height = h;
    g_RunRoom->AddElementToLayer(flat, m, true);
  }

  ASSERT_TRUE(GameSave_ToFile("records.sav"));
  FreshRun();
  Call("game_load", {Str("records.sav")});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_EQ(g_RunRoom->views[0]->xview, 10.0f);
  EXPECT_EQ(g_RunRoom->views[0]->wport, 2000000000);
  int32_t width = 0, height = 0;
  GR_D3D_GetDeviceSize(&width, &height);
  EXPECT_GT(width, 0) << "the display is as wide as the ports reach, not wrapped round";
  EXPECT_EQ(RValue_ToReal(&g_RunRoom->GetLayerFromName("Props")->scriptBegin), -1);
  EXPECT_EQ(RValue_ToReal(&g_RunRoom->GetLayerFromName("Backdrop")->scriptBegin), 5);
  EXPECT_NE(Layer_GetScriptHost(), nullptr) << "a layer read with a script makes the host";
  ASSERT_NE(CInstance_Find(100002), nullptr);
  ASSERT_NE(CInstance_Find(100002)->i_pathtimeline, nullptr);
  EXPECT_EQ(CInstance_Find(100002)->i_pathtimeline->pathPosition, 1.0f);
  EXPECT_EQ(CInstance_Find(100002)->i_pathtimeline->pathPositionPrevious, 0.0f);
  EXPECT_EQ(CInstance_Find(100003)->m_variables, nullptr) << "no variables, no map";
  CLayer* map = g_RunRoom->GetLayerFromName("EmptyMap");
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->elementHead, nullptr);
  const auto* cells = static_cast<const CLayerTilemapElement*>(map->elementHead);
  EXPECT_EQ(cells->width * cells->height, 0);
  EXPECT_EQ(cells->tileMask, 0x7FFFFFFFu);
  EXPECT_EQ(RValue_ToReal(&g_RunRoom->GetLayerFromName("Backdrop")->scriptEnd), 12);
  CLayer* flatMaps = g_RunRoom->GetLayerFromName("FlatMaps");
  ASSERT_NE(flatMaps, nullptr);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (const CLayerElementBase* e = flatMaps->elementHead; e != nullptr; e = e->next) {
    const auto* m = static_cast<const CLayerTilemapElement*>(e);
    sizes.emplace_back(m->width, m->height);
    EXPECT_EQ(m->cells, nullptr);
  }
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {5, 0}}));
}

class PhysicsRoom : public SavedGameRun {
 protected:
  orvbuild::GameFileBuilder Game() override {
    orvbuild::GameFileBuilder b = runtest::DefaultGame();
    b.room(0).physics = true;
    return b;
  }
};

TEST_F(PhysicsRoom, SavingIsAScriptError) {
  Held buffer = Call("buffer_create", {Real(1024), Real(BUFFER_GROW), Real(1)});
  EXPECT_EQ(builtin_test::ErrorOf("game_save_buffer", {buffer.Copy()}),
            "ERROR: game_save unavailable for rooms using physics");
  EXPECT_EQ(builtin_test::ErrorOf("game_save", {Str("p.sav")}), "ERROR: game_save unavailable for rooms using physics");
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/p.sav"));
}

namespace {

// Where an instance stands and how it is scaled and turned.
struct InstanceGeometry {
  float x, y, xscale, yscale, angle;
};

void SetGeometry(CInstance* i, const InstanceGeometry& g) {
  i->SetPosition(g.x, g.y);
  i->SetImageXScale(g.xscale);
  i->SetImageYScale(g.yscale);
  i->SetImageAngle(g.angle);
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The instance holds `g`, no number where `g` has none.
void ExpectGeometry(const CInstance& i, const InstanceGeometry& g, const char* name) {
  EXPECT_TRUE(SameFloat(i.i_x, g.x)) << name;
  EXPECT_TRUE(SameFloat(i.i_y, g.y)) << name;
  EXPECT_TRUE(SameFloat(i.i_imagescalex, g.xscale)) << name;
  EXPECT_TRUE(SameFloat(i.i_imagescaley, g.yscale)) << name;
  EXPECT_TRUE(SameFloat(i.i_imageangle, g.angle)) << name;
}

}  // namespace

// Whatever position, scale and angle the running game holds, its snapshot loads
// back with them: far off (±1e16), at the ends of the float range, with a sprite
// (so a box is made from them) and without; the loaded game then steps and draws.
TEST_F(SaveAndLoad, FarAndExtremeGeometryLoadsBackAsWritten) {
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kLowest = std::numeric_limits<float>::lowest();
  const struct {
    const char* name;
    InstanceGeometry geometry;
    bool sprite;
  } cases[] = {
      {"far right and down", {1e16f, 1e16f, 1, 1, 0}, true},
      {"far left and up", {-1e16f, -1e16f, 1, 1, 0}, true},
      {"at the float ends", {kMax, kLowest, 1, 1, 0}, true},
      {"at the float ends, no sprite", {kLowest, kMax, 1, 1, 0}, false},
      {"a far scale", {5, 5, 1e16f, -1e16f, 0}, true},
      {"a far angle", {5, 5, 1, 1, 1e16f}, true},
      {"a far angle the other way", {5, 5, 1, 1, -1e16f}, true},
      {"far, scaled and turned", {-1e16f, 1e16f, -1e16f, 1e16f, 45}, true},
      // Without a sprite no box is made from them: nothing is out of range.
      {"infinitely far, no sprite", {INFINITY, -INFINITY, INFINITY, -INFINITY, INFINITY}, false},
      {"no number, no sprite", {std::nanf(""), std::nanf(""), std::nanf(""), 1, 0}, false},
  };
  std::vector<int32_t> ids;
  for (const auto& c : cases) {
    CInstance* i = Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, 0, 0);
    ASSERT_NE(i, nullptr) << c.name;
    if (c.sprite) i->SetSpriteIndex(runtest::SPR_DECO);
    SetGeometry(i, c.geometry);
    ids.push_back(i->i_id);
  }
  EXPECT_EQ(script_test::ErrorOf([] { Run_Frame(); }), "");
  Take();
  const std::string saved = GameDump();
  ASSERT_TRUE(GameSave_ToFile("far.sav"));
  ExpectLoadsBackAsSaved("far.sav", saved, ids, cases);
}

// A sprite instance whose position, scale or angle is no number or an infinity
// has a box that is none: the save raises about it, and a game that catches the
// error saves again, and that snapshot holds the instance. It loads back whole,
// and the loaded game steps and draws on.
TEST_F(SaveAndLoad, GeometryThatIsNoNumberLoadsBackOnceTheGameSavedIt) {
  const struct {
    const char* name;
    InstanceGeometry geometry;
    bool byMask;
  } cases[] = {
      {"a position not a number", {std::nanf(""), 5, 1, 1, 0}, false},
      {"an infinite position", {5, -INFINITY, 1, 1, 0}, false},
      {"an infinite scale, colliding by a mask", {5, 5, 1, INFINITY, 0}, true},
      {"a scale not a number", {5, 5, std::nanf(""), 1, 0}, false},
      {"an infinite angle", {5, 5, 1, 1, -INFINITY}, false},
  };
  std::vector<int32_t> ids;
  for (const auto& c : cases) {
    CInstance* i = Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, 0, 0);
    ASSERT_NE(i, nullptr) << c.name;
    if (c.byMask) i->SetMaskIndex(runtest::SPR_DECO);
    else i->SetSpriteIndex(runtest::SPR_DECO);
    SetGeometry(i, c.geometry);
    ids.push_back(i->i_id);
  }
  // Each save raises about one of them until none is left to raise about.
  int32_t raised = 0;
  bool written = false;
  for (size_t tries = 0; tries <= std::size(cases) && !written; ++tries) {
    const std::string error = script_test::ErrorOf([&] { written = GameSave_ToFile("odd.sav"); });
    if (!error.empty()) {
      EXPECT_NE(error.find("with invalid bound"), std::string::npos) << error;
      ++raised;
    }
  }
  ASSERT_TRUE(written);
  EXPECT_EQ(raised, int32_t(std::size(cases)));
  const std::string saved = GameDump();
  ExpectLoadsBackAsSaved("odd.sav", saved, ids, cases);
}

namespace {

// A 10 x 10 box to collide by, and one animation that crosses a "tick" key as
// it starts.
const char* const kKeyedSkeleton = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "hit", "bone": "root", "attachment": "box"}],
  "skins": [{"name": "default", "attachments": {
      "hit": {"box": {"type": "boundingbox", "vertexCount": 4, "vertices": [0,0, 10,0, 10,10, 0,10]}}}}],
  "events": {"tick": {}},
  "animations": {"keyed": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
                           "events": [{"time": 0, "name": "tick"}]}}})";

// A skeleton sprite colliding by its pose, added to the game's sprites.
int32_t AddKeyedSkeletonSprite() {
  const int32_t index = Sprite_New("spr_keyed");
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return -1;
  s->kind = SPRITE_KIND_SKELETON;
  s->collisionKind = SPRITE_COLLISION_SKELETON;
  s->frameCount = INT32_MAX;  // as the loaders count a skeleton sprite's frames
  s->skeleton = new CSkeletonSprite();
  return s->skeleton->LoadFromText("", kKeyedSkeleton, "") ? index : -1;
}

int g_keysDelivered = 0;
// Stands in for an Animation Event whose code raises.
void RaisingAnimationEvent(CInstance*, const SkeletonKeyEvent& e) {
  ++g_keysDelivered;
  Code_Error("animation event %s raised", e.name.c_str());
}

}  // namespace

// The load rebuilds the boxes, and a pose that crosses a key on the way runs
// the instance's Animation Event: an error that code raises is the game's own
// and is reported, not lost in the quiet kept for boxes that are none.
TEST_F(SaveAndLoad, AnAnimationEventThatRaisesWhileTheLoadPlacesItsBoxIsReported) {
  const int32_t sprite = AddKeyedSkeletonSprite();
  ASSERT_GE(sprite, 0);
  CInstance* i = Instance_CreateDepth(runtest::OBJ_B, 0, nullptr, nullptr, 40, 40);
  ASSERT_NE(i, nullptr);
  i->SetSpriteIndex(sprite);
  const int32_t id = i->i_id;
  ASSERT_TRUE(GameSave_ToFile("keyed.sav"));
  FreshRun();
  ASSERT_EQ(AddKeyedSkeletonSprite(), sprite);
  struct Restore {
    ~Restore() { Skeleton_SetEventHandler(nullptr); }
  } restore;
  Skeleton_SetEventHandler(RaisingAnimationEvent);
  g_keysDelivered = 0;
  Call("game_load", {Str("keyed.sav")});
  const std::string error = script_test::ErrorOf([] { GameLoad_RunQueued(); });
  EXPECT_EQ(g_keysDelivered, 1);
  EXPECT_NE(error.find("animation event tick raised"), std::string::npos) << error;
  EXPECT_NE(CInstance_Find(id), nullptr);
}

namespace {

// The game loaded, its global scripts run, its first room not yet started.
class BeforeTheFirstRoom : public SavedGameRun {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv_saved_game.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    RunTrace::SetUp();
    builtin_test::SetUpBuiltins();
    LoadSave_SetSaveArea((m_dir + "/").c_str());
    ASSERT_TRUE(m_game.Load(Game().build()));
  }
};

}  // namespace

// A save made before the first room (a global script's game_save) holds no room:
// loaded later, it leaves the game in no room, as it was, until one is asked for.
TEST_F(BeforeTheFirstRoom, ASaveFromBeforeTheFirstRoomLoadsIntoNoRoom) {
  ASSERT_EQ(g_RunRoom, nullptr);
  ASSERT_EQ(g_CurrentRoomIndex, -1);
  ASSERT_TRUE(GameSave_ToFile("early.sav"));
  ASSERT_TRUE(m_game.Start());
  ASSERT_NE(g_RunRoom, nullptr);
  Call("game_load", {Str("early.sav")});
  ASSERT_TRUE(GameLoad_RunQueued());
  EXPECT_EQ(g_RunRoom, nullptr);
  EXPECT_EQ(g_CurrentRoomIndex, -1);
  EXPECT_EQ(CInstance_Find(100001), nullptr);
  EXPECT_EQ(script_test::ErrorOf([] { Run_Frame(); }), "");
  Room_Goto(0);
  Run_ApplyRoomChange();
  ASSERT_NE(g_RunRoom, nullptr);
  EXPECT_EQ(g_CurrentRoomIndex, 0);
  EXPECT_NE(CInstance_Find(100001), nullptr);
}
