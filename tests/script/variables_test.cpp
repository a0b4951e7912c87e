// Variable ids and name maps, the builtin-variable registry and variable access
// by id for every target kind.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "runtime/platform/game_header.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/gui_transform.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/event.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/runner_data.h"
#include "runtime/value/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"
#include "script_test_support.h"
#include "value/instance_fixture.h"

using namespace script_test;

namespace {

// ---- Name map -------------------------------------------------------------------

std::vector<std::string> g_Released;
void RecordRelease(NameMapEntry* entry) { g_Released.push_back(entry->key); }

// Keys whose hashes share a home slot in a map of the given capacity.
std::vector<std::string> KeysWithHome(int32_t capacity, uint32_t home, int count) {
  std::vector<std::string> keys;
  for (int i = 0; int(keys.size()) < count; ++i) {
    std::string key = "k" + std::to_string(i);
    if ((NameMap_Hash(key.c_str()) & uint32_t(capacity - 1)) == home) keys.push_back(key);
  }
  return keys;
}

// Robin Hood order: along any run, a follower is at most one step further from home.
void ExpectRobinHoodOrder(const NameMap* map) {
  for (int32_t i = 0; i < map->capacity; ++i) {
    int32_t next = (i + 1) & map->mask;
    if (map->entries[i].hash == 0 || map->entries[next].hash == 0) continue;
    EXPECT_LE(NameMap_ProbeDistance(map, next), NameMap_ProbeDistance(map, i) + 1) << "slot " << next;
  }
}

TEST(NameMap, HashIsMurmur3Masked) {
  EXPECT_EQ(NameMap_Hash("hello"), 0x248BFA47u);
  EXPECT_EQ(NameMap_Hash("The quick brown fox jumps over the lazy dog"), 0x2E4FF723u);
  const char* key = "variable_name";
  EXPECT_EQ(NameMap_Hash(key), Hash_MurmurHash3(key, std::strlen(key), 0) & 0x7FFFFFFFu);
  // The empty key hashes to 0, which marks empty slots: it still has to be storable.
  EXPECT_EQ(NameMap_Hash(""), 1u);
  NameMap* map = NameMap_Create(8, nullptr);
  NameMap_Insert(map, "", 5);
  int32_t value = -1;
  EXPECT_TRUE(NameMap_Find(map, "", &value));
  EXPECT_EQ(value, 5);
  NameMap_Destroy(map);
}

TEST(NameMap, CollidingHomesAllFoundAndOrdered) {
  NameMap* map = NameMap_Create(8, nullptr);
  std::vector<std::string> keys = KeysWithHome(8, 3, 4);
  for (size_t i = 0; i < keys.size(); ++i) NameMap_Insert(map, keys[i].c_str(), int32_t(i));
  EXPECT_EQ(map->capacity, 8);
  EXPECT_EQ(map->count, 4);
  EXPECT_EQ(map->longestProbe, 3);
  for (size_t i = 0; i < keys.size(); ++i) {
    int32_t value = -1;
    EXPECT_TRUE(NameMap_Find(map, keys[i].c_str(), &value)) << keys[i];
    EXPECT_EQ(value, int32_t(i));
  }
  // A key of the same home that is absent stops at the run's end.
  std::vector<std::string> more = KeysWithHome(8, 3, 5);
  EXPECT_FALSE(NameMap_Find(map, more[4].c_str(), nullptr));
  ExpectRobinHoodOrder(map);
  NameMap_Destroy(map);
}

TEST(NameMap, EqualHashesCompareKeys) {
  // Two keys forced onto one full hash stay distinct: lookups compare the text.
  NameMap* map = NameMap_Create(8, nullptr);
  NameMap_InsertHashed(map, "first", 0x1234, 1);
  NameMap_InsertHashed(map, "second", 0x1234, 2);
  int32_t value = 0;
  EXPECT_TRUE(NameMap_FindHashed(map, "first", 0x1234, &value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(NameMap_FindHashed(map, "second", 0x1234, &value));
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(NameMap_FindHashed(map, "third", 0x1234, &value));
  EXPECT_EQ(map->count, 2);
  NameMap_Destroy(map);
}

TEST(NameMap, ReplacementReleasesTheOldEntry) {
  g_Released.clear();
  NameMap* map = NameMap_Create(8, RecordRelease);
  NameMap_Insert(map, "a", 1);
  NameMap_Insert(map, "a", 2);
  EXPECT_EQ(map->count, 1);
  int32_t value = 0;
  EXPECT_TRUE(NameMap_Find(map, "a", &value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(g_Released, std::vector<std::string>({"a"}));
  NameMap_Destroy(map);
  EXPECT_EQ(g_Released.size(), 2u);  // the survivor goes with the map
}

TEST(NameMap, GrowsPastSixtyPercentAndKeepsEveryKey) {
  struct Case {
    int inserts;
    int32_t capacity;
  };
  // Threshold int(0.6 x capacity): 8 holds 5 entries, 16 holds 10, 32 holds 20.
  for (Case c : {Case{5, 8}, Case{6, 16}, Case{10, 16}, Case{11, 32}, Case{200, 512}}) {
    NameMap* map = NameMap_Create(8, nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < c.inserts; ++i) keys.push_back("name_" + std::to_string(i));
    for (int i = 0; i < c.inserts; ++i) NameMap_Insert(map, keys[size_t(i)].c_str(), i);
    EXPECT_EQ(map->capacity, c.capacity) << c.inserts;
    EXPECT_EQ(map->count, c.inserts);
    EXPECT_EQ(map->growThreshold, int32_t(0.6 * c.capacity));
    EXPECT_EQ(map->shrinkThreshold, int32_t(0.4 * c.capacity));
    for (int i = 0; i < c.inserts; ++i) {
      int32_t value = -1;
      ASSERT_TRUE(NameMap_Find(map, keys[size_t(i)].c_str(), &value)) << keys[size_t(i)];
      EXPECT_EQ(value, i);
    }
    ExpectRobinHoodOrder(map);
    NameMap_Destroy(map);
  }
}

TEST(NameMap, RemovalShiftsTheRunBack) {
  g_Released.clear();
  NameMap* map = NameMap_Create(16, RecordRelease);
  std::vector<std::string> keys = KeysWithHome(16, 5, 4);
  for (size_t i = 0; i < keys.size(); ++i) NameMap_Insert(map, keys[i].c_str(), int32_t(i));
  EXPECT_TRUE(NameMap_Remove(map, keys[1].c_str()));
  EXPECT_FALSE(NameMap_Remove(map, keys[1].c_str()));
  EXPECT_EQ(g_Released, std::vector<std::string>({keys[1]}));
  EXPECT_EQ(map->count, 3);
  EXPECT_FALSE(NameMap_Find(map, keys[1].c_str(), nullptr));
  for (size_t i : {0u, 2u, 3u}) {
    int32_t value = -1;
    EXPECT_TRUE(NameMap_Find(map, keys[i].c_str(), &value)) << keys[i];
    EXPECT_EQ(value, int32_t(i));
  }
  // The run has no hole: the last follower moved next to its home.
  EXPECT_EQ(map->entries[5 + 3].hash, 0u);
  ExpectRobinHoodOrder(map);
  NameMap_Destroy(map);
}

// ---- Builtin-variable registry ----------------------------------------------------

void EnsureBuiltins() {
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
}

TEST(BuiltinVariables, RegistrationOrder) {
  EnsureBuiltins();
  struct Case {
    const char* name;
    int32_t index;
  };
  for (Case c : {Case{"x", 0}, Case{"alarm", 16}, Case{"drawn_by_sequence", 92}, Case{"argument_relative", 93},
                 Case{"argument", 94}, Case{"argument0", 95}, Case{"argument15", 110}, Case{"argument_count", 111},
                 Case{"room", 118}, Case{"view_camera", 159}, Case{"audio_bus_main", 193}, Case{"os_type", 194},
                 Case{"rollback_current_frame", 200}, Case{"wallpaper_subscription_data", 207},
                 Case{"not_a_builtin", -1}}) {
    EXPECT_EQ(BuiltinVariable_Find(c.name), c.index) << c.name;
  }
  EXPECT_EQ(g_InstanceVariableCount, 93);
  EXPECT_EQ(g_BuiltinVariableCount, 208);
  EXPECT_STREQ(BuiltinVariable_GetName(-1), "<unknown built-in variable>");
  EXPECT_STREQ(BuiltinVariable_GetName(208), "<unknown built-in variable>");
  EXPECT_STREQ(BuiltinVariable_GetName(93), "argument_relative");
  // Read-only entries carry no setter.
  EXPECT_FALSE(g_BuiltinVariables[BuiltinVariable_Find("id")].writable);
  EXPECT_TRUE(g_BuiltinVariables[BuiltinVariable_Find("x")].writable);
  EXPECT_FALSE(g_BuiltinVariables[BuiltinVariable_Find("fps")].writable);
}

TEST(BuiltinVariables, FullTableRefusesMore) {
  EnsureBuiltins();
  static std::vector<std::string> names;
  names.clear();
  names.reserve(kBuiltinVariableCapacity);
  for (int32_t i = g_BuiltinVariableCount; i <= kBuiltinVariableCapacity; ++i) names.push_back("extra_" + std::to_string(i));
  for (const std::string& name : names) BuiltinVariable_Add(name.c_str(), nullptr, nullptr, false);
  EXPECT_EQ(g_BuiltinVariableCount, kBuiltinVariableCapacity);
  EXPECT_EQ(BuiltinVariable_Find(names.back().c_str()), -1);
  EXPECT_EQ(BuiltinVariable_Find(names[names.size() - 2].c_str()), kBuiltinVariableCapacity - 1);
  // A restart empties the table and registers the same indices again.
  BuiltinVariable_Reset();
  EXPECT_EQ(g_BuiltinVariableCount, 0);
  EXPECT_EQ(BuiltinVariable_Find("x"), -1);
  BuiltinVariable_Init();
  EXPECT_EQ(g_BuiltinVariableCount, 208);
  EXPECT_EQ(BuiltinVariable_Find("argument_relative"), 93);
  EXPECT_EQ(BuiltinVariable_Find(names[0].c_str()), -1);
  Variable_Global_Init();
}

RValue Read(const char* name, int32_t index = INT_MIN) {
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_TRUE(Variable_GetBuiltIn(nullptr, BuiltinVariable_Find(name), index, &out)) << name;
  return out;
}
bool Write(const char* name, RValue value, int32_t index = INT_MIN) {
  bool ok = Variable_SetBuiltIn(nullptr, BuiltinVariable_Find(name), index, &value);
  RValue_Free(&value);
  return ok;
}
std::string StringText(RValue v) {
  std::string text = RValue_Kind(&v) == VALUE_STRING && v.str && v.str->text ? v.str->text : "<not text>";
  RValue_Free(&v);
  return text;
}

TEST(BuiltinVariables, EntryPointsRefuseOutOfRangeIndices) {
  EnsureBuiltins();
  RValue out = Real(5);
  EXPECT_FALSE(Variable_GetBuiltIn(nullptr, 10000, INT_MIN, &out));
  EXPECT_TRUE(RValue_IsUnset(&out));
  EXPECT_FALSE(Variable_GetBuiltIn(nullptr, 9999, INT_MIN, &out));  // not registered
  EXPECT_FALSE(Variable_GetBuiltIn(nullptr, -1, INT_MIN, &out));
  RValue value = Real(1);
  EXPECT_FALSE(Variable_SetBuiltIn(nullptr, 10000, INT_MIN, &value));
  EXPECT_FALSE(Variable_SetBuiltIn(nullptr, BuiltinVariable_Find("fps"), INT_MIN, &value));  // no setter
}

TEST(BuiltinVariables, ArgumentsOfTheRunningScript) {
  EnsureBuiltins();
  EnableRaising();
  RValue args[2] = {Real(7), Str("two")};
  ArgumentBlock saved = g_CurrentArguments;
  g_CurrentArguments = {args, 2};
  EXPECT_EQ(Read("argument_count").real, 2.0);
  EXPECT_EQ(Read("argument0").real, 7.0);
  EXPECT_EQ(StringText(Read("argument1")), "two");
  EXPECT_EQ(RValue_Kind(&args[1]), VALUE_STRING);  // the read copied, the argument keeps its text
  EXPECT_EQ(args[1].str->refcount, 1);
  EXPECT_EQ(Read("argument2").kind, VALUE_UNDEFINED);
  EXPECT_EQ(StringText(Read("argument", 1)), "two");
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_EQ(ErrorOf([&] { Variable_GetBuiltIn(nullptr, BuiltinVariable_Find("argument"), 2, &out); }),
            "illegal access of argument, argument is not provided to script");
  EXPECT_EQ(ErrorOf([&] { Variable_GetBuiltIn(nullptr, BuiltinVariable_Find("argument"), -1, &out); }),
            "illegal access of argument, argument is not provided to script");
  // Writes: argument[k] and argumentK replace the passed value; an index past 15 selects 0.
  EXPECT_TRUE(Write("argument", Real(9), 1));
  EXPECT_EQ(args[1].real, 9.0);
  EXPECT_TRUE(Write("argument", Real(3), 20));
  EXPECT_EQ(args[0].real, 3.0);
  EXPECT_TRUE(Write("argument1", Real(4)));
  EXPECT_EQ(args[1].real, 4.0);
  // Writing an argument that was not passed would write past the block.
  EXPECT_EQ(ErrorOf([&] { Write("argument5", Real(1)); }),
            "illegal access of argument, argument is not provided to script");
  g_CurrentArguments = saved;
  EXPECT_EQ(Read("argument_relative").real, 0.0);
}

TEST(BuiltinVariables, ConstantsAndPointers) {
  EnsureBuiltins();
  RValue nan = Read("NaN");
  EXPECT_EQ(nan.bits, 0x7FF8000000000000ull);
  EXPECT_EQ(nan.kind, VALUE_REAL);
  EXPECT_TRUE(std::isinf(Read("infinity").real));
  EXPECT_EQ(Read("undefined").kind, VALUE_UNDEFINED);
  RValue invalid = Read("pointer_invalid");
  EXPECT_EQ(invalid.kind, VALUE_PTR);
  EXPECT_EQ(invalid.i64, -1);
  RValue null = Read("pointer_null");
  EXPECT_EQ(null.kind, VALUE_PTR);
  EXPECT_EQ(null.ptr, nullptr);
}

TEST(BuiltinVariables, GameHeaderValues) {
  EnsureBuiltins();
  const GameHeader saved = g_GameHeader;
  g_GameHeader.gameId = 4242;
  g_GameHeader.displayName = "Shown Name";
  g_GameHeader.projectName = "ProjectName";
  for (uint8_t flags : {uint8_t(0), uint8_t(1)}) {
    g_GameHeader.flagByte = flags;
    EXPECT_EQ(Read("debug_mode").real, flags == 0 ? 1.0 : 0.0) << int(flags);
  }
  EXPECT_EQ(Read("game_id").real, 4242.0);
  EXPECT_EQ(StringText(Read("game_display_name")), "Shown Name");
  EXPECT_EQ(StringText(Read("game_project_name")), "ProjectName");
  g_GameHeader = saved;
}

namespace {
// Room-wide event requests seen by the dispatcher's observer.
int g_RoomEvents = 0;
int g_RoomEventType = -1;
int g_RoomEventNumber = -1;
void CountRoomEvent(int32_t type, int32_t number) {
  ++g_RoomEvents;
  g_RoomEventType = type;
  g_RoomEventNumber = number;
}
}  // namespace

TEST(BuiltinVariables, ScoreLivesAndHealth) {
  EnsureBuiltins();
  g_RoomPerformEventAllObserver = CountRoomEvent;
  Run_InitScoreCaptions();
  EXPECT_EQ(Read("score").real, 0.0);
  EXPECT_EQ(Read("lives").real, -1.0);
  EXPECT_EQ(Read("health").real, 100.0);
  EXPECT_TRUE(Write("score", Real(41.6)));
  EXPECT_EQ(Read("score").real, 42.0);
  EXPECT_TRUE(Write("score", Str("12")));  // numbers in text are read as reals
  EXPECT_EQ(g_RunScore, 12);

  struct Case {
    double from, to;
    int events;
  };
  for (Case c : {Case{1, 0, 1}, Case{0, -1, 0}, Case{3, 2, 0}, Case{2, 0.4, 1}}) {
    g_RunLives = int32_t(c.from);
    int before = g_RoomEvents;
    Write("lives", Real(c.to));
    EXPECT_EQ(g_RoomEvents - before, c.events) << c.from << " -> " << c.to;
    if (c.events) {
      EXPECT_EQ(g_RoomEventType, 7);
      EXPECT_EQ(g_RoomEventNumber, 6);
    }
  }
  for (Case c : {Case{5, 0, 1}, Case{0, -3, 0}, Case{5, 0.5, 0}}) {
    g_RunHealth = c.from;
    int before = g_RoomEvents;
    Write("health", Real(c.to));
    EXPECT_EQ(g_RoomEvents - before, c.events) << c.from << " -> " << c.to;
    if (c.events) {
      EXPECT_EQ(g_RoomEventNumber, 9);
    }
  }
  EXPECT_EQ(g_RunHealth, 0.5);
  g_RoomPerformEventAllObserver = nullptr;
}

// show_score starts true, but the game has set it only once it writes it, with
// whichever value (what a saved game keeps beside it).
TEST(BuiltinVariables, ShowScoreIsSetOnceWritten) {
  EnsureBuiltins();
  Run_InitScoreCaptions();
  RValue shown = Read("show_score");
  EXPECT_EQ(RValue_ToReal(&shown), 1.0);
  EXPECT_FALSE(g_RunShowScoreSaved);
  EXPECT_TRUE(Write("show_score", Real(0)));
  shown = Read("show_score");
  EXPECT_EQ(RValue_ToReal(&shown), 0.0);
  EXPECT_TRUE(g_RunShowScoreSaved);
  EXPECT_TRUE(Write("show_score", Real(1)));
  EXPECT_TRUE(g_RunShowScoreSaved);
  Run_InitScoreCaptions();
  EXPECT_FALSE(g_RunShowScoreSaved);
}

TEST(BuiltinVariables, RoomSpeed) {
  EnsureBuiltins();
  EnableRaising();
  g_GameTimer.SetFPS(60);
  EXPECT_EQ(ErrorOf([] { Write("room_speed", Real(0.4)); }), "Trying to set the room speed to a value <= 0.");
  EXPECT_EQ(Read("room_speed").real, 60.0);
  EXPECT_TRUE(Write("room_speed", Real(30.6)));
  EXPECT_DOUBLE_EQ(Read("room_speed").real, 30.6);
}

TEST(BuiltinVariables, RoomAndViews) {
  EnsureBuiltins();
  CRoom room;
  CView views[8];
  for (int i = 0; i < 8; ++i) room.views[i] = &views[i];
  CRoom* saved = g_RunRoom;
  // Without a room: room data reads -1 and writes do nothing.
  g_RunRoom = nullptr;
  EXPECT_EQ(Read("room_width").real, -1.0);
  EXPECT_EQ(Read("view_xview", 2).real, -1.0);
  EXPECT_EQ(Read("view_camera").real, 0.0);
  EXPECT_EQ(Read("instance_count").real, -1.0);
  EXPECT_TRUE(Write("room_width", Real(5)));

  g_RunRoom = &room;
  EXPECT_TRUE(Write("room_width", Real(640.5)));
  EXPECT_EQ(room.width, 640);  // lrint: to even
  EXPECT_TRUE(Write("view_xview", Real(12.25), 9));  // index out of 0..7 selects view 0
  EXPECT_EQ(views[0].xview, 12.25f);
  EXPECT_EQ(Read("view_xview", 9).real, 12.25);
  EXPECT_TRUE(Write("view_wport", Real(99.6), 3));
  EXPECT_EQ(views[3].wport, 100);
  EXPECT_TRUE(Write("view_visible", Real(1), 7));
  EXPECT_TRUE(views[7].visible);
  EXPECT_EQ(Read("view_visible", 7).real, 1.0);
  EXPECT_TRUE(Write("room_caption", Str("Hello")));
  EXPECT_EQ(StringText(Read("room_caption")), "Hello");
  EXPECT_TRUE(Write("room_caption", Real(3)));  // not a string: no caption
  EXPECT_EQ(StringText(Read("room_caption")), "");

  // instance_id[k]: the k-th instance of the room, or instance -4 past the end.
  // The room deletes its instances when it ends.
  for (int32_t id : {100001, 100002}) room.active.Append(new CInstance(0, 0, id, 0, false));
  room.instanceCount = room.active.count;
  EXPECT_EQ(Read("instance_count").real, 2.0);
  RValue second = Read("instance_id", 1);
  EXPECT_EQ(second.kind, VALUE_REF);
  EXPECT_EQ(second.i64, (int64_t(0x04000001) << 32) | 100002);
  RValue past = Read("instance_id", 2);
  EXPECT_EQ(int32_t(uint32_t(past.bits)), -4);
  g_RunRoom = saved;
}

// mouse_x / mouse_y in GUI coordinates only for an instance drawn in GUI space;
// a struct self has no instance flags to test, whatever lies past its record
// (here bytes with every bit set), and reads the mouse in the room.
TEST(BuiltinVariables, TheMouseInGuiSpaceOnlyForAnInstanceThere) {
  EnsureBuiltins();
  CRoom* savedRoom = g_RunRoom;
  g_RunRoom = nullptr;  // no room: the room position is the window position
  const int32_t savedX = g_MouseWindowX[0], savedY = g_MouseWindowY[0];
  float savedTransform[16];
  std::memcpy(savedTransform, g_GuiTransform, sizeof savedTransform);
  g_MouseWindowX[0] = 100;
  g_MouseWindowY[0] = 60;
  std::memset(g_GuiTransform, 0, sizeof g_GuiTransform);
  g_GuiTransform[0] = g_GuiTransform[5] = 0.5f;  // GUI space at half the window's scale
  g_GuiTransform[15] = 1;

  const auto mouse = [](CInstance* self) {
    RValue x, y;
    RValue_SetUndefined(&x);
    RValue_SetUndefined(&y);
    EXPECT_TRUE(Variable_GetBuiltIn(self, BuiltinVariable_Find("mouse_x"), INT_MIN, &x));
    EXPECT_TRUE(Variable_GetBuiltIn(self, BuiltinVariable_Find("mouse_y"), INT_MIN, &y));
    return std::pair{x.real, y.real};
  };
  CInstance gui(0, 0, 100001, -1, false);
  gui.i_flags |= INSTANCE_FLAG_GUI_SPACE;
  CInstance room(0, 0, 100002, -1, false);
  alignas(CInstance) unsigned char record[sizeof(CInstance)];
  std::memset(record, 0xFF, sizeof record);
  auto* structSelf = new (record) QkObjectBase(0, VALUE_UNSET);
  structSelf->m_objectKind = OBJECT_KIND_STRUCT;
  EXPECT_EQ(mouse(&gui), (std::pair{50.0, 30.0}));
  EXPECT_EQ(mouse(&room), (std::pair{100.0, 60.0}));
  EXPECT_EQ(mouse(reinterpret_cast<CInstance*>(structSelf)), (std::pair{100.0, 60.0}));
  EXPECT_EQ(mouse(nullptr), (std::pair{100.0, 60.0}));
  structSelf->~QkObjectBase();

  std::memcpy(g_GuiTransform, savedTransform, sizeof savedTransform);
  g_MouseWindowX[0] = savedX;
  g_MouseWindowY[0] = savedY;
  g_RunRoom = savedRoom;
}

TEST(BuiltinVariables, DirectoriesEndInASeparator) {
  EnsureBuiltins();
  LoadSave_SetSaveArea("/tmp/save");
  EXPECT_EQ(StringText(Read("game_save_id")), "/tmp/save/");
  LoadSave_SetSaveArea(nullptr);
  struct Case {
    const char* gamePath;
    const char* dir;
  };
  for (Case c : {Case{"/games/demo/data.win", "/games/demo/"}, Case{"data.win", "/"}, Case{"/data.win", "/"}}) {
    LoadSave_SetWorkingDirectoryFromPath(c.gamePath);
    EXPECT_EQ(StringText(Read("working_directory")), c.dir) << c.gamePath;
  }
  LoadSave_SetWorkingDirectoryFromPath(nullptr);
  std::string program = StringText(Read("program_directory"));
  EXPECT_EQ(program.back(), '/');
}

TEST(BuiltinVariables, CaptionsShareTheirRecord) {
  EnsureBuiltins();
  Run_InitScoreCaptions();
  EXPECT_EQ(StringText(Read("caption_score")), "Score: ");
  RValue caption = Str("Points: ");
  EXPECT_TRUE(Variable_SetBuiltIn(nullptr, BuiltinVariable_Find("caption_score"), INT_MIN, &caption));
  EXPECT_EQ(caption.str->refcount, 2);
  RValue read = Read("caption_score");
  EXPECT_EQ(read.str, caption.str);
  EXPECT_EQ(caption.str->refcount, 3);
  RValue_Free(&read);
  RValue_Free(&caption);
  EXPECT_EQ(StringText(Read("caption_score")), "Points: ");
  // A value that is not a string leaves the caption as it is.
  EXPECT_TRUE(Write("caption_score", Real(1)));
  EXPECT_EQ(StringText(Read("caption_score")), "Points: ");
  Run_InitScoreCaptions();
}

// ---- Variable ids -------------------------------------------------------------------

TEST(VariableIds, AddingFindingAndNaming) {
  EnsureBuiltins();
  int32_t id = Variable_GetOrAddId("ids_test_fresh_name");
  EXPECT_GE(id, kVariableIdScriptBase);
  EXPECT_EQ(Variable_GetOrAddId("ids_test_fresh_name"), id);
  EXPECT_EQ(Variable_GetOrAddId("ids_test_second_name"), id + 1);
  EXPECT_EQ(Variable_FindId("ids_test_fresh_name"), id);
  EXPECT_EQ(Variable_FindCodeId("ids_test_fresh_name"), id);
  EXPECT_STREQ(Variable_GetName(id), "ids_test_fresh_name");
  EXPECT_EQ(Variable_FindId("ids_test_never_added"), -1);

  // Builtin names: the non-adding lookups differ.
  EXPECT_EQ(Variable_GetOrAddId("argument_count"), 111);
  EXPECT_EQ(Variable_FindId("argument_count"), 111);
  EXPECT_EQ(Variable_FindCodeId("argument_count"), -1);
  // By scope: builtins always, script names only for scopes 1 and 4.
  EXPECT_EQ(Variable_FindIdByScope("argument_count", 7), 111);
  for (int32_t scope : {1, 4}) EXPECT_EQ(Variable_FindIdByScope("ids_test_fresh_name", scope), id) << scope;
  for (int32_t scope : {0, 2, 3, -1}) EXPECT_EQ(Variable_FindIdByScope("ids_test_fresh_name", scope), -1) << scope;

  EXPECT_STREQ(Variable_GetName(99999), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_GetName(-1), "<unknown built-in variable>");
  EXPECT_STREQ(Variable_GetName(0), "x");
  EXPECT_STREQ(Variable_GetName(kVariableIdScriptBase + Variable_GetNameCount()), "<unknown variable>");
}

int32_t ScriptFinder(const char* name) { return std::strcmp(name, "shared_name") == 0 ? 4 : -1; }
int32_t ExtensionFinder(const char* name) {
  return std::strcmp(name, "shared_name") == 0 || std::strcmp(name, "ext_only") == 0 ? 2 : -1;
}
int32_t AssetFinderForTest(const char* name, int32_t* type) {
  if (std::strcmp(name, "spr_player") != 0) return -1;
  *type = 1;
  return 12;
}
void kwl_shared_name(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, 1); }

TEST(VariableIds, FunctionFindPrefersScriptsThenExtensionsThenBuiltins) {
  Function_Add("shared_name", kwl_shared_name, 0, false);
  int32_t builtin = Function_FindBuiltin("shared_name");
  ASSERT_GE(builtin, 0);
  // The runtime's own finders come back afterwards: later tests load games.
  const NameIndexFinder savedScripts = g_ScriptIndexFinder;
  const NameIndexFinder savedExtensions = g_ExtensionFunctionFinder;
  struct Case {
    NameIndexFinder scripts, extensions;
    const char* name;
    bool found;
    int32_t index;
  };
  for (Case c : {Case{ScriptFinder, ExtensionFinder, "shared_name", true, 100004},
                 Case{nullptr, ExtensionFinder, "shared_name", true, 500002},
                 Case{nullptr, nullptr, "shared_name", true, builtin},
                 Case{ScriptFinder, ExtensionFinder, "ext_only", true, 500002},
                 Case{ScriptFinder, ExtensionFinder, "nothing_by_this_name", false, -1},
                 Case{ScriptFinder, ExtensionFinder, "", false, -1}, Case{nullptr, nullptr, nullptr, false, -1}}) {
    g_ScriptIndexFinder = c.scripts;
    g_ExtensionFunctionFinder = c.extensions;
    int32_t out = 77;
    EXPECT_EQ(Function_Find(c.name, &out), c.found) << (c.name ? c.name : "(null)");
    EXPECT_EQ(out, c.index);
  }
  g_ScriptIndexFinder = savedScripts;
  g_ExtensionFunctionFinder = savedExtensions;

  g_AssetFinder = AssetFinderForTest;
  RValue ref;
  EXPECT_TRUE(Asset_GetRefByName("spr_player", &ref));
  EXPECT_EQ(ref.kind, VALUE_REF);
  EXPECT_EQ(ref.i64, (int64_t(0x01000001) << 32) | 12);
  EXPECT_FALSE(Asset_GetRefByName("spr_missing", &ref));
  EXPECT_EQ(ref.kind, VALUE_REAL);
  EXPECT_EQ(ref.real, -1.0);
  g_AssetFinder = nullptr;
}

// The list of pointers the fix-up takes, over entries that end with a null name.
template <typename Ref, size_t N>
std::vector<Ref*> ListOf(Ref (&entries)[N]) {
  std::vector<Ref*> list;
  for (size_t i = 0; i < N && entries[i].name != nullptr; ++i) list.push_back(&entries[i]);
  list.push_back(nullptr);
  return list;
}

// The load-time fix-up starts the name tables over; the fixture puts the names
// handed out before back under their ids so that later tests see them unchanged.
class VariableFixup : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureBuiltins();
    for (int32_t i = 0; i < Variable_GetNameCount(); ++i) {
      m_names.push_back(Variable_GetName(kVariableIdScriptBase + i));
    }
    m_globalCount = Variable_GetGlobalNameCount();
  }
  void TearDown() override {
    Variable_SetBytecodeVersion(17);
    Variable_ResetIds(m_globalCount, 0);
    std::vector<VariableRef> refs;
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i] != "<unknown variable>") refs.push_back({m_names[i].c_str(), kVariableIdScriptBase + int32_t(i)});
    }
    std::vector<VariableRef*> list;
    for (VariableRef& ref : refs) list.push_back(&ref);
    list.push_back(nullptr);
    Variable_PatchCodeReferences(list.data(), int32_t(refs.size()), nullptr, 0, 0, 0, 0);
  }
  std::vector<std::string> m_names;
  int32_t m_globalCount = 0;
};

TEST_F(VariableFixup, GivesScriptNamesConsecutiveIdsAndBuiltinsTheirIndex) {
  VariableRef refs[] = {{"alpha", -1},      {"beta", -1},   {"x", -1},         {"gamma", -1},
                        {"score", -1},      {"unknown_tail", -1}, {"beta", -1}, {nullptr, -1}};
  const std::vector<VariableRef*> list = ListOf(refs);
  Variable_AssignCodeIds(list.data(), 4, 10, false);
  EXPECT_EQ(refs[0].id, 100000);
  EXPECT_EQ(refs[1].id, 100001);
  EXPECT_EQ(refs[2].id, 0);  // a builtin name among the script names keeps the builtin index
  EXPECT_EQ(refs[3].id, 100002);
  EXPECT_EQ(Variable_GetGlobalNameListCount(), 4);
  EXPECT_EQ(Variable_GetGlobalNameCount(), 4);

  Function_Add("fixup_builtin_fn", kwl_shared_name, 0, false);
  FunctionRef funcs[] = {{"fixup_builtin_fn", -1}, {"fixup_missing_fn", -1}};
  const std::vector<FunctionRef*> funcList = ListOf(funcs);
  Variable_PatchCodeReferences(list.data(), 7, funcList.data(), 2, 10, 0, 0);
  EXPECT_EQ(refs[4].id, BuiltinVariable_Find("score"));
  // Unassigned tail names join the compiled list after the link's capacity.
  EXPECT_EQ(refs[5].id, 100010);
  EXPECT_EQ(refs[6].id, 100001);  // already assigned: kept
  EXPECT_EQ(funcs[0].id, Function_FindBuiltin("fixup_builtin_fn"));
  EXPECT_EQ(funcs[1].id, -1);

  EXPECT_STREQ(Variable_GetName(100002), "gamma");
  EXPECT_EQ(Variable_FindId("gamma"), 100002);
  // Names added at run time continue after the highest id handed out.
  EXPECT_EQ(Variable_GetOrAddId("added_later"), 100011);
  // Old bytecode names ids through the compiled list, newer through the name array.
  Variable_SetBytecodeVersion(14);
  EXPECT_STREQ(Variable_GetName(100010), "unknown_tail");
  EXPECT_STREQ(Variable_GetName(100011), "<unknown variable>");
  Variable_SetBytecodeVersion(15);
  EXPECT_STREQ(Variable_GetName(100010), "unknown_tail");
}

// A script name that reaches the fix-up only in the tail of the reference list
// (compiled code that lists its names without a head) must be one variable for
// compiled code and for every lookup by name.
TEST_F(VariableFixup, TailScriptNamesAreTheVariablesThatNamesFind) {
  VariableRef refs[] = {{"x", -1}, {"tail_speed", -1}, {"tail_angle", -1}, {"tail_speed", -1}, {nullptr, -1}};
  const std::vector<VariableRef*> list = ListOf(refs);
  Variable_AssignCodeIds(list.data(), 0, 8, false);
  // A name the data file's variables already gave an id keeps it.
  const int32_t known = Variable_GetOrAddId("tail_angle");
  Variable_PatchCodeReferences(list.data(), 4, nullptr, 0, 8, 0, 0);
  EXPECT_EQ(refs[0].id, BuiltinVariable_Find("x"));
  EXPECT_EQ(refs[2].id, known);
  EXPECT_EQ(refs[3].id, refs[1].id);
  for (const VariableRef& ref : {refs[1], refs[2]}) {
    EXPECT_GE(ref.id, kVariableIdScriptBase) << ref.name;
    EXPECT_EQ(Variable_FindId(ref.name), ref.id) << ref.name;
    EXPECT_EQ(Variable_GetOrAddId(ref.name), ref.id) << ref.name;
    EXPECT_STREQ(Variable_GetName(ref.id), ref.name);
  }
  // A name added at run time never shares an id with them.
  const int32_t later = Variable_GetOrAddId("tail_added_later");
  EXPECT_NE(later, refs[1].id);
  EXPECT_NE(later, refs[2].id);
  EXPECT_STREQ(Variable_GetName(refs[1].id), "tail_speed");
}

TEST_F(VariableFixup, AssignGrowsAnUndersizedNameArray) {
  // A link that under-reports its capacity must not write past the array.
  VariableRef refs[] = {{"one", -1}, {"two", -1}, {"three", -1}, {nullptr, -1}};
  Variable_AssignCodeIds(ListOf(refs).data(), 3, 1, false);
  EXPECT_EQ(refs[2].id, 100002);
  EXPECT_STREQ(Variable_GetName(100002), "three");
}

// ---- Variable access -------------------------------------------------------------

class VariableAccess : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    EnsureBuiltins();
    EnableRaising();
    if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
    m_score = Variable_GetOrAddId("access_score");
    m_name = Variable_GetOrAddId("access_name");
  }
  void TearDown() override {
    InstanceFixture::TearDown();
    g_RollbackManagedChecks = false;
    g_RollbackReadOnly = 0;
  }
  QkObjectBase* NewStruct() {
    QkObjectBase* s = QkObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(s);
    return s;
  }
  // Where an instance is found: the room (and its object's lists), the
  // changed-object list or the pending set (neither filed under its object).
  enum class Where { Room, Changed, Pending };
  QkObjectBase* NewInstance(int32_t id, int32_t objectIndex, uint32_t flags = INSTANCE_FLAG_CREATED,
                            Where where = Where::Room) {
    CInstance* instance = Make(objectIndex, 0, 0, id, where == Where::Room);
    instance->i_flags = (instance->i_flags & ~uint32_t(INSTANCE_FLAG_CREATED)) | flags;
    if (where == Where::Room) InRoom(instance);
    if (where == Where::Changed) Run_AddChangedObjectInstance(instance);
    if (where == Where::Pending) Run_AddPendingInstance(instance);
    return instance;
  }
  // An object with flags and parent, linked to it.
  void AddLinkedObject(int32_t index, uint32_t flags, int32_t parent) {
    AddObject(index, parent, flags);
    Resolve();
  }
  static double SlotReal(QkObjectBase* o, int32_t id) {
    RValue* slot = o->FindSlot(id);
    return slot != nullptr && RValue_Kind(slot) == VALUE_REAL ? slot->real : NAN;
  }
  int32_t m_score = -1;
  int32_t m_name = -1;
};

TEST_F(VariableAccess, GlobalsByIdAndByTarget) {
  RValue value = Real(12);
  Variable_SetGlobal(m_score, INT_MIN, &value);
  RValue* slot = g_GlobalObject->FindSlot(m_score);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->flags, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_TRUE(Variable_GetGlobal(m_score, INT_MIN, &out, false, false));
  EXPECT_EQ(out.real, 12.0);
  EXPECT_TRUE(Variable_GetValueById(-5, m_score, INT_MIN, &out, false, false));
  EXPECT_EQ(out.real, 12.0);

  // The same through a target value and Variable_SetValue's script-variable path.
  RValue global;
  global.obj = g_GlobalObject;
  global.flags = 0;
  global.kind = VALUE_OBJECT;
  value = Str("hi");
  EXPECT_TRUE(Variable_SetValue(&global, m_name, INT_MIN, &value));
  RValue_Free(&value);
  EXPECT_TRUE(Variable_GetValue(&global, m_name, INT_MIN, &out, false, false));
  EXPECT_EQ(StringText(out), "hi");
  EXPECT_FALSE(Variable_IsMarkedGlobal(m_score));
}

void access_arg_count(RValue& result, CInstance*, CInstance*, int argc, RValue*) { RValue_SetReal(&result, argc); }

TEST_F(VariableAccess, UnsetGlobalNamedLikeABuiltinReadsAsTheFunction) {
  Function_Add("access_global_fn", access_arg_count, 2, false);
  int32_t id = Variable_GetOrAddId("access_global_fn");
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_TRUE(Variable_GetGlobal(id, INT_MIN, &out, false, false));
  ASSERT_EQ(out.kind, VALUE_OBJECT);
  ASSERT_NE(out.obj, nullptr);
  // An empty function value holding only the builtin: no class name and no
  // "length" member, and a call passes the arguments as given.
  auto* function = reinterpret_cast<CScriptRef*>(out.obj);
  EXPECT_EQ(Method_NativeFunction(function), &access_arg_count);
  EXPECT_EQ(out.obj->m_className, nullptr);
  EXPECT_EQ(out.obj->FindSlot(Variable_GetOrAddId("length")), nullptr);
  RValue called;
  RValue_SetUndefined(&called);
  RValue one = Real(1);
  EXPECT_EQ(Method_Call(nullptr, nullptr, &called, &out, 1, &one), 0);
  EXPECT_EQ(called.real, 1.0);
  // A variable of no function name stays unset.
  EXPECT_TRUE(Variable_GetGlobal(Variable_GetOrAddId("access_not_a_fn"), INT_MIN, &out, false, false));
  EXPECT_TRUE(RValue_IsUnset(&out));
}

TEST_F(VariableAccess, StructMembersOwnInheritedAndCreated) {
  QkObjectBase* proto = NewStruct();
  QkObjectBase* s = NewStruct();
  s->m_prototype = proto;
  proto->AddRealMemberById(m_score, 5, 0);
  RValue target;
  target.obj = s;
  target.flags = 0;
  target.kind = VALUE_OBJECT;
  RValue out;
  RValue_SetUndefined(&out);
  EXPECT_TRUE(Variable_GetValue(&target, m_score, INT_MIN, &out, false, false));
  EXPECT_EQ(out.real, 5.0);  // from the prototype
  EXPECT_EQ(s->FindSlot(m_score), nullptr);

  // A member named like an instance builtin is an ordinary slot of a struct.
  RValue seven = Real(7);
  EXPECT_TRUE(Variable_SetValue(&target, 0, INT_MIN, &seven));
  EXPECT_EQ(SlotReal(s, 0), 7.0);
  EXPECT_TRUE(Variable_GetValue(&target, 0, INT_MIN, &out, false, false));
  EXPECT_EQ(out.real, 7.0);

  // Missing with prepare-for-write: an empty array on the struct, not the prototype.
  int32_t list = Variable_GetOrAddId("access_list");
  EXPECT_TRUE(Variable_GetFromObject(s, list, INT_MIN, &out, true, true));
  ASSERT_NE(s->FindSlot(list), nullptr);
  EXPECT_EQ(RValue_Kind(s->FindSlot(list)), VALUE_ARRAY);
  EXPECT_EQ(proto->FindSlot(list), nullptr);
  RValue_Free(&out);

  // Missing without it: a reported failure, out unset.
  std::string error = ErrorOf([&] { Variable_GetValue(&target, m_name, INT_MIN, &out, false, false); });
  EXPECT_EQ(error.rfind("Unable to get variable access_name from object 0x", 0), 0u) << error;
  EXPECT_TRUE(RValue_IsUnset(&out));
}

// A write through a missing member or to a global makes an empty array; when
// any allocation on that way fails, the access fails and leaves no array whose
// parts are missing.
TEST_F(VariableAccess, AFailedArrayAllocationFailsTheWriteCleanly) {
  const int32_t list = Variable_GetOrAddId("access_failing_list");
  // The failure is reported as a script error; swallowed (a probing builtin, or
  // after the game's last handler), the report returns and the access goes on.
  g_CodeErrorSwallow = true;
  int failures = 0;
  for (int32_t k = 0; k < 12; ++k) {
    QkObjectBase* s = NewStruct();
    const int32_t global = Variable_GetOrAddId(("access_failing_global" + std::to_string(k)).c_str());
    RValue out;
    RValue_SetUndefined(&out);
    MemoryManager::FailAllocation(k);
    const bool member = Variable_GetFromObject(s, list, INT_MIN, &out, true, true);
    RValue_Free(&out);
    RValue_SetUndefined(&out);
    MemoryManager::FailAllocation(k);
    const bool inGlobal = Variable_GetGlobal(global, INT_MIN, &out, true, true);
    MemoryManager::FailAllocation(-1);
    RValue_Free(&out);
    for (const auto& [made, slot] : {std::pair{member, s->FindSlot(list)}, std::pair{inGlobal, g_GlobalObject->FindSlot(global)}}) {
      if (made) continue;
      ++failures;
      EXPECT_TRUE(slot == nullptr || RValue_Kind(slot) == VALUE_UNSET) << k;
    }
  }
  g_CodeErrorSwallow = false;
  EXPECT_GT(failures, 0);
}

TEST_F(VariableAccess, InstanceBuiltinsGoToTheRegistry) {
  QkObjectBase* inst = NewInstance(100100, 3);
  RValue value = Real(4);
  // "x" (id 0) on an instance is the builtin, never a slot.
  EXPECT_TRUE(Variable_SetOnObject(inst, 0, INT_MIN, &value));
  EXPECT_EQ(inst->FindSlot(0), nullptr);
  // A read-only builtin refuses the write.
  int32_t idVar = BuiltinVariable_Find("id");
  EXPECT_EQ(ErrorOf([&] { Variable_SetOnObject(inst, idVar, INT_MIN, &value); }),
            "unable to set built in variable id\n");
  EXPECT_EQ(inst->FindSlot(idVar), nullptr);
  // Process-wide builtin ids are ordinary slots of an instance (compiled code
  // reaches those through Variable_SetBuiltIn).
  int32_t score = BuiltinVariable_Find("score");
  EXPECT_TRUE(Variable_SetOnObject(inst, score, INT_MIN, &value));
  EXPECT_EQ(SlotReal(inst, score), 4.0);
}

TEST_F(VariableAccess, TargetNumbers) {
  AddLinkedObject(3, 0, -1);
  QkObjectBase* a = NewInstance(100001, 3);
  QkObjectBase* b = NewInstance(100002, 3, INSTANCE_FLAG_CREATED | INSTANCE_FLAG_DEACTIVATED);
  QkObjectBase* c = NewInstance(100003, 3);
  RValue one = Real(1);
  RValue out;
  RValue_SetUndefined(&out);

  struct WriteCase {
    const char* what;
    int32_t target;
    bool result;
    double a, b, c;  // NaN: not written
  };
  for (WriteCase w : {WriteCase{"all", -3, true, 1, NAN, 1}, WriteCase{"object", 3, true, 1, NAN, 1},
                      WriteCase{"instance", 100003, true, NAN, NAN, 1}, WriteCase{"noone", -4, false, NAN, NAN, NAN},
                      WriteCase{"self", -1, false, NAN, NAN, NAN}, WriteCase{"missing id", 100999, true, NAN, NAN, NAN},
                      WriteCase{"deactivated id", 100002, true, NAN, 1, NAN}}) {
    int32_t id = Variable_GetOrAddId((std::string("access_write_") + w.what).c_str());
    EXPECT_EQ(Variable_SetValueById(w.target, id, INT_MIN, &one), w.result) << w.what;
    double got[3] = {SlotReal(a, id), SlotReal(b, id), SlotReal(c, id)};
    double want[3] = {w.a, w.b, w.c};
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(want[i])) {
        EXPECT_TRUE(std::isnan(got[i])) << w.what << " instance " << i;
      } else {
        EXPECT_EQ(got[i], want[i]) << w.what << " instance " << i;
      }
    }
  }

  a->AddRealMemberById(m_score, 10, 0);
  b->AddRealMemberById(m_score, 20, 0);
  c->AddRealMemberById(m_score, 30, 0);
  struct ReadCase {
    int32_t target;
    bool result;
    double value;  // NaN: out unchanged (still 99); a deactivated instance is still read by id
  };
  for (ReadCase r : {ReadCase{-3, true, 10}, ReadCase{3, true, 10}, ReadCase{100003, true, 30},
                     ReadCase{100999, true, NAN}, ReadCase{100002, true, 20}}) {
    RValue_SetReal(&out, 99);
    EXPECT_EQ(Variable_GetValueById(r.target, m_score, INT_MIN, &out, false, false), r.result) << r.target;
    EXPECT_EQ(out.real, std::isnan(r.value) ? 99 : r.value) << r.target;
  }
  RValue_SetReal(&out, 99);
  EXPECT_TRUE(Variable_GetValueById(-4, m_score, INT_MIN, &out, false, false));
  EXPECT_EQ(out.kind, VALUE_UNDEFINED);

  // The quiet form fails on a missing id and sets the no-instance flag.
  EXPECT_FALSE(Variable_GetValueByIdQuiet(100999, m_score, INT_MIN, &out, false, false));
  EXPECT_TRUE(g_VariableNoInstance);
  EXPECT_TRUE(Variable_GetValueByIdQuiet(3, m_score, INT_MIN, &out, false, false));
  EXPECT_FALSE(g_VariableNoInstance);

  // Self and other resolve to the given instances' ids.
  RValue self = Real(-1);
  RValue other = Real(-2);
  EXPECT_TRUE(Variable_GetValueSelfOther(&self, m_score, INT_MIN, &out, Instance_FromObject(c), Instance_FromObject(a)));
  EXPECT_EQ(out.real, 30.0);
  EXPECT_TRUE(Variable_GetValueSelfOther(&other, m_score, INT_MIN, &out, Instance_FromObject(c), Instance_FromObject(a)));
  EXPECT_EQ(out.real, 10.0);
}

TEST_F(VariableAccess, ReadFailuresAreReported) {
  AddLinkedObject(4, 0, -1);
  RValue out;
  RValue_SetUndefined(&out);
  struct Case {
    int32_t target;
    std::string message;
  };
  std::string score = std::to_string(m_score);
  for (Case c : {Case{4, "Unable to find any instance for object index '4' name '<undefined>'"},
                 Case{40, "Unable to find any instance for object index '40' name '<undefined>'"},
                 Case{-7, "Variable Get -7 (" + score + ", 2)"}, Case{-1, "Variable Get -1 (" + score + ", 2)"},
                 Case{-3, "Variable Get -3 (" + score + ", 2)"}}) {
    EXPECT_EQ(ErrorOf([&] { Variable_GetValueById(c.target, m_score, 2, &out, false, false); }), c.message)
        << c.target;
  }
  // All without a room is a failure without a report.
  g_RunRoom = nullptr;
  bool result = true;
  EXPECT_EQ(ErrorOf([&] { result = Variable_GetValueById(-3, m_score, INT_MIN, &out, false, false); }), "");
  EXPECT_FALSE(result);
}

TEST_F(VariableAccess, CheckedWritesReportMissingInstances) {
  AddLinkedObject(5, 0, -1);
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { Variable_SetValueByIdChecked(100500, m_score, INT_MIN, &one); }),
            "Unable to find any instance for object index '100500'");
  EXPECT_EQ(ErrorOf([&] { Variable_SetValueByIdChecked(-3, m_score, INT_MIN, &one); }),
            "Unable to find any instance for object index '-3'");
  EXPECT_EQ(ErrorOf([&] { Variable_SetValueByIdChecked(77, m_score, INT_MIN, &one); }),
            "Unable to find any instance for object index '77' name '(null)'");
  EXPECT_EQ(ErrorOf([&] { Variable_SetValueByIdChecked(5, m_score, INT_MIN, &one); }),
            "Unable to find any instance for object index '5' name '<undefined>'");
  // A matching pending instance that is not live still counts as a match: no report.
  NewInstance(100501, 5, INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MARKED, Where::Pending);
  bool result = true;
  EXPECT_EQ(ErrorOf([&] { result = Variable_SetValueByIdChecked(5, m_score, INT_MIN, &one); }), "");
  EXPECT_FALSE(result);
  // Kinds that name no target.
  RValue text = Str("abc");
  EXPECT_FALSE(Variable_SetValueChecked(&text, m_score, INT_MIN, &one));
  RValue_Free(&text);
  // Live instances, including one of a child object on the changed list.
  AddLinkedObject(6, 0, 5);
  QkObjectBase* child = NewInstance(100502, 6, INSTANCE_FLAG_CREATED, Where::Changed);
  EXPECT_TRUE(Variable_SetValueByIdChecked(5, m_score, INT_MIN, &one));
  EXPECT_EQ(SlotReal(child, m_score), 1.0);
}

TEST_F(VariableAccess, ResolvePrefersPendingThenChangedThenListed) {
  AddLinkedObject(8, 0, -1);
  QkObjectBase* listed = NewInstance(100801, 8);
  EXPECT_EQ(Instance_Resolve(8), Instance_FromObject(listed));
  QkObjectBase* changed = NewInstance(100802, 8, INSTANCE_FLAG_CREATED, Where::Changed);
  EXPECT_EQ(Instance_Resolve(8), Instance_FromObject(changed));
  QkObjectBase* pending = NewInstance(100803, 8, INSTANCE_FLAG_CREATED, Where::Pending);
  EXPECT_EQ(Instance_Resolve(8), Instance_FromObject(pending));
  // An id resolves whatever the instance's state.
  QkObjectBase* dying = NewInstance(100804, 8, INSTANCE_FLAG_MARKED);
  EXPECT_EQ(Instance_Resolve(100804), Instance_FromObject(dying));
  EXPECT_EQ(ErrorOf([&] { Instance_Resolve(-4); }), "Unable to find any instance for object index '-4' name '(null)'");
}

TEST_F(VariableAccess, ManagedObjectsRefuseWritesWhileReadOnly) {
  AddLinkedObject(9, OBJECT_DEF_FLAG_MANAGED, -1);
  AddLinkedObject(10, 0, -1);
  QkObjectBase* managed = NewInstance(100901, 9, INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MANAGED);
  NewInstance(100902, 10);  // an unmanaged instance
  g_RollbackManagedChecks = true;
  g_RollbackReadOnly = 1;
  g_RollbackReadOnlyReason = "Managed object can't be changed before the game has started";
  RValue one = Real(1);
  EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(Variable_SetOnObject(managed, m_score, INT_MIN, &one)); }),
            "Writing to variable 'access_score' in managed object '<undefined>' which is read-only. Managed object "
            "can't be changed before the game has started");
  EXPECT_EQ(managed->FindSlot(m_score), nullptr);
  g_RollbackReadOnly = 0;
  RValue ref;
  ref.i64 = (int64_t(0x04000001) << 32) | 100902;
  ref.flags = 0;
  ref.kind = VALUE_REF;
  EXPECT_EQ(ErrorOf([&] { Variable_SetOnObject(managed, m_score, INT_MIN, &ref); }),
            "Writing reference to unmanaged object '<undefined>' to variable 'access_score' in managed object "
            "'<undefined>'.");
  EXPECT_EQ(managed->FindSlot(m_score), nullptr);
  EXPECT_TRUE(Variable_SetOnObject(managed, m_score, INT_MIN, &one));
  EXPECT_EQ(SlotReal(managed, m_score), 1.0);
  g_RollbackReadOnlyReason = "No error";
}

TEST_F(VariableAccess, TargetNames) {
  QkObjectBase* s = NewStruct();
  QkObjectBase* scripted = NewStruct();
  scripted->m_className = "kwl_Script_Player";
  QkObjectBase* anonymous = NewStruct();
  anonymous->m_className = "___struct___12";
  AddLinkedObject(11, 0, -1);
  QkObjectBase* inst = NewInstance(101101, 11);
  // The name is the one of what an iteration over the target meets first, even
  // an instance on its way out.
  AddLinkedObject(12, 0, -1);
  NewInstance(101102, 12, INSTANCE_FLAG_CREATED | INSTANCE_FLAG_MARKED);
  struct Case {
    QkObjectBase* self;
    int32_t target;
    int32_t id;
    const char* name;
  };
  int32_t roomVar = BuiltinVariable_Find("room");
  for (Case c : {Case{s, -1, m_score, "Object"}, Case{scripted, -1, m_score, "Player"},
                 Case{anonymous, -1, m_score, "struct"}, Case{nullptr, -5, m_score, "global"},
                 Case{nullptr, -6, roomVar, "global"}, Case{scripted, -8, m_score, "Player"},
                 Case{nullptr, 101101, m_score, "<undefined>"}, Case{nullptr, -4, m_score, "<unknown_object>"},
                 Case{nullptr, 101102, m_score, "<undefined>"}, Case{nullptr, 12, m_score, "<undefined>"}}) {
    EXPECT_STREQ(Variable_GetTargetName(Instance_FromObject(c.self), nullptr, c.target, c.id), c.name) << c.target;
  }
  (void)inst;
}

}  // namespace
