// Layers and layer elements: pools, id maps, the order rules of the room's layer
// list and of a layer's element list, and the operations that create, link,
// start, stop, remove and delete them.
#include "runtime/run/layer.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "runtime/gfx/camera.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/layer_gc_proxy.h"
#include "runtime/run/layer_walk.h"
#include "runtime/run/rooted_values.h"
#include "runtime/run/particle_hooks.h"
#include "runtime/run/room.h"
#include "runtime/run/room_sequences.h"
#include "runtime/run/tilemap.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"

namespace {

constexpr const char* kLayerTag = "Files/Room/Room_Layers";

// Next element id to hand out. It is shared by all rooms and restarts at 0 in Layer_ResetCounters.
int32_t g_ElementCounter = 0;
// Highest layer id reported from room data through Layer_SetLastLayerId; runtime ids are kept
// above it.
int32_t g_LastRoomDataLayerId = 0;
int32_t g_LastRuntimeLayerId = 0;
// Layers held outside any room, chained through their own next and prev. A layer can therefore be
// in a room's list or in this one, not in both.
CLayer* g_KeptHead = nullptr;
CLayer* g_KeptTail = nullptr;
int32_t g_KeptCount = 0;
float g_ForcedDrawDepth = 0;
bool g_DrawDepthForced = false;
// Elements waiting for Layer_ProcessPendingDestroy. The pointers are borrowed: an element that is
// freed earlier has to leave the set first.
std::vector<CLayerElementBase*>* g_PendingDestroy = nullptr;

std::vector<CLayerElementBase*>& PendingSet() {
  if (g_PendingDestroy == nullptr) g_PendingDestroy = new std::vector<CLayerElementBase*>();
  return *g_PendingDestroy;
}

char* CopyText(const char* text) { return EngineString_Dup(text, kLayerTag, __LINE__); }

// Spreads neighbouring ids over the table. The added 1 gives key 0 the hash 1 instead of 0, which
// marks an empty slot, and the mask keeps the result non-negative as an int32_t.
uint32_t HashKey(int32_t key) { return ((uint32_t(key) * 0x9E3779B1u) + 1u) & 0x7FFFFFFFu; }

// A script slot names a script when it holds a script reference object or a number of 0 or more.
// The -1 that the CLayer constructor stores therefore means none.
bool NamesScript(const RValue& stored) {
  return RValue_Kind(&stored) == VALUE_OBJECT ? IsScriptRefObject(stored.obj) : RValue_ToInt32(&stored) >= 0;
}

}  // namespace

uint32_t g_TilemapGlobalMask = 0x7FFFFFFF;
int32_t g_LayerTargetRoom = -1;

// ---- pools ----

template <typename T>
void CLayerPool<T>::Fill(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    T* record = new T();
    record->next = head;
    head = record;
    ++freeCount;
    ++madeCount;
  }
}

template <typename T>
T* CLayerPool<T>::Alloc() {
  // An empty pool grows by growCount and doubles it for the next time. A pool started with 32
  // records grows by 32 to 64, then by 64 to 128.
  if (head == nullptr) {
    if (growCount <= 0) growCount = 32;
    Fill(growCount);
    growCount *= 2;
  }
  // The record is handed out as it was left in the pool. Clean fields depend on whoever freed it
  // having reset it, as ResetAndPool and CLayer::ResetToDefaults do.
  T* record = head;
  head = static_cast<T*>(record->next);
  record->next = nullptr;
  --freeCount;
  return record;
}

template <typename T>
void CLayerPool<T>::Free(T* record) {
  record->next = head;
  record->prev = nullptr;
  head = record;
  ++freeCount;
}

CLayerPool<CLayer> g_LayerPool;
CLayerPool<CLayerInstanceElement> g_InstanceElementPool;
CLayerPool<CLayerTileElement> g_TileElementPool;
namespace {
CLayerPool<CLayerBackgroundElement> g_BackgroundPool;
CLayerPool<CLayerTileBatchElement> g_TileBatchPool;
CLayerPool<CLayerSpriteElement> g_SpritePool;
CLayerPool<CLayerTilemapElement> g_TilemapPool;
CLayerPool<CLayerParticleElement> g_ParticlePool;
CLayerPool<CLayerSequenceElement> g_SequencePool;
CLayerPool<CLayerTextElement> g_TextPool;
bool g_PoolsInitialised = false;

template <typename T>
void FillAtStart(CLayerPool<T>& pool, int32_t count) {
  pool.Fill(count);
  // Makes the first growth as large as the starting size instead of the pool's own default.
  pool.growCount = count;
}

template <typename T>
T* NewElement(CLayerPool<T>& pool, int32_t kind) {
  T* element = pool.Alloc();
  element->kind = kind;
  // -1 until AddElementToLayer assigns the real id.
  element->id = -1;
  return element;
}

template <typename T>
void ResetAndPool(CLayerPool<T>& pool, CLayerElementBase* element) {
  T* record = static_cast<T*>(element);
  *record = T();
  pool.Free(record);
}

template <typename T>
CLayerElementBase* CloneFrom(CLayerPool<T>& pool, const CLayerElementBase* source) {
  T* copy = pool.Alloc();
  *copy = *static_cast<const T*>(source);
  copy->name = CopyText(source->name);
  // The clip block is owned per element (freed with it), so a copy gets its own.
  copy->clipRect = nullptr;
  if (source->clipRect) {
    copy->clipRect = static_cast<float*>(MemoryManager::Alloc(4 * sizeof(float), __FILE__, __LINE__, false));
    if (copy->clipRect) std::memcpy(copy->clipRect, source->clipRect, 4 * sizeof(float));
  }
  copy->layer = nullptr;
  copy->next = copy->prev = nullptr;
  // A started source has effects outside its record, such as a linked instance or tile chunks. The
  // copy has to go through StartElement to get its own.
  copy->started = 0;
  copy->owner = nullptr;  // the UI element follows its own object by id, not a copy
  return copy;
}
}  // namespace

void Layer_InitPools() {
  // The pools are filled once per process; a later call only resets the tilemap mask.
  if (!g_PoolsInitialised) {
    FillAtStart(g_LayerPool, 32);
    FillAtStart(g_BackgroundPool, 32);
    FillAtStart(g_InstanceElementPool, 256);
    FillAtStart(g_TileBatchPool, 32);
    FillAtStart(g_SpritePool, 64);
    FillAtStart(g_TilemapPool, 32);
    FillAtStart(g_ParticlePool, 32);
    FillAtStart(g_TileElementPool, 1024);
    FillAtStart(g_SequencePool, 32);
    FillAtStart(g_TextPool, 32);
    TileBatch_InitChunkPool(32);
    // A host of layer scripts left from an earlier layer system goes to the collector.
    Layer_ResetScriptHost();
    g_PoolsInitialised = true;
  }
  g_TilemapGlobalMask = 0x7FFFFFFF;
}

bool Layer_PoolsInitialised() { return g_PoolsInitialised; }

int64_t Layer_PoolRecordsOut() {
  // Records made minus records free, so a total that keeps rising over matching creates and
  // deletes shows records that do not come back.
  const auto out = [](const auto& pool) { return int64_t(pool.madeCount) - pool.freeCount; };
  return out(g_LayerPool) + out(g_InstanceElementPool) + out(g_TileElementPool) + out(g_BackgroundPool) +
         out(g_TileBatchPool) + out(g_SpritePool) + out(g_TilemapPool) + out(g_ParticlePool) + out(g_SequencePool) +
         out(g_TextPool);
}

CLayerBackgroundElement* Layer_NewBackgroundElement() { return NewElement(g_BackgroundPool, LAYER_ELEMENT_BACKGROUND); }
CLayerInstanceElement* Layer_NewInstanceElement() { return NewElement(g_InstanceElementPool, LAYER_ELEMENT_INSTANCE); }
CLayerTileBatchElement* Layer_NewTileBatchElement() { return NewElement(g_TileBatchPool, LAYER_ELEMENT_TILE_BATCH); }
CLayerSpriteElement* Layer_NewSpriteElement() { return NewElement(g_SpritePool, LAYER_ELEMENT_SPRITE); }
CLayerTilemapElement* Layer_NewTilemapElement() { return NewElement(g_TilemapPool, LAYER_ELEMENT_TILEMAP); }
CLayerParticleElement* Layer_NewParticleSystemElement() { return NewElement(g_ParticlePool, LAYER_ELEMENT_PARTICLES); }
CLayerTileElement* Layer_NewTileElement() { return NewElement(g_TileElementPool, LAYER_ELEMENT_TILE); }
CLayerSequenceElement* Layer_NewSequenceElement() { return NewElement(g_SequencePool, LAYER_ELEMENT_SEQUENCE); }
CLayerTextElement* Layer_NewTextElement() { return NewElement(g_TextPool, LAYER_ELEMENT_TEXT); }

namespace {
// What an element owns besides its record.
void ReleaseOwned(CLayerElementBase* element) {
  MemoryManager::Free(element->name);
  element->name = nullptr;
  MemoryManager::Free(element->clipRect);
  element->clipRect = nullptr;
  switch (LayerElement_Kind(element->kind)) {
    case LAYER_ELEMENT_BACKGROUND: {
      auto* be = static_cast<CLayerBackgroundElement*>(element);
      MemoryManager::Free(be->background);
      be->background = nullptr;
      break;
    }
    case LAYER_ELEMENT_TILE_BATCH: {
      auto* tb = static_cast<CLayerTileBatchElement*>(element);
      MemoryManager::Free(tb->tiles);
      tb->tiles = nullptr;
      TileBatch_ReleaseChunks(tb);
      break;
    }
    case LAYER_ELEMENT_TILEMAP: {
      auto* tm = static_cast<CLayerTilemapElement*>(element);
      MemoryManager::Free(tm->cells);
      tm->cells = nullptr;
      break;
    }
    case LAYER_ELEMENT_TEXT: {
      auto* te = static_cast<CLayerTextElement*>(element);
      MemoryManager::Free(te->text);
      te->text = nullptr;
      break;
    }
    default:
      break;
  }
}
}  // namespace

// Frees the element's memory and returns the record to the pool of its kind. It does not unlink:
// the caller has to take the element out of its layer, the room's maps and the element cache
// beforehand, or they would lead to a reused record.
void Layer_FreeElement(CLayerElementBase* element) {
  ReleaseOwned(element);
  switch (LayerElement_Kind(element->kind)) {
    case LAYER_ELEMENT_BACKGROUND: ResetAndPool(g_BackgroundPool, element); break;
    case LAYER_ELEMENT_INSTANCE: ResetAndPool(g_InstanceElementPool, element); break;
    case LAYER_ELEMENT_TILE_BATCH: ResetAndPool(g_TileBatchPool, element); break;
    case LAYER_ELEMENT_SPRITE: ResetAndPool(g_SpritePool, element); break;
    case LAYER_ELEMENT_TILEMAP: ResetAndPool(g_TilemapPool, element); break;
    case LAYER_ELEMENT_PARTICLES: ResetAndPool(g_ParticlePool, element); break;
    case LAYER_ELEMENT_TILE: ResetAndPool(g_TileElementPool, element); break;
    case LAYER_ELEMENT_SEQUENCE: ResetAndPool(g_SequencePool, element); break;
    case LAYER_ELEMENT_TEXT: ResetAndPool(g_TextPool, element); break;
    default: break;
  }
}

// The copy must come from the pool of the source's own kind, since Layer_FreeElement picks the
// pool by that kind. An unknown kind gives null.
CLayerElementBase* Layer_CloneElement(const CLayerElementBase* source) {
  switch (LayerElement_Kind(source->kind)) {
    case LAYER_ELEMENT_BACKGROUND: return CloneFrom(g_BackgroundPool, source);
    case LAYER_ELEMENT_INSTANCE: return CloneFrom(g_InstanceElementPool, source);
    case LAYER_ELEMENT_TILE_BATCH: return CloneFrom(g_TileBatchPool, source);
    case LAYER_ELEMENT_SPRITE: return CloneFrom(g_SpritePool, source);
    case LAYER_ELEMENT_TILEMAP: return CloneFrom(g_TilemapPool, source);
    case LAYER_ELEMENT_PARTICLES: return CloneFrom(g_ParticlePool, source);
    case LAYER_ELEMENT_TILE: return CloneFrom(g_TileElementPool, source);
    case LAYER_ELEMENT_SEQUENCE: return CloneFrom(g_SequencePool, source);
    case LAYER_ELEMENT_TEXT: return CloneFrom(g_TextPool, source);
    default: return nullptr;
  }
}

// ---- process-wide state ----

int32_t Layer_NextElementId() { return g_ElementCounter++; }
int32_t Layer_GetLastLayerId() { return g_LastRoomDataLayerId; }
void Layer_SetLastLayerId(int32_t id) { g_LastRoomDataLayerId = id; }
int32_t Layer_NextRuntimeLayerId() {
  // Takes the larger of the two counters, so runtime ids do not run into ids from room data. With
  // the last runtime id 3 and the last room data id 10 the result is 11, and the next call gives
  // 12.
  g_LastRuntimeLayerId = std::max(g_LastRuntimeLayerId, g_LastRoomDataLayerId) + 1;
  return g_LastRuntimeLayerId;
}

// Appends to the kept list, and Layer_TakeKeptHead takes from the front, so layers come back in
// the order they were kept. The layer must already be out of its room's list, because its links
// are overwritten here.
void Layer_KeepLayer(CLayer* layer) {
  layer->next = nullptr;
  layer->prev = g_KeptTail;
  if (g_KeptTail != nullptr) g_KeptTail->next = layer;
  else g_KeptHead = layer;
  g_KeptTail = layer;
  ++g_KeptCount;
}
int32_t Layer_KeptCount() { return g_KeptCount; }
CLayer* Layer_KeptHead() { return g_KeptHead; }
CLayer* Layer_TakeKeptHead() {
  CLayer* layer = g_KeptHead;
  if (layer == nullptr) return nullptr;
  g_KeptHead = layer->next;
  if (g_KeptHead != nullptr) g_KeptHead->prev = nullptr;
  else g_KeptTail = nullptr;
  layer->next = layer->prev = nullptr;
  --g_KeptCount;
  return layer;
}

// Depths are limited to the range from -16000 to 16000, so 20000 is stored as 16000.
void Layer_SetForcedDrawDepth(float depth) { g_ForcedDrawDepth = std::clamp(depth, -16000.0f, 16000.0f); }
float Layer_GetForcedDrawDepth() { return g_ForcedDrawDepth; }
void Layer_SetDrawDepthForced(bool forced) { g_DrawDepthForced = forced; }
bool Layer_IsDrawDepthForced() { return g_DrawDepthForced; }

void Layer_MarkPendingDestroy(CLayerElementBase* element) {
  if (element == nullptr) return;
  std::vector<CLayerElementBase*>& set = PendingSet();
  // The mark shares the kind field, so code that compares kinds has to go through
  // LayerElement_Kind. Marking an element twice leaves one entry in the set.
  element->kind |= LAYER_ELEMENT_PENDING_DESTROY;
  if (std::find(set.begin(), set.end(), element) == set.end()) set.push_back(element);
}
bool Layer_IsPendingDestroy(const CLayerElementBase* element) {
  return element != nullptr && (element->kind & LAYER_ELEMENT_PENDING_DESTROY) != 0;
}
int32_t Layer_PendingDestroyCount() { return int32_t(PendingSet().size()); }

namespace {
// Drops both the entry and the mark, which have to stay in step: a leftover entry would lead
// Layer_ProcessPendingDestroy to a record already back in its pool.
void LeavePendingSet(CLayerElementBase* element) {
  std::vector<CLayerElementBase*>& set = PendingSet();
  set.erase(std::remove(set.begin(), set.end(), element), set.end());
  element->kind &= ~LAYER_ELEMENT_PENDING_DESTROY;
}
}  // namespace

void Layer_ProcessPendingDestroy(CRoom* room) {
  std::vector<CLayerElementBase*> pending;
  // Works on a swapped-out list, so elements marked while this loop runs go into the fresh set and
  // wait for the next call.
  pending.swap(PendingSet());
  for (CLayerElementBase* element : pending) {
    element->kind &= ~LAYER_ELEMENT_PENDING_DESTROY;
    // Instances of removed instance elements are not destroyed here, while a dynamic layer that
    // becomes empty is deleted. Without a room the marks are cleared and the elements stay where
    // they are.
    if (room != nullptr) room->RemoveElement(element, true, false, false);
  }
}

// Picks the room that layer functions act on. -1 means the running room; another index prefers
// that room's live copy when it is persistent, then its room data, and falls back to the running
// room when there is neither.
CRoom* Layer_GetTargetRoom() {
  if (g_LayerTargetRoom == -1) return g_RunRoom;
  CRoom* live = Room_GetLive(g_LayerTargetRoom);
  if (live != nullptr && live->persistent) return live;
  CRoom* asset = Room_Data(g_LayerTargetRoom);
  return asset != nullptr ? asset : g_RunRoom;
}

int32_t Layer_SpriteFrameCount(int32_t spriteIndex) {
  CSprite* sprite = Sprite_Get(spriteIndex);
  if (sprite == nullptr) return 0;
  if (sprite->kind != SPRITE_KIND_SKELETON) return sprite->frameCount;
  // A skeleton counts the frames of its default animation (one without data).
  CSkeletonInstance* pose = SkeletonSprite_NewInstance(sprite);
  if (pose == nullptr) return 1;
  const int32_t frames = Real_ToInt32(SkeletonInstance_FrameCount(pose, sprite));
  // The pose exists just for the question and is deleted before returning.
  SkeletonInstance_Delete(pose);
  return frames;
}

void Layer_ResetCounters() {
  g_ElementCounter = 0;
  g_LastRoomDataLayerId = 0;
  g_LastRuntimeLayerId = 0;
  g_ForcedDrawDepth = 0;
  g_TilemapGlobalMask = 0x7FFFFFFF;
  g_LayerTargetRoom = -1;
}

void Layer_Shutdown() {
  while (CLayer* layer = g_KeptHead) {
    // The head moves on before the layer is reset, because ResetToDefaults clears its next
    // pointer.
    g_KeptHead = layer->next;
    while (CLayerElementBase* element = layer->elementHead) {
      // Elements are unlinked and freed directly, without StopElement or instance destruction, as
      // a kept layer has no room to carry those out.
      layer->UnlinkElement(element);
      Layer_FreeElement(element);
    }
    layer->Release();
    layer->ResetToDefaults();
    g_LayerPool.Free(layer);
  }
  g_KeptTail = nullptr;
  g_KeptCount = 0;
  PendingSet().clear();
  Layer_ResetScriptHost();
}

// ---- effect descriptions ----

void LayerEffectInfo_Free(LayerEffectInfo* info) {
  if (info == nullptr) return;
  MemoryManager::Free(info->typeName);
  for (int32_t i = 0; i < info->paramCount; ++i) {
    LayerEffectParam& p = info->params[i];
    MemoryManager::Free(p.name);
    // Type 4 holds an array of separately allocated strings, so each one is freed before the array
    // that points to them.
    if (p.type == 4) {
      auto** texts = static_cast<char**>(p.values);
      for (int32_t v = 0; v < p.valueCount; ++v) MemoryManager::Free(texts[v]);
    }
    MemoryManager::Free(p.values);
  }
  MemoryManager::Free(info->params);
  MemoryManager::Free(info);
}

// Makes a deep copy that shares no memory with the source, so both can be passed to
// LayerEffectInfo_Free.
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* source) {
  if (source == nullptr) return nullptr;
  auto* info = static_cast<LayerEffectInfo*>(MemoryManager::Alloc(sizeof(LayerEffectInfo), kLayerTag, __LINE__, true));
  info->typeName = CopyText(source->typeName);
  info->paramCount = source->paramCount;
  info->affectsSingleLayer = source->affectsSingleLayer;
  if (source->paramCount > 0) {
    info->params = static_cast<LayerEffectParam*>(
        MemoryManager::Alloc(sizeof(LayerEffectParam) * size_t(source->paramCount), kLayerTag, __LINE__, true));
    for (int32_t i = 0; i < source->paramCount; ++i) {
      const LayerEffectParam& s = source->params[i];
      LayerEffectParam& d = info->params[i];
      d.name = CopyText(s.name);
      d.type = s.type;
      d.valueCount = s.valueCount;
      // The value count is copied even when the source has no values; the pointer is then left as
      // the allocation made it.
      if (s.valueCount <= 0 || s.values == nullptr) continue;
      if (s.type == 4) {
        auto** to = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * size_t(s.valueCount), kLayerTag, __LINE__, true));
        auto** from = static_cast<char**>(s.values);
        for (int32_t v = 0; v < s.valueCount; ++v) to[v] = CopyText(from[v]);
        d.values = to;
      } else {
        // Type 3 stores one byte per value and the other non-string types four, so 5 values take 5
        // or 20 bytes.
        size_t bytes = (s.type == 3 ? 1 : 4) * size_t(s.valueCount);
        d.values = MemoryManager::Alloc(bytes, kLayerTag, __LINE__, false);
        std::memcpy(d.values, s.values, bytes);
      }
    }
  }
  return info;
}

// ---- CLayer ----

CLayer::CLayer() {
  // -1 is the number that NamesScript reads as no script.
  RValue_SetReal(&scriptBegin, -1);
  RValue_SetReal(&scriptEnd, -1);
  RValue_SetUndefined(&effect);
}

// The values are freed before the assignment, which would otherwise overwrite them without
// releasing what they hold. It also clears the list links, so the layer has to be unlinked first.
void CLayer::ResetToDefaults() {
  if (proxy != nullptr) proxy->Detach();
  RValue_Free(&scriptBegin);
  RValue_Free(&scriptEnd);
  RValue_Free(&effect);
  *this = CLayer();
}

void CLayer::SetName(const char* newName) {
  // Copied before the old name is freed, so passing the layer's own current name works.
  char* copy = CopyText(newName);
  MemoryManager::Free(name);
  name = copy;
}

void CLayer::Release() {
  MemoryManager::Free(name);
  name = nullptr;
  LayerEffectInfo_Free(effectInfo);
  effectInfo = nullptr;
  if (proxy != nullptr) proxy->Detach();
  proxy = nullptr;
  // The element list is dropped without freeing anything in it. DeleteLayer and Layer_Shutdown
  // empty the layer before they call this.
  elementHead = elementTail = nullptr;
  elementCount = 0;
}

bool CLayer::SetScriptBegin(const RValue& value) {
  // A value that fails validation leaves the earlier script in place.
  if (!ScriptRef_Validate(value, "layer_script_begin")) return false;
  StoreSlot(&scriptBegin, value);
  return true;
}
bool CLayer::SetScriptEnd(const RValue& value) {
  if (!ScriptRef_Validate(value, "layer_script_end")) return false;
  StoreSlot(&scriptEnd, value);
  return true;
}

void Layer_PrepareScriptHost(const CLayer* layer) {
  if (NamesScript(layer->scriptBegin) || NamesScript(layer->scriptEnd)) Layer_EnsureScriptHost();
}
void Layer_PrepareScriptHostFor(const RValue& script) {
  if (NamesScript(script)) Layer_EnsureScriptHost();
}
void CLayer::SetEffect(const RValue& value) { StoreSlot(&effect, value); }

// Stores a value in one of the layer's three slots. The layer is not a collected object itself, so
// its proxy stands in as the owner of what the slots hold; it is made when the first object value
// arrives.
void CLayer::StoreSlot(RValue* field, const RValue& value) {
  if (RValue_Kind(&value) == VALUE_OBJECT && proxy == nullptr) {
    // Making the proxy may collect: the value is not reachable from the layer yet.
    GCOwnerScope keep(value.obj);
    proxy = Layer_GCProxy_Create(this);
  }
  GCOwnerScope owner(proxy);
  RValue copy;
  // The copy is taken before the old value is freed, so storing a slot's own value back into it
  // does not lose it.
  RValue_CopyNew(&copy, &value);
  RValue_Free(field);
  *field = copy;
}

CLayerElementBase* CLayer::FindElementByName(const char* elementName) const {
  if (elementName == nullptr) return nullptr;
  // Names need not be unique: the first match in list order wins, without regard to case, and
  // unnamed elements are passed over.
  for (CLayerElementBase* e = elementHead; e != nullptr; e = e->next) {
    if (e->name != nullptr && strcasecmp(e->name, elementName) == 0) return e;
  }
  return nullptr;
}
CLayerElementBase* CLayer::FindElementById(int32_t elementId) const {
  for (CLayerElementBase* e = elementHead; e != nullptr; e = e->next) {
    if (e->id == elementId) return e;
  }
  return nullptr;
}
CLayerElementBase* CLayer::FindLastElementOfKind(int32_t kind) const {
  for (CLayerElementBase* e = elementTail; e != nullptr; e = e->prev) {
    if (LayerElement_Kind(e->kind) == kind) return e;
  }
  return nullptr;
}

void CLayer::UnlinkElement(CLayerElementBase* e) {
  // Active walks are told while the element's links are still intact, so they can move on from it.
  LayerWalk::OnUnlinkElement(e);
  if (e->prev != nullptr) e->prev->next = e->next;
  else elementHead = e->next;
  if (e->next != nullptr) e->next->prev = e->prev;
  else elementTail = e->prev;
  // The element's layer pointer is left set, which lets MoveDeactivatedInstancesToTail append it
  // again without restoring anything.
  e->next = e->prev = nullptr;
  --elementCount;
}
void CLayer::PushElementHead(CLayerElementBase* e) {
  e->prev = nullptr;
  e->next = elementHead;
  if (elementHead != nullptr) elementHead->prev = e;
  else elementTail = e;
  elementHead = e;
  ++elementCount;
}
void CLayer::AppendElement(CLayerElementBase* e) {
  e->next = nullptr;
  e->prev = elementTail;
  if (elementTail != nullptr) elementTail->next = e;
  else elementHead = e;
  elementTail = e;
  ++elementCount;
}
void CLayer::InsertElementAfter(CLayerElementBase* after, CLayerElementBase* e) {
  // A null position means the front of the list. LinkElementToLayer relies on this when no element
  // has to stand before the new one.
  if (after == nullptr) {
    PushElementHead(e);
    return;
  }
  e->prev = after;
  e->next = after->next;
  if (after->next != nullptr) after->next->prev = e;
  else elementTail = e;
  after->next = e;
  ++elementCount;
}

void CLayer::MoveDeactivatedInstancesToTail() {
  // Walk from the tail; each element met is re-appended, so their order reverses.
  int32_t remaining = elementCount;
  CLayerElementBase* e = elementTail;
  while (e != nullptr && remaining-- > 0) {
    // Read before the move, since AppendElement rewrites prev.
    CLayerElementBase* prev = e->prev;
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) {
      CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
      if (inst != nullptr && (inst->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) {
        UnlinkElement(e);
        AppendElement(e);
      }
    }
    e = prev;
  }
}

// ---- LayerIdMap ----

void LayerIdMap::Create() {
  // Slot positions are found by masking with capacity - 1, so the capacity has to be a power of
  // two; 8 is the smallest size used.
  if (capacity < 8) capacity = 8;
  slots = static_cast<Slot*>(MemoryManager::Alloc(sizeof(Slot) * size_t(capacity), kLayerTag, __LINE__, true));
  count = 0;
}

void LayerIdMap::Free() {
  MemoryManager::Free(slots);
  slots = nullptr;
  count = 0;
}

void* LayerIdMap::Find(int32_t key) const {
  const Slot* s = FindSlot(key);
  return s != nullptr ? s->value : nullptr;
}

// Open addressing with linear probing, where Insert keeps entries ordered by their distance from
// their home slot. A zero hash marks an empty slot and ends the search.
LayerIdMap::Slot* LayerIdMap::FindSlot(int32_t key) const {
  if (slots == nullptr) return nullptr;
  const uint32_t h = HashKey(key);
  const int32_t mask = capacity - 1;
  for (int32_t dist = 0, i = int32_t(h) & mask; dist < capacity; ++dist, i = (i + 1) & mask) {
    const Slot& s = slots[i];
    if (s.hash == 0) return nullptr;
    // Distance of the stored entry from its home slot, wrapping at the end of the table. With 8
    // slots, an entry at 1 whose home is 6 has (1 - 6) & 7 = 3.
    const int32_t sdist = (i - (int32_t(s.hash) & mask)) & mask;
    // An entry nearer its home than the search has already travelled would have been displaced by
    // the key on insertion, so the key cannot be further on.
    if (sdist < dist) return nullptr;
    if (s.hash == h && s.key == key) return &slots[i];
  }
  return nullptr;
}

void LayerIdMap::Resize(int32_t newCapacity) {
  Slot* old = slots;
  int32_t oldCapacity = capacity;
  capacity = newCapacity;
  // Create allocates the new slots and sets the count to 0; the inserts below count the entries
  // again. Any slot pointer taken before a resize is stale after it.
  Create();
  if (old == nullptr) return;
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) Insert(old[i].key, old[i].value);
  }
  MemoryManager::Free(old);
}

void LayerIdMap::Insert(int32_t key, void* value) {
  if (slots == nullptr) Create();
  // A key already present gets the new value in place, with no growth and no second entry.
  if (Slot* held = FindSlot(key)) {
    held->value = value;
    return;
  }
  // Keeps the table at most 60 percent full, so a probe meets an empty slot. With capacity 8, the
  // fifth entry gives 50 > 48 and doubles the table to 16 first.
  if ((count + 1) * 10 > capacity * 6) Resize(capacity * 2);
  Slot incoming{key, HashKey(key), value};
  const int32_t mask = capacity - 1;
  int32_t i = int32_t(incoming.hash) & mask;
  int32_t dist = 0;
  for (;;) {
    Slot& s = slots[i];
    if (s.hash == 0) {
      s = incoming;
      ++count;
      return;
    }
    const int32_t sdist = (i - (int32_t(s.hash) & mask)) & mask;
    if (sdist < dist) {
      // The entry nearer its home gives up its slot and is carried on to a later one. This keeps
      // the order that lets FindSlot stop early.
      std::swap(s, incoming);
      dist = sdist;
    }
    i = (i + 1) & mask;
    ++dist;
  }
}

void LayerIdMap::Erase(int32_t key) {
  if (slots == nullptr) return;
  const uint32_t h = HashKey(key);
  const int32_t mask = capacity - 1;
  int32_t i = int32_t(h) & mask;
  for (int32_t dist = 0; dist < capacity; ++dist, i = (i + 1) & mask) {
    Slot& s = slots[i];
    if (s.hash == 0) return;
    if (s.hash == h && s.key == key) break;
    if (dist == capacity - 1) return;
  }
  if (slots[i].hash != h || slots[i].key != key) return;
  // Backward shift: pull following displaced entries one slot back.
  for (;;) {
    int32_t next = (i + 1) & mask;
    Slot& n = slots[next];
    // The shift ends at an empty slot or at an entry in its home slot. Moving the latter back
    // would put it before the place where its own search begins. Shifting leaves no gap that would
    // end a search for a later entry too soon.
    if (n.hash == 0 || ((next - (int32_t(n.hash) & mask)) & mask) == 0) break;
    slots[i] = n;
    i = next;
  }
  slots[i] = Slot{0, 0, nullptr};
  --count;
  // Shrink well below the growth point: halving must not land above it, or
  // every later insert and erase would rebuild the table.
  if (capacity > 8 && count * 10 < capacity * 2) Resize(capacity / 2);
}

// ---- CRoom: layers ----

void CRoom::InsertLayer(CLayer* layer) {
  if (layer == nullptr) return;
  CLayer* before = nullptr;
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    if (layer->type == LAYER_TYPE_ROOM) {
      if (l->type == LAYER_TYPE_ROOM && l->depth > layer->depth) {
        before = l;
        break;
      }
    } else if (l->depth > layer->depth || l->type == LAYER_TYPE_ROOM) {
      before = l;
      break;
    }
  }
  if (before == nullptr) {
    layer->next = nullptr;
    layer->prev = layerTail;
    if (layerTail != nullptr) layerTail->next = layer;
    else layerHead = layer;
    layerTail = layer;
  } else {
    layer->next = before;
    layer->prev = before->prev;
    if (before->prev != nullptr) before->prev->next = layer;
    else layerHead = layer;
    before->prev = layer;
  }
  ++layerCount;
  layerMap.Insert(layer->id, layer);
}

void CRoom::UnlinkLayer(CLayer* layer) {
  // Walks that stand on the layer are told before its links are cleared. The map entry is not
  // touched here; DeleteLayer erases it separately.
  LayerWalk::OnUnlinkLayer(layer);
  if (layer->prev != nullptr) layer->prev->next = layer->next;
  else layerHead = layer->next;
  if (layer->next != nullptr) layer->next->prev = layer->prev;
  else layerTail = layer->prev;
  layer->next = layer->prev = nullptr;
  --layerCount;
}

CLayer* CRoom::CreateLayer(int32_t depth, const char* layerName, int32_t type) {
  CLayer* layer = g_LayerPool.Alloc();
  // The fields are filled before InsertLayer, which reads the depth, the type and the id.
  layer->id = Layer_NextRuntimeLayerId();
  layer->depth = depth;
  layer->type = type;
  layer->dynamic = 0;
  layer->name = CopyText(layerName);
  InsertLayer(layer);
  return layer;
}

// A dynamic layer is an unnamed room layer made to hold elements placed by depth; RemoveElement
// can delete it once it is empty.
CLayer* CRoom::CreateDynamicLayer(int32_t depth) {
  CLayer* layer = CreateLayer(depth, nullptr, LAYER_TYPE_ROOM);
  layer->dynamic = 1;
  return layer;
}

void CRoom::DeleteLayer(int32_t layerId) {
  CLayer* layer = GetLayerFromID(layerId);
  // Destroying instances below can run events that ask for this same layer to be deleted. The
  // deleting mark turns such a nested call into a no-op.
  if (layer == nullptr || layer->deleting) return;
  layer->deleting = 1;
  while (CLayerElementBase* e = layer->elementHead) RemoveElementFromLayer(layer, e, true, true);
  // Out of the list and the map before its memory is released, so no lookup by id or name can
  // return a layer that is being torn down.
  UnlinkLayer(layer);
  layerMap.Erase(layer->id);
  layer->Release();
  // A pass standing on the layer (its script or an instance's event destroyed
  // it) pools the record once it has closed the layer.
  if (LayerWalk::KeepUntilLeft(layer)) return;
  // The record is reset before it is pooled because CreateLayer expects default values in the
  // fields it does not set.
  layer->ResetToDefaults();
  g_LayerPool.Free(layer);
}

CLayer* CRoom::GetLayerFromID(int32_t layerId) { return static_cast<CLayer*>(layerMap.Find(layerId)); }

CLayer* CRoom::GetLayerFromName(const char* layerName) {
  if (layerName == nullptr) return nullptr;
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    if (l->name != nullptr && strcasecmp(l->name, layerName) == 0) return l;
  }
  return nullptr;
}

CLayer* CRoom::GetLayerAtDepth(int32_t depth, bool dynamicOnly) {
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    // Ends the search at the first deeper layer in list order. With dynamicOnly set, an ordinary
    // layer at the same depth is passed over.
    if (l->depth > depth) break;
    if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
  }
  return nullptr;
}

int32_t CRoom::GetLayerDepth(int32_t layerId) {
  CLayer* l = GetLayerFromID(layerId);
  // -1 is also a possible depth, so a caller that must tell a missing layer apart has to use
  // GetLayerFromID.
  return l != nullptr ? l->depth : -1;
}

CLayer* CRoom::GetLayerByIndex(int32_t n) {
  if (n < 0) return nullptr;
  CLayer* l = layerHead;
  while (l != nullptr && n-- > 0) l = l->next;
  return l;
}

// ---- CRoom: elements ----

int32_t CRoom::AddElementToLayer(CLayer* layer, CLayerElementBase* element, bool start) {
  if (layer == nullptr || element == nullptr) return -1;
  // The id comes before linking because the room's element map is keyed by it.
  element->id = Layer_NextElementId();
  LinkElementToLayer(layer, element, false);
  if (start) StartElement(layer, element);
  return element->id;
}

int32_t CRoom::AddElementAtDepth(int32_t depth, CLayerElementBase* element, bool start, bool dynamic) {
  if (element == nullptr) return -1;
  // For a dynamic request only a dynamic layer will do, so an ordinary layer at that depth does
  // not stop a new one from being created. On a -1 result the element is neither linked nor freed
  // and remains with the caller.
  CLayer* layer = GetLayerAtDepth(depth, dynamic);
  if (layer == nullptr) {
    if (!dynamic) return -1;
    layer = CreateDynamicLayer(depth);
  }
  return AddElementToLayer(layer, element, start);
}

namespace {
bool IsActiveInstanceElement(const CLayerElementBase* e) {
  if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) return false;
  const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
  // An element whose instance has not been resolved yet counts as active, so it belongs to the
  // leading run while a room is being built.
  return inst == nullptr || (inst->i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) == 0;
}
}  // namespace

void CRoom::LinkElementToLayer(CLayer* layer, CLayerElementBase* element, bool atEnd) {
  if (layer == nullptr || element == nullptr) return;
  const bool isInstance = LayerElement_Kind(element->kind) == LAYER_ELEMENT_INSTANCE;
  if (atEnd) {
    layer->AppendElement(element);
  } else if (layer->type == LAYER_TYPE_ROOM) {
    // In a room layer instances go to the front, newest first, and other elements go right behind
    // the leading run of active instances. Adding B2 to I1 I2 B1 gives I1 I2 B2 B1.
    if (isInstance) {
      layer->PushElementHead(element);
    } else {
      CLayerElementBase* after = nullptr;
      for (CLayerElementBase* e = layer->elementHead; e != nullptr && IsActiveInstanceElement(e); e = e->next) after = e;
      layer->InsertElementAfter(after, element);
    }
  } else {
    // Other layer types are sorted by falling order key, with a new element behind its equals: a
    // new 3 among 5, 3, 1 lands between 3 and 1.
    CLayerElementBase* after = nullptr;
    for (CLayerElementBase* e = layer->elementHead; e != nullptr && e->orderKey >= element->orderKey; e = e->next) {
      after = e;
    }
    layer->InsertElementAfter(after, element);
  }
  element->layer = layer;
  // Both maps take the latest element for a key, so an instance id leads to the element linked
  // last.
  elementMap.Insert(element->id, element);
  if (isInstance) {
    instanceElementMap.Insert(static_cast<CLayerInstanceElement*>(element)->instanceId, element);
  }
}

namespace {
// Records the layer in the instance and sets its space flags from the layer type. A room layer
// clears both UI and GUI space; another type sets UI space, and the GUI type sets GUI space as
// well.
void ApplyLinkFlags(CInstance* inst, const CLayer* layer) {
  inst->i_layerid = layer->id;
  if (layer->type == LAYER_TYPE_ROOM) {
    inst->i_flags = (inst->i_flags & ~INSTANCE_FLAG_UI_SPACE) | INSTANCE_FLAG_ON_LAYER;
  } else {
    inst->i_flags |= INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE;
  }
  if (layer->type == LAYER_TYPE_GUI) inst->i_flags |= INSTANCE_FLAG_GUI_SPACE;
  else inst->i_flags &= ~INSTANCE_FLAG_GUI_SPACE;
}
}  // namespace

void Layer_ApplyInstanceLinkFlags(CInstance* instance, const CLayer* layer) { ApplyLinkFlags(instance, layer); }

void CRoom::StartElement(CLayer* layer, CLayerElementBase* element) {
  if (layer == nullptr || element == nullptr || element->started) return;
  switch (LayerElement_Kind(element->kind)) {
    case LAYER_ELEMENT_INSTANCE: {
      auto* ie = static_cast<CLayerInstanceElement*>(element);
      CInstance* inst = CInstance_Find(ie->instanceId);
      // The element stays not started when its instance is missing, so a later StartElement can
      // try again.
      if (inst == nullptr) return;
      if (inst->i_layerid != -1 && (inst->i_flags & INSTANCE_FLAG_ON_LAYER) != 0) {
        // Already on a layer of this room: that element gives way to this one.
        auto* other = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(inst->i_id));
        if (other != nullptr && other != ie && other->layer != nullptr) {
          other->layer->UnlinkElement(other);
          elementMap.Erase(other->id);
          if (elementCache == other) elementCache = nullptr;
          Layer_FreeElement(other);
          instanceElementMap.Insert(inst->i_id, ie);
        }
      }
      ie->instance = inst;
      ApplyLinkFlags(inst, layer);  // the instance keeps its own depth
      break;
    }
    case LAYER_ELEMENT_TILE_BATCH:
      StartTileBatch(static_cast<CLayerTileBatchElement*>(element));
      break;
    case LAYER_ELEMENT_SEQUENCE:
      // Without a sequence instance the element stays not started, for the next start pass.
      if (!Room_StartSequenceElement(this, static_cast<CLayerSequenceElement*>(element))) return;
      break;
    case LAYER_ELEMENT_PARTICLES:
      if (g_RunParticleHooks.startElement != nullptr) {
        g_RunParticleHooks.startElement(layer, static_cast<CLayerParticleElement*>(element));
      }
      break;
    default:
      break;
  }
  element->started = 1;
}

// Undoes StartElement and leaves the element linked. An element that was not started is skipped,
// so nothing is released for it here.
void CRoom::StopElement(CLayerElementBase* element) {
  if (element == nullptr || !element->started) return;
  switch (LayerElement_Kind(element->kind)) {
    case LAYER_ELEMENT_SEQUENCE:
      RemoveSequenceElementId(element->id);
      Room_StopSequenceElement(static_cast<CLayerSequenceElement*>(element));
      break;
    case LAYER_ELEMENT_TILE_BATCH:
      TileBatch_ReleaseChunks(static_cast<CLayerTileBatchElement*>(element));
      break;
    case LAYER_ELEMENT_INSTANCE: {
      auto* ie = static_cast<CLayerInstanceElement*>(element);
      // Looked up by id instead of through the stored pointer, which may outlive the instance.
      if (CInstance* inst = CInstance_Find(ie->instanceId)) {
        inst->i_layerid = -1;
        inst->i_flags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_GUI_SPACE);
      }
      ie->instance = nullptr;
      break;
    }
    default:
      break;
  }
  element->started = 0;
}

void CRoom::RemoveElementFromLayer(CLayer* layer, CLayerElementBase* element, bool destroyInstances,
                                   bool fromPendingSet) {
  if (layer == nullptr || element == nullptr) return;
  // Taken now because the switch below still needs it, without the pending mark, after the element
  // has been stopped and unlinked.
  const int32_t kind = LayerElement_Kind(element->kind);
  if (kind < LAYER_ELEMENT_BACKGROUND || kind > LAYER_ELEMENT_TEXT) {
    Code_Error("Trying to remove layer element of unknown type: %d\n", kind);
    return;
  }
  if (fromPendingSet && (element->kind & LAYER_ELEMENT_PENDING_DESTROY) != 0) LeavePendingSet(element);
  elementMap.Erase(element->id);
  // The record is about to return to its pool, and a cached pointer to it could later answer for
  // another element.
  if (elementCache == element) elementCache = nullptr;
  StopElement(element);
  // Out of the layer before any Destroy event runs: one that destroys the layer
  // must not find the element and free it a second time.
  if (element->layer == layer) layer->UnlinkElement(element);
  switch (kind) {
    case LAYER_ELEMENT_INSTANCE: {
      auto* ie = static_cast<CLayerInstanceElement*>(element);
      // A newer element may have taken over this instance id; its entry must survive the removal
      // of the older one.
      if (instanceElementMap.Find(ie->instanceId) == ie) instanceElementMap.Erase(ie->instanceId);
      CInstance* inst = CInstance_Find(ie->instanceId);
      // For a started element StopElement has already set the layer id to -1. This covers one that
      // was not started but whose instance names this layer.
      if (inst != nullptr && inst->i_layerid == layer->id) {
        inst->i_layerid = -1;
        inst->i_flags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE);
      }
      if (destroyInstances && ie->instanceId != -14 && inst != nullptr) Instance_Destroy(inst);
      break;
    }
    default:
      break;
  }
  Layer_FreeElement(element);
}

// Remembers the last element found, as repeated lookups often ask for the same id. When nothing is
// found, outLayer is left unchanged.
CLayerElementBase* CRoom::GetElementFromID(int32_t id, CLayer** outLayer) {
  CLayerElementBase* e = nullptr;
  if (elementCache != nullptr && elementCache->id == id) {
    e = elementCache;
  } else {
    e = static_cast<CLayerElementBase*>(elementMap.Find(id));
    if (e != nullptr) elementCache = e;
  }
  if (e != nullptr && outLayer != nullptr) *outLayer = e->layer;
  return e;
}

void CRoom::RemoveElement(CLayerElementBase* element, bool deleteEmptyDynamic, bool destroyInstances,
                          bool fromPendingSet) {
  if (element == nullptr) return;
  // Read before the removal, since the element's record is reset and pooled by it.
  CLayer* layer = element->layer;
  if (layer == nullptr) return;
  RemoveElementFromLayer(layer, element, destroyInstances, fromPendingSet);
  // A Destroy event may already have deleted the layer, so the map is asked whether the id still
  // leads to this same record before it is deleted.
  if (deleteEmptyDynamic && layer->dynamic && layer->elementCount == 0 && GetLayerFromID(layer->id) == layer) {
    DeleteLayer(layer->id);
  }
}

void CRoom::RemoveElementById(int32_t id, bool deleteEmptyDynamic, bool destroyInstances, bool fromPendingSet) {
  RemoveElement(GetElementFromID(id), deleteEmptyDynamic, destroyInstances, fromPendingSet);
}

CLayerElementBase* CRoom::FindElementByName(const char* elementName, CLayer** outLayer) {
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    if (CLayerElementBase* e = l->FindElementByName(elementName)) {
      if (outLayer != nullptr) *outLayer = l;
      return e;
    }
  }
  return nullptr;
}

void CRoom::AddSequenceElementId(int32_t id) { sequenceElementIds.push_back(id); }
void CRoom::RemoveSequenceElementId(int32_t id) {
  auto it = std::find(sequenceElementIds.begin(), sequenceElementIds.end(), id);
  if (it == sequenceElementIds.end()) return;
  *it = sequenceElementIds.back();
  sequenceElementIds.pop_back();
}
void CRoom::AddEffectLayerId(int32_t id) {
  // Each id is listed once, so a single RemoveEffectLayerId is enough to take it out.
  if (std::find(effectLayerIds.begin(), effectLayerIds.end(), id) == effectLayerIds.end()) effectLayerIds.push_back(id);
}
void CRoom::RemoveEffectLayerId(int32_t id) {
  auto it = std::find(effectLayerIds.begin(), effectLayerIds.end(), id);
  if (it == effectLayerIds.end()) return;
  *it = effectLayerIds.back();
  effectLayerIds.pop_back();
}

// The pool's member functions are defined in this source file, so these three types are
// instantiated here for other files that use their global pools.
template struct CLayerPool<CLayer>;
template struct CLayerPool<CLayerInstanceElement>;
template struct CLayerPool<CLayerTileElement>;
