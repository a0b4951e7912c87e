// Room assets: the room table, the room names, the room order (kept by the game
// header), the ROOM chunk reader, and room_add / room_duplicate / room_assign /
// room_instance_add.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/platform/real_to_int.h"
#include "runtime/io/gui_display.h"
#include "runtime/gfx/camera.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/platform/console.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room.h"
#include "runtime/run/room_data.h"
#include "runtime/run/room_sequences.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"

namespace {

// Turns the ROOM chunk into a table of room assets with a parallel table of names, and keeps two
// more lists, the live rooms by index and the assets that were replaced. ROOM_Load sizes the
// tables and builds a room per record through CRoom::LoadFromChunk; at run time rooms are
// appended, duplicated or swapped in the same table. Lookups by index accept bad indices and null
// slots, while the room order comes from the game header. Live rooms may share data with assets,
// so teardown frees live rooms first, then the retired ones, then the table.
constexpr const char* kRoomTag = "Files/Room/Room_Main";
// Bytes of a room record: the fields up to the layer list's offset at 92, and the
// sequence list after it.
constexpr uint64_t kRoomRecordSize = 100;

// The tables are made on first use by the accessors below, so no code depends on the order of
// static initialisation. Slot i of the names belongs to slot i of the rooms, and a null room marks
// an index with no room.
std::vector<CRoom*>* g_Rooms = nullptr;      // room table (null slots allowed)
std::vector<char*>* g_RoomNames = nullptr;   // parallel names (memory manager)
std::vector<CRoom*>* g_LiveRooms = nullptr;  // live rooms by index
int32_t g_InstanceIdCounter = 0;
int32_t g_SecondIdCounter = 0;

std::vector<CRoom*>& Rooms() {
  if (g_Rooms == nullptr) g_Rooms = new std::vector<CRoom*>();
  return *g_Rooms;
}
std::vector<char*>& Names() {
  if (g_RoomNames == nullptr) g_RoomNames = new std::vector<char*>();
  return *g_RoomNames;
}
std::vector<CRoom*>* g_RetiredRooms = nullptr;  // assets replaced by room_assign
std::vector<CRoom*>& Retired() {
  if (g_RetiredRooms == nullptr) g_RetiredRooms = new std::vector<CRoom*>();
  return *g_RetiredRooms;
}
std::vector<CRoom*>& Live() {
  if (g_LiveRooms == nullptr) g_LiveRooms = new std::vector<CRoom*>();
  return *g_LiveRooms;
}

char* CopyName(const char* text) { return EngineString_Dup(text, kRoomTag, __LINE__); }

// Clear runs before the delete, so the room's contents are taken down while the object is still
// whole. Null is accepted, which lets callers pass empty slots.
void DeleteRoom(CRoom* room) {
  if (room == nullptr) return;
  room->Clear();
  delete room;
}

// Rooms from index n upwards are deleted before the vector shrinks; growing adds null slots. Rooms
// below n stay as they are, so a caller that refills the table has to delete them itself, as
// ROOM_Load does.
void ResizeRooms(size_t n) {
  std::vector<CRoom*>& rooms = Rooms();
  for (size_t i = n; i < rooms.size(); ++i) {
    DeleteRoom(rooms[i]);
    rooms[i] = nullptr;
  }
  rooms.resize(n, nullptr);
}

void SetNamesLength(size_t n) {
  std::vector<char*>& names = Names();
  if (n == 0) {
    for (char* name : names) MemoryManager::Free(name);
    names.clear();
    return;
  }
  for (size_t i = n; i < names.size(); ++i) MemoryManager::Free(names[i]);
  names.resize(n, nullptr);
}

using chunk_le::F32;
using chunk_le::I32;
using chunk_le::U32;

}  // namespace

// Borrowed pointer: Room_FreeLive nulls it when it deletes the room it points to.
CRoom* g_RunRoom = nullptr;
bool g_FirstRoomStarted = false;

// ---- record ----

void CRoom::LoadFromChunk(const uint8_t* record, const RoomData& data) {
  // Reset comes first so that the values read below are not overwritten by defaults, and a view
  // whose record can't be read is left as Reset made it.
  Reset();
  layerMap.Create();
  elementMap.Create();
  instanceElementMap.Create();
  // Both pointers refer to the game data and copy nothing, so that block has to outlive the room.
  // Room_IsFirstInOrder also uses the record's address as the room's identity.
  sourceRecord = record;
  dataBase = data.block;
  const uint32_t flags = U32(record, 36);
  // The upper 16 bits hold the record version and the low bits the switches. For 0x00030005 the
  // version is 3, viewsEnabled is true, viewClear is false, and displayClear is false because its
  // bit is inverted.
  const int32_t version = int32_t(flags) >> 16;

  MemoryManager::Free(name);
  name = EngineString_Dup(data.Text(U32(record, 0)), kRoomTag, __LINE__);
  MemoryManager::Free(caption);
  caption = EngineString_Dup(data.Text(U32(record, 4)), kRoomTag, __LINE__);
  width = I32(record, 8);
  height = I32(record, 12);
  speed = I32(record, 16);
  persistent = U32(record, 20) != 0;

  const int32_t code = I32(record, 32);
  MemoryManager::Free(creationCodeName);
  creationCodeName = EngineString_Dup("", kRoomTag, __LINE__);
  // Code_Add turns the stored index into a code-table slot, and Code_Get turns that slot into the
  // code object. An index of -1 means the room has no creation code.
  creationCode = code != -1 ? Code_Get(Code_Add(code, 0)) : nullptr;

  viewsEnabled = (flags & 1) != 0;
  viewClear = (flags & 2) != 0;
  displayClear = (flags & 4) == 0;
  hasPhysicsWorld = false;
  // The physics fields are read only from format 6 on. Gravity ends up in int32_t fields, so any
  // fraction is lost before it reaches the world; pixelsToMetres stays a float and has to be read
  // before the world is made with it.
  if (g_GameHeader.formatVersion >= 6) {
    hasPhysicsWorld = U32(record, 60) != 0;
    gravityX = chunk_le::TruncF32(F32(record, 80));
    gravityY = chunk_le::TruncF32(F32(record, 84));
    pixelsToMetres = F32(record, 88);
    if (hasPhysicsWorld) {
      physicsWorld = Physics_CreateRoomWorld(Real_ToInt32(g_GameHeader.gameSpeed), pixelsToMetres);
      physicsWorld->SetGravity(gravityX, gravityY);
    }
  }

  uint32_t n = 0;
  const uint8_t* items = nullptr;
  if (data.List(U32(record, 40), &n, &items) && n != 0) Code_Error("Background found");

  if (!data.List(U32(record, 44), &n, &items)) {
    g_DebugConsole->Output("ROOM: views of room \"%s\" lie outside the data\n", name != nullptr ? name : "");
  }
  // The list holds offsets, each leading to a 56-byte record of 14 four-byte fields. The room has
  // eight views, so further records are ignored.
  for (uint32_t i = 0; i < n && i < 8; ++i) {
    const uint8_t* v = data.At(U32(items, 4 * i), 56);
    if (v == nullptr) continue;
    CView* view = views[i];
    view->visible = U32(v, 0) != 0;
    view->xview = float(I32(v, 4));
    view->yview = float(I32(v, 8));
    view->wview = float(I32(v, 12));
    view->hview = float(I32(v, 16));
    view->xport = I32(v, 20);
    view->yport = I32(v, 24);
    view->wport = I32(v, 28);
    view->hport = I32(v, 32);
    view->hborder = I32(v, 36);
    view->vborder = I32(v, 40);
    view->hspeed = I32(v, 44);
    view->vspeed = I32(v, 48);
    view->object = I32(v, 52);
    view->angle = 0;
    // The camera is made from the view, so this has to follow the field assignments. A view
    // without a camera keeps id -1.
    CCamera* camera = g_CameraManager->CreateCameraFromView(*view);
    view->cameraId = camera != nullptr ? camera->GetID() : -1;
  }

  if (!data.List(U32(record, 48), &n, &items)) {
    g_DebugConsole->Output("ROOM: instances of room \"%s\" lie outside the data\n", name != nullptr ? name : "");
  }
  // Entries from an earlier load are released before a new list is attached, since the pointer
  // below is simply overwritten.
  ClearInstanceEntries();
  if (n != 0) {
    instanceEntries = new RoomInstanceEntries();
    instanceEntries->ownsEntries = true;
    // The array has room for all n entries, but count rises only for accepted ones, so rejected
    // entries leave no gaps. With n = 3 and an infinite scale in the second, entries 0 and 1 are
    // filled, count is 2 and the last slot stays null.
    instanceEntries->entries = static_cast<RoomInstanceEntry**>(
        MemoryManager::Alloc(sizeof(RoomInstanceEntry*) * n, kRoomTag, __LINE__, true));
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* at = data.At(U32(items, 4 * i), sizeof(RoomInstanceEntry));
      if (at == nullptr || !data.Spend(sizeof(RoomInstanceEntry))) continue;
      // A private copy: the code fields become code-table slots, and the game data
      // stays as read so that a second load sees the same record.
      RoomInstanceEntry read;
      std::memcpy(&read, at, sizeof read);
      // A scale or angle that is no number or an infinity gives the instance a
      // box that is none, and a NaN angle raises as the room makes it: damage.
      if (!std::isfinite(read.xscale) || !std::isfinite(read.yscale) || !std::isfinite(read.angle)) {
        data.damaged = true;
        continue;
      }
      auto* entry = static_cast<RoomInstanceEntry*>(
          MemoryManager::Alloc(sizeof(RoomInstanceEntry), kRoomTag, __LINE__, false));
      *entry = read;
      instanceEntries->entries[instanceEntries->count++] = entry;  // the room's from here
      // The entry is already counted in the list here, so if either call raises, the entry still
      // belongs to the room and is not lost.
      entry->creationCode = Code_Add(entry->creationCode, 0);
      entry->preCreationCode = Code_Add(entry->preCreationCode, 0);
    }
  }

  if (data.List(U32(record, 52), &n, &items) && n != 0) Code_Error("Room tiles found\n");

  if (version >= 4) {
    const uint32_t at = U32(record, 56);
    // The size is computed in 64 bits: with n = 0x40000000, 4 * n would wrap to 0 in 32 bits and
    // the budget check would pass for nothing.
    if (data.List(at, &n, &items) && n != 0 && data.Spend(4 * uint64_t(n))) {
      creationOrder.reserve(creationOrder.size() + n);
      for (uint32_t i = 0; i < n; ++i) creationOrder.push_back(I32(items, 4 * i));
    }
  }
  if (version >= 2) LoadLayers(data, U32(record, 92));
  // Offset 96 is the record's last field and ends at byte 100, the size ROOM_Load checks before
  // calling here. That one check covers all the fixed-offset reads from the record.
  if (version >= 3 && data.List(U32(record, 96), &n, &items) && n != 0 && data.Spend(4 * uint64_t(n))) {
    std::vector<int32_t> sequences;
    for (uint32_t i = 0; i < n; ++i) sequences.push_back(I32(items, 4 * i));
    Room_AddSequences(this, sequences);
  }
}

// ---- table ----

void Room_Init() {
  ResizeRooms(0);
  SetNamesLength(0);
  GuiDisplay_ResetSize();
}

bool ROOM_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "ROOM"};
  const uint8_t* table = nullptr;
  const uint32_t n = uint32_t(r.CountedTable(0, &table));
  ChunkBudget budget(length);
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  // The chunk must lie inside the block, because its bounds are kept as offsets from the block's
  // start.
  const uint64_t begin = uint64_t(chunk - block);
  const RoomData data{block, blockSize, begin, begin + length, &budget, &texts};
  ResizeRooms(n);
  SetNamesLength(n);
  for (uint32_t i = 0; i < n; ++i) {
    CRoom* room = nullptr;
    char* roomName = nullptr;
    const uint32_t at = U32(table, 4 * i);
    // Offset 0 marks an unused index: the slot becomes null, and later rooms keep their own
    // indices.
    if (at != 0) {
      const uint8_t* record = data.At(at, kRoomRecordSize);
      if (record == nullptr || !data.Spend(kRoomRecordSize)) {
        g_DebugConsole->Output("ROOM: record of room %u lies outside the data\n", i);
      } else {
        // A record that raises while it is read (legacy backgrounds or tiles)
        // takes its half-made room with it, and the chunk is reported damaged.
        struct HalfMade {
          CRoom* room;
          ChunkReader& reader;
          ~HalfMade() {
            if (room == nullptr) return;
            DeleteRoom(room);
            reader.damaged = true;
            ChunkReader_ReportDamage(reader);
          }
        } made{new CRoom(), r};
        made.room->LoadFromChunk(record, data);
        // The name is copied while the guard still owns the room. Clearing made.room afterwards
        // disarms the guard, so its destructor deletes the room only when something raised before
        // that point.
        roomName = EngineString_Dup(made.room->name != nullptr ? made.room->name : "", kRoomTag, __LINE__);
        room = made.room;
        made.room = nullptr;
      }
    }
    // The old room and name are replaced only once the new ones are complete. If reading raises,
    // this slot and the ones after it keep what they held.
    DeleteRoom(Rooms()[i]);
    MemoryManager::Free(Names()[i]);
    Rooms()[i] = room;
    Names()[i] = roomName;
  }
  // Cameras made later never take a slot below the rooms' own.
  g_CameraManager->KeepRoomAssetSlots();
  // LoadFromChunk records damage in data, so it is carried over to the reader before the report.
  // Damage doesn't change the result, which is true either way.
  if (data.damaged) r.damaged = true;
  ChunkReader_ReportDamage(r);
  return true;
}

bool RoomOrder_Load() { return true; }  // the game header keeps the order itself
bool Room_Prepare() { return true; }

int32_t Room_Count() { return int32_t(Rooms().size()); }
bool Room_Exists(int32_t index) { return Room_Data(index) != nullptr; }
CRoom* Room_Data(int32_t index) {
  if (index < 0 || size_t(index) >= Rooms().size()) return nullptr;
  return Rooms()[size_t(index)];
}
// The returned text belongs to the name table, so it is valid only until that name is freed. An
// empty slot gives the placeholder, not null.
const char* Room_Name(int32_t index) {
  if (Room_Data(index) == nullptr || size_t(index) >= Names().size() || Names()[size_t(index)] == nullptr) {
    return "<undefined>";
  }
  return Names()[size_t(index)];
}
// The match is exact and case-sensitive, and the lowest index wins when names repeat.
int32_t Room_Find(const char* roomName) {
  if (roomName == nullptr) return -1;
  for (size_t i = 0; i < Rooms().size() && i < Names().size(); ++i) {
    if (Rooms()[i] != nullptr && Names()[i] != nullptr && std::strcmp(Names()[i], roomName) == 0) return int32_t(i);
  }
  return -1;
}
int32_t Room_CountDefined() {
  int32_t n = 0;
  for (CRoom* room : Rooms()) n += room != nullptr ? 1 : 0;
  return n;
}
void Room_CollectIds(std::vector<int32_t>& out) {
  for (size_t i = 0; i < Rooms().size(); ++i) {
    if (Rooms()[i] != nullptr) out.push_back(int32_t(i));
  }
}

int32_t Room_First() { return g_GameHeader.roomCount > 0 ? g_GameHeader.roomOrder[0] : -1; }
int32_t Room_Last() {
  return g_GameHeader.roomCount > 0 ? g_GameHeader.roomOrder[g_GameHeader.roomCount - 1] : -1;
}
// Searches by room index, not by position in the order. With the order {4, 7, 9}, room 9 is found
// at position 2 and gives 7. An order of fewer than two rooms gives -1.
int32_t Room_Previous(int32_t room) {
  const int32_t n = g_GameHeader.roomCount;
  const int32_t* p = g_GameHeader.roomOrder;
  if (n < 2) return -1;
  for (int32_t j = 1; j < n; ++j) {
    if (p[j] == room) return p[j - 1];
  }
  return p[n - 2];
}
// Scans from the back, so a room listed twice is matched at its later position, whereas
// Room_Previous matches the earlier one. With {4, 7, 9}, room 4 gives 7.
int32_t Room_Next(int32_t room) {
  const int32_t n = g_GameHeader.roomCount;
  const int32_t* p = g_GameHeader.roomOrder;
  if (n < 2) return -1;
  for (int32_t j = n - 2; j >= 0; --j) {
    if (p[j] == room) return p[j + 1];
  }
  return p[1];
}
// Compares record addresses instead of room pointers, so a copy that carries the same sourceRecord
// also counts as the first room. Rooms without a record never match.
bool Room_IsFirstInOrder(const CRoom* room) {
  if (room == nullptr || g_GameHeader.roomCount < 1) return false;
  const CRoom* first = Room_Data(g_GameHeader.roomOrder[0]);
  return first != nullptr && first->sourceRecord != nullptr && first->sourceRecord == room->sourceRecord;
}

namespace {
// The new index is the length of the name table, and the room table is grown to match: with 12
// names the room gets index 12 and the name "__newroom12". The table and the room each get their
// own copy of the name, because each is freed separately.
int32_t AppendRoom(CRoom* room) {
  const int32_t k = int32_t(Names().size());
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "__newroom%d", k);
  Names().push_back(CopyName(buffer));
  if (Rooms().size() < size_t(k) + 1) Rooms().resize(size_t(k) + 1, nullptr);
  Rooms()[size_t(k)] = room;
  MemoryManager::Free(room->name);
  room->name = CopyName(buffer);
  return k;
}
}  // namespace

int32_t Room_Add() {
  auto* room = new CRoom();
  room->ownsRecord = true;
  room->privateSpeed = 30;
  return AppendRoom(room);
}

// The source pointer stays valid while AppendRoom grows the table, since the vector moves pointers
// and not rooms.
int32_t Room_Duplicate(int32_t index) {
  CRoom* source = Room_Data(index);
  if (source == nullptr) return -1;
  auto* room = new CRoom();
  room->ownsRecord = true;
  const int32_t k = AppendRoom(room);
  room->CopyFrom(source, false, false);
  return k;
}

// The copy is finished before the slot changes, so assigning a room to itself also works. The name
// table isn't touched: Room_Name and Room_Find still know the target by its old name.
bool Room_Assign(int32_t target, int32_t source) {
  CRoom* from = Room_Data(source);
  if (Room_Data(target) == nullptr || from == nullptr) return false;
  auto* room = new CRoom();
  room->CopyFrom(from, false, true);
  // Live rooms may still share the replaced asset's record: it is retired, not
  // torn down, and freed with the room table.
  Retired().push_back(Rooms()[size_t(target)]);
  Rooms()[size_t(target)] = room;
  return true;
}

void Instance_SetIdCounter(int32_t value) { g_InstanceIdCounter = value; }
int32_t Instance_GetIdCounter() { return g_InstanceIdCounter; }
// Increments first, so a counter of 100 gives id 101, and after a reset to 0 the first id is 1.
int32_t Instance_NextId() { return ++g_InstanceIdCounter; }
void Room_SetSecondIdCounter(int32_t value) { g_SecondIdCounter = value; }
int32_t Room_GetSecondIdCounter() { return g_SecondIdCounter; }

CRoom* Room_GetLive(int32_t index) {
  if (index < 0 || size_t(index) >= Live().size()) return nullptr;
  return Live()[size_t(index)];
}
// Grows the table with null slots up to the index. The room previously in the slot is not deleted,
// so the caller has to deal with it first.
void Room_SetLive(int32_t index, CRoom* room) {
  if (index < 0) return;
  if (Live().size() <= size_t(index)) Live().resize(size_t(index) + 1, nullptr);
  Live()[size_t(index)] = room;
}
void Room_FreeLive() {
  for (CRoom*& room : Live()) {
    // The global is cleared before the delete, so it never points to a freed room.
    if (room == g_RunRoom) g_RunRoom = nullptr;
    DeleteRoom(room);
    room = nullptr;
  }
  Live().clear();
}

void Room_Free() {
  // Live rooms go first because they may still use entries or records of the retired and table
  // assets freed below.
  Room_FreeLive();
  for (CRoom* room : Retired()) DeleteRoom(room);
  Retired().clear();
  ResizeRooms(0);
  SetNamesLength(0);
}

void Room_Shutdown() { Room_Free(); }

void Room_FreeAll() {
  Room_Free();
  Layer_Shutdown();
}

void Room_ResetBetweenGames() {
  // Only the pointer is dropped here; deleting live rooms is the job of Room_FreeLive.
  g_RunRoom = nullptr;
  g_FirstRoomStarted = false;
  Layer_ResetCounters();
}

void Instance_ResetIdCounters() {
  g_InstanceIdCounter = 0;
  g_SecondIdCounter = 0;
}

// ---- instance entries ----

int32_t CRoom::AddInstanceEntry(int32_t object, int32_t x, int32_t y) {
  const int32_t old = instanceEntries != nullptr ? instanceEntries->count : 0;
  // The room's own entries stay where they are: only the pointer array grows.
  // Entries in the game data or in another room's record are copied, once.
  const bool own = instanceEntries != nullptr && instanceEntries->ownsEntries && !entriesShared;
  // Each block is held until the entry is in place: a failed allocation (raised,
  // or null when the error is swallowed) leaves the room as it was.
  struct Blocks {
    std::vector<void*> held;
    ~Blocks() {
      for (void* b : held) MemoryManager::Free(b);
    }
    void* Take(size_t size, bool clear) {
      // Space for the pointer is reserved before the block is allocated, so push_back can't throw
      // and lose a block that nothing holds yet.
      held.reserve(held.size() + 1);
      void* b = MemoryManager::Alloc(size, kRoomTag, __LINE__, clear);
      if (b != nullptr) held.push_back(b);
      return b;
    }
  } blocks;
  auto** grown = static_cast<RoomInstanceEntry**>(blocks.Take(sizeof(RoomInstanceEntry*) * size_t(old + 1), true));
  auto* entry = static_cast<RoomInstanceEntry*>(blocks.Take(sizeof(RoomInstanceEntry), true));
  if (grown == nullptr || entry == nullptr) return -1;
  // With two shared entries, both are copied and the new one goes to index 2 of a three-slot
  // array. With two owned entries, only their pointers move, so pointers to them held elsewhere
  // stay valid.
  for (int32_t i = 0; i < old; ++i) {
    if (own) {
      grown[i] = instanceEntries->entries[i];
      continue;
    }
    grown[i] = static_cast<RoomInstanceEntry*>(blocks.Take(sizeof(RoomInstanceEntry), false));
    if (grown[i] == nullptr) return -1;
    *grown[i] = *instanceEntries->entries[i];
  }
  // An owned list gives up only its old pointer array, as the entries now hang from the grown one.
  // Otherwise the old list is let go, which must wait until the loop above has copied from it.
  if (own) {
    MemoryManager::Free(instanceEntries->entries);
  } else {
    ClearInstanceEntries();
    instanceEntries = new RoomInstanceEntries();
    instanceEntries->ownsEntries = true;
  }
  // Emptying the list hands the blocks to the room; without this the destructor would free the
  // entries just installed.
  blocks.held.clear();
  instanceEntries->entries = grown;
  ownsRecord = ownsRecord || sourceRecord == nullptr;
  instanceEntries->count = old;
  entry->id = Instance_NextId();
  entry->object = object;
  entry->x = x;
  entry->y = y;
  entry->xscale = entry->yscale = 1;
  entry->imageSpeed = 1;
  entry->frame = 0;
  entry->colour = 0xFFFFFFFF;
  entry->angle = 0;
  // Slot -1 holds no code (Code_Get gives null), unlike slot 0, which may.
  entry->creationCode = -1;
  entry->preCreationCode = -1;
  grown[instanceEntries->count++] = entry;
  // Until the first room has started, an entry added to it must also join the creation order.
  // Other rooms, and entries added later, leave creationOrder alone.
  if (!g_FirstRoomStarted && Room_IsFirstInOrder(this)) {
    if (creationOrder.capacity() == 0) creationOrder.reserve(256);
    creationOrder.push_back(entry->id);
  }
  return entry->id;
}

// A shared list is only forgotten, because the source asset frees it. Otherwise the pointer array
// and the list are freed, and the entries too if they were allocated for this room; entries inside
// the game data are left alone. Calling it twice is harmless, since the pointer ends up null.
void CRoom::ClearInstanceEntries() {
  if (instanceEntries == nullptr) return;
  if (entriesShared) {
    instanceEntries = nullptr;
    entriesShared = false;
    return;
  }
  if (instanceEntries->ownsEntries) {
    for (int32_t i = 0; i < instanceEntries->count; ++i) MemoryManager::Free(instanceEntries->entries[i]);
  }
  MemoryManager::Free(instanceEntries->entries);
  delete instanceEntries;
  instanceEntries = nullptr;
}
