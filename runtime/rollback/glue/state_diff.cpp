/*
 * Decodes two saved states into free-standing instances and walks them side by side, printing each
 * mismatch. DiffStates compares frame, length and built-in fields, then passes each pair of
 * variable maps to DiffVariableMaps, which calls DiffValues for each pair of slots. Arrays and
 * objects lead from there back into DiffValues, so the walk is recursive. The sets of seen slots
 * end cycles and also reveal when values are shared differently on the two sides. Those sets and
 * selves_ are not cleared between runs, so each comparison needs a fresh StateDiff.
 */
#include "runtime/rollback/glue/state_diff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/rollback/state/instance_section.h"
#include "runtime/rollback/state/rollback_serializer.h"
#include "runtime/rollback/state/state_bytes.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

namespace Rollback {

namespace {

// NaN counts as different even from another NaN, so a field that is NaN on both sides is still
// printed. 0.0 and -0.0 count as equal although their bytes differ.
bool FloatsDiffer(float a, float b) { return a != b || std::isnan(a) || std::isnan(b); }

// What method_get_self gives for the method.
void BoundSelfValue(RValue* out, CScriptRef* method) {
  QkObjectBase* bound = Method_BoundSelf(method);
  if (bound == nullptr) {
    RValue_SetUndefined(out);
  } else if (Object_IsInstance(bound)) {
    // An instance is reduced to its id, so the diff compares which instance is bound and does not
    // descend into its fields from here.
    RValue_SetRef(out, kRefTagInstance, CInstance_GetId(bound));
  } else {
    out->obj = bound;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
  }
}

// The occupied slots of a map, in slot order.
std::vector<std::pair<int32_t, const RValue*>> Occupied(const VariableMap* map) {
  // Entries with a zero hash or no slot are skipped, and a null map gives an empty list. The order
  // is that of the table, not of the ids, and DiffVariableMaps pairs entries by it.
  std::vector<std::pair<int32_t, const RValue*>> out;
  for (int32_t e = 0; map != nullptr && e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash != 0 && entry.slot != nullptr) out.emplace_back(entry.id, entry.slot);
  }
  return out;
}

// Gives null when the object is not a SequenceScriptObject or is null itself. The cast to T is
// unchecked, so the caller must pick T from the object's kind, as the switch in DiffObjects does.
template <typename T>
const T* NativeOf(QkObjectBase* object) {
  const auto* script = dynamic_cast<const SequenceScriptObject*>(object);
  return script != nullptr ? static_cast<const T*>(script->Native()) : nullptr;
}

// Returns an empty string for a value that is not a string or has no text, so that strcmp gets a
// valid pointer on both sides even when their kinds differ.
const char* TextOf(const RValue* v) {
  if (RValue_Kind(v) != VALUE_STRING || v->str == nullptr || v->str->text == nullptr) return "";
  return v->str->text;
}

// One side's free-standing instances, gone with it (also when reading raised
// an error).
struct Detached {
  std::vector<CInstance*> instances;
  ~Detached() {
    for (CInstance* i : instances) delete i;
  }
};

bool ReadSide(StateReader& in, Detached* out) { return Rollback_ReadInstancesDetached(in, &out->instances); }

}  // namespace

// A failed read or a mismatch does not end the report; later checks run on whatever was decoded.
// The first buffer is the base ("orig") side in the output, the second the rollback side.
void StateDiff::DiffStates(const uint8_t* a, int32_t la, const uint8_t* b, int32_t lb) {
  g_Console->Output("============= Diff =============\n");
  // A negative length counts as 0, so the byte scan does not start.
  int32_t shorter = std::max(0, std::min(la, lb));
  // Ends as the index of the first differing byte. If one state is a prefix of the other it equals
  // the shorter length: 100 and 120 bytes that agree throughout the first 100 print 100.
  int32_t at = 0;
  while (at < shorter && a[at] == b[at]) at++;
  g_Console->Output("Diff at byte position %d\n", at);
  StateReader inA(a, a != nullptr && la > 0 ? static_cast<size_t>(la) : 0);
  StateReader inB(b, b != nullptr && lb > 0 ? static_cast<size_t>(lb) : 0);
  uint64_t frameA = 0, frameB = 0;
  // Read only to move each reader past the room to the instances that follow; it is not compared.
  // The order of frame, room, instances must match the order in which the state was written.
  int32_t room = 0;
  if (inA.U64(&frameA)) inA.S32(&room);
  if (inB.U64(&frameB)) inB.S32(&room);
  if (frameA != frameB) {
    g_Console->Output("Diff in current frame: base: %llu rollback: %llu\n", static_cast<unsigned long long>(frameA),
                      static_cast<unsigned long long>(frameB));
  }
  if (la != lb) g_Console->Output("Diff in state len: base: %d rollback: %d\n", la, lb);
  Detached base, rollback;
  // Both reads are attempted even if the first fails. A side that could not be read completely
  // usually shows up again below as a difference in the number of instances.
  if (!ReadSide(inA, &base)) g_Console->Output("Couldn't deserialize orig instances\n");
  if (!ReadSide(inB, &rollback)) g_Console->Output("Couldn't deserialize rollback instances\n");
  // Instances are paired by position, so the field comparison runs only when the counts agree.
  // With 5 against 6, one extra instance could shift every later pair and bury the real difference
  // in noise.
  if (base.instances.size() != rollback.instances.size()) {
    g_Console->Output("Diff in number of instances: %d != %d\n", static_cast<int32_t>(base.instances.size()),
                      static_cast<int32_t>(rollback.instances.size()));
  } else {
    for (size_t n = 0; n < base.instances.size(); n++) {
      CInstance* x = base.instances[n];
      CInstance* y = rollback.instances[n];
      const int32_t p = static_cast<int32_t>(n);
      // The name comes from the base side, so if the object indexes differ, every line for this
      // pair still carries the base object's name.
      const char* name = Object_GetName(x->i_objindex);
      // The three helpers u, d and f print unsigned, signed and float fields. They capture the
      // position and name of the current pair and print only on a difference.
      auto u = [&](const char* label, uint32_t v, uint32_t w) {
        if (v != w) g_Console->Output("Instance %d (%s) diff in %s: %u %u\n", p, name, label, v, w);
      };
      auto d = [&](const char* label, int32_t v, int32_t w) {
        if (v != w) g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, label, v, w);
      };
      auto f = [&](const char* label, float v, float w) {
        if (FloatsDiffer(v, w)) g_Console->Output("Instance %d (%s) diff in %s: %f %f\n", p, name, label, v, w);
      };
      u("m_Instflags", x->i_flags, y->i_flags);
      d("i_objectindex", x->i_objindex, y->i_objindex);
      d("i_spriteindex", x->i_spriteindex, y->i_spriteindex);
      f("i_sequencePos", x->i_sequencepos, y->i_sequencepos);
      f("i_lastSequencePos", x->i_sequenceposprevious, y->i_sequenceposprevious);
      f("i_sequenceDir", x->i_sequencespeed, y->i_sequencespeed);
      f("i_imageindex", x->i_imageindex, y->i_imageindex);
      f("i_imagespeed", x->i_imagespeed, y->i_imagespeed);
      f("i_imagescalex", x->i_imagescalex, y->i_imagescalex);
      f("i_imagescaley", x->i_imagescaley, y->i_imagescaley);
      f("i_imageangle", x->i_imageangle, y->i_imageangle);
      f("i_imagealpha", x->i_imagealpha, y->i_imagealpha);
      u("i_imageblend", x->i_imageblend, y->i_imageblend);
      d("i_maskindex", x->i_maskindex, y->i_maskindex);
      f("i_depth", x->i_depth, y->i_depth);
      f("i_x", x->i_x, y->i_x);
      f("i_y", x->i_y, y->i_y);
      f("i_xstart", x->i_xstart, y->i_xstart);
      f("i_ystart", x->i_ystart, y->i_ystart);
      f("i_xprevious", x->i_xprevious, y->i_xprevious);
      f("i_yprevious", x->i_yprevious, y->i_yprevious);
      f("i_direction", x->i_direction, y->i_direction);
      f("i_speed", x->i_speed, y->i_speed);
      f("i_friction", x->i_friction, y->i_friction);
      f("i_gravitydir", x->i_gravitydir, y->i_gravitydir);
      f("i_gravity", x->i_gravity, y->i_gravity);
      f("i_hspeed", x->i_hspeed, y->i_hspeed);
      f("i_vspeed", x->i_vspeed, y->i_vspeed);
      // The box is stored as left, top, right, bottom, hence the indexes 0, 2, 1, 3 in this order
      // of printing.
      f("i_bbox.left", x->i_bbox[0], y->i_bbox[0]);
      f("i_bbox.right", x->i_bbox[2], y->i_bbox[2]);
      f("i_bbox.top", x->i_bbox[1], y->i_bbox[1]);
      f("i_bbox.bottom", x->i_bbox[3], y->i_bbox[3]);
      // This bit is also part of m_Instflags above, so a change in it gives two lines: the raw
      // flags and this readable 1 or 0.
      d("persistent", (x->i_flags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0, (y->i_flags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0);
      // The label carries no index, so several differing timers give several lines alike but for
      // their values, in ascending timer order.
      for (int32_t t = 0; t < 12; t++) d("timer[]", x->i_timer[t], y->i_timer[t]);
      const CPathAndTimeline* px = x->i_pathtimeline;
      const CPathAndTimeline* py = y->i_pathtimeline;
      // The path and timeline block is optional. Fields are compared only when both sides have
      // one; one missing side gives a single line, and two missing sides give none.
      if (px != nullptr && py != nullptr) {
        d("pPath->i_pathindex", px->pathIndex, py->pathIndex);
        f("pPath->i_pathposition", px->pathPosition, py->pathPosition);
        f("pPath->i_pathpositionprevious", px->pathPositionPrevious, py->pathPositionPrevious);
        f("pPath->i_pathspeed", px->pathSpeed, py->pathSpeed);
        f("pPath->i_pathscale", px->pathScale, py->pathScale);
        f("pPath->i_pathorientation", px->pathOrientation, py->pathOrientation);
        d("pPath->i_pathend", px->pathEndAction, py->pathEndAction);
        f("pPath->i_pathxstart", px->pathOriginX, py->pathOriginX);
        f("pPath->i_pathystart", px->pathOriginY, py->pathOriginY);
        d("pPath->i_timelineindex", px->timelineIndex, py->timelineIndex);
        f("pPath->i_timelineprevposition", px->timelinePositionPrevious, py->timelinePositionPrevious);
        f("pPath->i_timelineposition", px->timelinePosition, py->timelinePosition);
        f("pPath->i_timelinespeed", px->timelineSpeed, py->timelineSpeed);
      } else if ((px == nullptr) != (py == nullptr)) {
        g_Console->Output("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", p, px != nullptr ? 1 : 0,
                          py != nullptr ? 1 : 0);
      }
      d("m_nMouseOver", x->i_mousestate, y->i_mousestate);
      f("i_lastImageNumber", x->i_lastframecount, y->i_lastframecount);
      if (x->m_variables != nullptr && y->m_variables != nullptr) {
        // Starts the path at "varMap", to which each level below adds its part, so a variable hp
        // is reported as "varMap.hp".
        DiffVariableMaps(p, name, "varMap", x->m_variables, y->m_variables);
      } else if ((x->m_variables == nullptr) != (y->m_variables == nullptr)) {
        g_Console->Output("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", p,
                          x->m_variables != nullptr ? 1u : 0u, y->m_variables != nullptr ? 1u : 0u);
      }
    }
  }
  g_Console->Output("=========== End Diff ===========\n");
}

// Pairs the nth occupied slot of one map with the nth of the other instead of looking ids up. Ids
// 5, 9 against 9 therefore print a mismatch of 5 and 9 and then a difference in size, although 9
// exists on both sides.
void StateDiff::DiffVariableMaps(int32_t p, const char* name, const std::string& path, const VariableMap* a,
                                 const VariableMap* b) {
  const auto x = Occupied(a);
  const auto y = Occupied(b);
  const size_t n = std::min(x.size(), y.size());
  for (size_t k = 0; k < n; k++) {
    // Named after the base side's variable; when the ids differ, the line below gives both ids.
    const std::string here = path + "." + Variable_GetName(x[k].first);
    if (x[k].first == y[k].first) {
      DiffValues(p, name, here, x[k].second, y[k].second);
    } else {
      g_Console->Output("Instance %d (%s) diff in variable ids %s: %d %d\n", p, name, here.c_str(), x[k].first,
                        y[k].first);
    }
  }
  // With 5 elements against 3, the 3 pairs are compared and the line shows 4 and 0: the base side
  // was at its fourth element while the other had finished.
  if (x.size() != y.size()) {
    // Where each side's walk stood (0 once it was done).
    g_Console->Output("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", p,
                      x.size() > n ? static_cast<uint32_t>(n + 1) : 0u, y.size() > n ? static_cast<uint32_t>(n + 1) : 0u);
  }
}

// The base value's kind selects the comparison. A difference in kind is printed first and does not
// stop the walk, so one slot can give two lines.
void StateDiff::DiffValues(int32_t p, const char* name, const std::string& path, const RValue* a, const RValue* b) {
  const char* at = path.c_str();
  if (a->kind != b->kind) {
    g_Console->Output("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", p, name, at,
                      static_cast<int32_t>(a->kind), static_cast<int32_t>(b->kind));
  }
  // Each value slot is compared once; a slot met again on one side only means
  // the two states are shaped differently.
  const bool seenA = !seenBase_.insert(a).second;
  // insert() reports false in second when the address was already there. Both sets are updated
  // before either result is tested, so they record the same steps of the walk.
  const bool seenB = !seenRollback_.insert(b).second;
  // This is what ends the recursion for values that contain themselves: on the second visit both
  // slots are known and nothing more is done.
  if (seenA && seenB) return;
  // Example: two base variables share one array while the rollback side has two separate arrays.
  // On the second variable, element 0 is already known on the base side but new on the other,
  // which prints 1 and 0.
  if (seenA != seenB) {
    g_Console->Output("Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
                      p, name, seenA ? 1u : 0u, seenB ? 1u : 0u);
    return;
  }
  switch (RValue_Kind(a)) {
    case VALUE_REAL: {
      // Compared at float precision, so doubles that round to the same float count as equal: 0.1
      // and 0.1 + 1e-12 print nothing.
      const float x = static_cast<float>(a->real), y = static_cast<float>(b->real);
      if (FloatsDiffer(x, y)) g_Console->Output("Instance %d (%s) diff in %s: %f %f\n", p, name, at, x, y);
      break;
    }
    case VALUE_BOOL: {
      // A bool is held in the real member, so it is converted to an integer before the comparison.
      const int32_t x = Real_ToInt32(a->real), y = Real_ToInt32(b->real);
      if (x != y) g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, x, y);
      break;
    }
    case VALUE_INT32:
      if (a->i32 != b->i32) g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, a->i32, b->i32);
      break;
    case VALUE_STRING:
      if (strcmp(TextOf(a), TextOf(b)) != 0) {
        g_Console->Output("Instance %d (%s) diff in %s: %s %s\n", p, name, at, TextOf(a), TextOf(b));
      }
      break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      if (a->bits != b->bits) {
        g_Console->Output("Instance %d (%s) diff in %s: %lu %lu\n", p, name, at, static_cast<unsigned long>(a->bits),
                          static_cast<unsigned long>(b->bits));
      }
      break;
    // These kinds carry no value to compare; a difference between them was already printed as a
    // difference in kind.
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      break;
    case VALUE_ARRAY:
      // If the other side is not an array, null is passed in place of its pointer, so another
      // kind's bits are never followed as an array. DiffArrays then reports 1 and 0. The object
      // case below does the same.
      DiffArrays(p, name, path, a->arr, RValue_Kind(b) == VALUE_ARRAY ? b->arr : nullptr);
      break;
    case VALUE_OBJECT:
      DiffObjects(p, name, path, a->obj, RValue_Kind(b) == VALUE_OBJECT ? b->obj : nullptr);
      break;
    default:
      // Reached for a base kind not listed above; this raises a script error instead of printing a
      // diff line.
      Code_Error("Type unknown\n");
      break;
  }
}

// Two missing arrays are equal. Arrays of different length are reported by their lengths alone,
// since a shifted element would make every later pair differ.
void StateDiff::DiffArrays(int32_t p, const char* name, const std::string& path, ArrayRef* a, ArrayRef* b) {
  if (a == nullptr || b == nullptr) {
    if (a != b) {
      g_Console->Output("Instance %d (%s) diff in %s arrays: %d %d\n", p, name, path.c_str(), a != nullptr ? 1 : 0,
                        b != nullptr ? 1 : 0);
    }
    return;
  }
  if (a->length != b->length) {
    g_Console->Output("Instance %d (%s) diff in %s array lengths: %d %d\n", p, name, path.c_str(), a->length, b->length);
    return;
  }
  // Element slots go through the seen sets like any other, so an array that contains itself ends
  // at its first element met twice. The path grows by the index: "varMap.hp" becomes
  // "varMap.hp[2]".
  for (int32_t i = 0; i < a->length; i++) {
    DiffValues(p, name, path + "[" + std::to_string(i) + "]", &a->items[i], &b->items[i]);
  }
}

// Compares the content special to the object's kind first, then the variables that an object of
// any kind may have.
void StateDiff::DiffObjects(int32_t p, const char* name, const std::string& path, QkObjectBase* a, QkObjectBase* b) {
  const char* at = path.c_str();
  if (a == nullptr || b == nullptr) {
    if (a != b) {
      g_Console->Output("Instance %d (%s) diff in %s ojbs: %d %d\n", p, name, at, a != nullptr ? 1 : 0,
                        b != nullptr ? 1 : 0);
    }
    return;
  }
  // Must stop here on a mismatch: the switch uses the kind of a to cast both objects, which is
  // valid only when the kinds are equal.
  if (a->m_objectKind != b->m_objectKind) {
    g_Console->Output("Instance %d (%s) diff in %s kind: %u %u\n", p, name, at, static_cast<uint32_t>(a->m_objectKind),
                      static_cast<uint32_t>(b->m_objectKind));
    return;
  }
  switch (a->m_objectKind) {
    case OBJECT_KIND_SCRIPTREF: {
      // The bound selves as a script reads them: a handle for an instance, the
      // struct itself, undefined when unbound. Kept for the whole diff, so that
      // each is a slot of its own to the graph check.
      RValue& x = selves_.emplace_back();
      // Adding to the end of a deque leaves references to its elements valid, so x survives this
      // second insertion. A vector could move its elements, breaking x and the addresses held in
      // the seen sets.
      RValue& y = selves_.emplace_back();
      BoundSelfValue(&x, reinterpret_cast<CScriptRef*>(a));
      BoundSelfValue(&y, reinterpret_cast<CScriptRef*>(b));
      // The path is passed on unchanged, so a difference in the bound self is printed under the
      // path of the method itself.
      DiffValues(p, name, path, &x, &y);
      break;
    }
    case kObjectKindAnimCurve:
      DiffAnimCurves(p, name, path, NativeOf<CAnimCurve>(a), NativeOf<CAnimCurve>(b));
      break;
    case kObjectKindAnimCurveChannel:
      DiffAnimCurveChannels(p, name, path, NativeOf<CAnimCurveChannel>(a), NativeOf<CAnimCurveChannel>(b));
      break;
    case kObjectKindCurvePoint:
      DiffCurvePoints(p, name, path, NativeOf<CCurvePoint>(a), NativeOf<CCurvePoint>(b));
      break;
    // Other kinds have nothing special to compare here; their variables are handled below.
    default:
      break;
  }
  if (a->m_variables != nullptr && b->m_variables != nullptr) {
    // Adds another ".varMap" for each level of nesting: member x of a struct in variable pos is
    // printed as "varMap.pos.varMap.x".
    DiffVariableMaps(p, name, path + ".varMap", a->m_variables, b->m_variables);
  } else if ((a->m_variables == nullptr) != (b->m_variables == nullptr)) {
    g_Console->Output("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", p, name, at,
                      a->m_variables != nullptr ? 1u : 0u, b->m_variables != nullptr ? 1u : 0u);
  }
}

// Name, channel count and origin flag are all printed under the curve's own path with no field
// label; they can be told apart by their order and by whether the values are text or numbers.
void StateDiff::DiffAnimCurves(int32_t p, const char* name, const std::string& path, const CAnimCurve* a,
                               const CAnimCurve* b) {
  // A curve whose native side is gone reads as an empty one.
  static const CAnimCurve kNone;
  if (a == nullptr) a = &kNone;
  if (b == nullptr) b = &kNone;
  const char* at = path.c_str();
  if (a->name != b->name) {
    g_Console->Output("Instance %d (%s) diff in %s: %s %s\n", p, name, at, a->name.c_str(), b->name.c_str());
  }
  const auto countA = static_cast<int32_t>(a->channels.size()), countB = static_cast<int32_t>(b->channels.size());
  if (countA != countB) g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, countA, countB);
  if (a->fromGameData != b->fromGameData) {
    g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, a->fromGameData ? 1 : 0,
                      b->fromGameData ? 1 : 0);
  }
  // Left until after the origin flag, so that a difference there is printed even when the counts
  // differ. Past this line one index is valid for both channel lists.
  if (countA != countB) return;
  for (int32_t i = 0; i < countA; i++) {
    DiffAnimCurveChannels(p, name, path + ".channels[" + std::to_string(i) + "]", a->channels[size_t(i)],
                          b->channels[size_t(i)]);
  }
}

// Reached both from a curve and directly from a script object that holds a channel. Native data
// does not pass through the seen sets, so a channel reachable both ways is compared, and printed,
// each time.
void StateDiff::DiffAnimCurveChannels(int32_t p, const char* name, const std::string& path,
                                      const CAnimCurveChannel* a, const CAnimCurveChannel* b) {
  static const CAnimCurveChannel kNone;
  // A missing channel is replaced by a default-constructed one, so its differences show up as
  // ordinary field differences rather than as a missing object.
  if (a == nullptr) a = &kNone;
  if (b == nullptr) b = &kNone;
  const char* at = path.c_str();
  if (a->name != b->name) {
    g_Console->Output("Instance %d (%s) diff in %s: %s %s\n", p, name, at, a->name.c_str(), b->name.c_str());
  }
  if (a->type != b->type) g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, a->type, b->type);
  if (a->iterations != b->iterations) {
    g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, a->iterations, b->iterations);
  }
  const auto countA = static_cast<int32_t>(a->points.size()), countB = static_cast<int32_t>(b->points.size());
  // Points are paired by index, so lists of different length are reported by their counts only.
  if (countA != countB) {
    g_Console->Output("Instance %d (%s) diff in %s: %d %d\n", p, name, at, countA, countB);
    return;
  }
  for (int32_t i = 0; i < countA; i++) {
    DiffCurvePoints(p, name, path + ".points[" + std::to_string(i) + "]", a->points[size_t(i)], b->points[size_t(i)]);
  }
}

void StateDiff::DiffCurvePoints(int32_t p, const char* name, const std::string& path, const CCurvePoint* a,
                                const CCurvePoint* b) {
  static const CCurvePoint kNone;
  if (a == nullptr) a = &kNone;
  if (b == nullptr) b = &kNone;
  // Both arrays must list the fields in the same order, and the loop bound of 6 must follow if a
  // field is added. The printed line has no field name, only the point's path and the two values.
  const float x[] = {a->posx, a->value, a->inX, a->inY, a->outX, a->outY};
  const float y[] = {b->posx, b->value, b->inX, b->inY, b->outX, b->outY};
  for (size_t i = 0; i < 6; i++) {
    if (FloatsDiffer(x[i], y[i])) {
      g_Console->Output("Instance %d (%s) diff in %s: %f %f\n", p, name, path.c_str(), x[i], y[i]);
    }
  }
}

}  // namespace Rollback
