/*
 * Encodes script values into a state's byte stream and builds them again from it. The writer walks
 * a value depth first and gives each array, struct and method a number when it first meets it;
 * later meetings write just that number. The reader follows the same field order, keeps a table
 * from number to rebuilt array or object, and checks counts, markers and positions before using
 * them. Both tables outlive a single call, so values that share contents must be read by one
 * reader in the order one writer wrote them. A false result ends the whole walk, with the reason
 * kept as an error text.
 */
#include "runtime/rollback/state/value_codec.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/builtins/method_builtins.h"
#include "runtime/script/array_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/ref_string.h"

namespace Rollback {

namespace {

// Supplies the name in Write's refusal message; a kind without a case here is reported as
// "unknown".
const char* KindName(uint32_t kind) {
  switch (kind) {
    case VALUE_VEC3: return "vec3";
    case VALUE_VEC4: return "vec4";
    case VALUE_VEC44: return "vec44";
    case VALUE_ACCESSOR: return "accessor";
    case VALUE_ITERATOR: return "iterator";
    case VALUE_OBJECT: return "struct";
    default: return "unknown";
  }
}

// Plain stores: nothing out held before is released and no share of the array is counted, so a
// caller that needs a share has to take it separately, as ReadArray does with RValue_CopyNew.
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

// Every entry of a member list takes at least a NUL and a kind word.
constexpr size_t kMinMemberBytes = 5;

}  // namespace

// Pairs each id with its position and sorts by id for the binary search in Write. The sort is
// stable so that equal ids stay in position order: ids {7, 5, 7} become (5,1), (7,0), (7,2). With
// an empty list Write stores references as raw ids instead of positions.
ValueWriter::ValueWriter(const std::vector<int32_t>& instanceIds) {
  instanceMap_.reserve(instanceIds.size());
  for (size_t i = 0; i < instanceIds.size(); i++) instanceMap_.emplace_back(instanceIds[i], static_cast<int32_t>(i));
  std::stable_sort(instanceMap_.begin(), instanceMap_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Returns false on the first value that has no encoding, and the callers pass that straight up.
// Bytes written until then, including the refused value's kind word, stay in the stream, so output
// after a false result is incomplete.
bool ValueWriter::Write(StateWriter& out, const RValue& value) {
  uint32_t kind = value.kind & KIND_MASK;
  if (kind == VALUE_REF && !instanceMap_.empty()) {
    // Only the low 32 bits (the instance id) count; an id outside the section
    // reads back as undefined.
    const int32_t id = static_cast<int32_t>(value.i64 & 0xFFFFFFFF);
    // Finds the first entry past id, so the one before it is the last entry with that id, if there
    // is one. For (5,1), (7,0), (7,2) and id 7 the search ends at the end of the list and position
    // 2 is written; for id 6 it stops at (7,0), and the entry before holds 5, so undefined is
    // written.
    auto it = std::upper_bound(instanceMap_.begin(), instanceMap_.end(), id,
                               [](int32_t key, const auto& entry) { return key < entry.first; });
    if (it == instanceMap_.begin() || (it - 1)->first != id) {
      out.U32(VALUE_UNDEFINED);
      return true;
    }
    out.U32(value.kind);
    out.S32((it - 1)->second);
    return true;
  }
  // The whole kind word is stored, with bits outside KIND_MASK; the masked kind just selects the
  // payload.
  out.U32(value.kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      out.F64(value.real);
      return true;
    case VALUE_STRING:
      out.String(value.str != nullptr ? value.str->text : nullptr);
      return true;
    case VALUE_ARRAY:
      return WriteArray(out, value.arr);
    case VALUE_PTR:
    case VALUE_INT64:
      out.U64(value.bits);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return true;
    case VALUE_INT32:
      out.S32(value.i32);
      return true;
    case VALUE_REF:
      out.S32(static_cast<int32_t>(value.i64 & 0xFFFFFFFF));
      return true;
    case VALUE_OBJECT:
      return WriteObject(out, value.obj);
    default:
      return Unsupported(KindName(kind), value.kind);
  }
}

bool ValueWriter::Unsupported(const char* what, uint32_t kind) {
  char text[128];
  snprintf(text, sizeof text, "Can't serialize RValue with kind=%u (%s).", kind, what);
  error_ = text;
  return false;
}

// Returns true when the caller has nothing more to write. The number is recorded before the caller
// writes the contents, which is what ends cycles: a struct that holds itself gets kRefNew 0, and
// inside its members kRefWritten 0. Arrays and objects draw from the same counter, so a number
// names one or the other.
bool ValueWriter::WriteMarker(StateWriter& out, const void* identity) {
  auto it = written_.find(identity);
  if (it != written_.end()) {
    out.U8(kRefWritten);
    out.S32(it->second);
    return true;
  }
  out.U8(kRefNew);
  out.S32(counter_);
  written_[identity] = counter_++;
  return false;
}

// Writes the null flag, then the object kind, and then either an id pair for an instance or a
// marker with contents. ReadObject depends on this order, since it picks its branch from the kind
// before it reads a marker.
bool ValueWriter::WriteObject(StateWriter& out, QkObjectBase* object) {
  out.S32(object == nullptr ? 1 : 0);
  if (object == nullptr) return true;
  out.S32(object->m_objectKind);
  if (CInstance* instance = Instance_Cast(object)) {
    // Instances are written by id only: their own records carry their state.
    out.S32(instance == root_ ? -1 : instance->i_id);
    out.S32(instance->i_objindex);
    return true;
  }
  if (object->m_objectKind == OBJECT_KIND_SCRIPTREF) {
    if (WriteMarker(out, object)) return true;
    // The temporary value just wraps the pointer for Method_GetIndex.
    RValue method;
    SetObject(&method, object);
    out.S32(Method_GetIndex(&method));
    QkObjectBase* bound = Method_BoundSelf(reinterpret_cast<CScriptRef*>(object));
    out.S32(bound != nullptr ? 1 : 0);
    if (bound != nullptr) {
      RValue self;
      SetObject(&self, bound);
      // The bound object goes through Write as a full value with its own kind word, so if it was
      // met before it shrinks to a reference, and an instance is stored as its id.
      if (!Write(out, self)) return false;
    }
    return WriteMembers(out, object);
  }
  if (object->m_objectKind != OBJECT_KIND_STRUCT) {
    // Engine objects (curves, containers, weak references...) have no
    // encoding; writing them silently would load as something else.
    return Unsupported("object", VALUE_OBJECT);
  }
  if (WriteMarker(out, object)) return true;
  return WriteMembers(out, object);
}

bool ValueWriter::WriteMembers(StateWriter& out, QkObjectBase* object) {
  const VariableMap* map = object->m_variables;
  std::vector<std::pair<int32_t, const RValue*>> set;
  if (map != nullptr) {
    for (int32_t e = 0; e < map->capacity; e++) {
      const VariableMapEntry& entry = map->entries[e];
      if (entry.hash != 0 && entry.slot != nullptr && !RValue_IsUnset(entry.slot)) set.emplace_back(entry.id, entry.slot);
    }
  }
  // Map order follows the hash table's places, so sorting by id makes the output independent of
  // them. Names are written rather than ids, and ReadMembers adds members by name.
  std::sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.S32(static_cast<int32_t>(set.size()));
  for (const auto& [id, slot] : set) {
    out.String(Variable_GetName(id));
    if (!Write(out, *slot)) return false;
  }
  return true;
}

bool ValueWriter::WriteArray(StateWriter& out, ArrayRef* array) {
  if (array == nullptr) {
    out.U8(kRefEmptyArray);
    out.S32(0);
    return true;
  }
  // Refs with the same owner count as one array: the first one met writes its length and items,
  // and a later one writes just the number.
  const void* identity = array->owner != nullptr ? static_cast<const void*>(array->owner) : array;
  if (WriteMarker(out, identity)) return true;
  out.S32(array->length);
  for (int32_t i = 0; i < array->length; i++) {
    if (!Write(out, array->items[i])) return false;
  }
  return true;
}

// Reads one kind word and its payload. Number-like kinds fall through to the shared tail that
// stores flags and kind; strings, arrays and objects return early because their helpers fill in
// the whole value. The depth check comes before any byte is read and bounds the recursion through
// arrays, members and bound objects, each of which passes depth + 1.
bool ValueReader::ReadAt(StateReader& in, RValue* out, int32_t depth) {
  RValue_SetUndefined(out);
  if (depth > kMaxDepth) return in.Fail("Saved state is damaged: values nest deeper than " + std::to_string(kMaxDepth) + ".");
  uint32_t kindWord = 0;
  if (!in.U32(&kindWord)) return false;
  uint32_t kind = kindWord & KIND_MASK;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
      double d = 0;
      if (!in.F64(&d)) return false;
      out->real = d;
      break;
    }
    case VALUE_STRING: {
      std::string text;
      if (!in.String(&text)) return false;
      RValue_SetString(out, text.c_str());
      return true;
    }
    case VALUE_ARRAY:
      return ReadArray(in, out, depth);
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
      return ReadObject(in, out, depth);
    case VALUE_REF: {
      int32_t v = 0;
      if (!in.S32(&v)) return false;
      // With a list of ids the stored number is a position in it: for ids {100005, 100009}, 1
      // becomes 100009. Without a list the number is already the id.
      if (!ids_.empty()) {
        if (v < 0 || v >= static_cast<int32_t>(ids_.size())) {
          return in.Fail("Saved state is damaged: instance position " + std::to_string(v) + " is not in [0, " +
                         std::to_string(ids_.size() - 1) + "].");
        }
        v = ids_[static_cast<size_t>(v)];
      }
      // The id is cast to unsigned before the OR, because a negative one would otherwise
      // sign-extend and overwrite the tag in the high half.
      out->i64 = static_cast<int64_t>((static_cast<uint64_t>(kInstanceRefTag) << 32) | static_cast<uint32_t>(v));
      break;
    }
    default:
      // Nothing has been read since the kind word, so four bytes back is where it starts.
      return in.Fail("Saved state is damaged: value kind " + std::to_string(kindWord) + " at offset " +
                     std::to_string(in.Position() - 4) + " cannot be read.");
  }
  // Pointer values never own what they point at once read back.
  out->flags = 0;
  out->kind = kind == VALUE_PTR ? VALUE_PTR : kindWord;
  return true;
}

bool ValueReader::ReadArray(StateReader& in, RValue* out, int32_t depth) {
  uint8_t marker = 0;
  int32_t number = 0;
  // The number can be read before the marker is examined because each valid array marker is
  // followed by one: a RefID, or the length 0 of an empty array.
  if (!in.U8(&marker) || !in.S32(&number)) return false;
  switch (marker) {
    case kRefWritten: {
      auto it = arrays_.find(number);
      if (it == arrays_.end()) {
        return in.Fail("Saved state is damaged: RefID " + std::to_string(number) + " has no array.");
      }
      // This value borrows the pointer from the table, and the copy below is what counts out as
      // another holder.
      RValue shared;
      SetArray(&shared, it->second);
      RValue_CopyNew(out, &shared);  // takes a share of the array
      return true;
    }
    case kRefEmptyArray:
      if (number != 0) return in.Fail("Saved state is damaged: an empty array has length " + std::to_string(number) + ".");
      // A null array comes back as a new array of length 0, not as a null pointer.
      SetArray(out, ArrayRef_Create());
      return true;
    case kRefNew:
      break;
    default:
      return in.Fail("Saved state is damaged: array marker " + std::to_string(marker) + " is unknown.");
  }
  if (!NumberFree(in, number)) return false;
  // With 40 bytes left a length of 10 passes and 11 is refused, so a damaged length fails before
  // memory is reserved for it.
  int32_t length = 0;
  if (!in.S32(&length)) return false;
  // Every item takes at least its 4-byte kind word.
  if (length < 0 || static_cast<size_t>(length) > in.Remaining() / 4) {
    return in.Fail("Saved state is damaged: array length " + std::to_string(length) + " does not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  ArrayRef* array = ArrayRef_Create();
  SetArray(out, array);
  // Entered before the items are read, so that an item referring back to this array finds it.
  arrays_[number] = array;
  if (length > 0 && !ArrayRef_Reserve(array, length)) return in.Fail("Out of memory reading a saved state.");
  for (int32_t i = 0; i < length; i++) {
    // The item is counted as soon as it starts, so a failure frees what was read.
    array->length = i + 1;
    RValue_SetUndefined(&array->items[i]);
    if (!ReadAt(in, &array->items[i], depth + 1)) return false;
  }
  return true;
}

// Looks in both tables because arrays and objects are numbered from one counter. Without this
// check a repeated number would replace the earlier entry, and later references would reach the
// wrong contents.
bool ValueReader::NumberFree(StateReader& in, int32_t number) {
  if (arrays_.count(number) != 0 || objects_.count(number) != 0) {
    return in.Fail("Saved state is damaged: RefID " + std::to_string(number) + " is defined twice.");
  }
  return true;
}

bool ValueReader::ReadObject(StateReader& in, RValue* out, int32_t depth) {
  // A null object is the default result, and it stands when the null flag is set or an instance
  // cannot be found.
  SetObject(out, nullptr);
  int32_t isNull = 0, objectKind = 0;
  if (!in.S32(&isNull)) return false;
  if (isNull == 1) return true;
  if (isNull != 0) return in.Fail("Saved state is damaged: object null flag " + std::to_string(isNull) + ".");
  if (!in.S32(&objectKind)) return false;
  if (objectKind == OBJECT_KIND_INSTANCE) {
    int32_t id = 0, objectIndex = 0;
    if (!in.S32(&id) || !in.S32(&objectIndex)) return false;
    // The id -1 means the instance whose record holds the value, so it needs no lookup.
    CInstance* instance = id == -1 ? root_ : CInstance_Find(id);
    if (instance == nullptr) {
      char text[160];
      snprintf(text, sizeof text, "Couldn't find instance %d of object %d referenced in rollback data.", id, objectIndex);
      // A missing instance is noted, not treated as damage: the value stays a null object and
      // reading goes on with the next field, since both of the instance's numbers have been
      // consumed.
      missing_.push_back(text);
      return true;
    }
    SetObject(out, instance);
    return true;
  }
  uint8_t marker = 0;
  if (!in.U8(&marker)) return false;
  if (marker == kRefRoot) {
    if (root_ == nullptr) return in.Fail("Saved state is damaged: an object names its record's instance outside a record.");
    SetObject(out, root_);
    return true;
  }
  int32_t number = 0;
  // An unknown marker is refused before a number is read. When the number itself is cut off, the
  // reader already holds the truncation message, which is why Ok() is asked here.
  if ((marker != kRefNew && marker != kRefWritten) || !in.S32(&number)) {
    return in.Ok() ? in.Fail("Invalid ReferenceKind " + std::to_string(marker) + " (malformed input?).") : false;
  }
  if (marker == kRefWritten) {
    auto it = objects_.find(number);
    if (it == objects_.end()) return in.Fail("RefID " + std::to_string(number) + " has no object (malformed input?).");
    SetObject(out, it->second);
    return true;
  }
  if (!NumberFree(in, number)) return false;
  if (objectKind == OBJECT_KIND_SCRIPTREF) {
    if (!ReadMethod(in, out, depth)) return false;
  } else if (objectKind == OBJECT_KIND_STRUCT) {
    SetObject(out, Struct_New());
  } else {
    return in.Fail("No idea how to create OBJECT_KIND=" + std::to_string(objectKind) + ".");
  }
  // A struct is entered before its members are read, so a member can point back to it. For a
  // method the game does not know the entry is null, and later references to its number then also
  // read as a null object.
  objects_[number] = out->obj;
  // The members of a method this game does not have are read and dropped.
  return ReadMembers(in, out->obj != nullptr ? out->obj : Struct_New(), depth);
}

// Takes the index, the bound flag and the optional bound object, in the order WriteObject stores
// them. The member list that follows is left to ReadObject, which reads it even when no method
// could be made, so the stream stays in step.
bool ValueReader::ReadMethod(StateReader& in, RValue* out, int32_t depth) {
  int32_t index = 0, bound = 0;
  if (!in.S32(&index) || !in.S32(&bound)) return false;
  if (bound != 0 && bound != 1) return in.Fail("Saved state is damaged: method bound flag " + std::to_string(bound) + ".");
  RValue self;
  RValue_SetUndefined(&self);
  if (bound == 1) {
    if (!ReadAt(in, &self, depth + 1)) return false;
    if (RValue_Kind(&self) != VALUE_OBJECT || self.obj == nullptr) {
      RValue_Free(&self);
      return in.Fail("Saved state is damaged: a method is bound to something that is not an object.");
    }
  }
  // Only numbers the running game knows make a method: others read as no object.
  RValue_SetUndefined(out);
  Method_ForIndex(*out, index, bound == 1 ? self.obj : nullptr);
  if (!Method_IsMethod(out)) SetObject(out, nullptr);
  return true;
}

// Reads a count and then name and value pairs, adding each to the object as soon as it is
// complete.
bool ValueReader::ReadMembers(StateReader& in, QkObjectBase* object, int32_t depth) {
  int32_t count = 0;
  if (!in.S32(&count)) return false;
  // Bounds the loop by what the stream can hold: with 12 bytes left, 12 / 5 allows 2 members, and
  // a count of 3 is refused before any is read.
  if (count < 0 || static_cast<size_t>(count) > in.Remaining() / kMinMemberBytes) {
    return in.Fail("Saved state is damaged: " + std::to_string(count) + " members do not fit the " +
                   std::to_string(in.Remaining()) + " bytes left.");
  }
  for (int32_t m = 0; m < count; m++) {
    std::string name;
    RValue value;
    RValue_SetUndefined(&value);
    bool ok = in.String(&name) && ReadAt(in, &value, depth + 1);
    if (ok && name.empty()) ok = in.Fail("Saved state is damaged: a member has no name.");
    // The object is reachable from the value being read, so what was read so
    // far stays with it even when reading stops here.
    if (ok) object->AddValueMember(name.c_str(), &value, 0);
    RValue_Free(&value);
    if (!ok) return false;
  }
  return true;
}

}  // namespace Rollback
