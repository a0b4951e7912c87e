// Room layer lifetime: tearing a room's layers down, copying an asset's layers
// into a live room (tilemaps unpacked), starting every element at room start,
// stopping them and parking kept layers at room end, and taking kept layers back.
#include <cstring>

#include "runtime/gfx/effect_instance.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/layer_walk.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/value/instance.h"

namespace {
constexpr const char* kLayerTag = "Files/Room/Room_Layers";

char* CopyText(const char* text) { return EngineString_Dup(text, kLayerTag, __LINE__); }

// The copy of one element (keeps the source's id); null for a skipped element.
CLayerElementBase* CopyElement(const CLayerElementBase* source) {
  const int32_t kind = LayerElement_Kind(source->kind);
  if (kind == LAYER_ELEMENT_BACKGROUND && static_cast<const CLayerBackgroundElement*>(source)->background == nullptr) {
    return nullptr;
  }
  if (kind == LAYER_ELEMENT_TILE_BATCH) {
    const auto* s = static_cast<const CLayerTileBatchElement*>(source);
    if (s->tiles == nullptr && s->chunkHead == nullptr) return nullptr;
  }
  // The clone still carries the source's pointers, so the cases below replace those to data the
  // copy must own, and reset what belongs to a running element.
  CLayerElementBase* copy = Layer_CloneElement(source);
  if (copy == nullptr) return nullptr;
  copy->kind = kind;
  switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: {
      auto* c = static_cast<CLayerBackgroundElement*>(copy);
      auto* bg = static_cast<LayerBackground*>(MemoryManager::Alloc(sizeof(LayerBackground), kLayerTag, __LINE__, false));
      if (bg != nullptr) *bg = *c->background;
      c->background = bg;
      break;
    }
    case LAYER_ELEMENT_INSTANCE: {
      auto* c = static_cast<CLayerInstanceElement*>(copy);
      // The copy starts as a placeholder that knows just its instance id. AddInstanceToLayer fills
      // it when that instance is placed, and StartAllElements removes the ones left over.
      c->instance = nullptr;
      break;
    }
    case LAYER_ELEMENT_TILE_BATCH: {
      auto* c = static_cast<CLayerTileBatchElement*>(copy);
      const auto* s = static_cast<const CLayerTileBatchElement*>(source);
      c->tiles = nullptr;
      c->chunkHead = c->chunkTail = nullptr;
      c->chunkCount = 0;
      const int32_t n = s->tiles != nullptr ? s->tiles[0] : 0;
      // One block holds an 8-byte head with the count, then n pointers, then n records. With
      // 8-byte pointers and n = 3, the records begin at byte 8 + 24 = 32.
      const size_t bytes = 8 + sizeof(TileRecord*) * size_t(n) + sizeof(TileRecord) * size_t(n);
      auto* block = n > 0 ? static_cast<uint8_t*>(MemoryManager::Alloc(bytes, kLayerTag, __LINE__, true)) : nullptr;
      if (block != nullptr) {
        std::memcpy(block, &n, 4);
        auto** ptrs = reinterpret_cast<TileRecord**>(block + 8);
        auto* records = reinterpret_cast<TileRecord*>(block + 8 + sizeof(TileRecord*) * size_t(n));
        auto* const* from = reinterpret_cast<TileRecord* const*>(s->tiles + 2);
        for (int32_t i = 0; i < n; ++i) {
          // Records are read through the source's pointers, and the new pointers aim into the new
          // block, so the copy does not depend on the source's tile memory.
          records[i] = *from[i];
          ptrs[i] = &records[i];
        }
        c->tiles = reinterpret_cast<int32_t*>(block);
      }
      for (TileBatchChunk* chunk = s->chunkHead; chunk != nullptr; chunk = chunk->next) {
        TileBatchChunk* to = TileBatch_AllocChunk();
        std::memcpy(to->entries, chunk->entries, sizeof chunk->entries);
        to->used = chunk->used;
        TileBatch_AppendChunk(c, to);
      }
      // Follows from the chunks just copied and replaces the value the clone brought along; a
      // batch with only packed tiles is left unstarted.
      c->started = s->chunkHead != nullptr ? 1 : 0;
      break;
    }
    case LAYER_ELEMENT_SPRITE: {
      auto* c = static_cast<CLayerSpriteElement*>(copy);
      // The animation begins at the source's image index with the default speed factor, whatever
      // the source's own values were.
      c->animTime = c->imageIndex;
      c->animSpeedFactor = CLayerSpriteElement().animSpeedFactor;
      break;
    }
    case LAYER_ELEMENT_TEXT: {
      auto* c = static_cast<CLayerTextElement*>(copy);
      c->text = CopyText(static_cast<const CLayerTextElement*>(source)->text);
      break;
    }
    case LAYER_ELEMENT_TILEMAP: {
      auto* c = static_cast<CLayerTilemapElement*>(copy);
      const auto* s = static_cast<const CLayerTilemapElement*>(source);
      c->collisionMask = -1;
      c->tileMask = 0x7FFFFFFF;
      c->cells = nullptr;
      // The product is taken in 64 bits, as two large sides overflow 32: 70000 x 70000 is 4.9
      // billion.
      const int64_t count = int64_t(s->width) * int64_t(s->height);
      if (count > 0 && s->cells != nullptr) {
        c->cells = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, kLayerTag, __LINE__, false));
        if (c->cells != nullptr) std::memcpy(c->cells, s->cells, size_t(count) * 4);
      }
      // A map without cells gets a zero size, so no code that goes by width and height reads the
      // null array.
      if (c->cells == nullptr) c->width = c->height = 0;
      break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
      auto* c = static_cast<CLayerSequenceElement*>(copy);
      c->changeMask[0] = c->changeMask[1] = 0;
      break;
    }
    default:
      break;
  }
  return copy;
}
}  // namespace

// Room layers lose their elements and are released, while layers of another type are handed to the
// kept list with their elements intact.
void CRoom::ClearLayers() {
  CLayer* layer = layerHead;
  while (layer != nullptr) {
    // Read first, because the layer is freed or relinked into the kept list before the loop moves
    // on.
    CLayer* next = layer->next;
    if (layer->type == LAYER_TYPE_ROOM) {
      while (CLayerElementBase* e = layer->elementHead) RemoveElementFromLayer(layer, e, false, true);
    }
    UnlinkLayer(layer);
    if (layer->type == LAYER_TYPE_ROOM) {
      layer->Release();
      // A layer that LayerWalk holds on to is neither reset nor returned to the pool here, so a
      // walk standing on it still finds its memory intact.
      if (!LayerWalk::KeepUntilLeft(layer)) {
        layer->ResetToDefaults();
        g_LayerPool.Free(layer);
      }
    } else {
      Layer_KeepLayer(layer);
    }
    layer = next;
  }
  layerHead = layerTail = nullptr;
  layerCount = 0;
  // The maps are freed, not just emptied, so they have to be created again before the next
  // insertion, as CopyLayersFrom does.
  layerMap.Free();
  elementMap.Free();
  instanceElementMap.Free();
  elementCache = nullptr;
}

// Replaces this room's layers with copies that keep the source's layer and element ids. A null
// source leaves the room unchanged.
void CRoom::CopyLayersFrom(CRoom* source) {
  if (source == nullptr) return;
  ClearLayers();
  layerMap.Create();
  elementMap.Create();
  instanceElementMap.Create();
  ClearEffectLayerIds();
  for (CLayer* s = source->layerHead; s != nullptr; s = s->next) {
    CLayer* layer = g_LayerPool.Alloc();
    layer->id = s->id;
    layer->depth = s->depth;
    layer->type = s->type;
    layer->x = s->x;
    layer->y = s->y;
    layer->hspeed = s->hspeed;
    layer->vspeed = s->vspeed;
    layer->visible = s->visible;
    layer->SetScriptBegin(s->scriptBegin);
    layer->SetScriptEnd(s->scriptEnd);
    Layer_PrepareScriptHost(layer);
    layer->effectEnabled = s->effectEnabled;
    layer->effectRequested = s->effectRequested;
    layer->SetEffect(s->effect);
    // Only layers whose effect resolves to an instance are listed. LayerEffects_Step and
    // LayerEffects_CallOnLayers go by this list, so a layer missing from it is not called.
    if (EffectInstance_From(&layer->effect) != nullptr) AddEffectLayerId(layer->id);
    layer->shader = s->shader;
    layer->effectInfo = LayerEffectInfo_Copy(s->effectInfo);
    layer->name = CopyText(s->name);
    for (CLayerElementBase* e = s->elementHead; e != nullptr; e = e->next) {
      if (CLayerElementBase* copy = CopyElement(e)) LinkElementToLayer(layer, copy, false);
    }
    // Appended at the tail: the layers keep the source's order.
    layer->prev = layerTail;
    layer->next = nullptr;
    if (layerTail != nullptr) layerTail->next = layer;
    else layerHead = layer;
    layerTail = layer;
    ++layerCount;
    layerMap.Insert(layer->id, layer);
  }
}

// The order matters. Instances are placed while their placeholders still exist, so they land where
// the room data put them; removing orphans earlier would throw those positions away.
void CRoom::StartAllElements() {
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next) StartElement(l, e);
  }
  for (CInstance* i = active.head; i != nullptr; i = i->i_roomnext) PlaceInstance(i);
  for (CInstance* i = deactivated.head; i != nullptr; i = i->i_roomnext) PlaceInstance(i);
  for (CLayer* l = layerHead; l != nullptr;) {
    CLayer* next = l->next;
    RemoveOrphanInstanceElements(l);  // may delete l when it was an emptied dynamic layer
    l = next;
  }
  // Comes last, when the placements and removals that change the lists are done.
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    if (l->type == LAYER_TYPE_ROOM) l->MoveDeactivatedInstancesToTail();
  }
}

void CRoom::StopAllElements() {
  for (CLayer* l = layerHead; l != nullptr; l = l->next) {
    // Layers of another type outlive the room and are kept running, so their elements are not
    // stopped.
    if (l->type != LAYER_TYPE_ROOM) continue;
    for (CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next) StopElement(e);
  }
}

void CRoom::DetachKeptLayers() {
  CLayer* layer = layerHead;
  while (layer != nullptr) {
    // The kept list is chained through the same next field, so the successor must be read before
    // the layer is parked.
    CLayer* next = layer->next;
    if (layer->type != LAYER_TYPE_ROOM) {
      UnlinkLayer(layer);
      layerMap.Erase(layer->id);
      Layer_KeepLayer(layer);
    }
    layer = next;
  }
}

// Taking the head shortens the kept list, which ends the loop. The layers' elements are entered in
// this room's maps again, since lookups by element or instance id go through the room and not
// through the layer.
void CRoom::InsertKeptLayers() {
  while (Layer_KeptCount() > 0) {
    CLayer* layer = Layer_TakeKeptHead();
    InsertLayer(layer);
    for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
      elementMap.Insert(e->id, e);
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_SEQUENCE) AddSequenceElementId(e->id);
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) {
        // Keyed by the stored instance id, so an element whose instance is not attached can be
        // found as well.
        instanceElementMap.Insert(static_cast<CLayerInstanceElement*>(e)->instanceId, e);
      }
    }
  }
}
