// The saved-game records of a room's views and layers: the view record, the
// layer record with its background, tilemap, sprite and legacy-tile elements,
// and a layer made again from its record.
#include <cmath>
#include <cstring>

#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/value/arguments.h"

namespace {

// Passed with the line number to each layer allocation and name copy in LoadLayerFromSave.
constexpr const char* kLayerTag = "Files/Room/Room_Layers";

// The smallest record of each element kind, for counts the rest can hold.
constexpr int64_t kBackgroundBytes = 13 * 4;
// Seven fixed 4-byte fields plus five bytes for the name. Cells are left out because a map without
// rows or columns writes none.
constexpr int64_t kTilemapBytes = 8 * 4 + 1;
constexpr int64_t kSpriteBytes = 10 * 4;
constexpr int64_t kTileBytes = 13 * 4;
constexpr int64_t kLayerBytes = 14 * 4 + 1;

// A float written as a whole number, truncated toward zero (NaN and values
// beyond the range become 0 and the range's end).
int32_t Truncated(float v) {
  // NaN needs its own test because both range comparisons are false for it. The range tests must
  // come before the cast, which is undefined for a value an int32_t cannot hold. In range, 12.75
  // gives 12 and -3.7 gives -3.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return int32_t(v);
}

// A layer script slot as a number: a method value has none (-1); anything else
// is read as a 32-bit integer argument is (the low 32 bits of a number).
int32_t ScriptSlotNumber(const RValue& value) {
  if (RValue_Kind(&value) == VALUE_OBJECT) return -1;
  // The value is handed over as a one-entry argument list, read at index 0.
  return QkGetInt32(&value, 0);
}

// The effect slot as a number: an effect object or nothing is -1.
int32_t EffectSlotNumber(const RValue& value) {
  switch (RValue_Kind(&value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return RValue_ToInt32(&value);
    default:
      return -1;
  }
}

// An element waiting to be destroyed counts as gone, so it is not saved and cannot come back with
// a load.
bool Listed(const CLayerElementBase* e, int32_t kind) {
  return LayerElement_Kind(e->kind) == kind && !Layer_IsPendingDestroy(e);
}

// Calls fn for each listed element of one kind, in list order, and returns how many there were.
// CLayer::Save runs it twice per kind, first to count and then to write, so fn must not change the
// list or the filters: the count in front would no longer match the records behind it.
template <typename Fn>
int32_t ForEachOfKind(const CLayer& layer, int32_t kind, Fn fn) {
  int32_t n = 0;
  for (const CLayerElementBase* e = layer.elementHead; e != nullptr; e = e->next) {
    if (!Listed(e, kind)) continue;
    // A background element without its data block has nothing to write, and CLayer::Save
    // dereferences that pointer. Skipping it here keeps it out of the count as well.
    if (kind == LAYER_ELEMENT_BACKGROUND && static_cast<const CLayerBackgroundElement*>(e)->background == nullptr) {
      continue;
    }
    fn(e);
    ++n;
  }
  return n;
}

// No cell count is written: SavedLayer_Read works it out from width and height, so the condition
// for writing cells must stay the same on both sides.
void WriteTilemap(const CLayerTilemapElement& m, SaveWriter& out) {
  out.S32(m.tileset);
  out.Text(m.name);
  out.F32(m.x);
  out.F32(m.y);
  // The sizes as they are; the cells only when there are rows (and columns). A
  // map whose cells could not be made writes them empty, so the record keeps
  // its length.
  out.S32(m.width);
  out.S32(m.height);
  out.F32(m.animFrame);
  if (m.height > 0 && m.width > 0) {
    // Widened before multiplying, since two large 32-bit sizes can overflow an int: 70000 by 70000
    // is 4,900,000,000 cells.
    const int64_t n = int64_t(m.width) * m.height;
    for (int64_t i = 0; i < n; ++i) out.U32(m.cells != nullptr ? m.cells[i] : 0);
  }
  out.U32(m.tileMask);
}

// The current frame and animation time are not part of the record; LoadLayerFromSave starts both
// at 0.
void WriteSprite(const CLayerSpriteElement& s, SaveWriter& out) {
  out.S32(s.spriteIndex);
  out.F32(s.imageSpeed);
  out.S32(s.speedType);
  out.F32(s.xscale);
  out.F32(s.yscale);
  out.F32(s.angle);
  out.U32(s.blend & 0xFFFFFF);
  out.F32(s.alpha);
  out.F32(s.x);
  out.F32(s.y);
}

void WriteTile(const CLayerTileElement& t, SaveWriter& out) {
  out.Flag(t.tileVisible != 0);
  out.S32(t.backgroundIndex);
  out.F32(t.x);
  out.F32(t.y);
  out.S32(t.width);
  out.S32(t.height);
  out.F32(t.xscale);
  out.F32(t.yscale);
  // A whole number in the element but a float in the record, so it is exact only up to 16777216 in
  // size. LoadLayerFromSave turns it back with Truncated.
  out.F32(float(t.spare));
  out.U32(t.blend & 0xFFFFFF);
  out.F32(t.alpha);
  out.S32(t.left);
  out.S32(t.top);
}

// Limits an alpha to 0..1: 1.5 becomes 1 and -0.2 becomes 0. NaN would pass both comparisons
// unchanged, so it is caught first and becomes fully opaque.
float Unit(float v) { return std::isnan(v) ? 1.0f : (v < 0 ? 0.0f : (v > 1 ? 1.0f : v)); }

}  // namespace

// ---- views ----

void CView::Save(SaveWriter& out) const {
  const CView& view = *this;
  out.Flag(view.visible);
  // The view's position and size lose their fractions here: an xview of 100.75 is saved as 100 and
  // loads as 100.0. The angle keeps its fraction.
  out.S32(Truncated(view.xview));
  out.S32(Truncated(view.yview));
  out.S32(Truncated(view.wview));
  out.S32(Truncated(view.hview));
  out.S32(view.xport);
  out.S32(view.yport);
  out.S32(view.wport);
  out.S32(view.hport);
  out.F32(view.angle);
  out.S32(view.hborder);
  out.S32(view.vborder);
  out.S32(view.hspeed);
  out.S32(view.vspeed);
  out.S32(view.object);
  out.S32(view.surfaceId);
  out.S32(view.cameraId);
}

// Reads in exactly the order CView::Save writes. Fields are assigned as they are read, so after a
// false result the view no longer holds its earlier state.
bool CView::Load(SaveReader& in) {
  CView* view = this;
  view->visible = in.Flag();
  view->xview = float(in.S32());
  view->yview = float(in.S32());
  view->wview = float(in.S32());
  view->hview = float(in.S32());
  view->xport = in.S32();
  view->yport = in.S32();
  view->wport = in.S32();
  view->hport = in.S32();
  view->angle = in.F32();
  view->hborder = in.S32();
  view->vborder = in.S32();
  view->hspeed = in.S32();
  view->vspeed = in.S32();
  view->object = in.S32();
  view->surfaceId = in.S32();
  view->cameraId = in.S32();
  return in.ok();
}

// ---- layers ----

void CLayerBackgroundElement::Save(const LayerBackground& b, SaveWriter& out) {
  out.Flag(b.visible != 0);
  out.Flag(b.foreground != 0);
  out.S32(b.spriteIndex);
  out.Flag(b.htiled != 0);
  out.Flag(b.vtiled != 0);
  out.F32(b.xscale);
  out.F32(b.yscale);
  out.Flag(b.stretch != 0);
  // The mask leaves at most 16777215, so the signed conversion loses nothing; the reader converts
  // back and masks again.
  out.S32(int32_t(b.blend & 0xFFFFFF));
  out.F32(b.alpha);
  out.F32(b.imageIndex);
  out.F32(b.imageSpeed);
  out.S32(b.speedType);
}

// Writes the layer's own fields, then four groups of elements, each with its count in front. Any
// change to a field or to the group order needs the same change in SavedLayer_Read. Grouping by
// kind drops how elements of different kinds were interleaved, and element ids are not written at
// all.
void CLayer::Save(SaveWriter& out) const {
  const CLayer& layer = *this;
  out.S32(layer.id);
  out.Text(layer.name);
  out.S32(layer.depth);
  out.F32(layer.x);
  out.F32(layer.y);
  out.F32(layer.hspeed);
  out.F32(layer.vspeed);
  out.Flag(layer.visible != 0);
  out.Flag(layer.dynamic != 0);
  out.S32(ScriptSlotNumber(layer.scriptBegin));
  out.S32(ScriptSlotNumber(layer.scriptEnd));
  out.S32(EffectSlotNumber(layer.effect));
  out.S32(layer.shader);
  auto noop = [](const CLayerElementBase*) {};
  out.S32(ForEachOfKind(layer, LAYER_ELEMENT_BACKGROUND, noop));
  ForEachOfKind(layer, LAYER_ELEMENT_BACKGROUND, [&](const CLayerElementBase* e) {
    CLayerBackgroundElement::Save(*static_cast<const CLayerBackgroundElement*>(e)->background, out);
  });
  out.S32(ForEachOfKind(layer, LAYER_ELEMENT_TILEMAP, noop));
  ForEachOfKind(layer, LAYER_ELEMENT_TILEMAP,
                [&](const CLayerElementBase* e) { WriteTilemap(*static_cast<const CLayerTilemapElement*>(e), out); });
  out.S32(ForEachOfKind(layer, LAYER_ELEMENT_SPRITE, noop));
  ForEachOfKind(layer, LAYER_ELEMENT_SPRITE,
                [&](const CLayerElementBase* e) { WriteSprite(*static_cast<const CLayerSpriteElement*>(e), out); });
  out.S32(ForEachOfKind(layer, LAYER_ELEMENT_TILE, noop));
  ForEachOfKind(layer, LAYER_ELEMENT_TILE,
                [&](const CLayerElementBase* e) { WriteTile(*static_cast<const CLayerTileElement*>(e), out); });
}

// Fills a plain record and touches no room, so a broken section can be refused before anything is
// built from it. On false, out may be partly filled and must not be used.
bool SavedLayer_Read(SaveReader& in, SavedLayer* out) {
  out->id = in.S32();
  in.Text(&out->name);
  out->depth = in.S32();
  out->x = in.F32();
  out->y = in.F32();
  out->hspeed = in.F32();
  out->vspeed = in.F32();
  out->visible = in.Flag();
  out->dynamic = in.Flag();
  out->scriptBegin = in.S32();
  out->scriptEnd = in.S32();
  out->effect = in.S32();
  out->shader = in.S32();

  int32_t n = in.S32();
  // The count has to pass this check before it sizes the vector, so that a damaged number cannot
  // ask for more elements than the remaining data could hold. The other three groups do the same.
  if (!in.Count(n, kBackgroundBytes, "background element")) return false;
  out->backgrounds.resize(size_t(n));
  for (LayerBackground& b : out->backgrounds) {
    b.visible = in.Flag() ? 1 : 0;
    b.foreground = in.Flag() ? 1 : 0;
    b.spriteIndex = in.S32();
    b.htiled = in.Flag() ? 1 : 0;
    b.vtiled = in.Flag() ? 1 : 0;
    b.xscale = in.F32();
    b.yscale = in.F32();
    b.stretch = in.Flag() ? 1 : 0;
    b.blend = uint32_t(in.S32()) & 0xFFFFFF;
    b.alpha = Unit(in.F32());
    b.imageIndex = in.F32();
    b.imageSpeed = in.F32();
    b.speedType = in.S32();
  }

  n = in.S32();
  if (!in.Count(n, kTilemapBytes, "tilemap element")) return false;
  out->tilemaps.resize(size_t(n));
  for (SavedTilemap& m : out->tilemaps) {
    m.tileset = in.S32();
    in.Text(&m.name);
    m.x = in.F32();
    m.y = in.F32();
    m.width = in.S32();
    m.height = in.S32();
    m.animFrame = in.F32();
    // Stops before the sizes of a failed read are used to work out the cells.
    if (!in.ok()) return false;
    // Cells only when there are rows and columns; the sizes stay as written.
    if (m.height > 0 && m.width > 0) {
      // Divides instead of multiplying, because width times height times four can exceed 64 bits.
      // With 400 bytes left and a width of 10 the limit is 400 / 4 / 10 = 10 rows, so a height of
      // 11 is refused. The width is above zero here, so the division is defined.
      if (int64_t(m.height) > int64_t(in.Remaining()) / 4 / m.width) {
        return in.Fail("impossible tilemap of " + std::to_string(m.width) + " by " + std::to_string(m.height) +
                       " cells");
      }
      m.cells.resize(size_t(int64_t(m.width) * m.height));
      for (uint32_t& cell : m.cells) cell = in.U32();
    }
    m.tileMask = in.U32();
  }

  n = in.S32();
  if (!in.Count(n, kSpriteBytes, "sprite element")) return false;
  out->sprites.resize(size_t(n));
  for (SavedSprite& s : out->sprites) {
    s.sprite = in.S32();
    s.imageSpeed = in.F32();
    s.speedType = in.S32();
    s.xscale = in.F32();
    s.yscale = in.F32();
    s.angle = in.F32();
    s.blend = in.U32() & 0xFFFFFF;
    s.alpha = Unit(in.F32());
    s.x = in.F32();
    s.y = in.F32();
  }

  n = in.S32();
  if (!in.Count(n, kTileBytes, "tile element")) return false;
  out->tiles.resize(size_t(n));
  for (SavedTile& t : out->tiles) {
    t.visible = in.Flag();
    t.background = in.S32();
    t.x = in.F32();
    t.y = in.F32();
    t.width = in.S32();
    t.height = in.S32();
    t.xscale = in.F32();
    t.yscale = in.F32();
    t.spare = in.F32();
    t.blend = in.U32() & 0xFFFFFF;
    t.alpha = Unit(in.F32());
    t.left = in.S32();
    t.top = in.S32();
  }
  // The background, sprite and tile loops do not test the reader themselves; data that ends inside
  // them is reported here.
  return in.ok();
}

int64_t SavedLayer_MinBytes() { return kLayerBytes; }

namespace {

// Gives the element a fresh id, since the record has none, and links it to the layer before the
// optional start.
void Link(CRoom* room, CLayer* layer, CLayerElementBase* element, bool start) {
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
  if (start) room->StartElement(layer, element);
}

}  // namespace

// Builds a live layer in this room from a record and returns it. Values are taken over unchecked,
// so the record should come from a successful SavedLayer_Read, which has limited the alphas and
// checked the cell counts. With start false the elements are linked but not started.
CLayer* CRoom::LoadLayerFromSave(const SavedLayer& saved, bool start) {
  CLayer* layer = g_LayerPool.Alloc();
  layer->id = saved.id;
  layer->SetName(saved.name.empty() ? nullptr : saved.name.c_str());
  layer->depth = saved.depth;
  layer->x = saved.x;
  layer->y = saved.y;
  layer->hspeed = saved.hspeed;
  layer->vspeed = saved.vspeed;
  layer->visible = saved.visible ? 1 : 0;
  layer->dynamic = saved.dynamic ? 1 : 0;
  RValue script;
  // Scripts come back as plain numbers. A slot that held a method value was saved as -1, so the
  // method itself is not restored.
  RValue_SetReal(&script, saved.scriptBegin);
  layer->SetScriptBegin(script);
  RValue_SetReal(&script, saved.scriptEnd);
  layer->SetScriptEnd(script);
  // Runs once both script slots are filled.
  Layer_PrepareScriptHost(layer);
  RValue effect;
  // The effect is stored as a 32-bit integer, unlike the scripts, which are stored as reals. An
  // effect object was saved as -1 and is not rebuilt.
  effect.i32 = saved.effect;
  effect.flags = 0;
  effect.kind = VALUE_INT32;
  layer->SetEffect(effect);
  layer->shader = saved.shader;
  // The layer's own fields are complete before it enters the room, and its elements are linked
  // only afterwards.
  InsertLayer(layer);

  for (const LayerBackground& b : saved.backgrounds) {
    CLayerBackgroundElement* e = Layer_NewBackgroundElement();
    auto* background = static_cast<LayerBackground*>(MemoryManager::Alloc(sizeof(LayerBackground), kLayerTag, __LINE__, false));
    // If the allocation fails, the element is still linked but has no data; ForEachOfKind then
    // leaves it out of a later save.
    if (background != nullptr) *background = b;
    e->background = background;
    Link(this, layer, e, start);
  }
  for (const SavedTilemap& m : saved.tilemaps) {
    CLayerTilemapElement* e = Layer_NewTilemapElement();
    e->tileset = m.tileset;
    // The element needs its own copy, as the text in the record lasts only as long as the record.
    // An empty name becomes null.
    e->name = m.name.empty() ? nullptr : EngineString_Dup(m.name.c_str(), kLayerTag, __LINE__);
    e->x = m.x;
    e->y = m.y;
    e->animFrame = m.animFrame;
    if (!m.cells.empty()) {
      // Four bytes per cell: a map of 20 by 15 has 300 cells and takes 1200 bytes.
      e->cells = static_cast<uint32_t*>(MemoryManager::Alloc(m.cells.size() * 4, kLayerTag, __LINE__, false));
      if (e->cells != nullptr) std::memcpy(e->cells, m.cells.data(), m.cells.size() * 4);
    }
    // Without the cells it was saved with (none, or no memory for them) the map
    // keeps its size and no cells: its cell builtins say it is corrupted.
    e->width = m.width;
    e->height = m.height;
    e->tileMask = m.tileMask;
    Link(this, layer, e, start);
  }
  for (const SavedSprite& s : saved.sprites) {
    CLayerSpriteElement* e = Layer_NewSpriteElement();
    e->spriteIndex = s.sprite;
    e->imageSpeed = s.imageSpeed;
    e->speedType = s.speedType;
    e->xscale = s.xscale;
    e->yscale = s.yscale;
    e->angle = s.angle;
    e->blend = s.blend;
    e->alpha = s.alpha;
    e->x = s.x;
    e->y = s.y;
    // The record has no frame or time, so the animation starts from its beginning.
    e->imageIndex = 0;
    e->animTime = 0;
    Link(this, layer, e, start);
  }
  for (const SavedTile& t : saved.tiles) {
    CLayerTileElement* e = Layer_NewTileElement();
    e->tileVisible = t.visible ? 1 : 0;
    e->backgroundIndex = t.background;
    e->x = t.x;
    e->y = t.y;
    e->width = t.width;
    e->height = t.height;
    e->xscale = t.xscale;
    e->yscale = t.yscale;
    // The record holds this as a float; Truncated also copes with NaN and values out of range.
    e->spare = Truncated(t.spare);
    e->blend = t.blend;
    e->alpha = t.alpha;
    e->left = t.left;
    e->top = t.top;
    Link(this, layer, e, start);
  }
  return layer;
}
