#include "runtime/rollback/state/rollback_serializer.h"

#include <algorithm>
#include <cstring>

#include "runtime/builtins/method_builtins.h"
#include "runtime/rollback/state/instance_fields.h"
#include "runtime/rollback/state/instance_section.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/ref_string.h"

namespace Rollback {

namespace {

// The native object behind a curve, channel or point struct (null once it is gone).
template <typename T>
const T* NativeOf(QkObjectBase* object) {
  const auto* script = dynamic_cast<const SequenceScriptObject*>(object);
  return script != nullptr ? static_cast<const T*>(script->Native()) : nullptr;
}

void WritePointFields(StateWriter& out, const CCurvePoint* point) {
  for (float f : {point->posx, point->value, point->inX, point->inY, point->outX, point->outY}) out.F32(f);
}

}  // namespace

RollbackSerializer::RollbackSerializer(const std::vector<int32_t>& ids) {
  instanceMap_.reserve(ids.size());
  for (size_t i = 0; i < ids.size(); i++) instanceMap_.emplace_back(ids[i], static_cast<int32_t>(i));
  std::stable_sort(instanceMap_.begin(), instanceMap_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void RollbackSerializer::WriteInstance(StateWriter& out, CInstance* instance) {
  if (instance->i_flags & INSTANCE_FLAG_BBOX_DIRTY) instance->ComputeBoundingBox(false);
  // The fixed fields in one piece: flags, object and sprite, the drawing
  // fields, blend and mask, the motion fields, persistence and the alarms.
  constexpr size_t kFixedBytes = 4 * (3 + 9 + 2 + 18 + 1 + 12);
  uint8_t* at = out.Extend(kFixedBytes);
  const auto put = [&at](auto v) {
    memcpy(at, &v, sizeof v);
    at += sizeof v;
  };
  put(static_cast<uint32_t>(instance->i_flags & ~kUnsavedInstanceFlags));
  put(static_cast<int32_t>(instance->i_objindex));
  put(static_cast<int32_t>(instance->i_spriteindex));
  ForEachDrawingField(instance, [&](float* f) { put(*f); });
  put(static_cast<uint32_t>(instance->i_imageblend));
  put(static_cast<int32_t>(instance->i_maskindex));
  ForEachMotionField(instance, [&](float* f) { put(*f); });
  put(static_cast<int32_t>((instance->i_flags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0));
  for (int32_t alarm : instance->i_timer) put(alarm);
  const CPathAndTimeline* path = instance->i_pathtimeline;
  out.S32(path != nullptr ? 1 : 0);
  if (path != nullptr) {
    out.S32(path->pathIndex);
    out.F32(path->pathPosition);
    out.F32(path->pathPositionPrevious);
    out.F32(path->pathSpeed);
    out.F32(path->pathScale);
    out.F32(path->pathOrientation);
    out.S32(path->pathEndAction);
    out.F32(path->pathOriginX);
    out.F32(path->pathOriginY);
    out.S32(path->timelineIndex);
    out.F32(path->timelinePositionPrevious);
    out.F32(path->timelinePosition);
    out.F32(path->timelineSpeed);
  }
  out.S16(static_cast<int16_t>(instance->i_mousestate));
  out.F32(instance->i_lastframecount);
  // The count is patched once the variables are written.
  const size_t countAt = out.Position();
  out.S32(0);
  if (instance->m_variables == nullptr) return;
  int32_t count = 0;
  WriteVariables(out, instance, instance->m_variables, &count);
  out.PatchS32(countAt, count);
}

void RollbackSerializer::WriteVariables(StateWriter& out, CInstance* root, const VariableMap* map, int32_t* count) {
  // Objects nest inside records, so each level keeps lists of its own (a
  // deque: a deeper level's new lists move none of the others). Instances of
  // one object mostly hold the same names in the same map places: while the
  // ids come in the order the last map of the level gave, its sorted order and
  // its names serve again.
  if (levels_.size() <= depth_) levels_.emplace_back();
  Level& level = levels_[depth_];
  level.ids.clear();
  level.slots.clear();
  for (int32_t e = 0; map != nullptr && e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash != 0 && entry.slot != nullptr && !RValue_IsUnset(entry.slot)) {
      level.ids.push_back(entry.id);
      level.slots.push_back(entry.slot);
    }
  }
  if (level.ids != level.sortedFrom) {
    level.sortedFrom = level.ids;
    level.sorted.clear();
    for (size_t at = 0; at < level.ids.size(); at++) {
      const char* name = Variable_GetName(level.ids[at]);
      level.sorted.push_back({level.ids[at], static_cast<uint32_t>(at), name, name != nullptr ? strlen(name) : 0});
    }
    std::sort(level.sorted.begin(), level.sorted.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  }
  *count = static_cast<int32_t>(level.sorted.size());
  struct Deeper {
    size_t& depth;
    explicit Deeper(size_t& d) : depth(d) { depth++; }
    ~Deeper() { depth--; }  // also when a value raises an error
  } deeper(depth_);
  for (const Member& member : level.sorted) {
    const RValue& value = *level.slots[member.at];
    // (A number past the depth bound goes through WriteValue, which refuses it.)
    if (value.kind == VALUE_REAL && member.name != nullptr && valueDepth_ < kMaxValueDepth) {
      // The name and its NUL, the kind word and the number in one piece.
      uint8_t* at = out.Extend(member.length + 1 + 4 + 8);
      memcpy(at, member.name, member.length + 1);
      memcpy(at + member.length + 1, &value.kind, 4);
      memcpy(at + member.length + 5, &value.real, 8);
      continue;
    }
    // The name and its NUL.
    if (member.name != nullptr) {
      out.Raw(member.name, member.length + 1);
    } else {
      out.U8(0);
    }
    WriteValue(out, root, value);
  }
}

void RollbackSerializer::WriteValue(StateWriter& out, CInstance* root, const RValue& value) {
  // The reader refuses what nests deeper: nothing below is written, so neither
  // side recurses further.
  if (valueDepth_ >= kMaxValueDepth) {
    tooDeep_ = true;
    out.U32(VALUE_UNDEFINED);
    return;
  }
  struct Level {
    int32_t& depth;
    explicit Level(int32_t& d) : depth(d) { depth++; }
    ~Level() { depth--; }  // also when a value raises an error
  } level(valueDepth_);
  const uint32_t kind = value.kind & KIND_MASK;
  if (kind == VALUE_REF && !instanceMap_.empty()) {
    // Only the low 32 bits (the instance id) count; an id outside the section
    // reads back as undefined.
    const int32_t id = static_cast<int32_t>(value.i64 & 0xFFFFFFFF);
    auto it = std::upper_bound(instanceMap_.begin(), instanceMap_.end(), id,
                               [](int32_t key, const auto& entry) { return key < entry.first; });
    if (it == instanceMap_.begin() || (it - 1)->first != id) {
      out.U32(VALUE_UNDEFINED);
      return;
    }
    out.U32(value.kind);
    out.S32((it - 1)->second);
    return;
  }
  out.U32(value.kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      out.F64(value.real);
      return;
    case VALUE_STRING:
      out.String(value.str != nullptr ? value.str->text : nullptr);
      return;
    case VALUE_ARRAY:
      WriteArray(out, root, value.arr);
      return;
    case VALUE_PTR:
    case VALUE_INT64:
      out.U64(value.bits);
      return;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return;
    case VALUE_INT32:
      out.S32(value.i32);
      return;
    case VALUE_REF:
      out.S32(static_cast<int32_t>(value.i64 & 0xFFFFFFFF));
      return;
    case VALUE_OBJECT:
      WriteObject(out, root, value.obj);
      return;
    default:
      // The kind word stays: the reader takes it as a value without payload.
      Code_Error("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(value.kind),
                 RValue_GetKindName(&value));
      return;
  }
}

bool RollbackSerializer::WriteObjectMarker(StateWriter& out, CInstance* root, const void* object) {
  if (root != nullptr && object == static_cast<const QkObjectBase*>(root)) {
    out.U8(kRefRoot);
    return true;
  }
  auto it = written_.find(object);
  if (it != written_.end()) {
    out.U8(kRefWritten);
    out.S32(it->second);
    return true;
  }
  out.U8(kRefNew);
  out.S32(counter_);
  written_[object] = counter_++;
  return false;
}

void RollbackSerializer::WriteArray(StateWriter& out, CInstance* root, ArrayRef* array) {
  if (array == nullptr) {
    out.U8(kRefEmptyArray);
    out.S32(0);
    return;
  }
  const void* identity = array->owner != nullptr ? static_cast<const void*>(array->owner) : array;
  if (WriteObjectMarker(out, root, identity)) return;
  out.S32(array->length);
  for (int32_t i = 0; i < array->length; i++) WriteValue(out, root, array->items[i]);
}

void RollbackSerializer::WriteObject(StateWriter& out, CInstance* root, QkObjectBase* object) {
  out.S32(object == nullptr ? 1 : 0);
  if (object == nullptr) return;
  const int32_t kind = object->m_objectKind;
  out.S32(kind);
  if (CInstance* instance = Instance_Cast(object)) {
    // Instances are written by id only: their own records carry their state.
    out.S32(instance == root ? -1 : instance->i_id);
    out.S32(instance->i_objindex);
    return;
  }
  if (WriteObjectMarker(out, root, object)) return;
  switch (kind) {
    case OBJECT_KIND_SCRIPTREF: {
      RValue method;
      method.obj = object;
      method.flags = 0;
      method.kind = VALUE_OBJECT;
      out.S32(Method_GetIndex(&method));
      QkObjectBase* bound = Method_BoundSelf(reinterpret_cast<CScriptRef*>(object));
      out.S32(bound != nullptr ? 1 : 0);
      if (bound != nullptr) {
        RValue self;
        self.obj = bound;
        self.flags = 0;
        self.kind = VALUE_OBJECT;
        WriteValue(out, root, self);
      }
      break;
    }
    case kObjectKindAnimCurve:
      WriteAnimCurve(out, object);
      break;
    case kObjectKindAnimCurveChannel:
      WriteAnimCurveChannel(out, NativeOf<CAnimCurveChannel>(object));
      break;
    case kObjectKindCurvePoint:
      WriteCurvePoint(out, object);
      break;
    default:
      break;
  }
  const size_t countAt = out.Position();
  out.S32(0);
  if (object->m_variables == nullptr) return;
  int32_t count = 0;
  WriteVariables(out, root, object->m_variables, &count);
  out.PatchS32(countAt, count);
}

void RollbackSerializer::WriteAnimCurve(StateWriter& out, QkObjectBase* object) {
  const CAnimCurve* curve = NativeOf<CAnimCurve>(object);
  // A curve destroyed under its struct is written as an empty one.
  out.String(curve != nullptr ? curve->name.c_str() : "");
  out.S32(curve != nullptr ? static_cast<int32_t>(curve->channels.size()) : 0);
  out.S32(curve != nullptr && curve->fromGameData ? 1 : 0);
  if (curve == nullptr) return;
  for (const CAnimCurveChannel* channel : curve->channels) WriteAnimCurveChannel(out, channel);
}

void RollbackSerializer::WriteAnimCurveChannel(StateWriter& out, const CAnimCurveChannel* channel) {
  out.String(channel != nullptr ? channel->name.c_str() : "");
  out.S32(channel != nullptr ? channel->type : 0);
  out.S32(channel != nullptr ? channel->iterations : 0);
  out.S32(channel != nullptr ? static_cast<int32_t>(channel->points.size()) : 0);
  if (channel == nullptr) return;
  for (const CCurvePoint* point : channel->points) WritePointFields(out, point);
}

void RollbackSerializer::WriteCurvePoint(StateWriter& out, QkObjectBase* object) {
  static const CCurvePoint kNone;
  const CCurvePoint* point = NativeOf<CCurvePoint>(object);
  WritePointFields(out, point != nullptr ? point : &kNone);
}

bool Rollback_SerializeInstances(StateWriter& out, std::vector<int32_t>* ids) {
  const std::vector<CInstance*> instances = ManagedInstances();
  ids->clear();
  for (CInstance* i : instances) ids->push_back(i->i_id);
  RollbackSerializer serializer(*ids);
  out.S32(static_cast<int32_t>(instances.size()));
  for (CInstance* i : instances) serializer.WriteInstance(out, i);
  return !serializer.TooDeep();
}

}  // namespace Rollback
