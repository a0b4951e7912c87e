/*
 * Builds the nested struct that room_get_info returns. F_RoomGetInfo reads the options, chooses
 * the room record and makes the root struct, then the Add functions fill one child struct each,
 * going down from layers to elements to tiles. They write through Node, which takes member ids
 * from g_KeyIds, so ResolveKeys has to run before the first member is added. Each child is
 * attached to its parent before it is filled, which keeps it reachable from the root during later
 * allocations. The room itself is only read.
 */
#include "runtime/run/builtins/room_info_builtins.h"

#include <cmath>
#include <cstdint>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/object_def.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace {

// Every key the struct tree uses, resolved to variable ids once per name table.
#define ROOM_INFO_KEYS(X)                                                                                      \
  X(width) X(height) X(persistent) X(creationCode) X(physicsWorld) X(physicsGravityX) X(physicsGravityY)      \
  X(physicsPixToMeters) X(enableViews) X(clearViewportBackground) X(views) X(layers) X(instances) X(visible)  \
  X(xview) X(yview) X(wview) X(hview) X(xport) X(yport) X(wport) X(hport) X(hborder) X(vborder) X(hspeed)     \
  X(vspeed) X(object) X(cameraID) X(id) X(name) X(depth) X(xoffset) X(yoffset) X(beginScript) X(endScript)    \
  X(effect) X(effectEnabled) X(effectToBeEnabled) X(shaderID) X(effectInfo) X(elements) X(singleLayerOnly)     \
  X(effectParams) X(values) X(type) X(sprite_index) X(htiled) X(vtiled) X(xscale) X(yscale) X(stretch)         \
  X(blendColour) X(blendAlpha) X(image_index) X(image_speed) X(speed_type) X(inst_id) X(image_xscale)          \
  X(image_yscale) X(image_angle) X(image_blend) X(image_alpha) X(x) X(y) X(data_mask) X(tileset_index)         \
  X(tiles) X(ps) X(angle) X(blend) X(alpha) X(xo) X(yo) X(seq_id) X(speedType) X(head_position)                \
  X(font_index) X(xorigin) X(yorigin) X(origin) X(text) X(h_align) X(v_align) X(char_spacing) X(line_spacing)  \
  X(frame_width) X(frame_height) X(wrap) X(wrap_mode) X(object_index) X(creation_code) X(pre_creation_code)    \
  X(colour)

// The enum and kKeyNames are expanded from the same list, so a key's value is also its position in
// the name table: width comes first, so k_width is 0 and kKeyNames[0] is "width". A new key goes
// into the list alone, and both follow.
enum Key : int32_t {
#define ROOM_INFO_ENUM(k) k_##k,
  ROOM_INFO_KEYS(ROOM_INFO_ENUM)
#undef ROOM_INFO_ENUM
      kKeyCount
};

constexpr const char* kKeyNames[kKeyCount] = {
#define ROOM_INFO_NAME(k) #k,
    ROOM_INFO_KEYS(ROOM_INFO_NAME)
#undef ROOM_INFO_NAME
};

// Valid for the name table whose generation is in g_KeyGeneration; after a change of generation
// the ids may stand for other names.
int32_t g_KeyIds[kKeyCount];
uint32_t g_KeyGeneration = 0;
// Needed beside the generation, because the initial 0 could equal a real generation and the
// unfilled ids would then be taken as resolved.
bool g_KeysResolved = false;

void ResolveKeys() {
  // The usual case, one comparison per call; the loop over all keys runs on first use and after
  // the name table has changed.
  if (g_KeysResolved && g_KeyGeneration == Variable_IdsGeneration()) return;
  for (int32_t k = 0; k < kKeyCount; ++k) g_KeyIds[k] = Variable_GetOrAddId(kKeyNames[k]);
  g_KeyGeneration = Variable_IdsGeneration();
  g_KeysResolved = true;
}

// Tag in the upper half, index in the lower. The casts to uint32_t stop a negative index from
// spreading into the tag: tag 0x01000009 with index -1 gives 0x01000009FFFFFFFF.
int64_t RefBits(int32_t tag, int32_t index) { return int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index)); }

constexpr int32_t kTagSequence = 0x01000009;
constexpr int32_t kTagParticleSystem = 0x0100000B;
constexpr int32_t kTagFont = 0x01000006;
// Follow targets above this are instance ids, at or below it object indices.
constexpr int32_t kLastObjectTarget = 99999;

// One struct of the tree: members are added by key, in the order called.
class Node {
 public:
  // Holds a bare pointer and owns nothing; the struct lives through the parent it is attached to.
  // Copies of a Node write to the same struct, which is why the Add functions can take one by
  // value.
  explicit Node(QkObjectBase* object) : m_object(object) {}
  QkObjectBase* object() const { return m_object; }
  // The number is stored as a double, exact for whole values up to 2^53. Tile cells do not pass
  // through here; AddTiles stores them as 64-bit integers. Like the other adders it returns the
  // same Node, so calls can be chained.
  Node& Int(Key k, int64_t v) {
    m_object->AddRealMemberById(g_KeyIds[k], double(v), 0);
    return *this;
  }
  Node& Real(Key k, double v) {
    m_object->AddRealMemberById(g_KeyIds[k], v, 0);
    return *this;
  }
  // A float field truncated toward zero, stored as a whole number.
  Node& Trunc(Key k, float v) { return Int(k, std::isfinite(v) ? Real_ToInt64(v) : 0); }
  Node& Bool(Key k, bool v) {
    m_object->AddBoolMemberById(g_KeyIds[k], v, 0);
    return *this;
  }
  Node& Text(Key k, const char* v) {
    // A null pointer is stored as an empty string, so the member exists in either case.
    m_object->AddStringMemberById(g_KeyIds[k], v != nullptr ? v : "", 0);
    return *this;
  }
  Node& Ref(Key k, int32_t tag, int32_t index) {
    m_object->AddRefMemberById(g_KeyIds[k], RefBits(tag, index), 0);
    return *this;
  }
  // A child struct stored at once, so that it is reachable while it is filled.
  Node Child(Key k) {
    QkObjectBase* child = Struct_New();
    RValue v;
    v.obj = child;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    m_object->AddValueMemberById(g_KeyIds[k], &v, 0);
    return Node(child);
  }
  // A list of n entries: the number 0 when empty, else an array of that length.
  ArrayRef* List(Key k, int32_t n) {
    // The value starts as the number 0 and is replaced only when n is positive. The caller gets
    // null for an empty list and must test for it before filling; a script sees 0 there, not an
    // array of length 0.
    RValue list;
    RValue_SetReal(&list, 0);
    ArrayRef* a = n > 0 ? Array_NewValue(&list, n) : nullptr;
    // Stored before the local value is freed. The pointer returned stays usable because the member
    // holds the array from here on, so the two steps must not be swapped.
    m_object->AddValueMemberById(g_KeyIds[k], &list, 0);
    RValue_Free(&list);
    return a;
  }

 private:
  QkObjectBase* m_object;
};

// Puts the new struct into slot i before handing it back, so it is reachable while the caller
// fills it. The list must not be null and i must lie within its length.
Node Element(ArrayRef* list, int32_t i) {
  QkObjectBase* child = Struct_New();
  RValue v;
  v.obj = child;
  v.flags = 0;
  v.kind = VALUE_OBJECT;
  ArrayRef_StoreCopy(list, i, &v);
  return Node(child);
}

// Code index 7 is reported as 100007, and no code as -1. CodeSlotId goes through the same rule, so
// a slot without code gives -1 as well.
int32_t CodeId(const CCode* code) { return code != nullptr ? 100000 + code->m_codeIndex : -1; }
int32_t CodeSlotId(int32_t slot) { return CodeId(Code_Get(slot)); }

// The function index of a callable value (a method, or a number or script
// reference naming a function), else -1.
int32_t FunctionIndex(const RValue& value) {
  // Asked first, so that a number which names no function comes back as -1 and not as itself.
  if (!Code_IsCallable(&value)) return -1;
  if (RValue_Kind(&value) == VALUE_OBJECT) return Method_GetIndex(&value);
  return RValue_ToInt32(&value);
}

// The effect value gives a function index only when it is a method.
int32_t EffectFunctionIndex(const RValue& value) {
  const RValue* v = &value;
  // The object kind is checked before the value is treated as a method. A plain number therefore
  // gives -1 here, even one that FunctionIndex would accept.
  if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr || v->obj->m_objectKind != OBJECT_KIND_SCRIPTREF) return -1;
  return Method_GetIndex(v);
}

// Counted ahead of the walk that fills the list, because the array is created at its final length.
// CountElements does the same for one layer.
int32_t CountLayers(const CRoom* room) {
  int32_t n = 0;
  for (const CLayer* l = room->layerHead; l != nullptr; l = l->next) ++n;
  return n;
}

int32_t CountElements(const CLayer* layer) {
  int32_t n = 0;
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) ++n;
  return n;
}

void AddView(Node v, const CView& view) {
  // The same field names either an object or an instance, and the size of the number decides which
  // tag it gets: 12 becomes an object reference, 100003 an instance reference. A negative value
  // falls on the object side.
  const int32_t target = view.object;
  v.Bool(k_visible, view.visible)
      .Real(k_xview, view.xview)
      .Real(k_yview, view.yview)
      .Real(k_wview, view.wview)
      .Real(k_hview, view.hview)
      .Int(k_xport, view.xport)
      .Int(k_yport, view.yport)
      .Int(k_wport, view.wport)
      .Int(k_hport, view.hport)
      .Int(k_hborder, view.hborder)
      .Int(k_vborder, view.vborder)
      .Int(k_hspeed, view.hspeed)
      .Int(k_vspeed, view.vspeed)
      .Ref(k_object, target <= kLastObjectTarget ? world_ref::kObject : world_ref::kInstance, target)
      .Int(k_cameraID, view.cameraId);
}

void AddEffectInfo(Node info, const LayerEffectInfo& effect) {
  info.Text(k_name, effect.typeName).Bool(k_singleLayerOnly, effect.affectsSingleLayer != 0);
  // Null when there are no parameters, in which case the loop ends at once and effect.params is
  // not read.
  ArrayRef* params = info.List(k_effectParams, effect.paramCount);
  for (int32_t p = 0; params != nullptr && p < effect.paramCount; ++p) {
    const LayerEffectParam& param = effect.params[p];
    Node node = Element(params, p);
    node.Text(k_name, param.name);
    ArrayRef* values = node.List(k_values, param.valueCount);
    for (int32_t i = 0; values != nullptr && i < param.valueCount; ++i) {
      RValue v;
      // Starts as 0, so a parameter without stored values, or of a type not listed below, still
      // fills its array to the full count with zeros.
      RValue_SetReal(&v, 0);
      if (param.values != nullptr) {
        // The type tells how wide the entries behind param.values are, and a wrong cast would read
        // the wrong bytes. For i = 2, type 2 reads bytes 8 to 11, while type 3 reads byte 2 alone.
        switch (param.type) {
          case 1:
            RValue_SetReal(&v, static_cast<const float*>(param.values)[i]);
            break;
          case 2:
            v.i32 = static_cast<const int32_t*>(param.values)[i];
            v.flags = 0;
            v.kind = VALUE_INT32;
            break;
          case 3:
            v.real = static_cast<const uint8_t*>(param.values)[i] != 0 ? 1.0 : 0.0;
            v.flags = 0;
            v.kind = VALUE_BOOL;
            break;
          case 4: {
            const char* text = static_cast<char* const*>(param.values)[i];
            // The entries of this type are pointers and may be null one by one; those become empty
            // strings.
            RValue_SetString(&v, text != nullptr ? text : "");
            break;
          }
          default:
            break;
        }
      }
      ArrayRef_StoreCopy(values, i, &v);
      // The array has its own copy by now, so the local value is released on every turn. This
      // matters for the strings of type 4.
      RValue_Free(&v);
    }
  }
}

void AddTiles(Node node, const CLayerTilemapElement& map) {
  // Widened before the multiplication: 65536 by 65536 is 4294967296, which does not fit in 32 bits
  // and would wrap to a false small count. A width or height of zero or less counts as no cells.
  const int64_t count = map.width > 0 && map.height > 0 ? int64_t(map.width) * map.height : 0;
  // A map of no cells gets an empty list; so does one too large for an array.
  ArrayRef* tiles = node.List(k_tiles, count <= INT32_MAX ? int32_t(count) : 0);
  // The null test comes first, so the narrowed count is not used as a limit when the map was too
  // large for a list.
  for (int32_t i = 0; tiles != nullptr && i < int32_t(count); ++i) {
    RValue v;
    // A map with a size but no cell data is reported as all zeros at its full length. The value
    // keeps its whole bits as a 64-bit integer and owns no memory, so nothing is freed after the
    // store.
    v.i64 = map.cells != nullptr ? int64_t(map.cells[i]) : 0;
    v.flags = 0;
    v.kind = VALUE_INT64;
    ArrayRef_StoreCopy(tiles, i, &v);
  }
}

void AddElement(Node node, const CLayerElementBase* e, bool tileData) {
  // Left out entirely when the element has no name, so scripts cannot count on this member. The
  // layer name differs: it is present even when empty.
  if (e->name != nullptr) node.Text(k_name, e->name);
  // The stored kind is translated first, and both the reported type and the switch use the
  // translated one. The casts below depend on it, since each reads fields of a different element
  // class.
  const int32_t kind = LayerElement_Kind(e->kind);
  node.Int(k_id, e->id).Int(k_type, kind);
  switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: {
      const LayerBackground* b = static_cast<const CLayerBackgroundElement*>(e)->background;
      // Without its background record the element keeps just the members added above: id, type and
      // the name if there is one.
      if (b == nullptr) break;
      node.Bool(k_visible, b->visible != 0)
          .Ref(k_sprite_index, world_ref::kSprite, b->spriteIndex)
          .Bool(k_htiled, b->htiled != 0)
          .Bool(k_vtiled, b->vtiled != 0)
          .Real(k_xscale, b->xscale)
          .Real(k_yscale, b->yscale)
          .Bool(k_stretch, b->stretch != 0)
          .Int(k_blendColour, b->blend)
          .Real(k_blendAlpha, b->alpha)
          .Real(k_image_index, b->imageIndex)
          .Real(k_image_speed, b->imageSpeed)
          .Int(k_speed_type, b->speedType);
      break;
    }
    case LAYER_ELEMENT_INSTANCE:
      // Gives the instance's reference alone; placement and code come from the room's creation
      // list, written by AddInstance.
      node.Ref(k_inst_id, world_ref::kInstance, static_cast<const CLayerInstanceElement*>(e)->instanceId);
      break;
    case LAYER_ELEMENT_SPRITE: {
      const auto* s = static_cast<const CLayerSpriteElement*>(e);
      node.Ref(k_sprite_index, world_ref::kSprite, s->spriteIndex)
          .Real(k_image_index, s->imageIndex)
          .Real(k_image_speed, s->imageSpeed)
          .Int(k_speed_type, s->speedType)
          .Real(k_image_xscale, s->xscale)
          .Real(k_image_yscale, s->yscale)
          .Real(k_image_angle, s->angle)
          .Int(k_image_blend, s->blend)
          .Real(k_image_alpha, s->alpha)
          .Real(k_x, s->x)
          .Real(k_y, s->y);
      break;
    }
    case LAYER_ELEMENT_TILEMAP: {
      const auto* m = static_cast<const CLayerTilemapElement*>(e);
      node.Real(k_x, m->x)
          .Real(k_y, m->y)
          .Int(k_width, m->width)
          .Int(k_height, m->height)
          .Int(k_data_mask, m->tileMask)
          .Ref(k_tileset_index, world_ref::kTileset, m->tileset);
      // The size and tileset are reported either way; the option drops only the cell list, which
      // has width times height entries and can outweigh all the rest.
      if (tileData) AddTiles(node, *m);
      break;
    }
    case LAYER_ELEMENT_PARTICLES: {
      const auto* p = static_cast<const CLayerParticleElement*>(e);
      node.Real(k_x, p->x)
          .Real(k_y, p->y)
          .Ref(k_ps, kTagParticleSystem, p->systemAsset)
          .Real(k_xscale, p->xscale)
          .Real(k_yscale, p->yscale)
          .Real(k_angle, p->angle)
          .Int(k_blend, p->blend)
          .Real(k_alpha, p->alpha);
      break;
    }
    case LAYER_ELEMENT_TILE: {
      const auto* t = static_cast<const CLayerTileElement*>(e);
      node.Bool(k_visible, t->tileVisible != 0)
          .Ref(k_sprite_index, world_ref::kSprite, t->backgroundIndex)
          .Real(k_x, t->x)
          .Real(k_y, t->y)
          .Int(k_width, t->width)
          .Int(k_height, t->height)
          .Real(k_image_xscale, t->xscale)
          .Real(k_image_yscale, t->yscale)
          .Real(k_image_angle, float(t->spare))
          .Int(k_image_blend, t->blend)
          .Trunc(k_image_alpha, t->alpha)
          .Int(k_xo, t->left)
          .Int(k_yo, t->top);
      break;
    }
    case LAYER_ELEMENT_SEQUENCE: {
      const auto* s = static_cast<const CLayerSequenceElement*>(e);
      // Position and head position go through Trunc and are reported as whole numbers: 12.7 gives
      // 12, -12.7 gives -12, and a value that is not finite gives 0.
      node.Ref(k_seq_id, kTagSequence, s->sequenceIndex)
          .Real(k_image_speed, s->speedScale)
          .Int(k_speedType, s->speedType)
          .Real(k_image_xscale, s->xscale)
          .Real(k_image_yscale, s->yscale)
          .Real(k_image_angle, s->angle)
          .Int(k_image_blend, s->blend)
          .Trunc(k_image_alpha, s->alpha)
          .Trunc(k_x, s->x)
          .Trunc(k_y, s->y)
          .Trunc(k_head_position, s->headPosition);
      break;
    }
    case LAYER_ELEMENT_TEXT: {
      const auto* t = static_cast<const CLayerTextElement*>(e);
      // Both alignments share one number, horizontal in the lowest byte and vertical in the next:
      // 0x0102 is reported as h_align 2 and v_align 1.
      node.Real(k_x, t->x)
          .Real(k_y, t->y)
          .Ref(k_font_index, kTagFont, t->font)
          .Real(k_xscale, t->xscale)
          .Real(k_yscale, t->yscale)
          .Real(k_angle, t->angle)
          .Int(k_blend, t->blend)
          .Real(k_alpha, t->alpha)
          .Real(k_xorigin, t->xorigin)
          .Real(k_yorigin, t->yorigin)
          .Int(k_origin, t->origin)
          .Text(k_text, t->text)
          .Int(k_h_align, t->alignment & 0xFF)
          .Int(k_v_align, (t->alignment >> 8) & 0xFF)
          .Real(k_char_spacing, t->charSpacing)
          .Real(k_line_spacing, t->lineSpacing)
          .Real(k_frame_width, t->frameWidth)
          .Real(k_frame_height, t->frameHeight)
          .Bool(k_wrap, t->wrap != 0)
          .Int(k_wrap_mode, t->wrapMode);
      break;
    }
    // A kind not handled above is still listed, with the members common to all elements.
    default:
      break;
  }
}

void AddLayer(Node node, const CLayer& layer, bool elements, bool tileData) {
  // A begin or end script that is not callable shows up as -1, so the members exist on each layer.
  node.Int(k_id, layer.id)
      .Text(k_name, layer.name)
      .Int(k_depth, layer.depth)
      .Real(k_xoffset, layer.x)
      .Real(k_yoffset, layer.y)
      .Real(k_hspeed, layer.hspeed)
      .Real(k_vspeed, layer.vspeed)
      .Bool(k_visible, layer.visible != 0)
      .Int(k_beginScript, FunctionIndex(layer.scriptBegin))
      .Int(k_endScript, FunctionIndex(layer.scriptEnd))
      .Int(k_effect, EffectFunctionIndex(layer.effect))
      .Bool(k_effectEnabled, layer.effectEnabled != 0)
      .Bool(k_effectToBeEnabled, layer.effectRequested != 0)
      .Ref(k_shaderID, world_ref::kShader, layer.shader);
  // This member is added only when the layer has effect details, so its absence means there are
  // none.
  if (layer.effectInfo != nullptr) AddEffectInfo(node.Child(k_effectInfo), *layer.effectInfo);
  // Returns before the list is made. With the option off the elements member is absent, while a
  // layer without elements has it with the value 0.
  if (!elements) return;
  const int32_t n = CountElements(&layer);
  ArrayRef* list = node.List(k_elements, n);
  int32_t i = 0;
  // The list is null for an empty layer, and i < n keeps the walk within the array's length. The
  // order is that of the linked list.
  for (const CLayerElementBase* e = layer.elementHead; list != nullptr && e != nullptr && i < n; e = e->next) {
    AddElement(Element(list, i++), e, tileData);
  }
}

void AddInstance(Node node, const RoomInstanceEntry& entry) {
  // The object_index member carries the object's name, not its number. The definition is looked up
  // first, so an entry whose object does not exist gives an empty name.
  const char* objectName = Object_Get(entry.object) != nullptr ? Object_GetName(entry.object) : "";
  node.Int(k_x, entry.x)
      .Int(k_y, entry.y)
      .Text(k_object_index, objectName)
      .Int(k_creation_code, CodeSlotId(entry.creationCode))
      .Int(k_pre_creation_code, CodeSlotId(entry.preCreationCode))
      .Real(k_xscale, entry.xscale)
      .Real(k_yscale, entry.yscale)
      .Real(k_image_speed, entry.imageSpeed)
      .Int(k_image_index, entry.frame)
      .Int(k_colour, entry.colour)
      .Real(k_angle, entry.angle)
      .Ref(k_id, world_ref::kInstance, entry.id);
}

// An option argument: absent or undefined gives the default.
bool Option(int argc, RValue* args, int i, bool fallback) {
  // The count is compared first, because args[i] may be read only below it. Treating undefined as
  // absent lets a script skip an option and still set a later one, as in room_get_info(r,
  // undefined, false).
  if (i >= argc || RValue_Kind(&args[i]) == VALUE_UNDEFINED) return fallback;
  return QkGetBool(args, i);
}

const CRoom* ChooseRoom(int32_t index, bool live) {
  // A live request tries the running room, then a copy kept by Room_GetLive, and falls back to the
  // stored record when there is neither. It can thus return the same data as a request that is not
  // live.
  if (live) {
    if (index == g_CurrentRoomIndex && g_RunRoom != nullptr) return g_RunRoom;
    if (const CRoom* kept = Room_GetLive(index)) return kept;
  }
  return Room_Data(index);
}

void F_RoomGetInfo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Comes before any Node is used, since the members are added under the ids this fills in.
  ResolveKeys();
  const int32_t index = QkGetRef(args, 0, world_ref::kRoom, Room_Count(), nullptr, false, false);
  const bool views = Option(argc, args, 1, true);
  const bool instances = Option(argc, args, 2, true);
  const bool layers = Option(argc, args, 3, true);
  const bool elements = Option(argc, args, 4, true);
  const bool tileData = Option(argc, args, 5, true);
  const bool live = Option(argc, args, 6, false);
  // The index is checked against the room count once more before the lookup, so one outside the
  // range ends as a null room. The return below then leaves result as the caller set it.
  const CRoom* room = index >= 0 && index < Room_Count() ? ChooseRoom(index, live) : nullptr;
  if (room == nullptr) return;

  QkObjectBase* object = Struct_New();
  if (object == nullptr) return;
  // Stored in result before any member is added, so the struct already has a holder when the first
  // child is allocated.
  Result_SetObject(result, object);
  // Everything below hangs from this struct as soon as it is made.
  GCOwnerScope owner(object);
  Node info(object);
  // The room keeps a pointer to its creation code, so CodeId is used directly; the instance
  // entries keep slot numbers and go through CodeSlotId.
  info.Int(k_width, room->width)
      .Int(k_height, room->height)
      .Bool(k_persistent, room->persistent)
      .Int(k_creationCode, CodeId(room->creationCode))
      .Bool(k_physicsWorld, room->hasPhysicsWorld)
      .Int(k_physicsGravityX, room->gravityX)
      .Int(k_physicsGravityY, room->gravityY)
      .Real(k_physicsPixToMeters, room->pixelsToMetres)
      .Bool(k_enableViews, room->viewsEnabled)
      .Bool(k_clearViewportBackground, room->viewClear);
  // Switched off, the views member is missing altogether; the layers and instances options behave
  // the same way.
  if (views) {
    ArrayRef* list = info.List(k_views, 8);
    for (int32_t v = 0; list != nullptr && v < 8; ++v) {
      // An empty view slot falls back to the room's own storage for that number, so the list has
      // eight filled entries whichever slots are set.
      const CView* view = room->views[v] != nullptr ? room->views[v] : &room->viewStorage[v];
      AddView(Element(list, v), *view);
    }
  }
  if (layers) {
    const int32_t n = CountLayers(room);
    ArrayRef* list = info.List(k_layers, n);
    int32_t i = 0;
    for (const CLayer* l = room->layerHead; list != nullptr && l != nullptr && i < n; l = l->next) {
      AddLayer(Element(list, i++), *l, elements, tileData);
    }
  }
  if (instances) {
    const RoomInstanceEntries* entries = room->instanceEntries;
    int32_t n = 0;
    // Slots of the creation list can be null, and only filled ones are counted: five slots with
    // two of them null give an array of three, without gaps.
    for (int32_t i = 0; entries != nullptr && i < entries->count; ++i) n += entries->entries[i] != nullptr;
    ArrayRef* list = info.List(k_instances, n);
    // i walks the slots and out the array, so out falls behind at each null slot. A room without
    // entries has n = 0 and thus a null list, which stops the loop before entries is followed.
    for (int32_t i = 0, out = 0; list != nullptr && i < entries->count && out < n; ++i) {
      if (entries->entries[i] != nullptr) AddInstance(Element(list, out++), *entries->entries[i]);
    }
  }
}

// One argument is required, the room. The six options are read through Option, which checks the
// passed count itself.
const BuiltinRow kRows[] = {
    {"room_get_info", F_RoomGetInfo, 1},
};

}  // namespace

BuiltinGroup Room_InfoBuiltins() { return BuiltinGroup_Of(kRows); }
