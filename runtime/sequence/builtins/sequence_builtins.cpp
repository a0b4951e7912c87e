// Curves and sequences as scripts see them: found by struct, reference or (for
// sequences) name; made, destroyed and checked; channels found and evaluated;
// tracks, keyframes and keys made by type number, each held by its struct until
// placed in a sequence. Curves and sequences of the game data are not destroyed.
#include "runtime/sequence/builtins/sequence_builtins.h"

#include <algorithm>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_instance_track.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/object_def.h"

// A typical handler sets its default result, checks its arguments, turns the first one into a
// native object and hands objects back through SequenceScript_Wrap. Curves and sequences are
// created, found and destroyed through their managers, which know them by id or index. Channels,
// points, tracks, keyframes and keys are allocated here instead and wrapped with a second argument
// of true, which leaves them to their struct. Some failed lookups raise a script error and others
// just leave the default, so check which a handler does before changing it. The macro gives the
// handlers the signature the table needs and silences warnings about unused parameters.
#define BUILTIN(name)                                                                                   \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// These tags tell the reference readers which kind of resource a reference must name, and each is
// passed together with the upper limit for that kind's index.
constexpr int32_t kObjectTag = 0x01000000;
constexpr int32_t kSequenceTag = 0x01000009;
constexpr int32_t kCurveTag = 0x0100000A;

bool IsStruct(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT; }

// A curve argument: a curve struct, else a curve reference or number read
// strictly. Null when it names no live curve (the reference errors raise).
CAnimCurve* FindCurve(const RValue* args, int index) {
  // The kind passed to SequenceScript_Native is what makes the cast right, so the two have to
  // change together.
  if (IsStruct(&args[index])) return static_cast<CAnimCurve*>(SequenceScript_Native(&args[index], kSeqKindCurve));
  return AnimCurveManager::GetCurve(QkGetRef(args, index, kCurveTag, AnimCurveManager::Capacity(), nullptr, false, false));
}

// A sequence argument: a name (first exact match), a sequence struct, else a
// sequence reference or number read strictly.
CSequence* FindSequence(const RValue* args, int index) {
  const RValue* v = &args[index];
  // A name is resolved in two steps, name to index and index to sequence, so an unknown name
  // reaches the caller as a lookup that found no sequence.
  if (RValue_Kind(v) == VALUE_STRING) return SequenceManager::GetSequence(SequenceManager::Find(QkGetString(args, index)));
  if (IsStruct(v)) return static_cast<CSequence*>(SequenceScript_Native(v, kSeqKindSequence));
  // The capacity bounds the index; a slot within it may still be empty, and callers therefore
  // check for null.
  return SequenceManager::GetSequence(
      QkGetRef(args, index, kSequenceTag, SequenceManager::Capacity(), nullptr, false, false));
}

BUILTIN(F_AnimCurveGet) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("animcurve_get() - requires a curve ID");
    return;
  }
  CAnimCurve* curve = FindCurve(args, 0);
  if (curve == nullptr) {
    Code_Error("animcurve_get() - specified curve not valid");
    return;
  }
  // Wrapped without the extra true, since the curve belongs to AnimCurveManager and not to the
  // struct.
  Result_SetObject(result, SequenceScript_Wrap(curve));
}

BUILTIN(F_AnimCurveGetChannel) {
  Result_SetReal(result, -1);
  if (argc != 2) {
    Code_Error("animcurve_get_channel() - wrong number of arguments");
    return;
  }
  CAnimCurve* curve;
  // FindCurve is not used here because the two forms fail differently: a bad struct raises an
  // error, while a number is read as a plain integer and may quietly miss.
  if (IsStruct(&args[0])) {
    curve = static_cast<CAnimCurve*>(SequenceScript_Native(&args[0], kSeqKindCurve));
    if (curve == nullptr) {
      Code_Error("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
      return;
    }
  } else {
    // A number naming no curve gives -1 quietly.
    curve = AnimCurveManager::GetCurve(QkGetInt32(args, 0));
    if (curve == nullptr) return;
  }
  // By name, empty slots are skipped, the first match wins and no match leaves -1 without an
  // error. By index, each failure below raises one.
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    const char* name = QkGetString(args, 1);
    for (CAnimCurveChannel* ch : curve->channels) {
      if (ch != nullptr && ch->name == name) {
        Result_SetObject(result, SequenceScript_Wrap(ch));
        return;
      }
    }
    return;
  }
  const int32_t i = QkGetInt32(args, 1);
  // With three channels, 0 to 2 pass; with none, every index is refused. The sign is tested first
  // because the cast would turn a negative number into a huge one.
  if (i < 0 || size_t(i) >= curve->channels.size()) {
    Code_Error("animcurve_get_channel() - specified channel index out of range");
    return;
  }
  // An index in range can still land on an empty slot, which must be caught before wrapping.
  if (curve->channels[size_t(i)] == nullptr) {
    Code_Error("animcurve_get_channel() - specified channel is invalid");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(curve->channels[size_t(i)]));
}

BUILTIN(F_AnimCurveGetChannelIndex) {
  Result_SetReal(result, -1);
  if (argc != 2) {
    Code_Error("animcurve_get_channel_index() - wrong number of arguments");
    return;
  }
  const CAnimCurve* curve = FindCurve(args, 0);
  if (curve == nullptr) {
    Code_Error("animcurve_get() - specified curve not valid");
    return;
  }
  if (RValue_Kind(&args[1]) != VALUE_STRING) {
    Code_Error("animcurve_get_channel() - second parameter must be channel name");
    return;
  }
  const char* name = QkGetString(args, 1);
  // The result is the slot position, with empty slots counted: if slot 0 is empty and slot 1
  // matches, the answer is 1. That number can be passed straight to animcurve_get_channel.
  for (size_t i = 0; i < curve->channels.size(); ++i) {
    if (curve->channels[i] != nullptr && curve->channels[i]->name == name) {
      Result_SetReal(result, double(i));
      return;
    }
  }
}

BUILTIN(F_AnimCurveChannelEvaluate) {
  // The default is 0 here, not -1, so a failed call still yields a neutral number for arithmetic.
  Result_SetReal(result, 0);
  if (argc != 2) {
    Code_Error("animcurve_channel_evaluate() - wrong number of arguments");
    return;
  }
  auto* channel = static_cast<CAnimCurveChannel*>(SequenceScript_Native(&args[0], kSeqKindChannel));
  if (channel == nullptr) {
    Code_Error("animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
    return;
  }
  // The position is passed on unclamped, so any limit on its range is up to Evaluate.
  Result_SetReal(result, channel->Evaluate(QkGetFloat(args, 1)));
}

BUILTIN(F_AnimCurveCreate) {
  Result_SetReal(result, -1);
  // The manager makes and registers the curve, and can return null. The argument count is not
  // looked at.
  CAnimCurve* curve = AnimCurveManager::CreateCurve();
  if (curve == nullptr) {
    Code_Error("animcurve_create() - could not create new curve");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(curve));
}

BUILTIN(F_AnimCurveDestroy) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("animcurve_destroy() - requires a curve ID or object");
    return;
  }
  CAnimCurve* curve = FindCurve(args, 0);
  if (curve == nullptr) {
    Code_Error("animcurve_destroy() - specified curve not valid");
    return;
  }
  // Checked after the lookup, so the guard covers a curve given by struct as well as one given by
  // number.
  if (curve->fromGameData) {
    Code_Error("animcurve_destroy() - can't delete a curve created in the IDE");
    return;
  }
  // A successful destroy also returns -1, so scripts cannot read success from the result.
  AnimCurveManager::DestroyCurve(curve);
}

BUILTIN(F_AnimCurveExists) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("animcurve_exists() - requires an animcurve ID or struct");
    return;
  }
  bool found;
  if (IsStruct(&args[0])) {
    const auto* curve = static_cast<CAnimCurve*>(SequenceScript_Native(&args[0], kSeqKindCurve));
    // The struct counts only if the manager still has this very curve under its id. A struct made
    // for curve 5 gives 0 once slot 5 is empty or holds another curve.
    found = curve != nullptr && AnimCurveManager::GetCurve(curve->id) == curve;
  } else {
    // An existence test should answer 0 for a bad reference, so it uses the quiet reader and not
    // the strict one in FindCurve.
    found = AnimCurveManager::GetCurve(Builtin_QuietRef(args, 0, kCurveTag, AnimCurveManager::Capacity())) != nullptr;
  }
  Result_SetReal(result, found ? 1 : 0);
}

// The true hands the new channel to its struct; without it nothing here would be left holding the
// allocation.
BUILTIN(F_AnimCurveChannelNew) { Result_SetObject(result, SequenceScript_Wrap(new CAnimCurveChannel(), true)); }
BUILTIN(F_AnimCurvePointNew) { Result_SetObject(result, SequenceScript_Wrap(new CCurvePoint(), true)); }

BUILTIN(F_SequenceCreate) {
  Result_SetReal(result, -1);
  CSequence* seq = SequenceManager::CreateSequence();
  if (seq == nullptr) {
    Code_Error("sequence_create() - could not create new sequence");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(seq));
}

BUILTIN(F_SequenceDestroy) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("sequence_destroy() - requires a sequence ID or object");
    return;
  }
  CSequence* seq = FindSequence(args, 0);
  if (seq == nullptr) {
    Code_Error("sequence_destroy() - specified sequence not valid");
    return;
  }
  // As with curves, this must come before the manager call, and it covers names, structs and
  // numbers alike.
  if (seq->fromGameData) {
    Code_Error("sequence_destroy() - can't delete a sequence created in the IDE");
    return;
  }
  SequenceManager::DestroySequence(seq);
}

BUILTIN(F_SequenceGet) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("sequence_get() - requires a sequence ID");
    return;
  }
  CSequence* seq = FindSequence(args, 0);
  if (seq == nullptr) {
    Code_Error("sequence_get() - specified sequence not valid");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(seq));
}

BUILTIN(F_SequenceExists) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("sequence_exists() - requires a sequence ID or struct");
    return;
  }
  bool found;
  if (IsStruct(&args[0])) {
    const auto* seq = static_cast<CSequence*>(SequenceScript_Native(&args[0], kSeqKindSequence));
    // The same identity test as for curves: the index must still lead back to this object.
    found = seq != nullptr && SequenceManager::GetSequence(seq->index) == seq;
  } else {
    // FindSequence is bypassed, so there is no name lookup here: a string goes to the reference
    // reader like any other non-struct value.
    found = SequenceManager::GetSequence(Builtin_QuietRef(args, 0, kSequenceTag, SequenceManager::Capacity())) != nullptr;
  }
  Result_SetReal(result, found ? 1 : 0);
}

// The type numbers scripts may make tracks, keyframes and keys of.
bool TrackTypeMade(int32_t type) { return TrackType_IsKnown(type); }
bool KeyTypeMade(int32_t type) {
  // The range test depends on the numbering between kTrackGraphic and kTrackSequence. A new type
  // numbered inside that span becomes available to scripts without any edit here.
  return (type >= kTrackGraphic && type <= kTrackSequence) || type == kTrackSpriteFrames ||
         type == kTrackInstance || type == kKeyMessage || type == kKeyMoment || type == kTrackText ||
         type == kTrackParticle;
}

BUILTIN(F_SequenceTrackNew) {
  Result_SetReal(result, -1);
  if (argc < 1) {
    Code_Error("sequencetrack_new() - requires a type parameter");
    return;
  }
  const int32_t type = QkGetInt32(args, 0);
  // The type is checked before anything is allocated, so a refused type leaves nothing to free.
  if (!TrackTypeMade(type)) {
    Code_Error("Unsupported track type");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(new CSequenceBaseTrack(type), true));
}

BUILTIN(F_SequenceKeyframeNew) {
  Result_SetReal(result, -1);
  if (argc < 1) {
    Code_Error("sequencekeyframe_new() - requires a type parameter");
    return;
  }
  const int32_t type = QkGetInt32(args, 0);
  if (!KeyTypeMade(type)) {
    Code_Error("Unsupported keyframe type");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(new Keyframe(type), true));
}

BUILTIN(F_SequenceKeyframeDataNew) {
  Result_SetReal(result, -1);
  if (argc < 1) {
    Code_Error("sequencekeyframedata_new() - requires a type parameter");
    return;
  }
  const int32_t type = QkGetInt32(args, 0);
  // Null can mean a refused type or a type TrackKey_New makes nothing for; the one check below
  // handles both.
  CTrackKeyBase* key = KeyTypeMade(type) ? TrackKey_New(type) : nullptr;
  if (key == nullptr) {
    Code_Error("Unsupported keyframe type");
    return;
  }
  Result_SetObject(result, SequenceScript_Wrap(key, true));
}

// The object indices the instance tracks under `tracks` use, first use first.
BUILTIN(F_SequenceGetObjects) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("sequence_get_objects() - wrong number of arguments");
    return;
  }
  const CSequence* seq = FindSequence(args, 0);
  // A lookup that yields null leaves -1 without an error of its own, unlike sequence_get.
  if (seq == nullptr) return;
  const std::vector<int32_t> objects = Sequence_CollectObjectIndices(seq);
  // This replaces the -1 default with the array. A sequence that uses no objects asks for a length
  // of 0.
  ArrayRef* array = Array_NewValue(&result, int32_t(objects.size()));
  if (array == nullptr) return;
  for (size_t i = 0; i < objects.size(); ++i) {
    RValue ref;
    // Scripts get object references, not bare index numbers.
    RValue_SetRef(&ref, kObjectTag, objects[i]);
    ArrayRef_StoreCopy(array, int32_t(i), &ref);
  }
}

BUILTIN(F_SequenceInstanceOverrideObject) {
  Result_SetReal(result, -1);
  if (argc != 3) {
    Code_Error("sequence_instance_override_object() - wrong number of arguments");
    return;
  }
  auto* inst = static_cast<CSequenceInstance*>(SequenceScript_Native(&args[0], kSeqKindInstance));
  if (inst == nullptr) {
    Code_Error("sequence_instance_override_object() - specified sequence instance is not valid");
    return;
  }
  // The instance stores only an index, so its sequence may be gone by now; the call then does
  // nothing.
  const CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex);
  if (seq == nullptr) return;
  // The object to replace is read as a reference bounded by g_ObjectNextIndex, while the
  // replacement is read as a plain integer.
  const int32_t object = QkGetRef(args, 1, kObjectTag, g_ObjectNextIndex, nullptr, false, false);
  const int32_t replacement = QkGetInt32(args, 2);
  SequenceInstance_SetupInstanceTracks(inst, seq, object, replacement, -1);
}

// The number in each row is the argument count. The handlers that take a type number themselves
// refuse only fewer than one argument.
const BuiltinRow kSequenceRows[] = {
    {"animcurve_get", F_AnimCurveGet, 1},
    {"animcurve_get_channel", F_AnimCurveGetChannel, 2},
    {"animcurve_get_channel_index", F_AnimCurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", F_AnimCurveChannelEvaluate, 2},
    {"animcurve_create", F_AnimCurveCreate, 0},
    {"animcurve_destroy", F_AnimCurveDestroy, 1},
    {"animcurve_exists", F_AnimCurveExists, 1},
    {"animcurve_channel_new", F_AnimCurveChannelNew, 0},
    {"animcurve_point_new", F_AnimCurvePointNew, 0},
    {"sequence_create", F_SequenceCreate, 0},
    {"sequence_destroy", F_SequenceDestroy, 1},
    {"sequence_get", F_SequenceGet, 1},
    {"sequence_exists", F_SequenceExists, 1},
    {"sequence_track_new", F_SequenceTrackNew, 1},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", F_SequenceKeyframeDataNew, 1},
    {"sequence_get_objects", F_SequenceGetObjects, 1},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3},
};

}  // namespace

// The handlers and table have internal linkage, so this function is how the rest of the program
// reaches them.
BuiltinGroup Sequence_Builtins() { return BuiltinGroup_Of(kSequenceRows); }
