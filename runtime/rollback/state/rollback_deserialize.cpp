#include "runtime/rollback/state/rollback_deserialize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/builtins/method_builtins.h"
#include "runtime/rollback/state/instance_fields.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"

namespace Rollback {

namespace {

void SetArray(RValue* out, ArrayRef* array) {
  out->arr = array;
  out->flags = 0;
  out->kind = VALUE_ARRAY;
}

void SetObject(RValue* out, QkObjectBase* object) {
  out->obj = object;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

// Least bytes of one entry of a variable list (a NUL and a kind word), of a
// channel body (a NUL and three s32) and of a point (six f32): counts that the
// bytes left cannot hold are refused before anything is made for them.
constexpr size_t kMinVariableBytes = 5;
constexpr size_t kMinChannelBytes = 13;
constexpr size_t kPointBytes = 24;

template <typename T>
T* NativeOf(QkObjectBase* object) {
  auto* script = dynamic_cast<SequenceScriptObject*>(object);
  return script != nullptr ? static_cast<T*>(script->Native()) : nullptr;
}

bool ReadCount(StateReader& in, int32_t* count, size_t minBytes, const char* what) {
  if (!in.S32(count)) return false;
  if (*count < 0 || static_cast<size_t>(*count) > in.Remaining() / minBytes) {
    return in.Fail("Saved state is damaged: " + std::to_string(*count) + " " + what + " do not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  return true;
}

}  // namespace

void RollbackDeserializer::Error(const char* message) { errors_.emplace_back(message); }

void RollbackDeserializer::Relocate(const RValue* from, RValue* place) {
  // Only a value read as an instance not made yet waits: an object value
  // without its object.
  if (pending_.empty() || from->kind != VALUE_OBJECT || from->obj != nullptr) return;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->slot != from) {
      ++it;
    } else if (place != nullptr) {
      (it++)->slot = place;
    } else {
      it = pending_.erase(it);
    }
  }
}

void RollbackDeserializer::WaitInMethod(const RValue* from, CScriptRef* method) {
  for (Pending& p : pending_) {
    if (p.slot != from) continue;
    p.slot = nullptr;
    p.method = method;
  }
}

RValue* RollbackDeserializer::SetMember(CInstance* instance, int32_t id, const RValue& value) {
  // Values that hold no reference are stored as they are; the rest are taken
  // with a reference of their own.
  switch (value.kind) {
    case VALUE_REAL:
      return instance->AddRealMemberById(id, value.real, 0);
    case VALUE_INT64:
      return instance->AddInt64MemberById(id, value.i64, 0);
    case VALUE_REF:
      return instance->AddRefMemberById(id, value.i64, 0);
    default:
      return instance->AddValueMemberById(id, &value, 0);
  }
}

bool RollbackDeserializer::ReadInstance(StateReader& in, CInstance* instance, bool isNew) {
  uint32_t flags = 0;
  int32_t objectIndex = 0, sprite = 0, mask = 0, persistent = 0, hasPath = 0;
  if (!in.U32(&flags) || !in.S32(&objectIndex) || !in.S32(&sprite)) return false;
  if (isNew && !Object_Exists(objectIndex)) {
    return in.Fail("Saved state is damaged: an instance of object " + std::to_string(objectIndex) +
                   ", which this game does not have.");
  }
  float drawing[9], motion[18];
  uint32_t blend = 0;
  int32_t timers[12] = {};
  const auto fixed = [&](auto get) {
    for (float& f : drawing) get(&f);
    get(&blend);
    get(&mask);
    for (float& f : motion) get(&f);
    get(&persistent);
    for (int32_t& t : timers) get(&t);
    get(&hasPath);
  };
  // The fields from the drawing ones to the path flag in one piece when the
  // bytes hold them all; otherwise one by one, so the error names the first
  // one missing.
  constexpr size_t kFixedBytes = 4 * (9 + 2 + 18 + 1 + 12 + 1);
  if (const uint8_t* at = in.Peek(kFixedBytes)) {
    fixed([&at](auto* v) {
      memcpy(v, at, sizeof *v);
      at += sizeof *v;
    });
    in.Skip(kFixedBytes);
  } else {
    fixed([&in](auto* v) { in.Raw(v, sizeof *v); });
    if (!in.Ok()) return false;
  }
  if (hasPath != 0 && hasPath != 1) return in.Fail("Saved state is damaged: path flag " + std::to_string(hasPath) + ".");
  CPathAndTimeline path;
  if (hasPath) {
    in.S32(&path.pathIndex);
    in.F32(&path.pathPosition);
    in.F32(&path.pathPositionPrevious);
    in.F32(&path.pathSpeed);
    in.F32(&path.pathScale);
    in.F32(&path.pathOrientation);
    in.S32(&path.pathEndAction);
    in.F32(&path.pathOriginX);
    in.F32(&path.pathOriginY);
    in.S32(&path.timelineIndex);
    in.F32(&path.timelinePositionPrevious);
    in.F32(&path.timelinePosition);
    in.F32(&path.timelineSpeed);
  }
  int16_t mouse = 0;
  float lastImageNumber = 0;
  int32_t count = 0;
  in.S16(&mouse);
  in.F32(&lastImageNumber);
  if (!ReadCount(in, &count, kMinVariableBytes, "variables")) return false;
  // Every variable is read before the instance changes, so a damaged record
  // leaves it as it was. Names stay in the state's bytes; the values' places
  // do not move while the list is read (instances they wait for point there).
  // The list is the reader's, kept from record to record.
  std::vector<Variable>& variables = variables_;
  variables.clear();
  variables.reserve(static_cast<size_t>(count));
  bool ok = true;
  for (int32_t v = 0; v < count && ok; v++) {
    variables.push_back({"", 0, -1, RValue()});
    Variable& variable = variables.back();
    RValue_SetUndefined(&variable.value);
    const auto place = static_cast<size_t>(v);
    if (place < known_.size() && in.SkipText(known_[place].first)) {
      variable.length = known_[place].first.text.size();
      variable.id = known_[place].second;
    } else {
      ok = in.Text(&variable.name, &variable.length);
    }
    // Numbers, most of what records hold, are read here; the rest by kind.
    const uint8_t* at = ok ? in.Peek(12) : nullptr;
    uint32_t kindWord = ~0u;
    if (at != nullptr) memcpy(&kindWord, at, 4);
    if (kindWord == VALUE_REAL) {
      memcpy(&variable.value.real, at + 4, 8);
      variable.value.flags = 0;
      variable.value.kind = VALUE_REAL;
      in.Skip(12);
    } else {
      ok = ok && ReadValue(in, instance, &variable.value);
    }
    if (ok && variable.length == 0) ok = in.Fail("Saved state is damaged: a variable has no name.");
  }
  if (!ok) {
    for (Variable& variable : variables) {
      Relocate(&variable.value, nullptr);
      RValue_Free(&variable.value);
    }
    variables.clear();
    return false;
  }

  // Binding to the object first: it sets flags from the object, which the
  // saved ones then replace.
  if (isNew) instance->SetObjectIndex(objectIndex, (flags & INSTANCE_FLAG_DEACTIVATED) == 0);
  instance->i_flags = (instance->i_flags & kUnsavedInstanceFlags) | (flags & ~kUnsavedInstanceFlags);
  if (persistent) {
    instance->i_flags |= INSTANCE_FLAG_PERSISTENT;
  } else {
    instance->i_flags &= ~INSTANCE_FLAG_PERSISTENT;
  }
  instance->i_spriteindex = sprite;
  int32_t k = 0;
  ForEachDrawingField(instance, [&](float* f) { *f = drawing[k++]; });
  instance->i_imageblend = blend;
  instance->i_maskindex = mask;
  k = 0;
  ForEachMotionField(instance, [&](float* f) { *f = motion[k++]; });
  std::copy(std::begin(timers), std::end(timers), instance->i_timer);
  if (hasPath) {
    if (instance->i_pathtimeline == nullptr) instance->i_pathtimeline = new CPathAndTimeline();
    const float position = path.pathPosition, previous = path.pathPositionPrevious;
    *instance->i_pathtimeline = path;
    instance->SetPathPosition(position);
    instance->SetPathPositionPrevious(previous);
  }
  instance->i_mousestate = static_cast<uint16_t>(mouse);
  instance->i_lastframecount = lastImageNumber;
  for (size_t v = 0; v < variables.size(); v++) {
    Variable& variable = variables[v];
    if (variable.id < 0) {
      if (v >= known_.size()) known_.emplace_back();
      known_[v] = {KnownText(std::string(variable.name, variable.length)), Variable_GetOrAddId(variable.name)};
      variable.id = known_[v].second;
    }
    Relocate(&variable.value, SetMember(instance, variable.id, variable.value));
    RValue_Free(&variable.value);
  }
  variables.clear();
  return true;
}

bool RollbackDeserializer::ReadValue(StateReader& in, CInstance* root, RValue* out) {
  RValue_SetUndefined(out);
  if (depth_ >= kMaxDepth) {
    return in.Fail("Saved state is damaged: values nest deeper than " + std::to_string(kMaxDepth) + ".");
  }
  struct Level {
    int32_t& depth;
    explicit Level(int32_t& d) : depth(d) { depth++; }
    ~Level() { depth--; }
  } level(depth_);
  uint32_t kindWord = 0;
  if (!in.U32(&kindWord)) return false;
  switch (kindWord & KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      double d = 0;
      if (!in.F64(&d)) return false;
      out->real = d;
      break;
    }
    case VALUE_STRING: {
      const char* text = nullptr;
      if (!in.Text(&text)) return false;
      RValue_SetString(out, text);
      return true;
    }
    case VALUE_ARRAY:
      return ReadArray(in, root, out);
    case VALUE_PTR:
    case VALUE_INT64: {
      uint64_t bits = 0;
      if (!in.U64(&bits)) return false;
      out->bits = bits;
      break;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      out->bits = 0;
      break;
    case VALUE_INT32: {
      int32_t v = 0;
      if (!in.S32(&v)) return false;
      out->bits = 0;
      out->i32 = v;
      break;
    }
    case VALUE_OBJECT:
      return ReadObject(in, root, out);
    case VALUE_REF: {
      int32_t v = 0;
      if (!in.S32(&v)) return false;
      if (!ids_.empty()) {
        const auto count = static_cast<int32_t>(ids_.size());
        if (v >= 0 && v < count) {
          v = ids_[static_cast<size_t>(v)];
        } else {
          char text[192];
          snprintf(text, sizeof text,
                   "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in [0, %d].",
                   v, count);
          Error(text);
        }
      }
      out->i64 = static_cast<int64_t>((static_cast<uint64_t>(kInstanceRefTag) << 32) | static_cast<uint32_t>(v));
      break;
    }
    default:
      // A kind the writer has no payload for: nothing more to read.
      Error("Invalid RValue in deserialisation.");
      return true;
  }
  // Pointer values never own what they point at once read back.
  out->flags = 0;
  out->kind = (kindWord & KIND_MASK) == VALUE_PTR ? VALUE_PTR : kindWord;
  return true;
}

bool RollbackDeserializer::ReadArray(StateReader& in, CInstance* root, RValue* out) {
  uint8_t marker = 0;
  int32_t number = 0;
  if (!in.U8(&marker)) return false;
  switch (marker) {
    case kRefWritten: {
      if (!in.S32(&number)) return false;
      auto it = arrays_.find(number);
      if (it == arrays_.end()) return in.Fail("RefID " + std::to_string(number) + " has no object (malformed input?).");
      RValue shared;
      SetArray(&shared, it->second);
      RValue_CopyNew(out, &shared);  // takes a share of the array
      return true;
    }
    case kRefNew:
      if (!in.S32(&number)) return false;
      SetArray(out, ArrayRef_Create());
      arrays_[number] = out->arr;
      return ReadArrayItems(in, root, out->arr);
    case kRefEmptyArray:
      SetArray(out, ArrayRef_Create());
      return ReadArrayItems(in, root, out->arr);
    default:
      // An array can never be the record's instance: marker 2 is damage too.
      return in.Fail("Invalid ReferenceKind " + std::to_string(marker) + " (malformed input?).");
  }
}

bool RollbackDeserializer::ReadArrayItems(StateReader& in, CInstance* root, ArrayRef* array) {
  int32_t length = 0;
  // Every item takes at least its 4-byte kind word.
  if (!ReadCount(in, &length, 4, "array items")) return false;
  if (length > 0 && !ArrayRef_Reserve(array, length)) return in.Fail("Out of memory reading a saved state.");
  for (int32_t i = 0; i < length; i++) {
    // The item is counted as soon as it starts, so a failure frees what was read.
    array->length = i + 1;
    RValue_SetUndefined(&array->items[i]);
    if (!ReadValue(in, root, &array->items[i])) return false;
  }
  return true;
}

bool RollbackDeserializer::ReadObject(StateReader& in, CInstance* root, RValue* out) {
  SetObject(out, nullptr);
  int32_t isNull = 0, objectKind = 0;
  if (!in.S32(&isNull)) return false;
  if (isNull != 0) return true;
  if (!in.S32(&objectKind)) return false;
  if (objectKind == OBJECT_KIND_INSTANCE) {
    int32_t id = 0, objectIndex = 0;
    if (!in.S32(&id) || !in.S32(&objectIndex)) return false;
    CInstance* instance = id == -1 ? root : CInstance_Find(id);
    if (instance != nullptr) {
      SetObject(out, instance);
    } else if (id != -1) {
      // It may be read later in the section.
      pending_.push_back({out, id, objectIndex});
    }
    return true;
  }
  if (ReadObjectMarker(in, root, out, objectKind) || !in.Ok()) return in.Ok();
  QkObjectBase* object = out->obj;
  bool ok = true;
  switch (objectKind) {
    case kObjectKindCurvePoint: {
      CCurvePoint point;
      ok = ReadCurvePoint(in, &point);
      if (auto* native = NativeOf<CCurvePoint>(object)) {
        native->posx = point.posx;
        native->value = point.value;
        native->inX = point.inX;
        native->inY = point.inY;
        native->outX = point.outX;
        native->outY = point.outY;
      }
      break;
    }
    case kObjectKindAnimCurveChannel: {
      CAnimCurveChannel scratch;
      auto* native = NativeOf<CAnimCurveChannel>(object);
      ok = ReadAnimCurveChannel(in, native != nullptr ? native : &scratch);
      break;
    }
    case kObjectKindAnimCurve: {
      CAnimCurve scratch;
      auto* native = NativeOf<CAnimCurve>(object);
      ok = ReadAnimCurve(in, native != nullptr ? native : &scratch);
      break;
    }
    default:
      break;
  }
  return ok && ReadVariables(in, root, object);
}

bool RollbackDeserializer::ReadObjectMarker(StateReader& in, CInstance* root, RValue* out, int32_t objectKind) {
  uint8_t marker = 0;
  int32_t number = 0;
  if (!in.U8(&marker)) return true;
  switch (marker) {
    case kRefNew:
      if (!in.S32(&number)) return true;
      if (objectKind == OBJECT_KIND_SCRIPTREF) {
        // A method's function and bound self come before its variables.
        if (!ReadMethod(in, root, out)) return true;
      } else {
        SetObject(out, CreateObjectOfKind(objectKind));
      }
      objects_[number] = out->obj;
      return false;
    case kRefWritten: {
      if (!in.S32(&number)) return true;
      auto it = objects_.find(number);
      if (it == objects_.end()) {
        in.Fail("RefID " + std::to_string(number) + " has no object (malformed input?).");
        return true;
      }
      SetObject(out, it->second);
      return true;
    }
    case kRefRoot:
      SetObject(out, root);
      return true;
    case kRefEmptyArray:
      SetObject(out, CreateObjectOfKind(objectKind));
      return false;
    default:
      in.Fail("Invalid ReferenceKind " + std::to_string(marker) + " (malformed input?).");
      return true;
  }
}

bool RollbackDeserializer::ReadMethod(StateReader& in, CInstance* root, RValue* out) {
  int32_t index = 0, bound = 0;
  if (!in.S32(&index) || !in.S32(&bound)) return false;
  RValue self;
  RValue_SetUndefined(&self);
  if (bound == 1 && !ReadValue(in, root, &self)) {
    Relocate(&self, nullptr);
    RValue_Free(&self);
    return false;
  }
  QkObjectBase* boundSelf = RValue_Kind(&self) == VALUE_OBJECT ? self.obj : nullptr;
  const bool waiting = bound == 1 && RValue_Kind(&self) == VALUE_OBJECT && self.obj == nullptr &&
                       std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.slot == &self; });
  // Only numbers the running game knows make a method: others read as no object.
  RValue_SetUndefined(out);
  if (waiting) {
    // An instance whose record comes later: a method of its own (never the one
    // shared by unbound uses of the index), bound when that record is read.
    Method_ForIndex(*out, index, root != nullptr ? static_cast<QkObjectBase*>(root) : Struct_New());
    if (Method_IsMethod(out)) {
      CScriptRef* method = reinterpret_cast<CScriptRef*>(out->obj);
      Method_SetBoundSelf(method, nullptr);
      WaitInMethod(&self, method);
    }
  } else {
    Method_ForIndex(*out, index, boundSelf);
  }
  // A self that is not an object leaves the method unbound.
  Relocate(&self, nullptr);
  RValue_Free(&self);
  if (!Method_IsMethod(out)) SetObject(out, nullptr);
  return true;
}

QkObjectBase* RollbackDeserializer::CreateObjectOfKind(int32_t objectKind) {
  switch (objectKind) {
    case OBJECT_KIND_STRUCT: {
      QkObjectBase* object = Struct_New();
      object->m_className = "___struct___";
      return object;
    }
    // Curves read back belong to their struct and stay out of the curve table:
    // every load would otherwise list one more curve for good.
    case kObjectKindAnimCurve:
      return SequenceScript_Wrap(new CAnimCurve(), true);
    case kObjectKindAnimCurveChannel:
      return SequenceScript_Wrap(new CAnimCurveChannel(), true);
    case kObjectKindCurvePoint:
      return SequenceScript_Wrap(new CCurvePoint(), true);
    default: {
      char text[96];
      snprintf(text, sizeof text, "No idea how to create OBJECT_KIND=%d.", objectKind);
      Error(text);
      return nullptr;
    }
  }
}

bool RollbackDeserializer::ReadVariables(StateReader& in, CInstance* root, QkObjectBase* object) {
  int32_t count = 0;
  if (!ReadCount(in, &count, kMinVariableBytes, "members")) return false;
  for (int32_t m = 0; m < count; m++) {
    const char* name = "";
    RValue value;
    RValue_SetUndefined(&value);
    bool ok = in.Text(&name) && ReadValue(in, root, &value);
    if (ok && *name == '\0') ok = in.Fail("Saved state is damaged: a member has no name.");
    // The object is reachable from the value being read, so what was read so
    // far stays with it even when reading stops here.
    RValue* place = ok && object != nullptr ? object->AddValueMember(name, &value, 0) : nullptr;
    Relocate(&value, place);
    RValue_Free(&value);
    if (!ok) return false;
  }
  return true;
}

bool RollbackDeserializer::ReadAnimCurve(StateReader& in, CAnimCurve* curve) {
  std::string name;
  int32_t count = 0, flag = 0;
  if (!in.String(&name) || !ReadCount(in, &count, kMinChannelBytes, "channels") || !in.S32(&flag)) return false;
  curve->name = name;
  curve->hasName = !name.empty();
  curve->fromGameData = flag != 0;
  for (int32_t c = 0; c < count; c++) {
    auto* channel = new CAnimCurveChannel();
    curve->channels.push_back(channel);  // the curve owns it, read or not
    if (!ReadAnimCurveChannel(in, channel)) return false;
  }
  curve->SetDirty();
  return true;
}

bool RollbackDeserializer::ReadAnimCurveChannel(StateReader& in, CAnimCurveChannel* channel) {
  std::string name;
  int32_t type = 0, iterations = 0, count = 0;
  if (!in.String(&name) || !in.S32(&type) || !in.S32(&iterations) || !ReadCount(in, &count, kPointBytes, "points")) {
    return false;
  }
  channel->name = name;
  channel->hasName = !name.empty();
  channel->type = type;
  channel->iterations = iterations;
  for (int32_t p = 0; p < count; p++) {
    auto* point = new CCurvePoint();
    channel->AddPoint(point);  // the channel owns it, read or not
    if (!ReadCurvePoint(in, point)) return false;
  }
  channel->ClearSamples();
  channel->SetDirty();
  return true;
}

bool RollbackDeserializer::ReadCurvePoint(StateReader& in, CCurvePoint* point) {
  return in.F32(&point->posx) && in.F32(&point->value) && in.F32(&point->inX) && in.F32(&point->inY) &&
         in.F32(&point->outX) && in.F32(&point->outY);
}

void RollbackDeserializer::ResolvePendingInstances() {
  for (const Pending& p : pending_) {
    if (CInstance* instance = CInstance_Find(p.id)) {
      if (p.method != nullptr) {
        Method_SetBoundSelf(p.method, instance);
      } else {
        SetObject(p.slot, instance);
      }
      continue;
    }
    const char* name = Object_GetName(p.objectIndex);
    char text[256];
    snprintf(text, sizeof text, "Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
             p.objectIndex, name != nullptr ? name : "<undefined>");
    Error(text);
  }
  pending_.clear();
}

void RollbackDeserializer::RaiseErrors(const StateReader& in) const {
  for (const std::string& message : errors_) Code_ErrorText(message.c_str());
  if (!in.Ok()) Code_ErrorText(in.Error().c_str());
}

}  // namespace Rollback
