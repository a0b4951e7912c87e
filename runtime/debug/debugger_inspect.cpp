// The debugger's reads on demand: instances by id, structs and arrays by the
// references earlier answers carried, data structures in pages of 50
// elements (a grid by columns), buffers in pages of 1024 bytes, texture and
// surface pixels, flex-panel nodes; and its one write, a value into a data
// structure. A reference the debugger sends is only followed once it is known
// to name a live object: a stale one answers as a missing one.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/data/ds_tables.h"
#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_values.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/flexpanel_data.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/string_helpers.h"

namespace {

// Answers the debugger's requests for single pieces of game state, and stores a value into a data
// structure on demand. The readers run through Debug_AnswerEach, whose callback reads one item's
// fields, echoes what identifies it, resolves it against the live tables and writes either the
// contents or a marker for "missing". All of an item's request fields are read before any early
// return, because the next item is read from where this one stopped. Reading and writing a
// structure must number its elements alike, so WriteDsPage with its entry writers and DsSlot have
// to change together. Maps are reached under the data-structure mutex both ways.
constexpr int32_t kPageElements = 50;
// Largest grid sent whole when no column is asked for: 20 by 20 still fits, 21 by 20 sends only
// its dimensions.
constexpr int32_t kWholeGridCells = 400;
constexpr int32_t kBufferPage = 1024;
// Written where a structure's or buffer's size would stand, so the reader must compare that word
// before taking it as a size.
constexpr uint32_t kMissing = 0xFFFFFFFFu;

// The kinds as the requests number them. DsSlot translates them to the runtime's DS_KIND_ codes,
// so the two numberings need not agree.
enum DsKind : uint32_t { kDsList = 0, kDsMap = 1, kDsStack = 2, kDsQueue = 3, kDsPriority = 4, kDsGrid = 5 };

// A struct reference: a live collected object.
QkObjectBase* LiveObject(uint64_t reference) {
  auto* object = reinterpret_cast<QkObjectBase*>(uintptr_t(reference));
  // The number from the debugger becomes a usable pointer only when the collector's table holds
  // it; zero and stale references give null.
  return reference != 0 && GCObjectTable_Contains(object) ? object : nullptr;
}

// An array reference: the record of a live array holder.
const ArrayRef* LiveArray(uint64_t reference) {
  if (reference == 0) return nullptr;
  // The reference is the address of the array record, not of the collected object that holds it,
  // so it cannot be looked up directly. Each holder's record is compared by address, and the
  // reference itself is not dereferenced. One lookup may walk the whole table.
  for (int32_t slot = 0; slot < GCObjectTable_Capacity(); ++slot) {
    QkObjectBase* object = GCObjectTable_Get(slot);
    if (object == nullptr || object->m_objectKind != OBJECT_KIND_ARRAY) continue;
    const ArrayRef* array = static_cast<GCArrayThing*>(object)->m_array;
    if (reinterpret_cast<uintptr_t>(array) == reference) return array;
  }
  return nullptr;
}

// Entries of a page: all of a small structure for a negative start, none of a
// large one; else those from the start, at most 50.
int32_t PageCount(int32_t size, int32_t start) {
  if (start < 0) return size <= kPageElements ? size : 0;
  return std::min(size - start, kPageElements);
}

// A page of a structure whose entries `write` writes one by one; false when
// the index named no live structure (null).
template <typename T>
bool WriteEntries(DebugOut& out, const T* structure, int32_t start, void (*write)(DebugOut&, const T*, int32_t)) {
  if (structure == nullptr) return false;
  const int32_t size = structure->Size();
  const int32_t n = PageCount(size, start);
  // The full size goes before the page's count, so the debugger can tell that more pages exist
  // even when this one is empty.
  out.U32(uint32_t(size));
  out.U32(uint32_t(n));
  // A negative start has already been turned into "all or none" by PageCount; for the reading
  // itself it means entry 0.
  const int32_t first = start < 0 ? 0 : start;
  for (int32_t k = 0; k < n; ++k) write(out, structure, first + k);
  return true;
}

void ListEntry(DebugOut& out, const CDS_List* list, int32_t at) { Debug_WriteValue(list->GetItem(at), out); }

void StackEntry(DebugOut& out, const CDS_Stack* stack, int32_t at) {
  // Entry 0 is the top of the stack: with three items, entry 0 is items[2] and entry 2 is
  // items[0].
  Debug_WriteValue(&stack->items[stack->count - 1 - at], out);
}

void QueueEntry(DebugOut& out, const CDS_Queue* queue, int32_t at) {
  // Entries count from the head, not from the start of the storage: with head at 4, entry 2 is
  // items[6].
  Debug_WriteValue(&queue->items[queue->head + at], out);
}

// A priority as a number; one of another kind counts as 0.
double PriorityNumber(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    // A bool keeps its value in the real member, so it shares the case of a real.
    case VALUE_BOOL: return v->real;
    case VALUE_INT32: return v->i32;
    // Above 2 to the power of 53 the conversion to double may round, so a very large priority can
    // show slightly changed.
    case VALUE_INT64: return double(v->i64);
    default: return 0;
  }
}

// Each entry is a value followed by its priority as a double, taken from two parallel arrays at
// the same index. The order is that of the storage; nothing is sorted here.
void PriorityEntry(DebugOut& out, const CDS_Priority* queue, int32_t at) {
  Debug_WriteValue(&queue->values[at], out);
  out.F64(PriorityNumber(&queue->priorities[at]));
}

// Under the data-structure mutex; false for no map (null).
bool WriteMap(DebugOut& out, const CDS_Map* map, int32_t start) {
  if (map == nullptr) return false;
  const int32_t size = map->Size();
  const int32_t n = PageCount(size, start);
  out.U32(uint32_t(size));
  out.U32(uint32_t(n));
  const DsMapNode* node = map->FirstNode();
  // Map nodes have no index, so the page's start is reached by stepping from the first node: a
  // page from 100 steps over 100 nodes. DsSlot counts positions the same way.
  for (int32_t skip = start < 0 ? 0 : start; skip > 0 && node != nullptr; --skip) node = map->NextNode(node);
  for (int32_t k = 0; k < n; ++k) {
    if (node == nullptr) {
      g_Console->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, n);
      continue;
    }
    Debug_WriteValue(&node->key, out);
    Debug_WriteValue(&node->value, out);
    node = map->NextNode(node);
  }
  return true;
}

// False for no grid (null).
bool WriteGrid(DebugOut& out, const CDS_Grid* grid, int32_t start) {
  if (grid == nullptr) return false;
  const int32_t width = std::max(grid->width, 0);
  const int32_t height = grid->cells != nullptr ? std::max(grid->height, 0) : 0;
  out.U32(uint32_t(grid->width));
  out.U32(uint32_t(grid->height));
  int32_t columns = 0;
  if (start < 0) {
    // The product is taken in 64 bits, since two large 32-bit sides could overflow. A 40 by 20
    // grid has 800 cells, so a negative start yields no columns and the debugger has to ask for
    // them one at a time.
    columns = int64_t(width) * height <= kWholeGridCells ? width : 0;
  } else {
    // For a grid the start is a column number and a page is that one column; a start at or past
    // the width gives none.
    columns = start < width ? 1 : 0;
  }
  out.U32(uint32_t(columns));
  if (height == 0) return true;
  const int32_t first = start < 0 ? 0 : start;
  // Cells go out column by column, with y running fastest, and all rows of a column are sent
  // whatever their number.
  for (int32_t x = first; x < first + columns; ++x) {
    for (int32_t y = 0; y < height; ++y) Debug_WriteValue(grid->Cell(x, y), out);
  }
  return true;
}

// One data structure's page; false when the index names no live structure.
bool WriteDsPage(DebugOut& out, uint32_t kind, int32_t index, int32_t start) {
  switch (kind) {
    case kDsList:
      return WriteEntries(out, g_DsLists.Get(index), start, ListEntry);
    case kDsMap: {
      // Taken before the table lookup and held until the page is written, so that no other holder
      // of the mutex can change the map during the walk.
      const DsLock lock;
      return WriteMap(out, g_DsMaps.Get(index), start);
    }
    case kDsStack:
      return WriteEntries(out, g_DsStacks.Get(index), start, StackEntry);
    case kDsQueue:
      return WriteEntries(out, g_DsQueues.Get(index), start, QueueEntry);
    case kDsPriority:
      return WriteEntries(out, g_DsPriorities.Get(index), start, PriorityEntry);
    case kDsGrid:
      return WriteGrid(out, g_DsGrids.Get(index), start);
    default:
      return false;
  }
}

// The slot a write names, with the proxy that owns the structure's values;
// null outside the structure.
RValue* DsSlot(uint32_t kind, int32_t index, int32_t position, int32_t second, DS_GCProxy*** proxy,
               int32_t* kindCode, void** structure) {
  // Rejecting negatives here leaves the list, map, stack, queue and priority cases with only the
  // upper bound to check. For a grid, position is x and second is y; the other kinds ignore
  // second. The out parameters are set only when a slot is returned.
  if (position < 0) return nullptr;
  switch (kind) {
    case kDsList: {
      CDS_List* list = g_DsLists.Get(index);
      if (list == nullptr || position >= list->Size()) return nullptr;
      *proxy = &list->gcProxy, *kindCode = DS_KIND_LIST, *structure = list;
      return list->GetItem(position);
    }
    case kDsMap: {
      CDS_Map* map = g_DsMaps.Get(index);
      if (map == nullptr || position >= map->Size()) return nullptr;
      const DsMapNode* node = map->FirstNode();
      for (int32_t k = 0; k < position && node != nullptr; ++k) node = map->NextNode(node);
      if (node == nullptr) return nullptr;
      *proxy = &map->gcProxy, *kindCode = DS_KIND_MAP, *structure = map;
      // The walk hands out const nodes. Only the value is opened for writing; the key stays const,
      // as the map finds its entries by it.
      return const_cast<RValue*>(&node->value);
    }
    case kDsStack: {
      CDS_Stack* stack = g_DsStacks.Get(index);
      if (stack == nullptr || position >= stack->Size()) return nullptr;
      *proxy = &stack->gcProxy, *kindCode = DS_KIND_STACK, *structure = stack;
      // The same reversed numbering as in StackEntry, so a write hits the element the debugger was
      // shown at that position.
      return &stack->items[stack->count - 1 - position];
    }
    case kDsQueue: {
      CDS_Queue* queue = g_DsQueues.Get(index);
      if (queue == nullptr || position >= queue->Size()) return nullptr;
      *proxy = &queue->gcProxy, *kindCode = DS_KIND_QUEUE, *structure = queue;
      return &queue->items[queue->head + position];
    }
    case kDsPriority: {
      CDS_Priority* queue = g_DsPriorities.Get(index);
      if (queue == nullptr || position >= queue->Size()) return nullptr;
      *proxy = &queue->gcProxy, *kindCode = DS_KIND_PRIORITY, *structure = queue;
      // Only the value can be replaced; the element's priority stays as it is.
      return &queue->values[position];
    }
    case kDsGrid: {
      CDS_Grid* grid = g_DsGrids.Get(index);
      if (grid == nullptr || !grid->Inside(position, second)) return nullptr;
      *proxy = &grid->gcProxy, *kindCode = DS_KIND_GRID, *structure = grid;
      return grid->Cell(position, second);
    }
    default:
      return nullptr;
  }
}

Texture* TextureOf(int32_t id) {
  const TexturePage* page = GR_Texture_Lookup(id);
  return page != nullptr ? page->texture : nullptr;
}

}  // namespace

void Debug_ReadInstancesById(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint32_t id = request.U32();
    out.U32(id);
    // An id of 0x80000000 or above turns negative as int32_t and is answered as missing without a
    // search.
    CInstance* instance = int32_t(id) >= 0 ? Instance_FindById(int32_t(id)) : nullptr;
    if (instance == nullptr) {
      out.U32(0);
      return;
    }
    out.U32(1);
    Debug_WriteInstance(out, instance);
  });
}

void Debug_ReadStructs(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint64_t reference = request.U64();
    out.U64(reference);
    QkObjectBase* object = LiveObject(reference);
    // The kind is checked as well as the object's presence, so contents are written only for a
    // kind below OBJECT_KIND_COUNT.
    if (object == nullptr || object->m_objectKind >= OBJECT_KIND_COUNT) {
      out.U32(0);
      return;
    }
    out.U32(1);
    Debug_WriteStructContents(out, object, 1);
  });
}

void Debug_ReadFlexPanelNodes(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint64_t reference = request.U64();
    out.U64(reference);
    // Here the 64-bit reference holds a node id, not an address. The range check comes before the
    // narrowing, or 0x100000001 would be cut down to node 1.
    const flex::Node* node =
        reference <= uint64_t(INT32_MAX) ? FlexPanel_NodeById(int32_t(reference)) : nullptr;
    RValue data;
    // Set before the lookup so that a missing node leaves a defined value, which fails the object
    // test below and can still be freed at the end.
    RValue_SetUndefined(&data);
    if (node != nullptr) FlexPanel_NodeToStruct(node, &data);
    if (RValue_Kind(&data) == VALUE_OBJECT && data.obj != nullptr && data.obj->m_objectKind < OBJECT_KIND_COUNT) {
      out.U32(1);
      Debug_WriteStructContents(out, data.obj, 1);
    } else {
      out.U32(0);
    }
    // The struct was made for this answer alone and is released only after its contents are
    // written.
    RValue_Free(&data);
  });
}

void Debug_ReadArrays(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint64_t reference = request.U64();
    request.S32();  // the start: the whole array is sent
    out.U64(reference);
    const ArrayRef* array = LiveArray(reference);
    const int32_t length = array != nullptr && array->items != nullptr ? std::max(array->length, 0) : 0;
    // Total, start and count, as for a page: an array of seven sends 7, 0, 7 and then its values.
    // A stale reference or an array without items sends three zeros.
    out.U32(uint32_t(length));
    out.U32(0);
    out.U32(uint32_t(length));
    for (int32_t k = 0; k < length; ++k) Debug_WriteValue(&array->items[k], out);
  });
}

void Debug_ReadDsContents(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint32_t kind = request.U32();
    const int32_t index = request.S32();
    const int32_t start = request.S32();
    out.U32(kind);
    out.U32(uint32_t(index));
    // A negative start is echoed as 0, because whatever is sent for it begins at the first
    // element.
    out.U32(uint32_t(start < 0 ? 0 : start));
    if (!WriteDsPage(out, kind, index, start)) out.U32(kMissing);
  });
}

void Debug_ReadBufferPages(DebugOut& out, DebugRequest& request) {
  const int32_t count = request.S32();
  // The count arrives signed; a negative one is taken as no items, where the plain cast would make
  // it billions.
  Debug_AnswerEach(out, request, count < 0 ? 0 : uint32_t(count), [&] {
    const int32_t index = request.S32();
    const uint32_t page = request.U32();
    out.U32(uint32_t(index));
    const IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
      out.U32(kMissing);
      return;
    }
    const int64_t size = buffer->size;
    int64_t offset = int64_t(page) * kBufferPage;
    // A page past the end falls back to the last one. With 2500 bytes, page 5 would start at 5120;
    // (2500 - 1) / 1024 * 1024 gives 2048 instead, and 452 bytes are sent. An empty buffer gives
    // offset 0 and length 0.
    if (offset >= size) offset = size > 0 ? (size - 1) / kBufferPage * kBufferPage : 0;
    const int64_t length = std::clamp<int64_t>(size - offset, 0, kBufferPage);
    out.U32(uint32_t(size));
    out.U32(buffer->type);
    out.U32(uint32_t(buffer->alignment));
    out.U32(buffer->position);
    // The offset really used is sent, so the debugger can see when it got another page than it
    // asked for.
    out.U32(uint32_t(offset));
    out.U32(uint32_t(length));
    out.Bytes(buffer->data + offset, int32_t(length));
  });
}

void Debug_WriteDsValue(DebugOut& out, DebugRequest& request) {
  const uint32_t kind = request.U32();
  const int32_t index = request.S32();
  const int32_t position = request.S32();
  const int32_t second = request.S32();
  const uint32_t valueType = request.U32();
  RValue value;
  // The type decides how many bytes the value takes in the request. Anything but a string is read
  // as the 64 bits of a double and stored as a real, whatever type was named.
  if (valueType == VALUE_STRING) {
    const std::string text = request.String();
    RValue_SetString(&value, text.c_str());
  } else {
    uint64_t bits = request.U64();
    double number;
    static_assert(sizeof number == sizeof bits);
    std::memcpy(&number, &bits, sizeof number);
    RValue_SetReal(&value, number);
  }
  const bool map = kind == kDsMap;
  // The slot points into the map, so the lookup and the store must share one lock; releasing it
  // between them could leave the pointer dangling. No return may be added before the unlock.
  if (map) DsMutex_Lock();
  DS_GCProxy** proxy = nullptr;
  int32_t kindCode = 0;
  void* structure = nullptr;
  RValue* slot = DsSlot(kind, index, position, second, &proxy, &kindCode, &structure);
  if (slot != nullptr) DS_StoreValueEnsuring(proxy, kindCode, structure, slot, &value);
  if (map) DsMutex_Unlock();
  RValue_Free(&value);
  out.U32(slot != nullptr ? 1 : 0);
}

void Debug_ReadPixels(DebugOut& out, DebugRequest& request) {
  const int32_t count = request.S32();
  Debug_AnswerEach(out, request, count < 0 ? 0 : uint32_t(count), [&] {
    const int32_t id = request.S32();
    const bool isTexture = request.U32() != 0;
    int32_t textureId = isTexture ? id : -1;
    // A surface is read through its texture. An unknown surface leaves -1, which skips the texture
    // lookup and ends in the "missing" answer.
    if (!isTexture && GR_Surface_Exists(id)) textureId = GR_Surface_GetTexture(id);
    Texture* texture = GR_D3D_Running() && textureId >= 0 ? TextureOf(textureId) : nullptr;
    uint8_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // Only this format is read, as the answer counts four bytes for each pixel.
    if (texture != nullptr && texture->format == kSurfaceRGBA8 && texture->width > 0 && texture->height > 0) {
      if (isTexture) {
        // The whole page, also one the texture scale reduced on the device.
        pixels = Graphics::ReadWholeTexturePixels(texture, &width, &height);
      } else {
        width = texture->width;
        height = texture->height;
        pixels = Graphics::ReadSurfacePixels(texture, 0, 0, width, height);
      }
    }
    if (pixels == nullptr) {
      // A lone -1 in place of the texture id is the whole answer for an item without pixels; no
      // sizes follow.
      out.S32(-1);
      return;
    }
    // Rows are counted without padding: 64 by 32 pixels make 8192 bytes.
    const uint32_t bytes = uint32_t(width) * uint32_t(height) * 4;
    out.S32(textureId);
    // Tells the two cases apart: -1 for a texture request, otherwise the surface's id next to the
    // texture it draws to.
    out.S32(isTexture ? -1 : id);
    out.U32(uint32_t(width));
    out.U32(uint32_t(height));
    out.U32(bytes);
    out.Bytes(pixels, int32_t(bytes));
    // The pixels belong to this function once they are read and are freed for each item, after
    // they have gone into the answer.
    MemoryManager::Free(pixels);
  });
}
