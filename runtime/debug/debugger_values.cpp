/*
 * Turns script values, objects and instances into the words the debugger reads, appending them to
 * a DebugOut. Debug_WriteValue is the base the other writers build on: a kind word, then a payload
 * whose form follows from the kind. Lists of variables reserve a count, write their entries and
 * patch the count afterwards, because skipped entries are known only after the walk. The instance
 * record carries no field names or tags, so the order and width of its writes are the format and
 * must change together with the reader.
 */
#include "runtime/debug/debugger_values.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_access.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/arguments.h"
#include "runtime/value/array_access.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/variable_ids.h"

// With the starting limit, id 99999 is sent as a bare id, while 100000 is sent as -1 followed by
// its name.
int32_t g_DebugNameLimit = 100000;

namespace {

constexpr int32_t kMaxPrototypeDepth = 64;

}  // namespace

void Debug_WriteString(DebugOut& out, const char* text) { out.String(text); }

// The kind word is sent whole, but the payload is chosen by its low 28 bits. Arrays, pointers and
// objects go out as addresses; their contents are not followed. A bool travels as a double, like a
// real.
void Debug_WriteValue(const RValue* value, DebugOut& out) {
  out.U32(value->kind);
  switch (value->kind & 0x0FFFFFFF) {
    case VALUE_REAL:
    case VALUE_BOOL: out.F64(value->real); break;
    case VALUE_STRING: out.String(value->str != nullptr ? value->str->text : nullptr); break;
    case VALUE_ARRAY: out.U64(reinterpret_cast<uintptr_t>(value->arr)); break;
    case VALUE_PTR: out.U64(reinterpret_cast<uintptr_t>(value->ptr)); break;
    case VALUE_OBJECT:
      out.U64(reinterpret_cast<uintptr_t>(value->obj));
      // The object's kind follows its address, with 0 for a null object, so the payload keeps the
      // same size.
      out.S32(value->obj != nullptr ? value->obj->m_objectKind : 0);
      break;
    case VALUE_INT32: out.S32(value->i32); break;
    case VALUE_INT64:
    case VALUE_REF: out.U64(static_cast<uint64_t>(value->i64)); break;
    default: break;  // kinds without a payload, and the unset kind
  }
}

// An instance is sent as its id alone. Anything else puts 0xFFFFFFFF in the id's place, which
// tells the reader that a full value follows; for null that is an unset value, a kind word with no
// payload.
void Debug_WriteObjectRef(DebugOut& out, QkObjectBase* object) {
  if (object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE) {
    out.U32(static_cast<uint32_t>(static_cast<CInstance*>(object)->i_id));
    return;
  }
  out.U32(0xFFFFFFFFu);
  RValue value;
  if (object != nullptr) {
    value.kind = VALUE_OBJECT;
    value.flags = 0;
    value.obj = object;
  } else {
    value.kind = VALUE_UNSET;
    value.flags = 0;
    value.bits = 0;
  }
  Debug_WriteValue(&value, out);
}

// Writes the variables an object holds itself, as stored, without running getters. With a null
// object, a flag other than 1 or no variable map, the reserved zero stays as the count and nothing
// follows it.
void Debug_WriteInstanceVariables(DebugOut& out, QkObjectBase* object, int32_t flag) {
  const uint32_t at = out.Position();
  out.U32(0);
  if (object == nullptr || flag != 1 || object->m_variables == nullptr) return;
  uint32_t count = 0;
  const VariableMap* map = object->m_variables;
  for (int32_t e = 0; e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    // Skipped entries write nothing and are not counted, so the count matches the entries that
    // follow it.
    if (entry.hash == 0 || entry.slot == nullptr || RValue_IsUnset(entry.slot)) continue;
    if (entry.id < g_DebugNameLimit) {
      out.S32(entry.id);
    } else {
      out.S32(-1);
      out.String(Variable_GetName(entry.id));
    }
    Debug_WriteValue(entry.slot, out);
    count++;
  }
  out.PatchU32(at, count);
}

// Walks from the object up its prototypes, nearest first. A name held at several levels is written
// and counted once for each level; nothing is merged here.
void Debug_WriteStructContents(DebugOut& out, QkObjectBase* object, int32_t flag) {
  const uint32_t at = out.Position();
  out.U32(0);
  if (object == nullptr || flag != 1) return;
  uint32_t count = 0;
  const QkObjectBase* instancePrototype = Instance_GetPrototype();
  // A prototype chain is short; the bound only guards against a damaged one.
  int32_t depth = 0;
  for (QkObjectBase* o = object; o != nullptr && depth < kMaxPrototypeDepth; o = o->m_prototype, ++depth) {
    // Skipping an object still moves on to its prototype, so members further up the chain are
    // reached.
    if (o == instancePrototype || o->m_variables == nullptr) continue;
    if (o->m_className != nullptr && std::strcmp(o->m_className, "[[Method]]") == 0) continue;
    const VariableMap* map = o->m_variables;
    for (int32_t e = 0; e < map->capacity; e++) {
      const VariableMapEntry& entry = map->entries[e];
      if (entry.hash == 0 || entry.slot == nullptr || RValue_IsUnset(entry.slot)) continue;
      out.String(Variable_GetName(entry.id));
      if (RValue_Kind(entry.slot) == VALUE_UNDEFINED) {
        Debug_WriteValue(entry.slot, out);
      } else {
        // An accessor's getter runs: its result is what the member reads as.
        RValue value;
        // Set before the read so that there is a valid value to free even when the read throws
        // before storing anything.
        RValue_SetUndefined(&value);
        try {
          RValue_GetIndexed(&value, entry.slot, nullptr, kArrayIndexWhole);
        } catch (...) {
          // A getter that throws shows the member as undefined.
          RValue_Free(&value);
          RValue_SetUndefined(&value);
        }
        Debug_WriteValue(&value, out);
        // The value written is a local result, not the slot itself, so it is released here after
        // each member.
        RValue_Free(&value);
      }
      count++;
    }
  }
  out.PatchU32(at, count);
}

namespace {

// The physics items of an instance record, as the instance's builtin variables
// read them; eighteen zero words without a body.
void WritePhysics(DebugOut& out, CInstance* i) {
  struct Item {
    const char* name;
    // Chooses how the word is sent: as a float, or as an integer for flags.
    bool isFloat;
  };
  static constexpr Item kItems[] = {
      {"phy_active", false},          {"phy_fixed_rotation", false}, {"phy_angular_velocity", true},
      {"phy_linear_velocity_x", true}, {"phy_linear_velocity_y", true}, {"phy_speed_x", true},
      {"phy_speed_y", true},          {"phy_position_x", true},      {"phy_position_y", true},
      {"phy_rotation", true},         {"phy_bullet", false},         {"phy_com_x", true},
      {"phy_com_y", true},            {"phy_dynamic", false},        {"phy_kinematic", false},
      {"phy_inertia", true},          {"phy_mass", true},            {"phy_sleeping", false},
  };
  // No count is sent with the items, so adding or removing one would shift every later field of
  // the instance record.
  static_assert(sizeof kItems / sizeof kItems[0] == 18);
  for (const Item& item : kItems) {
    double number = 0;
    // A name that is not found, or a read that fails, leaves the item at 0, the same as having no
    // body.
    if (i->i_physicsobject != nullptr) {
      RValue value;
      RValue_SetUndefined(&value);
      const int32_t id = Variable_FindId(item.name);
      if (id >= 0 && Variable_GetFromObject(i, id, kArrayIndexWhole, &value, false, false)) {
        number = RValue_ToReal(&value);
      }
      RValue_Free(&value);
      // NaN and infinities become 0, since converting them to an integer below would be undefined.
      if (!std::isfinite(number)) number = 0;
    }
    if (item.isFloat) {
      out.F32(float(number));
    } else {
      // The step through int64_t gives negative numbers a defined result: -1 becomes 0xFFFFFFFF,
      // where a direct conversion from double to uint32_t would be undefined.
      out.U32(uint32_t(int64_t(number)));
    }
  }
}

}  // namespace

// The instance must not be null. Writes a record that is fixed in layout up to the layer value;
// the values and variables at the end vary in length.
void Debug_WriteInstance(DebugOut& out, CInstance* i) {
  // The box is sent further down, so a stale one is recomputed before anything is written.
  if ((i->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) i->ComputeBoundingBox(true);
  const CSprite* sprite = Sprite_Get(i->i_spriteindex);
  const CPathAndTimeline* path = i->i_pathtimeline;
  out.U32(uint32_t(i->i_id));
  out.U32(uint32_t(i->i_objindex));
  for (float f : {i->i_x, i->i_y, i->i_direction, i->i_friction, i->i_gravity, i->i_gravitydir, i->i_hspeed,
                  i->i_vspeed, i->i_speed, i->i_xprevious, i->i_yprevious}) {
    out.F32(f);
  }
  out.U32(uint32_t(i->i_spriteindex));
  out.F32(i->i_imagealpha);
  out.F32(i->i_imageangle);
  out.U32(i->i_imageblend);
  out.F32(i->GetImageIndex());
  out.U32(uint32_t(i->GetImageNumber()));
  out.F32(i->i_imagespeed);
  out.F32(i->i_imagescalex);
  out.F32(i->i_imagescaley);
  // The timers are written without a count, so the reader must know how many there are.
  for (int32_t timer : i->i_timer) out.U32(uint32_t(timer));
  out.U32(path != nullptr ? uint32_t(path->pathIndex) : 0xFFFFFFFFu);
  out.F32(path != nullptr ? path->pathPosition : 0);
  out.F32(path != nullptr ? path->pathPositionPrevious : 0);
  out.U32(path != nullptr ? uint32_t(path->pathEndAction) : 0);
  out.F32(path != nullptr ? path->pathScale : 1);
  out.F32(path != nullptr ? path->pathSpeed : 0);
  out.F32(path != nullptr ? path->pathOrientation : 0);
  out.F32(i->i_xstart);
  out.F32(i->i_ystart);
  out.U32((i->i_flags & INSTANCE_FLAG_PERSISTENT) != 0 ? 1 : 0);
  out.F32(i->i_depth);
  out.U32((i->i_flags & INSTANCE_FLAG_VISIBLE) != 0 ? 1 : 0);
  out.S32(i->i_maskindex);
  out.U32((i->i_flags & INSTANCE_FLAG_SOLID) != 0 ? 1 : 0);
  // The box is kept left, top, right, bottom; sent top, bottom, left, right.
  out.F32(i->i_bbox[1]);
  out.F32(i->i_bbox[3]);
  out.F32(i->i_bbox[0]);
  out.F32(i->i_bbox[2]);
  // The scale's sign is kept: a sprite 32 wide at a scale of -2 is sent as -64.
  out.F32(sprite != nullptr ? float(sprite->width) * i->i_imagescalex : 0);
  out.F32(sprite != nullptr ? float(sprite->height) * i->i_imagescaley : 0);
  out.F32(sprite != nullptr ? float(sprite->originX) * i->i_imagescalex : 0);
  out.F32(sprite != nullptr ? float(sprite->originY) * i->i_imagescaley : 0);
  WritePhysics(out, i);
  out.U32(path != nullptr ? uint32_t(path->timelineIndex) : 0xFFFFFFFFu);
  out.U32((i->i_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0 ? 1 : 0);
  out.F32(path != nullptr ? path->timelineSpeed : -1);
  out.F32(path != nullptr ? path->timelinePosition : -1);
  out.U32((i->i_flags & INSTANCE_FLAG_TIMELINE_LOOP) != 0 ? 1 : 0);
  // What a script reading layer gets: a layer reference, -1 for a layer made
  // at run time for a depth.
  RValue layer;
  // If no getter is found, this unset value is sent as it is, a kind word alone.
  layer.kind = VALUE_UNSET;
  layer.flags = 0;
  layer.bits = 0;
  const int32_t layerVariable = BuiltinVariable_Find("layer");
  if (layerVariable >= 0 && g_BuiltinVariables[layerVariable].getter != nullptr) {
    g_BuiltinVariables[layerVariable].getter(i, INT32_MIN, &layer);
  }
  Debug_WriteValue(&layer, out);
  // The getter may have stored something that needs releasing. The sequence value below only
  // borrows the instance's pointer and is therefore not freed.
  RValue_Free(&layer);
  RValue sequence;
  sequence.flags = 0;
  if (i->i_sequenceinstance != nullptr) {
    sequence.kind = VALUE_OBJECT;
    sequence.obj = i->i_sequenceinstance;
  } else {
    sequence.kind = VALUE_UNDEFINED;
    sequence.bits = 0;
  }
  Debug_WriteValue(&sequence, out);
  const bool ui = (i->i_flags & INSTANCE_FLAG_UI_SPACE) != 0;
  out.U32(ui ? 1 : 0);
  // The GUI flag wins here: with both flags set the two words are 1 and 2, with the UI flag alone
  // 1 and 1, with neither 0 and 0.
  out.U32((i->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0 ? 2 : (ui ? 1 : 0));
  // The variables come last and bring their own count.
  Debug_WriteInstanceVariables(out, i, 1);
}
