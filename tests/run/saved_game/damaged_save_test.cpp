// Damaged and foreign saves: each is refused (the load reports false, the
// reader gives the reason) and leaves the running game exactly as it was.
#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <memory>

#include "run/saved_game/saved_game_fixture.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/value/gc.h"

using namespace savetest;

namespace {

class DamagedSave : public SavedGameRun {
 protected:
  // The running game's snapshot.
  std::vector<uint8_t> Snapshot() {
    std::unique_ptr<IBuffer> b(Buffer_NewObject(1024, BUFFER_GROW, 1));
    EXPECT_TRUE(GameSave_Write(b.get()));
    return {b->data, b->data + b->position};
  }
  // Bytes loaded as a script's buffer at the next tick, refused without a word;
  // the reason the reader gives.
  std::string Load(const std::vector<uint8_t>& bytes) {
    const int32_t index = Queue(bytes);
    CaptureConsole console;
    EXPECT_FALSE(GameLoad_RunQueued());
    EXPECT_EQ(console.text, "");
    std::string reason;
    SavedGame game;
    EXPECT_FALSE(GameSave_Read(Buffer_Get(index), &game, &reason));
    Buffer_Delete(index);
    return reason;
  }
  // Bytes as a script's buffer, queued for the next tick.
  static int32_t Queue(const std::vector<uint8_t>& bytes) {
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    const int32_t index = Buffer_CreateFromMemory(copy, int32_t(bytes.size()), true, BUFFER_GROW, 1);
    EXPECT_TRUE(GameLoad_QueueBuffer(index));
    return index;
  }
};

// A snapshot's header as the writer lays it out, with the fields a case changes.
struct Header {
  int32_t marker = kSavedGameMarker;
  uint32_t gameId = g_GameHeader.gameId;
  int32_t room = 0;
  int32_t pending = -1;
  const char* caption = "Score: ";
};
void WriteHeader(SaveWriter& out, const Header& h) {
  out.S32(h.marker);
  out.S32(int32_t(h.gameId));
  out.S32(h.room);
  out.S32(h.pending);
  for (int32_t v : {0, 0, 1, 1}) out.S32(v);  // transition, score, show score, set
  out.Text(h.caption);
  out.S32(3);
  out.S32(0);
  out.Text("");
  out.F64(100);
  out.S32(0);
  out.Text("");
  for (int32_t v : {-1, 0, 1}) out.S32(v);  // cursor, frames drawn, draw events
}
// The globals section of this game with one variable's value given as raw fields.
void WriteGlobals(SaveWriter& out, const std::function<void(SaveWriter&)>& value) {
  out.S32(Variable_GetGlobalNameCount());
  out.S32(0);  // no flags
  out.S32(1);
  out.S32(VarId("hp"));
  value(out);
}

std::vector<uint8_t> Crafted(const std::function<void(SaveWriter&)>& write) {
  std::unique_ptr<IBuffer> b(Buffer_NewObject(64, BUFFER_GROW, 1));
  SaveWriter out(b.get());
  write(out);
  return {b->data, b->data + b->position};
}

}  // namespace

TEST_F(DamagedSave, TruncatedOrForeignBytesChangeNothing) {
  const std::vector<uint8_t> good = Snapshot();
  ASSERT_GT(good.size(), 100u);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(n)); };
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = good;
    std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(at));
    return out;
  };
  const uint32_t otherGame = g_GameHeader.gameId + 1;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;  // empty: any
  } cases[] = {
      {"empty", {}, "it is not a saved game"},
      {"marker only half", cut(2), "it is not a saved game"},
      {"another marker", patched(0, {0x57, 0x03, 0, 0}), "it is not a saved game"},
      {"another game", patched(4, {uint8_t(otherGame), uint8_t(otherGame >> 8), uint8_t(otherGame >> 16),
                                   uint8_t(otherGame >> 24)}), "it was saved by another game"},
      {"an unknown room change", patched(12, {0xFB, 0xFF, 0xFF, 0xFF}), "its room change -5 is unknown"},
      {"a change to a room the game lacks", patched(12, {99, 0, 0, 0}), "its room change 99 is unknown"},
      {"cut in the header", cut(30), "it ends too soon"},
      // Where a cut falls in a list, the list's count is what gives it away.
      {"cut in the middle", cut(good.size() / 2), ""},
      {"cut before the virtual keys", cut(good.size() - 8 - kVirtualKeyCount * 44), "it ends too soon"},
      {"cut in the last field", cut(good.size() - 1), "impossible virtual key count 128"},
  };
  const std::string before = GameDump();
  for (const auto& c : cases) {
    const std::string reason = Load(c.bytes);
    if (!c.reason.empty()) {
      EXPECT_EQ(reason, c.reason) << c.name;
    } else {
      EXPECT_NE(reason, "") << c.name;
    }
    EXPECT_EQ(GameDump(), before) << c.name;
  }
}

TEST_F(DamagedSave, ImpossibleContentsAreRefused) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string reason;
  } cases[] = {
      {"an array longer than the save", Crafted([](SaveWriter& out) {
         WriteHeader(out, {});
         WriteGlobals(out, [](SaveWriter& o) {
           o.U32(VALUE_ARRAY);
           o.S32(1000000);
         });
       }),
       "impossible array element count 1000000"},
      {"a text without its end", Crafted([](SaveWriter& out) {
         WriteHeader(out, {});
         WriteGlobals(out, [](SaveWriter& o) {
           o.U32(VALUE_STRING);
           o.U32(0x41414141);
         });
       }),
       "a text has no end"},
      {"endless camera slots", Crafted([](SaveWriter& out) {
         WriteHeader(out, {});
         WriteGlobals(out, [](SaveWriter& o) { o.U32(VALUE_UNDEFINED); });
         out.S32(INT32_MAX);
       }),
       "impossible camera slot count 2147483647"},
      {"more rooms than the game has", Crafted([](SaveWriter& out) {
         WriteHeader(out, {});
         WriteGlobals(out, [](SaveWriter& o) { o.U32(VALUE_UNDEFINED); });
         out.S32(0);  // cameras
         out.S32(50);
         out.S32(0);
         out.S32(0);
       }),
       "it holds 50 rooms, this game " + std::to_string(Room_Count())},
  };
  const std::string before = GameDump();
  for (const auto& c : cases) {
    EXPECT_EQ(Load(c.bytes), c.reason) << c.name;
    EXPECT_EQ(GameDump(), before) << c.name;
  }
}

// The header's values are the game's as read: a room change to end the game
// (-400) or to load the remembered save (-300) is made at the frame's end, and
// a current room the snapshot does not hold, of the game or not, leaves the game
// in no room until a room is asked for.
TEST_F(DamagedSave, TheHeaderIsTheGamesAsRead) {
  const std::vector<uint8_t> good = Snapshot();
  auto patched = [&](size_t at, int32_t value) {
    std::vector<uint8_t> out = good;
    for (int k = 0; k < 4; ++k) out[at + size_t(k)] = uint8_t(uint32_t(value) >> (8 * k));
    return out;
  };
  const auto load = [&](const std::vector<uint8_t>& bytes) {
    const int32_t index = Queue(bytes);
    const bool loaded = GameLoad_RunQueued();
    Buffer_Delete(index);
    return loaded;
  };
  ASSERT_TRUE(load(patched(12, ROOM_PENDING_LOAD)));
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_LOAD);
  Run_Frame();
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
  EXPECT_TRUE(g_GameRunning);

  // Its own room missing: room 0 is there, room 1 (the current one) is not.
  const std::vector<uint8_t> roomless = Crafted([](SaveWriter& out) {
    Header h;
    h.room = 1;
    WriteHeader(out, h);
    WriteGlobals(out, [](SaveWriter& o) { o.U32(VALUE_UNDEFINED); });
    out.S32(0);
    out.S32(2);
    out.S32(100010);
    out.S32(0);
    out.S32(1);  // room 0 is there...
    out.Text("");  // caption
    for (int i = 0; i < 4; ++i) out.S32(0);  // width, height, speed, persistent
    out.Text("");  // creation code
    out.S32(0);  // views enabled
    for (int v = 0; v < 8; ++v) {
      for (int f = 0; f < 17; ++f) out.S32(0);
    }
    for (int i = 0; i < 3; ++i) out.S32(0);  // layers, active, deactivated
    out.S32(0);  // ...room 1 is not
    out.S32(kSavedGameMarker);
    out.S32(0);
  });
  // The global counts differ from the running game's from here on: raised and
  // swallowed, the loads go on.
  g_CodeErrorSwallow = true;
  // A room of the game the snapshot does not hold, or none (a save from before
  // the first room): the game goes on in no room until one is asked for.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t room;
  } roomlessCases[] = {
      {"its own room missing", roomless, 1},
      {"no room", patched(8, -1), -1},
  };
  for (const auto& c : roomlessCases) {
    ASSERT_TRUE(load(c.bytes)) << c.name;
    EXPECT_EQ(g_RunRoom, nullptr) << c.name;
    EXPECT_EQ(g_CurrentRoomIndex, c.room) << c.name;
    Run_Frame();
    Room_Goto(0);
    Run_ApplyRoomChange();
    ASSERT_NE(g_RunRoom, nullptr) << c.name;
    EXPECT_EQ(g_CurrentRoomIndex, 0) << c.name;
  }
  // An index that names no room of the game (just past its rooms, far past, below
  // none, the ends of the range) is refused, and the running room stays whole.
  const struct {
    const char* name;
    int32_t room;
  } unknownRooms[] = {
      {"a room past the game's", Room_Count()},
      {"a room far past the game's", 9999},
      {"below none", -2},
      {"the highest room", INT32_MAX},
      {"the lowest room", INT32_MIN},
  };
  for (const auto& c : unknownRooms) {
    CRoom* const before = g_RunRoom;
    const int32_t instances = g_RunRoom->instanceCount;
    EXPECT_FALSE(load(patched(8, c.room))) << c.name;
    EXPECT_EQ(g_RunRoom, before) << c.name;
    EXPECT_EQ(g_CurrentRoomIndex, 0) << c.name;
    EXPECT_EQ(g_RunRoom->instanceCount, instances) << c.name;
  }
  ASSERT_TRUE(load(patched(12, ROOM_PENDING_ABORT)));
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_ABORT);
  EXPECT_EQ(Run_Frame(), 60);
  EXPECT_FALSE(g_GameRunning);
  g_CodeErrorSwallow = false;
}

// A snapshot of another build of the game (another global name count) is a
// script error, and so is one whose global object held another number of
// variables than the running one; neither changes the running game. Swallowed,
// the second lets the load go on.
TEST_F(DamagedSave, AnotherFormatIsRaised) {
  const std::vector<uint8_t> otherNames = Crafted([](SaveWriter& out) {
    WriteHeader(out, {});
    out.S32(Variable_GetGlobalNameCount() + 1);
  });
  const std::vector<uint8_t> good = Snapshot();
  // The bytes as a script's buffer, queued for the next tick.
  auto queue = [](const std::vector<uint8_t>& bytes) {
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, bytes.data(), bytes.size());
    const int32_t index = Buffer_CreateFromMemory(copy, int32_t(bytes.size()), true, BUFFER_GROW, 1);
    EXPECT_TRUE(GameLoad_QueueBuffer(index));
    return index;
  };
  auto raised = [&](const std::vector<uint8_t>& bytes) {
    const int32_t index = queue(bytes);
    CaptureConsole console;
    const std::string error = script_test::ErrorOf([] { GameLoad_RunQueued(); });
    Buffer_Delete(index);
    EXPECT_EQ(console.text, "");
    return error;
  };
  const std::string before = GameDump();
  EXPECT_EQ(raised(otherNames), "Save game format has changed");
  EXPECT_EQ(GameDump(), before);

  g_GlobalObject->FindOrAllocSlot(Variable_GetOrAddId("made_after_the_save"));
  const std::string withNewGlobal = GameDump();
  EXPECT_EQ(raised(good), "Save game format has changed");
  EXPECT_EQ(GameDump(), withNewGlobal);

  g_CodeErrorSwallow = true;
  g_CodeErrorFlag = false;
  const int32_t index = queue(good);
  EXPECT_TRUE(GameLoad_RunQueued());
  Buffer_Delete(index);
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorSwallow = false;
}

TEST_F(DamagedSave, InstancesWithRepeatedIdsAreRefused) {
  CInstance* b = CInstance_Find(100002);
  const struct {
    const char* name;
    std::function<void()> damage, repair;
    const char* reason;
  } cases[] = {
      {"an id twice", [&] { b->i_id = 100001; }, [&] { b->i_id = 100002; }, "instance 100001 is there twice"},
  };
  for (const auto& c : cases) {
    c.damage();
    const std::vector<uint8_t> bytes = Snapshot();
    c.repair();
    const std::string before = GameDump();
    EXPECT_EQ(Load(bytes), c.reason) << c.name;
    EXPECT_EQ(GameDump(), before) << c.name;
  }
}

namespace {

// A save made by a build of the game with more objects: the instance of an
// object this build lacks comes back bound to none and the game runs on.
TEST_F(DamagedSave, AnInstanceOfAnUnknownObjectLoadsUnbound) {
  CInstance* a = CInstance_Find(100001);
  a->i_objindex = 999;
  const std::vector<uint8_t> bytes = Snapshot();
  a->i_objindex = runtest::OBJ_A;
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size() + 1, __FILE__, __LINE__, false));
  std::memcpy(copy, bytes.data(), bytes.size());
  const int32_t index = Buffer_CreateFromMemory(copy, int32_t(bytes.size()), true, BUFFER_GROW, 1);
  ASSERT_TRUE(GameLoad_QueueBuffer(index));
  EXPECT_TRUE(GameLoad_RunQueued());
  Buffer_Delete(index);
  CInstance* loaded = CInstance_Find(100001);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->i_objindex, 999);
  EXPECT_EQ(loaded->i_object, nullptr);
  Run_Frame();
  EXPECT_EQ(CInstance_Find(100001), loaded);
}

}  // namespace

namespace {

// The engine's own members of the global object (the collector's root
// container) are no game variable: a snapshot whose bytes give one a value
// loads the game's variables and leaves the engine's as they were, so what
// the engine holds (a ds_map's array, say) outlives the next collection.
TEST_F(DamagedSave, ASnapshotCannotReplaceTheEnginesOwnGlobals) {
  const int32_t id = Variable_FindId("@@ObjectContainer@@");
  ASSERT_GE(id, 0);
  builtin_test::Held map = builtin_test::Call("ds_map_create", {});
  builtin_test::Call("ds_map_add", {map.Copy(), script_test::Str("kept"), builtin_test::Arr({script_test::Real(7)})});
  std::vector<uint8_t> bytes = Snapshot();
  // The member's record: its id, then the kind word of an object; made a real.
  uint8_t record[8];
  std::memcpy(record, &id, 4);
  const uint32_t object = VALUE_OBJECT;
  std::memcpy(record + 4, &object, 4);
  auto at = std::search(bytes.begin(), bytes.end(), record, record + 8);
  ASSERT_NE(at, bytes.end());
  const size_t kind = size_t(at - bytes.begin()) + 4;
  std::fill(bytes.begin() + kind, bytes.begin() + kind + 4, 0);  // VALUE_REAL
  const uint8_t real[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};       // 1.0
  bytes.insert(bytes.begin() + kind + 4, real, real + 8);
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(bytes.size(), __FILE__, __LINE__, false));
  std::memcpy(copy, bytes.data(), bytes.size());
  const int32_t index = Buffer_CreateFromMemory(copy, int32_t(bytes.size()), true, BUFFER_GROW, 1);
  ASSERT_TRUE(GameLoad_QueueBuffer(index));
  EXPECT_TRUE(GameLoad_RunQueued());
  Buffer_Delete(index);
  GC_CollectAllAndDispose();
  const RValue* holder = g_GlobalObject->FindSlot(id);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(RValue_Kind(holder), uint32_t(VALUE_OBJECT));
  builtin_test::Held kept = builtin_test::Call("ds_map_find_value", {map.Copy(), script_test::Str("kept")});
  ASSERT_EQ(RValue_Kind(&kept.v), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(kept.v.arr->items[0].real, 7);
}

}  // namespace
