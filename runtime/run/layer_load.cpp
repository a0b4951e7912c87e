// The layer records of the room data: each becomes a CLayer of the room asset
// with its elements (not started; the live room gets copies).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room.h"
#include "runtime/run/room_data.h"
#include "runtime/run/tilemap.h"
#include "runtime/run/tilemap_access.h"
#include "runtime/script/arguments.h"
#include "runtime/value/string_helpers.h"

namespace {
constexpr const char* kLayerTag = "Files/Room/Room_Layers";
// Sizes of the layer sub-records.
constexpr uint64_t kLayerRecordSize = 48;
constexpr uint64_t kEffectEntrySize = 12;
constexpr uint64_t kBackgroundDataSize = 40;
constexpr uint64_t kTilemapHeaderSize = 12;

// Makes LoadLayers set up the layer pools once, at the first room that has layers.
bool g_LayerSystemStarted = false;

using chunk_le::F32;
using chunk_le::I32;
using chunk_le::U32;

char* CopyText(const char* text) { return EngineString_Dup(text, kLayerTag, __LINE__); }

// The low 24 bits are the blend colour and the top byte is the alpha: 0x80FF0000 gives blend
// 0xFF0000 and alpha 128 / 255, about 0.5.
void SplitColour(uint32_t colour, uint32_t* blend, float* alpha) {
  *blend = colour & 0xFFFFFF;
  *alpha = float(colour >> 24) / 255.0f;
}

// Entries without a value text, or with ".png" or ".jpg" anywhere in it, are ignored. Both passes
// of LoadEffect must use this same test, or the parameter count would not match what is filled in.
bool UsableEntry(const RoomData& d, const uint8_t* entry) {
  const char* value = d.Text(U32(entry, 8));
  return value != nullptr && std::strstr(value, ".png") == nullptr && std::strstr(value, ".jpg") == nullptr;
}

// A parameter's text converted as a script argument is (get: QkGetFloat or
// QkGetUint32); a text that is no number raises that argument's error.
template <typename T>
T EffectArgument(const char* text, T (*get)(const RValue*, int)) {
  RValue value;
  RValue_SetConstString(&value, text);
  // Frees the value on the way out of the function, also when the conversion raises.
  struct Release {
    RValue* value;
    ~Release() { RValue_Free(value); }
  } release{&value};
  return get(&value, 0);
}

// Returns null when the record names no effect type. Otherwise the first pass counts the
// parameters, one array is allocated for them, and the second pass fills it by the same rules.
LayerEffectInfo* LoadEffect(const RoomData& d, const uint8_t* rec, int32_t entries) {
  const char* typeName = d.Text(U32(rec, 40));
  if (typeName == nullptr) return nullptr;
  auto* info = static_cast<LayerEffectInfo*>(MemoryManager::Alloc(sizeof(LayerEffectInfo), kLayerTag, __LINE__, true));
  if (info == nullptr) return nullptr;
  // A parameter's conversion may raise: the description goes with the error.
  struct FreeOnError {
    // Every normal return below takes the pointer out with std::exchange, which leaves null in the
    // guard, so just an error frees the description.
    LayerEffectInfo* info;
    ~FreeOnError() { LayerEffectInfo_Free(info); }
  } freeOnError{info};
  info->typeName = CopyText(typeName);
  info->affectsSingleLayer = 1;
  // Parameters are runs of entries with the same name; a name that comes back
  // after another starts a new parameter, so count runs (never more than fit).
  int32_t runs = 0;
  uint32_t lastName = 0;
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t* e = rec + 48 + 12 * size_t(i);
    if (!UsableEntry(d, e)) continue;
    // Names are compared by their text offset. Entries named A A B A make three runs, so A appears
    // as two parameters.
    if (runs == 0 || U32(e, 4) != lastName) ++runs;
    lastName = U32(e, 4);
  }
  if (runs > 0) {
    info->params = static_cast<LayerEffectParam*>(
        MemoryManager::Alloc(sizeof(LayerEffectParam) * size_t(runs), kLayerTag, __LINE__, true));
    // Without memory for the parameters, the effect is still returned with its type name and no
    // parameters.
    if (info->params == nullptr) return std::exchange(freeOnError.info, nullptr);
  }
  LayerEffectParam* current = nullptr;
  lastName = 0;
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t* e = rec + 48 + 12 * size_t(i);
    if (!UsableEntry(d, e)) continue;
    const int32_t type = I32(e, 0);
    if (current == nullptr || U32(e, 4) != lastName) {
      current = &info->params[info->paramCount++];
      current->name = CopyText(d.Text(U32(e, 4)));
      // The first entry of a run fixes the type for the whole parameter: 4 holds an array of
      // texts, 1 an array of floats.
      current->type = type == 2 ? 4 : 1;
    }
    lastName = U32(e, 4);
    const char* text = d.Text(U32(e, 8));
    // An entry of type 1 is a colour and takes four floats; the other types take one value.
    const int32_t add = type == 1 ? 4 : 1;
    const size_t width = current->type == 4 ? sizeof(char*) : 4;
    void* grown = MemoryManager::ReAlloc(current->values, width * size_t(current->valueCount + add), kLayerTag,
                                         __LINE__, true);
    // The old array and its count are still valid, so the values read so far are kept and the
    // remaining entries are dropped.
    if (grown == nullptr) break;
    current->values = grown;
    if (current->type == 4) {
      auto** texts = static_cast<char**>(current->values);
      texts[current->valueCount] = type == 2 ? CopyText(text) : nullptr;
    } else {
      auto* values = static_cast<float*>(current->values);
      // Zeroed before conversion, so an entry that is not converted, such as a colour without a
      // leading '#', reads as 0.
      for (int32_t k = 0; k < add; ++k) values[current->valueCount + k] = 0;
      if (type == 0) {
        values[current->valueCount] = EffectArgument(text, QkGetFloat);
      } else if (type == 1 && text[0] == '#') {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "0x%s", text + 1);
        const uint32_t n = EffectArgument(buffer, QkGetUint32);
        // The lowest byte comes first: "#FF0080FF" becomes 1.0, about 0.5, 0.0 and 1.0.
        for (int32_t k = 0; k < 4; ++k) values[current->valueCount + k] = float((n >> (8 * k)) & 0xFF) / 255.0f;
      }
    }
    // Raised after the new slots are written, so the count does not cover a slot that has no value
    // yet.
    current->valueCount += add;
  }
  return std::exchange(freeOnError.info, nullptr);
}

// Element ids are given out here, at load, and the live room's copies keep them.
void Link(CRoom* room, CLayer* layer, CLayerElementBase* element) {
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
}

// The data starts with five list offsets, in the order tiles, sprites, sequences, particle systems
// and texts. A list that cannot be read is skipped and the others are still loaded.
void LoadAssets(CRoom* room, CLayer* layer, const RoomData& d, const uint8_t* data) {
  // Each size must cover the last field its case reads: a text's final field is at 76 and takes 4
  // bytes, hence 80. A field added to a case needs its size raised as well.
  const uint64_t sizes[5] = {48, 44, 44, 36, 80};
  for (int list = 0; list < 5; ++list) {
    uint32_t n = 0;
    const uint8_t* items = nullptr;
    if (!d.List(U32(data, 4 * size_t(list)), &n, &items)) continue;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* r = d.At(U32(items, 4 * size_t(i)), sizes[list]);
      // A record that lies outside the data, or that Spend refuses, is left out without ending the
      // list.
      if (r == nullptr || !d.Spend(sizes[list])) continue;
      switch (list) {
        case 0: {
          CLayerTileElement* t = Layer_NewTileElement();
          t->x = float(I32(r, 0));
          t->y = float(I32(r, 4));
          t->backgroundIndex = I32(r, 8);
          t->left = I32(r, 12);
          t->top = I32(r, 16);
          t->width = I32(r, 20);
          t->height = I32(r, 24);
          t->xscale = F32(r, 36);
          t->yscale = F32(r, 40);
          SplitColour(U32(r, 44), &t->blend, &t->alpha);
          t->tileVisible = 1;
          Link(room, layer, t);
          break;
        }
        case 1: {
          CLayerSpriteElement* s = Layer_NewSpriteElement();
          s->name = CopyText(d.Text(U32(r, 0)));
          s->spriteIndex = I32(r, 4);
          s->x = float(I32(r, 8));
          s->y = float(I32(r, 12));
          s->xscale = F32(r, 16);
          s->yscale = F32(r, 20);
          SplitColour(U32(r, 24), &s->blend, &s->alpha);
          s->imageSpeed = F32(r, 28);
          s->speedType = I32(r, 32);
          s->imageIndex = F32(r, 36);
          // The animation clock starts at the stored image, as it does again when the element is
          // copied into a live room.
          s->animTime = s->imageIndex;
          s->angle = F32(r, 40);
          Link(room, layer, s);
          break;
        }
        case 2: {
          CLayerSequenceElement* s = Layer_NewSequenceElement();
          s->name = CopyText(d.Text(U32(r, 0)));
          s->sequenceIndex = I32(r, 4);
          s->x = float(I32(r, 8));
          s->y = float(I32(r, 12));
          s->xscale = F32(r, 16);
          s->yscale = F32(r, 20);
          SplitColour(U32(r, 24), &s->blend, &s->alpha);
          s->speedScale = F32(r, 28);
          s->speedType = I32(r, 32);
          s->headPosition = F32(r, 36);
          s->angle = F32(r, 40);
          Link(room, layer, s);
          break;
        }
        case 3: {
          CLayerParticleElement* p = Layer_NewParticleSystemElement();
          p->name = CopyText(d.Text(U32(r, 0)));
          p->systemHandle = I32(r, 4);
          p->systemAsset = I32(r, 8);
          p->x = float(I32(r, 12));
          p->y = float(I32(r, 16));
          p->xscale = F32(r, 20);
          p->yscale = F32(r, 24);
          SplitColour(U32(r, 28), &p->blend, &p->alpha);
          p->angle = F32(r, 32);
          Link(room, layer, p);
          break;
        }
        default: {
          CLayerTextElement* t = Layer_NewTextElement();
          t->name = CopyText(d.Text(U32(r, 0)));
          t->x = float(I32(r, 4));
          t->y = float(I32(r, 8));
          t->font = I32(r, 12);
          t->xscale = F32(r, 16);
          t->yscale = F32(r, 20);
          t->angle = F32(r, 24);
          SplitColour(U32(r, 28), &t->blend, &t->alpha);
          t->xorigin = F32(r, 32);
          t->yorigin = F32(r, 36);
          t->text = CopyText(d.Text(U32(r, 40)));
          t->alignment = I32(r, 44);
          t->charSpacing = F32(r, 48);
          t->lineSpacing = F32(r, 52);
          t->paragraphSpacing = F32(r, 56);
          t->frameWidth = F32(r, 60);
          t->frameHeight = F32(r, 64);
          t->wrap = I32(r, 68) != 0;
          t->wrapMode = I32(r, 72);
          t->origin = I32(r, 76);
          Link(room, layer, t);
          break;
        }
      }
    }
  }
}

// A tilemap's cells, unpacked into an owned array; null (and the data damaged) when
// the packed runs that follow the header cannot fill width x height cells.
uint32_t* LoadCells(const RoomData& d, uint64_t packedAt, int32_t width, int32_t height) {
  // A map without area is simply empty and does not mark the data as damaged.
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t count = int64_t(width) * int64_t(height);
  // A larger map is taken as damage whatever its data says.
  if (count > kTilemapMaxCells || packedAt >= d.chunkEnd) {
    d.damaged = true;
    return nullptr;
  }
  const uint8_t* packed = d.block + packedAt;
  const uint8_t* end = d.block + d.chunkEnd;
  // The runs are measured before anything is allocated, so a header with a false size cannot cause
  // a large allocation. A 4 x 3 map needs 12 cells; runs that describe just 10 mark the data as
  // damaged.
  const PackedCells measured = Tilemap_MeasureCells(packed, end, count);
  if (measured.described < count || !d.Spend(measured.bytes)) {
    d.damaged = true;
    return nullptr;
  }
  auto* cells = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, kLayerTag, __LINE__, true));
  if (cells != nullptr) Tilemap_UnpackCells(packed, cells, int32_t(count), end);
  return cells;
}

}  // namespace

// Passing false makes the next LoadLayers call that finds layers initialise the pools again.
void Layer_SetSystemStarted(bool started) { g_LayerSystemStarted = started; }

// Adds the layers to this room asset one record at a time. An unreadable record is skipped, so the
// layers after it are still loaded.
void CRoom::LoadLayers(const RoomData& d, uint32_t listOffset) {
  uint32_t count = 0;
  const uint8_t* items = nullptr;
  if (!d.List(listOffset, &count, &items) || count < 1) return;
  if (!g_LayerSystemStarted) {
    Layer_InitPools();
    g_LayerSystemStarted = true;
  }
  for (uint32_t li = 0; li < count; ++li) {
    const uint32_t recAt = U32(items, 4 * size_t(li));
    const uint8_t* rec = d.At(recAt, kLayerRecordSize);
    if (rec == nullptr) continue;
    const int32_t entries = I32(rec, 44);
    // The earlier check covered just the fixed 48 bytes. The entry table behind them is checked
    // here, before LoadEffect walks it without checks of its own.
    if (entries < 0 || (entries > 0 && d.At(recAt + kLayerRecordSize, kEffectEntrySize * uint64_t(entries)) == nullptr)) {
      d.damaged = true;
      continue;
    }
    // Unlike a damaged record, a refusal here ends the loading of all remaining layers.
    if (!d.Spend(kLayerRecordSize + kEffectEntrySize * uint64_t(entries))) break;
    // First, as its parameters' conversion may raise: nothing else is held yet.
    LayerEffectInfo* effect = LoadEffect(d, rec, entries);
    CLayer* layer = g_LayerPool.Alloc();
    layer->name = CopyText(d.Text(U32(rec, 0)));
    layer->id = I32(rec, 4);
    const int32_t kind = I32(rec, 8);
    layer->depth = I32(rec, 12);
    layer->x = F32(rec, 16);
    layer->y = F32(rec, 20);
    layer->hspeed = F32(rec, 24);
    layer->vspeed = F32(rec, 28);
    layer->visible = I32(rec, 32) != 0;
    // Both switches get the stored value, so the effect has its state from the start and does not
    // wait for a step to commit it.
    layer->effectEnabled = layer->effectRequested = I32(rec, 36) != 0;
    layer->effectInfo = effect;
    // The data of the layer's kind follows the effect entries: with two entries it begins 48 + 24
    // = 72 bytes into the record.
    const uint64_t dataAt = recAt + kLayerRecordSize + kEffectEntrySize * uint64_t(entries);
    // Whatever the kind, and even when its data cannot be read, the layer itself is still inserted
    // below, possibly without elements.
    switch (kind) {
      case 1:
        if (const uint8_t* b = d.At(dataAt, kBackgroundDataSize)) {
          auto* bg = static_cast<LayerBackground*>(MemoryManager::Alloc(sizeof(LayerBackground), kLayerTag, __LINE__, false));
          if (bg == nullptr) break;
          *bg = LayerBackground();
          bg->visible = I32(b, 0) != 0;
          bg->foreground = I32(b, 4) != 0;
          bg->spriteIndex = I32(b, 8);
          bg->htiled = I32(b, 12) != 0;
          bg->vtiled = I32(b, 16) != 0;
          bg->stretch = I32(b, 20) != 0;
          SplitColour(U32(b, 24), &bg->blend, &bg->alpha);
          bg->imageIndex = F32(b, 28);
          bg->imageSpeed = F32(b, 32);
          bg->speedType = I32(b, 36);
          CLayerBackgroundElement* e = Layer_NewBackgroundElement();
          e->background = bg;
          e->name = CopyText(layer->name);
          Link(this, layer, e);
        }
        break;
      case 2:
        if (const uint8_t* b = d.At(dataAt, 4)) {
          const uint32_t n = U32(b, 0);
          // The size is computed in 64 bits, because a count such as 0x40000000 times 4 would wrap
          // to 0 in 32 bits and pass the check.
          if (n == 0 || d.At(dataAt + 4, 4 * uint64_t(n)) == nullptr || !d.Spend(4 * uint64_t(n))) break;
          for (uint32_t i = 0; i < n; ++i) {
            CLayerInstanceElement* e = Layer_NewInstanceElement();
            // Only the id is known at load, so the element is a placeholder until an instance with
            // this id is placed.
            e->instanceId = I32(b, 4 + 4 * size_t(i));
            Link(this, layer, e);
          }
        }
        break;
      case 3:
        // Twenty bytes are the five list offsets that LoadAssets reads.
        if (const uint8_t* b = d.At(dataAt, 20)) LoadAssets(this, layer, d, b);
        break;
      case 4:
        if (const uint8_t* b = d.At(dataAt, kTilemapHeaderSize)) {
          // A negative tileset index means the layer gets no tilemap element at all.
          if (I32(b, 0) >= 0) {
            CLayerTilemapElement* e = Layer_NewTilemapElement();
            e->tileset = I32(b, 0);
            e->cells = LoadCells(d, dataAt + kTilemapHeaderSize, I32(b, 4), I32(b, 8));
            // A tilemap whose cells could not be read has none.
            e->width = e->cells != nullptr ? I32(b, 4) : 0;
            e->height = e->cells != nullptr ? I32(b, 8) : 0;
            e->name = CopyText(layer->name);
            Link(this, layer, e);
          }
        }
        break;
      case 6:
        // Replaces the 1 that LoadEffect set: an effect on a layer of this kind is not confined to
        // a single layer.
        if (layer->effectInfo != nullptr) layer->effectInfo->affectsSingleLayer = 0;
        break;
      default:
        break;
    }
    InsertLayer(layer);
    // Raises the last layer id to the highest one loaded, whatever order the records come in.
    if (layer->id > Layer_GetLastLayerId()) Layer_SetLastLayerId(layer->id);
  }
}
