#include "runtime/debug/debugger_values.h"

#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/ref_string.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/variable_ids.h"

int32_t g_DebugNameLimit = 100000;

void Debug_WriteString(DebugOut& out, const char* text) { out.String(text); }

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
      out.S32(value->obj != nullptr ? value->obj->m_objectKind : 0);
      break;
    case VALUE_INT32: out.S32(value->i32); break;
    case VALUE_INT64:
    case VALUE_REF: out.U64(static_cast<uint64_t>(value->i64)); break;
    default: break;  // kinds without a payload, and the unset kind
  }
}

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

void Debug_WriteInstanceVariables(DebugOut& out, QkObjectBase* object, int32_t flag) {
  const uint32_t at = out.Position();
  out.U32(0);
  if (object == nullptr || flag != 1 || object->m_variables == nullptr) return;
  uint32_t count = 0;
  const VariableMap* map = object->m_variables;
  for (int32_t e = 0; e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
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

void Debug_WriteInstance(DebugOut& out, CInstance* i) {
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
  out.F32(sprite != nullptr ? float(sprite->width) * i->i_imagescalex : 0);
  out.F32(sprite != nullptr ? float(sprite->height) * i->i_imagescaley : 0);
  out.F32(sprite != nullptr ? float(sprite->originX) * i->i_imagescalex : 0);
  out.F32(sprite != nullptr ? float(sprite->originY) * i->i_imagescaley : 0);
  // The physics body's eighteen items: its figures are not read here.
  for (int k = 0; k < 18; k++) out.U32(0);
  out.U32(path != nullptr ? uint32_t(path->timelineIndex) : 0xFFFFFFFFu);
  out.U32((i->i_flags & INSTANCE_FLAG_TIMELINE_RUNNING) != 0 ? 1 : 0);
  out.F32(path != nullptr ? path->timelineSpeed : -1);
  out.F32(path != nullptr ? path->timelinePosition : -1);
  out.U32((i->i_flags & INSTANCE_FLAG_TIMELINE_LOOP) != 0 ? 1 : 0);
  RValue layer;
  layer.kind = VALUE_REAL;
  layer.flags = 0;
  layer.real = i->i_layerid;
  Debug_WriteValue(&layer, out);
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
  out.U32((i->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0 ? 2 : (ui ? 1 : 0));
  Debug_WriteInstanceVariables(out, i, 1);
}
