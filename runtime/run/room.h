// Rooms: the room assets read from the ROOM chunk (room table, names, order), and
// the live rooms made from them (the running room and kept persistent rooms) with
// their instance lists, views and layers. One class serves both uses.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/run/layer.h"
#include "runtime/value/instance_lists.h"

class CInstance;
class CPhysicsWorld;
class CCode;
class SaveReader;
class SaveWriter;
struct RoomData;
struct SavedLayer;

struct CView {
  bool visible = false;  // enabled
  float xview = 0, yview = 0, wview = 0, hview = 0;
  int32_t xport = 0, yport = 0, wport = 0, hport = 0;
  float angle = 0;
  int32_t hborder = 0, vborder = 0;
  int32_t hspeed = 0, vspeed = 0;
  int32_t object = -1;
  int32_t surfaceId = -1;
  int32_t cameraId = -1;

  // Room defaults: disabled, 640 x 480 view and port, borders 32, speeds -1.
  void Reset();
  // The saved game's view record (run/saved_game/room_record.cpp); the view's
  // rectangle travels as whole numbers.
  void Save(SaveWriter& out) const;
  bool Load(SaveReader& in);
};

// Intrusive instance list through CInstance::i_roomnext / i_roomprev.
struct CInstanceList {
  CInstance* head = nullptr;
  CInstance* tail = nullptr;
  int32_t count = 0;
  int32_t deleteMode = 1;

  void Append(CInstance* instance);
  void Prepend(CInstance* instance);
  void Unlink(CInstance* instance);
  bool Contains(const CInstance* instance) const;
};

// A room's instance entry as stored in the data (48 bytes, little-endian).
struct RoomInstanceEntry {
  int32_t x, y;
  int32_t object;
  int32_t id;
  int32_t creationCode;     // code-table slot once loaded
  float xscale, yscale;
  float imageSpeed;
  int32_t frame;
  uint32_t colour;
  float angle;
  int32_t preCreationCode;  // code-table slot once loaded
};
static_assert(sizeof(RoomInstanceEntry) == 48, "entry layout");

// {count, pointers to entries}.
struct RoomInstanceEntries {
  int32_t count = 0;
  RoomInstanceEntry** entries = nullptr;
  bool ownsEntries = false;  // entries allocated here (not inside the game data)
};

struct CRoom {
  CRoom();
  ~CRoom();
  CRoom(const CRoom&) = delete;
  CRoom& operator=(const CRoom&) = delete;

  // ---- room record ----
  char* caption = nullptr;
  int32_t speed = 30;
  int32_t width = 640;
  int32_t height = 480;
  bool persistent = false;
  bool viewsEnabled = false;
  bool viewClear = false;
  bool displayClear = false;
  CView* views[8] = {};
  CView viewStorage[8];  // the views live in the room; callers may repoint views[]
  char* creationCodeName = nullptr;
  CCode* creationCode = nullptr;
  bool hasPhysicsWorld = false;
  int32_t gravityX = 0, gravityY = 0;
  float pixelsToMetres = 0;
  CInstanceList active;
  CInstanceList deactivated;
  int32_t instanceCount = 0;  // the active list's count, kept in step
  std::vector<int32_t> creationOrder;
  const uint8_t* sourceRecord = nullptr;
  const uint8_t* dataBase = nullptr;
  CPhysicsWorld* physicsWorld = nullptr;
  RoomInstanceEntries* instanceEntries = nullptr;
  bool entriesShared = false;  // the entry array belongs to the source asset
  char* name = nullptr;
  bool ownsRecord = false;
  int32_t privateSpeed = 30;  // the private record's speed (rooms that own their record)

  // ---- layers ----
  CLayer* layerHead = nullptr;
  CLayer* layerTail = nullptr;
  int32_t layerCount = 0;
  LayerIdMap layerMap;
  LayerIdMap elementMap;
  LayerIdMap instanceElementMap;
  CLayerElementBase* elementCache = nullptr;
  std::vector<int32_t> sequenceElementIds;
  std::vector<int32_t> effectLayerIds;

  // ---- assets (room_asset.cpp) ----
  // Reads a room record (inside the chunk data describes).
  void LoadFromChunk(const uint8_t* record, const RoomData& data);
  int32_t AddInstanceEntry(int32_t object, int32_t x, int32_t y);
  void ClearInstanceEntries();

  // ---- live room (room_instances.cpp) ----
  void Reset();
  void Clear();
  void CopyFrom(CRoom* source, bool resetFirst, bool createInstances);
  void AddInstance(CInstance* instance);
  CInstance* CreateInstance(int32_t object, float x, float y);
  CInstance* CreateInstanceAtDepth(int32_t depth, int32_t object, float x, float y);
  CInstance* CreateInstanceOnLayer(CLayer* layer, int32_t object, float x, float y);
  void RemoveInstance(CInstance* instance, bool release, bool removeFromLayer, bool checkMembership);
  void DetachInstance(CInstance* instance, bool removeFromLayer);
  void UnlinkInstance(CInstance* instance);
  void ClearActiveInstances(bool keepLayerBound);
  void ClearInactiveInstances(bool keepLayerBound);
  void RemoveManagedInstances();
  void RemoveDestroyedInstances(bool force);
  void ApplyActivationChanges();
  void CleanUpPersistentInstances();
  void AddSequenceElementId(int32_t id);
  void RemoveSequenceElementId(int32_t id);
  void AddEffectLayerId(int32_t id);
  void RemoveEffectLayerId(int32_t id);
  void ClearEffectLayerIds() { effectLayerIds.clear(); }

  // ---- layers (layer.cpp) ----
  void InsertLayer(CLayer* layer);
  void UnlinkLayer(CLayer* layer);
  CLayer* CreateLayer(int32_t depth, const char* layerName, int32_t type);
  CLayer* CreateDynamicLayer(int32_t depth);
  void DeleteLayer(int32_t layerId);
  CLayer* GetLayerFromID(int32_t layerId);
  CLayer* GetLayerFromName(const char* layerName);
  CLayer* GetLayerAtDepth(int32_t depth, bool dynamicOnly);
  int32_t GetLayerDepth(int32_t layerId);
  CLayer* GetLayerByIndex(int32_t n);
  int32_t GetLayerCount() const { return layerCount; }
  int32_t AddElementToLayer(CLayer* layer, CLayerElementBase* element, bool start);
  int32_t AddElementAtDepth(int32_t depth, CLayerElementBase* element, bool start, bool dynamic);
  void LinkElementToLayer(CLayer* layer, CLayerElementBase* element, bool atEnd);
  void StartElement(CLayer* layer, CLayerElementBase* element);
  void StopElement(CLayerElementBase* element);
  void RemoveElementFromLayer(CLayer* layer, CLayerElementBase* element, bool destroyInstances, bool fromPendingSet);
  void RemoveElementById(int32_t id, bool deleteEmptyDynamic, bool destroyInstances, bool fromPendingSet);
  void RemoveElement(CLayerElementBase* element, bool deleteEmptyDynamic, bool destroyInstances, bool fromPendingSet);
  CLayerElementBase* GetElementFromID(int32_t id, CLayer** outLayer = nullptr);
  CLayerElementBase* FindElementByName(const char* elementName, CLayer** outLayer = nullptr);

  // ---- room data layers (layer_load.cpp) ----
  // Builds the layers of the layer list at a file offset (0: none).
  void LoadLayers(const RoomData& data, uint32_t listOffset);

  // ---- tile batches (tilemap.cpp) ----
  void StartTileBatch(CLayerTileBatchElement* element);

  // ---- instances on layers (layer_instances.cpp) ----
  void AddInstanceToLayer(CLayer* layer, CInstance* instance, int32_t orderKey = 0);
  void PlaceInstance(CInstance* instance);
  void RemoveInstanceFromLayer(CInstance* instance);
  void RemoveInstanceFromLayerChecked(CLayer* layer, CInstance* instance);
  void RemoveInstanceIdFromLayer(CLayer* layer, int32_t instanceId);
  void UpdateInstanceDepth(CInstance* instance);
  void SetLayerDepth(int32_t layerId, int32_t depth, bool merge);
  void SetLayerDepth(CLayer* layer, int32_t depth, bool merge);
  void RepositionInstanceElement(CInstance* instance);
  void MoveElementToLayer(CLayerElementBase* element, CLayer* target);
  int32_t GetInstanceLayerId(int32_t instanceId);
  void RemoveOrphanInstanceElements(CLayer* layer);

  // ---- layer lifetime (layer_lifetime.cpp) ----
  void ClearLayers();
  void CopyLayersFrom(CRoom* source);
  void StartAllElements();
  void StopAllElements();
  void DetachKeptLayers();
  void InsertKeptLayers();

  // ---- per-step scrolling and animation (layer_step.cpp) ----
  void StepLayers();

  // ---- saved games (saved_game/room_record.cpp) ----
  // A layer made again from its saved record and inserted by depth; its elements
  // get fresh ids and are started when `start` is set (the running room).
  CLayer* LoadLayerFromSave(const SavedLayer& saved, bool start);
};

// ---- room table (room_asset.cpp) ----
void Room_Init();
bool ROOM_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// The room order lives in the game header (g_GameHeader.roomOrder / roomCount).
bool RoomOrder_Load();
bool Room_Prepare();
int32_t Room_Count();
bool Room_Exists(int32_t index);
CRoom* Room_Data(int32_t index);
const char* Room_Name(int32_t index);
int32_t Room_Find(const char* roomName);
int32_t Room_CountDefined();
void Room_CollectIds(std::vector<int32_t>& out);
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Previous(int32_t room);
int32_t Room_Next(int32_t room);
bool Room_IsFirstInOrder(const CRoom* room);
int32_t Room_Add();
int32_t Room_Duplicate(int32_t index);
bool Room_Assign(int32_t target, int32_t source);
void Instance_SetIdCounter(int32_t value);
int32_t Instance_GetIdCounter();
int32_t Instance_NextId();  // counter + 1, and the counter advances
void Room_SetSecondIdCounter(int32_t value);
int32_t Room_GetSecondIdCounter();
void Room_Free();
void Room_Shutdown();
// Shutdown: every room (assets, live and retired) and the kept layers freed.
void Room_FreeAll();
// Between two games: no first room started, layer and element ids from the start.
void Room_ResetBetweenGames();
// Between two games: both instance id counters back to 0.
void Instance_ResetIdCounters();

// ---- live rooms ----
// The running room g_RunRoom: value/instance_lists.h.
// Live room table by room index (the running room and kept persistent rooms).
CRoom* Room_GetLive(int32_t index);
void Room_SetLive(int32_t index, CRoom* room);
void Room_FreeLive();
// Set once the first room of the order has been copied into a live room.
extern bool g_FirstRoomStarted;
// Persistent instances carried from room to room (filled by room flow).
extern std::vector<CInstance*> g_CarriedInstances;
// Counters of the deferred destruction pass.
extern int32_t g_PendingDestroyCount;
extern int32_t g_ToFreeCount;
