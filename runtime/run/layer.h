// Room layers and their elements: the records, the pools they come from, the
// per-room id maps, and the process-wide layer state (element counter, layer ids,
// kept layers, pending-destroy set, tile mask). The operations on a room's layers
// are members of CRoom (room.h); their bodies live in layer*.cpp and tilemap*.cpp.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

struct CRoom;
class CInstance;
struct CLayer;
class SaveWriter;

// Element kinds (the low 16 bits of the kind word); bit 16 marks a pending destroy.
enum : int32_t {
  LAYER_ELEMENT_BACKGROUND = 1,
  LAYER_ELEMENT_INSTANCE = 2,
  LAYER_ELEMENT_TILE_BATCH = 3,
  LAYER_ELEMENT_SPRITE = 4,
  LAYER_ELEMENT_TILEMAP = 5,
  LAYER_ELEMENT_PARTICLES = 6,
  LAYER_ELEMENT_TILE = 7,
  LAYER_ELEMENT_SEQUENCE = 8,
  LAYER_ELEMENT_TEXT = 9,
};
constexpr int32_t LAYER_ELEMENT_PENDING_DESTROY = 0x10000;
inline int32_t LayerElement_Kind(int32_t kindWord) { return kindWord & 0xFFFF; }

// The layer depth an instance's depth falls on: its whole part, NaN as 0 and the
// ends of the i32 range for what lies beyond (a script may set any depth).
inline int32_t Layer_DepthOf(float depth) {
  if (!(depth == depth)) return 0;
  if (depth >= 2147483647.0f) return INT32_MAX;
  if (depth <= -2147483648.0f) return INT32_MIN;
  return int32_t(depth);
}

// Layer types (bit values; drawing selects by masks of them).
enum : int32_t { LAYER_TYPE_ROOM = 1, LAYER_TYPE_VIEW = 2, LAYER_TYPE_GUI = 4 };

struct CLayerElementBase {
  int32_t kind = 0;
  int32_t id = -1;
  uint8_t visible = 1;
  uint8_t started = 0;
  int32_t orderKey = 0;
  char* name = nullptr;        // owned copy (memory manager), or null
  float* clipRect = nullptr;   // left, top, right, bottom; set by UI layers
  void* owner = nullptr;       // the UI-layer element that made it (opaque here), or null
  CLayer* layer = nullptr;
  CLayerElementBase* next = nullptr;
  CLayerElementBase* prev = nullptr;
};

struct LayerBackground {
  uint8_t visible = 1;
  uint8_t foreground = 0;
  int32_t spriteIndex = -1;
  uint8_t htiled = 0;
  uint8_t vtiled = 0;
  float xscale = 1;
  float yscale = 1;
  uint8_t stretch = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  float imageIndex = 0;
  float imageSpeed = 0;
  int32_t speedType = 0;  // 1 frames per game frame, otherwise frames per second
};

struct CLayerBackgroundElement : CLayerElementBase {
  LayerBackground* background = nullptr;
  // The saved game's background record (run/saved_game/room_record.cpp).
  static void Save(const LayerBackground& background, SaveWriter& out);
};

struct CLayerInstanceElement : CLayerElementBase {
  int32_t instanceId = -1;
  CInstance* instance = nullptr;
};

struct TileBatchChunk;
struct CLayerTileBatchElement : CLayerElementBase {
  int32_t* tiles = nullptr;  // i32 count, then that many pointers to 48-byte tile records
  int32_t tileCount = 0;
  TileBatchChunk* chunkHead = nullptr;
  TileBatchChunk* chunkTail = nullptr;
  int32_t chunkCount = 0;
  int32_t chunkReleaseMode = 1;
};

struct CLayerSpriteElement : CLayerElementBase {
  int32_t spriteIndex = -1;
  float animTime = 0;         // first animation word (the loader copies the image index here)
  float animSpeedFactor = 1;  // second animation word
  float imageIndex = 0;
  float imageSpeed = 1;
  int32_t speedType = 0;
  float xscale = 1, yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1;
  float x = 0, y = 0;
  uint8_t tileHorizontal = 0, tileVertical = 0;
  // The rectangle a tiled element repeats over (x, y, width, height).
  float tileX = 0, tileY = 0, tileWidth = 0, tileHeight = 0;
};

struct CLayerTilemapElement : CLayerElementBase {
  int32_t tileset = -1;
  int32_t collisionMask = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;  // in cells
  float animFrame = 0;
  uint32_t* cells = nullptr;  // owned plain cells, width x height (null when there are none)
  uint32_t tileMask = 0x7FFFFFFF;
};

struct CLayerParticleElement : CLayerElementBase {
  int32_t systemHandle = -1;
  int32_t systemAsset = -1;
  float xscale = 1, yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  float x = 0, y = 0;
};

struct CLayerTileElement : CLayerElementBase {
  uint8_t tileVisible = 0;
  int32_t backgroundIndex = -1;
  float x = 0, y = 0;
  int32_t width = 0, height = 0;
  float xscale = 1, yscale = 1;
  int32_t spare = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1;
  int32_t left = 0, top = 0;
};

struct CLayerSequenceElement : CLayerElementBase {
  int32_t sequenceIndex = -1;
  int32_t sequenceInstance = -1;
  float speedScale = 1;
  int32_t speedType = 0;
  float xscale = 1, yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFFFF;
  float alpha = 1;
  float x = 0, y = 0;
  float headPosition = 0;
  uint32_t changeMask[2] = {0, 0};
  // Properties scripts set (kSequenceOverride*): only ever set, never cleared.
  uint16_t overrideFlags = 0;
};
enum : uint16_t {
  kSequenceOverrideAngle = 0x0100,
  kSequenceOverrideColour = 0x0400,
  kSequenceOverridePosition = 0x4000,
  kSequenceOverrideScale = 0x8000,
};

struct CLayerTextElement : CLayerElementBase {
  float x = 0, y = 0;
  int32_t font = -1;
  float xscale = 1, yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
  float xorigin = 0, yorigin = 0;
  int32_t origin = 0;
  char* text = nullptr;        // owned copy (memory manager), or null
  int32_t alignment = 0;       // low byte horizontal, next byte vertical
  float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
  float frameWidth = -1, frameHeight = -1;
  uint8_t wrap = 0;
  int32_t wrapMode = 0;
};

// Effect description read from the room data (owned by the layer).
struct LayerEffectParam {
  char* name = nullptr;
  int32_t type = 0;  // 1 f32 values, 4 text values
  int32_t valueCount = 0;
  void* values = nullptr;  // float[] or char*[]
};
struct LayerEffectInfo {
  char* typeName = nullptr;
  int32_t paramCount = 0;
  LayerEffectParam* params = nullptr;
  uint8_t affectsSingleLayer = 1;
};
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* source);
void LayerEffectInfo_Free(LayerEffectInfo* info);

class RootedValues;
struct CLayer {
  int32_t id = -1;
  int32_t depth = 0;
  float x = 0, y = 0;
  float hspeed = 0, vspeed = 0;
  uint8_t visible = 1;
  uint8_t deleting = 0;
  int32_t savedViewport[4] = {0, 0, 0, 0};
  float savedCameraView[4] = {0, 0, 0, 0};
  uint8_t dynamic = 0;
  int32_t type = LAYER_TYPE_ROOM;
  char* name = nullptr;  // owned copy (memory manager), or null
  RValue scriptBegin;
  RValue scriptEnd;
  uint8_t effectEnabled = 1;
  uint8_t effectRequested = 1;
  RValue effect;
  LayerEffectInfo* effectInfo = nullptr;
  int32_t shader = -1;
  int32_t effectSystem = -1;  // the particle system of the legacy effects made on it
  CLayerElementBase* elementHead = nullptr;
  CLayerElementBase* elementTail = nullptr;
  int32_t elementCount = 0;
  int32_t elementReleaseMode = 1;
  CLayer* next = nullptr;
  CLayer* prev = nullptr;
  // Keeps the three values alive for the collector; made with the first object
  // stored in one of them.
  RootedValues* proxy = nullptr;

  CLayer();
  // Back to the pool defaults (values released).
  void ResetToDefaults();

  void SetName(const char* newName);
  // Frees the name and the effect description, lets the proxy go and empties
  // the element list.
  void Release();
  // Store a value; the script setters accept only script references.
  // False (nothing stored) when the value names no script.
  bool SetScriptBegin(const RValue& value);
  bool SetScriptEnd(const RValue& value);
  void SetEffect(const RValue& value);
  // Stores into one of the three value fields through the proxy.
  void StoreSlot(RValue* field, const RValue& value);
  CLayerElementBase* FindElementByName(const char* elementName) const;
  CLayerElementBase* FindElementById(int32_t elementId) const;
  CLayerElementBase* FindLastElementOfKind(int32_t kind) const;
  // Room start: elements of deactivated instances to the tail, walking backwards.
  void MoveDeactivatedInstancesToTail();
  // The saved game's layer record with its background, tilemap, sprite and
  // legacy-tile elements (run/saved_game/room_record.cpp).
  void Save(SaveWriter& out) const;
  // Element list primitives.
  void UnlinkElement(CLayerElementBase* element);
  void PushElementHead(CLayerElementBase* element);
  void AppendElement(CLayerElementBase* element);
  void InsertElementAfter(CLayerElementBase* after, CLayerElementBase* element);
};

// Integer-keyed open-addressing map (Robin Hood displacement, backward-shift
// deletion) from an id to a record; the three per-room layer maps.
struct LayerIdMap {
  struct Slot {
    int32_t key;
    uint32_t hash;  // 0: empty
    void* value;
  };
  Slot* slots = nullptr;
  int32_t capacity = 8;
  int32_t count = 0;

  void Create();  // fresh storage of the current capacity
  void Free();    // drops the storage, keeps the capacity
  void* Find(int32_t key) const;
  void Insert(int32_t key, void* value);
  void Erase(int32_t key);

 private:
  void Resize(int32_t newCapacity);
  Slot* FindSlot(int32_t key) const;
};

// ---- pools ----
// Record pools: records are made in batches, reset and reused, never freed.
template <typename T>
struct CLayerPool {
  T* head = nullptr;
  int32_t freeCount = 0;
  int32_t growCount = 0;
  int32_t madeCount = 0;  // records ever made (tests observe growth)

  void Fill(int32_t count);
  T* Alloc();
  void Free(T* record);
};

extern CLayerPool<CLayer> g_LayerPool;
extern CLayerPool<CLayerInstanceElement> g_InstanceElementPool;
extern CLayerPool<CLayerTileElement> g_TileElementPool;

// Pools filled once (first layer load); always resets the global tile mask.
void Layer_InitPools();
bool Layer_PoolsInitialised();
// Layer and element records taken from their pools and not given back (tests
// match it against the records the rooms hold).
int64_t Layer_PoolRecordsOut();

// One new element per kind, with its kind set and id -1.
CLayerBackgroundElement* Layer_NewBackgroundElement();
CLayerInstanceElement* Layer_NewInstanceElement();
CLayerTileBatchElement* Layer_NewTileBatchElement();
CLayerSpriteElement* Layer_NewSpriteElement();
CLayerTilemapElement* Layer_NewTilemapElement();
CLayerParticleElement* Layer_NewParticleSystemElement();
CLayerTileElement* Layer_NewTileElement();
CLayerSequenceElement* Layer_NewSequenceElement();
CLayerTextElement* Layer_NewTextElement();
// Frees what the element owns (name, background, tiles, cells, text), resets it to
// its kind's defaults and returns it to its pool.
void Layer_FreeElement(CLayerElementBase* element);
// A copy of an element of the same kind, with its id and a copy of its name kept
// and no links; what else it owns is still the source's (the caller copies it).
CLayerElementBase* Layer_CloneElement(const CLayerElementBase* source);

// ---- process-wide state ----
int32_t Layer_NextElementId();
// The largest room-data layer id (raised by the loader and the sequence component).
int32_t Layer_GetLastLayerId();
void Layer_SetLastLayerId(int32_t id);
// Next run-time layer id: one above both counters.
int32_t Layer_NextRuntimeLayerId();
// Kept layers (types other than 1, parked between rooms).
void Layer_KeepLayer(CLayer* layer);
int32_t Layer_KeptCount();
CLayer* Layer_KeptHead();
// Unlinks and returns the head of the kept-layer list (null when empty).
CLayer* Layer_TakeKeptHead();
// Forced draw depth (clamped to -16000..16000); while forced, layers and the
// tile drawing builtins draw at it instead of their own depth.
void Layer_SetForcedDrawDepth(float depth);
float Layer_GetForcedDrawDepth();
void Layer_SetDrawDepthForced(bool forced);
bool Layer_IsDrawDepthForced();
// Global tile mask (tilemap_set_global_mask).
extern uint32_t g_TilemapGlobalMask;
// Deferred element destruction: mark now, remove after the event pass.
void Layer_MarkPendingDestroy(CLayerElementBase* element);
bool Layer_IsPendingDestroy(const CLayerElementBase* element);
int32_t Layer_PendingDestroyCount();
// The frame loop's pass: removes every marked element from the room.
void Layer_ProcessPendingDestroy(CRoom* room);
// The room the layer builtins act on (-1: the running room).
extern int32_t g_LayerTargetRoom;
CRoom* Layer_GetTargetRoom();
// Frame count of a sprite for element animation (0 when it does not exist).
int32_t Layer_SpriteFrameCount(int32_t spriteIndex);
// The link flags and layer id of an instance attached to a layer.
void Layer_ApplyInstanceLinkFlags(CInstance* instance, const CLayer* layer);
// Shutdown of the layer system: kept layers and pending destroys freed (the pools
// stay filled for the next game).
void Layer_Shutdown();
// Between two games: element and layer ids, forced depth, global tile mask and
// target room back to their start values.
void Layer_ResetCounters();
