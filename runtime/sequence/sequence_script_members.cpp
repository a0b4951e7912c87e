// The members scripts read and write on sequence objects. Every member refuses
// an index unless it is an array; a struct whose object is gone reads as
// undefined and ignores writes. Range problems of the mode members only print a
// console line; the clamping of lengths, volumes and head positions is silent.
#include "runtime/sequence/sequence_script_members.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/console.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_script_access.h"
#include "runtime/sequence/sequence_script_lists.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/string_helpers.h"

namespace {

using seqscript::Reading;
using seqscript::ReadList;
using seqscript::RefusesIndex;
using seqscript::Self;
using seqscript::Writing;

// ---- Plain fields ----------------------------------------------------------

template <typename T, auto Field>
void GetNumber(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // Result is left untouched when Reading gives null, so the member then reads as undefined.
  // Whatever type the field has, scripts get a real: an int32 7 comes back as 7.0.
  if (T* o = Reading<T>(self, args)) Result_SetReal(*result, double(o->*Field));
}
// The one setter for fields with no range rule. The conversion follows the field's declared type,
// so changing a field from float to int32 in its class also changes how script writes to it are
// converted. T must have SetDirty, which is called on each accepted write, even when the new value
// equals the old.
template <typename T, auto Field>
void SetNumber(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  T* o = Writing<T>(self, args);
  if (o == nullptr) return;
  using F = std::remove_reference_t<decltype(o->*Field)>;
  // bool has to be tested first: std::is_integral_v is also true for bool, so the next branch
  // would otherwise catch it and convert the value with RValue_ToInt32 instead of RValue_ToBool.
  if constexpr (std::is_same_v<F, bool>)
    o->*Field = RValue_ToBool(args[0]);
  else if constexpr (std::is_integral_v<F>)
    o->*Field = F(RValue_ToInt32(args[0]));
  else
    o->*Field = F(RValue_ToReal(args[0]));
  o->SetDirty();
}
// For fields that act as yes or no. Any nonzero value reads as exactly 1, where GetNumber would
// hand the stored number through.
template <typename T, auto Field>
void GetFlag(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* o = Reading<T>(self, args)) Result_SetReal(*result, o->*Field ? 1 : 0);
}
// T only needs a name with c_str(); sequences, tracks, curves and channels share this getter,
// while each has its own setter because their writes have different side effects.
template <typename T>
void GetName(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* o = Reading<T>(self, args)) RValue_SetString(result, o->name.c_str());
}

// A number below 0 (or not a number) becomes 0.
double NotNegative(double v) { return v > 0 ? v : 0; }

// ---- Sequence --------------------------------------------------------------

void SetSequenceName(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Writing<CSequence>(self, args)) s->name = QkGetString(args[0], 0);
}

// An integer mode in [0, last]; out of range prints the line and keeps the mode.
template <auto Field, int Last>
void SetMode(CInstance* self, CInstance*, RValue*, int, RValue** args, const char* line) {
  // The line argument is used as the format string and gets one double, so it must contain exactly
  // one %f. Writing 3 to loopmode (Last is 2) prints 3.000000 and returns before the field or the
  // dirty mark is touched.
  CSequence* s = Writing<CSequence>(self, args);
  if (s == nullptr) return;
  const int32_t mode = RValue_ToInt32(args[0]);
  if (mode < 0 || mode > Last) {
    g_Console->Output(line, RValue_ToReal(args[0]));
    return;
  }
  s->*Field = mode;
  s->SetDirty();
}
void SetLoopMode(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  SetMode<&CSequence::loopMode, 2>(self, other, result, argc, args,
                                   "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
}
void SetSpeedType(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  SetMode<&CSequence::playbackSpeedType, 1>(
      self, other, result, argc, args, "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
}
void SetSequenceLength(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Writing<CSequence>(self, args)) {
    // A write of -5 or NaN stores 0. The clamp runs on the double, before narrowing to float.
    s->length = float(NotNegative(RValue_ToReal(args[0])));
    s->SetDirty();
  }
}
void SetSequenceVolume(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Writing<CSequence>(self, args)) s->volume = float(NotNegative(RValue_ToReal(args[0])));
}
template <KeyframeStore* CSequence::*Store>
void GetEventKeyframes(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // Self is used here, not Reading, because args[0] may carry an array index, which Reading
  // refuses. ReadList then decides between one element and the whole list.
  const CSequence* s = Self<CSequence>(self);
  if (s == nullptr) return;
  // A sequence without this store reads as -1, not as an empty array, and does so even when the
  // script gave an index.
  if (s->*Store == nullptr) {
    Result_SetReal(*result, -1);
    return;
  }
  ReadList(result, args[0], (s->*Store)->keyframes);
}
void GetSequenceTracks(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const CSequence* s = Self<CSequence>(self)) ReadList(result, args[0], s->tracks);
}

using S = CSequence;
// Each row is the script name, the read function and the write function. Plain fields use the
// GetNumber and SetNumber templates; members with a range or a clamp pair GetNumber with a setter
// of their own; the list members are written by the functions of sequence_script_lists.h.
const ClassPropertyRow kSequenceMembers[] = {
    {"name", GetName<S>, SetSequenceName},
    {"loopmode", GetNumber<S, &S::loopMode>, SetLoopMode},
    {"playbackSpeed", GetNumber<S, &S::playbackSpeed>, SetNumber<S, &S::playbackSpeed>},
    {"playbackSpeedType", GetNumber<S, &S::playbackSpeedType>, SetSpeedType},
    {"length", GetNumber<S, &S::length>, SetSequenceLength},
    {"xorigin", GetNumber<S, &S::xorigin>, SetNumber<S, &S::xorigin>},
    {"yorigin", GetNumber<S, &S::yorigin>, SetNumber<S, &S::yorigin>},
    {"volume", GetNumber<S, &S::volume>, SetSequenceVolume},
    {"messageEventKeyframes", GetEventKeyframes<&S::messageEvents>, SequenceScript_SetMessageKeyframes},
    {"momentKeyframes", GetEventKeyframes<&S::moments>, SequenceScript_SetMomentKeyframes},
    {"tracks", GetSequenceTracks, SequenceScript_SetSequenceTracks},
};

// ---- Sequence instance ----------------------------------------------------

void GetInstanceSequence(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const CSequenceInstance* inst = Reading<CSequenceInstance>(self, args);
  if (inst == nullptr) return;
  // Scripts normally get the sequence object. When the manager has no sequence for the stored
  // index, the bare number is returned instead, so a reader must be ready for either.
  if (CSequence* s = SequenceManager::GetSequence(inst->sequenceIndex))
    SequenceScript_SetValue(result, s);
  else
    Result_SetReal(*result, inst->sequenceIndex);
}
void SetInstanceSequence(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CSequenceInstance* inst = Writing<CSequenceInstance>(self, args);
  if (inst == nullptr) return;
  const RValue* v = args[0];
  int32_t index;
  // Both an object and a numeric index are accepted. Each check below returns before the instance
  // is changed, so a refused write leaves it playing what it played.
  if (RValue_Kind(v) == VALUE_OBJECT) {
    if (v->obj == nullptr) {
      g_Console->Output("sequence property - invalid sequence specified\n");
      return;
    }
    // The cast relies on SequenceScript_Native having matched the kind: an object of another kind
    // comes back as null and is reported, never treated as a CSequence.
    const auto* s = static_cast<const CSequence*>(SequenceScript_Native(v, kSeqKindSequence));
    if (s == nullptr) {
      g_Console->Output("sequence property - specified object is not a sequence\n");
      return;
    }
    index = s->index;
  } else {
    index = RValue_ToInt32(v);
    if (!SequenceManager::Exists(index)) {
      g_Console->Output("sequence property - specified sequence does not exist\n");
      return;
    }
  }
  // Writing the sequence that is already set does not restart playback. On a real change the
  // restart runs while sequenceIndex still holds the old index; the new one is stored afterwards.
  if (index != inst->sequenceIndex) SequenceInstance_Restart(inst);
  inst->sequenceIndex = index;
  g_Console->Output("setting sequence ID %d!!!\n", index);
}
void SetHeadPosition(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CSequenceInstance* inst = Writing<CSequenceInstance>(self, args);
  if (inst == nullptr) return;
  float head = float(NotNegative(RValue_ToReal(args[0])));
  // The upper limit is the sequence's length: with length 60, a write of 75 gives 60 and a write
  // of -3 gives 0. If the sequence can't be found, only the lower limit of 0 applies.
  if (const CSequence* s = SequenceManager::GetSequence(inst->sequenceIndex)) head = std::fmin(head, s->length);
  // Both positions get the same value, so after a script moves the head there is no distance
  // between the previous and the current position.
  inst->headPosition = inst->previousHead = head;
}
void SetHeadDirection(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CSequenceInstance* inst = Writing<CSequenceInstance>(self, args);
  if (inst == nullptr) return;
  // Only the sign counts: 0.5 becomes 1 and -20 becomes -1. Zero and NaN fail both tests and leave
  // the direction as it was, so headDirection can't be used to stop an instance.
  const double d = RValue_ToReal(args[0]);
  if (d > 0) inst->headDirection = 1;
  if (d < 0) inst->headDirection = -1;
}
void SetInstanceVolume(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequenceInstance* inst = Writing<CSequenceInstance>(self, args))
    inst->volume = float(NotNegative(RValue_ToReal(args[0])));
}

void GetActiveTracks(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // The list behind activeTracks is the instance's roots. An index in args[0] is left to ReadList,
  // so this too goes through Self.
  if (const CSequenceInstance* inst = Self<CSequenceInstance>(self)) ReadList(result, args[0], inst->roots);
}

// Null is answered with false, so the result of GetElementFromID can be passed straight in. The
// kind must be tested before the cast, since only sequence elements have a sequenceInstance to
// compare.
bool PlaysIt(const CLayerElementBase* e, const CSequenceInstance* inst) {
  return e != nullptr && LayerElement_Kind(e->kind) == LAYER_ELEMENT_SEQUENCE &&
         static_cast<const CLayerSequenceElement*>(e)->sequenceInstance == inst->index;
}

// The running room's sequence element that plays the instance, cached.
void GetElementId(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  CSequenceInstance* inst = Reading<CSequenceInstance>(self, args);
  if (inst == nullptr) return;
  CRoom* room = g_RunRoom;
  int32_t found = -1;
  if (room != nullptr) {
    // The cached id is only a hint. It is checked against the current room on each read, because
    // the id may no longer be there or may belong to an element that plays another instance.
    if (inst->cachedElementId != -1 && PlaysIt(room->GetElementFromID(inst->cachedElementId), inst)) {
      found = inst->cachedElementId;
    } else {
      // The break below leaves only the inner loop; the found < 0 test is what ends the walk over
      // the layers. The first match in layer and element order wins.
      for (const CLayer* l = room->layerHead; l != nullptr && found < 0; l = l->next)
        for (const CLayerElementBase* e = l->elementHead; e != nullptr; e = e->next)
          if (PlaysIt(e, inst)) {
            found = e->id;
            break;
          }
    }
  }
  // A failed search, or no running room, stores -1 here, which makes the next read search again
  // instead of trusting an old id.
  inst->cachedElementId = found;
  Result_SetReal(*result, found);
}

// The builtin variables of the same names, as they are now.
template <int32_t* Variable>
void GetCurrentMap(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // The instance is only tested for being there. The value comes from the global variable, so it
  // is the same whichever instance is asked.
  if (Reading<CSequenceInstance>(self, args) != nullptr) Result_SetReal(*result, *Variable);
}

using I = CSequenceInstance;
// Rows with nullptr in the third place have no write function: those values are worked out or kept
// by the runtime, and scripts only read them.
const ClassPropertyRow kInstanceMembers[] = {
    {"sequence", GetInstanceSequence, SetInstanceSequence},
    {"headPosition", GetNumber<I, &I::headPosition>, SetHeadPosition},
    {"headDirection", GetNumber<I, &I::headDirection>, SetHeadDirection},
    {"speedScale", GetNumber<I, &I::speedScale>, SetNumber<I, &I::speedScale>},
    {"volume", GetNumber<I, &I::volume>, SetInstanceVolume},
    {"paused", GetFlag<I, &I::paused>, nullptr},
    {"finished", GetFlag<I, &I::finished>, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
    {"elementID", GetElementId, nullptr},
    {"async_load", GetCurrentMap<&g_AsyncLoadMap>, nullptr},
    {"event_data", GetCurrentMap<&g_EventDataMap>, nullptr},
};

// ---- Tracks -----------------------------------------------------------------

using T = CSequenceBaseTrack;

void SetTrackName(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  // The name goes through the track's SetName rather than a plain assignment, unlike the sequence
  // setter, which writes its field directly.
  if (T* t = Writing<T>(self, args)) t->SetName(QkGetString(args[0], 0));
}
void GetSubType(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // The cast makes the value read as unsigned: 32 bits all set give 4294967295, not -1.
  if (T* t = Reading<T>(self, args)) Result_SetReal(*result, double(uint32_t(t->subType)));
}
void GetTraits(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  T* t = Reading<T>(self, args);
  if (t == nullptr) return;
  // Traits are returned as an int32 value, where the other numeric members return a real. All
  // three parts of the value are filled by hand here, so kind must agree with the i32 that was
  // written.
  result->i32 = t->traits;
  result->flags = 0;
  result->kind = VALUE_INT32;
}
void GetSubTracks(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const T* t = Self<T>(self)) ReadList(result, args[0], t->subTracks);
}
void GetVisible(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // The track stores the opposite flag, so both the getter and the setter must invert it: writing
  // true stores invisible = false, which reads back as 1. The enabled member does the same with
  // disabled.
  if (T* t = Reading<T>(self, args)) Result_SetReal(*result, t->invisible ? 0 : 1);
}
void SetVisible(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (T* t = Writing<T>(self, args)) t->invisible = !RValue_ToBool(args[0]);
}
void GetEnabled(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* t = Reading<T>(self, args)) Result_SetReal(*result, t->disabled ? 0 : 1);
}
void SetEnabled(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (T* t = Writing<T>(self, args)) t->disabled = !RValue_ToBool(args[0]);
}
void GetLinked(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* t = Reading<T>(self, args)) Result_SetReal(*result, t->LinkedTrack() != nullptr ? 1 : 0);
}
void GetLinkedTrack(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  T* t = Reading<T>(self, args);
  if (t == nullptr) return;
  // A track with no link reads as -1, so scripts can compare against a number. GetLinked asks the
  // same LinkedTrack, which keeps the two members in agreement.
  if (T* linked = t->LinkedTrack())
    SequenceScript_SetValue(result, linked);
  else
    Result_SetReal(*result, -1);
}
void GetTrackKeyframes(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  T* t = Self<T>(self);
  if (t == nullptr) return;
  // The store comes from ResolvedStore, not from a field of the track. A track with no store to
  // resolve reads as -1, as the event keyframes of a sequence do.
  if (KeyframeStore* store = t->ResolvedStore())
    ReadList(result, args[0], store->keyframes);
  else
    Result_SetReal(*result, -1);
}
void SetInterpolation(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  T* t = Writing<T>(self, args);
  if (t == nullptr) return;
  const int32_t mode = RValue_ToInt32(args[0]);
  // SetMode can't serve here because it is tied to CSequence, so the same rule is written out: 0
  // and 1 are accepted, while 2 prints the line and leaves both the mode and the dirty mark alone.
  if (mode != 0 && mode != 1) {
    g_Console->Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                      RValue_ToReal(args[0]));
    return;
  }
  t->interpolation = mode;
  t->SetDirty();
}

// The rows that all track tables share, kept in a macro so that a member added here appears in
// each of the three tables below. The rows use the alias T, and the last one has no trailing comma
// because the tables supply it.
#define TRACK_MEMBERS                                                                              \
  {"type", GetNumber<T, &T::trackType>, nullptr}, {"name", GetName<T>, SetTrackName},              \
      {"subType", GetSubType, nullptr}, {"traits", GetTraits, SetNumber<T, &T::traits>},           \
      {"tracks", GetSubTracks, SequenceScript_SetTrackTracks}, {"visible", GetVisible, SetVisible},                      \
      {"enabled", GetEnabled, SetEnabled}, {"linked", GetLinked, nullptr},                         \
      {"linkedTrack", GetLinkedTrack, nullptr}, {"keyframes", GetTrackKeyframes, SequenceScript_SetTrackKeyframes}

const ClassPropertyRow kTrackMembers[] = {TRACK_MEMBERS};
// Shared by the real, colour and audio effect tracks; interpolation is offered on these and not on
// the other track classes.
const ClassPropertyRow kParameterTrackMembers[] = {
    TRACK_MEMBERS,
    {"interpolation", GetNumber<T, &T::interpolation>, SetInterpolation},
};
// A clip mask's first sub-track of a kind, or -1.
template <int32_t Kind>
void GetSubTrackOfKind(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  T* t = Reading<T>(self, args);
  if (t == nullptr) return;
  // The search follows the order of subTracks, so with two sub-tracks of the wanted kind the
  // earlier one is returned.
  for (CSequenceBaseTrack* sub : t->subTracks) {
    if (sub->trackType == Kind) {
      SequenceScript_SetValue(result, sub);
      return;
    }
  }
  Result_SetReal(*result, -1);
}
const ClassPropertyRow kClipMaskTrackMembers[] = {
    TRACK_MEMBERS,
    {"mask", GetSubTrackOfKind<kTrackClipMaskMask>, SequenceScript_SetMask},
    {"subject", GetSubTrackOfKind<kTrackClipMaskSubject>, SequenceScript_SetSubject},
};
#undef TRACK_MEMBERS

// ---- Keyframes and keys ------------------------------------------------------

using K = Keyframe;

// The keyframe's key objects by ascending channel number.
void GetChannels(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  K* k = Self<K>(self);
  if (k == nullptr) return;
  // INT_MIN is the mark for no index given. Any other number is a channel number, not a position:
  // in a keyframe with channels 0 and 5, index 5 finds a key and index 1 raises the error.
  const int64_t c = ClassProperty_Index(args[0]);
  if (c != INT_MIN) {
    // The range is tested before narrowing to int32. Without it, index 4294967298 would wrap to 2
    // and wrongly return the key of channel 2.
    CTrackKeyBase* const* key = c >= INT_MIN && c <= INT_MAX ? k->channels.Find(int32_t(c)) : nullptr;
    if (key == nullptr || *key == nullptr) {
      Code_Error("Channel with index %d not found in keyframe", int32_t(c));
      return;
    }
    SequenceScript_SetValue(result, *key);
    return;
  }
  std::vector<CTrackKeyBase*> keys;
  // Entries with hash 0 hold no key and are skipped, as are null values.
  for (const auto& e : k->channels.Entries())
    if (e.hash != 0 && e.value != nullptr) keys.push_back(e.value);
  // The table's own order says nothing about channel numbers, so the keys are sorted: channels 2,
  // 0, 1 come out as 0, 1, 2. The array is packed, so a position in it need not equal the channel
  // number.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CTrackKeyBase* a, const CTrackKeyBase* b) { return a->channel < b->channel; });
  // The indexed case has already returned above, so nullptr asks ReadList for the whole list.
  ReadList(result, nullptr, keys);
}

// For stretch and disabled, the getter normalises to 0 or 1, while the setter picks its conversion
// from the declared type of the field.
const ClassPropertyRow kKeyframeMembers[] = {
    {"frame", GetNumber<K, &K::frame>, SetNumber<K, &K::frame>},
    {"length", GetNumber<K, &K::length>, SetNumber<K, &K::length>},
    {"stretch", GetFlag<K, &K::stretch>, SetNumber<K, &K::stretch>},
    {"disabled", GetFlag<K, &K::disabled>, SetNumber<K, &K::disabled>},
    {"channels", GetChannels, SequenceScript_SetChannels},
};

void GetStoreKeyframes(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const KeyframeStore* s = Self<KeyframeStore>(self)) ReadList(result, args[0], s->keyframes);
}
const ClassPropertyRow kStoreMembers[] = {{"keyframes", GetStoreKeyframes, SequenceScript_SetStoreKeyframes}};

using D = CTrackKeyBase;
// The members of the fallback key class: SequenceScript_ClassOf uses it for keys whose type has no
// class of its own.
const ClassPropertyRow kKeyDataMembers[] = {
    {"channel", GetNumber<D, &D::channel>, SetNumber<D, &D::channel>},
};

// ---- Curves ---------------------------------------------------------------------

void SetCurveName(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurve* c = Writing<CAnimCurve>(self, args);
  if (c == nullptr) return;
  c->name = QkGetString(args[0], 0);
  c->hasName = true;
  // Pull the channels' newest stamp before taking a new one of its own.
  c->IsDirty(c->changeStamp);
  c->SetDirty();
}
void SetChannelName(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurveChannel* ch = Writing<CAnimCurveChannel>(self, args);
  if (ch == nullptr) return;
  ch->name = QkGetString(args[0], 0);
  ch->hasName = true;
  // Resample first: the new stamp would otherwise hide a point's earlier change.
  ch->BringUpToDate();
  ch->SetDirty();
}
// Type and iteration writes empty the channel's samples.
template <int32_t CAnimCurveChannel::*Field>
void SetChannelShape(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurveChannel* ch = Writing<CAnimCurveChannel>(self, args);
  if (ch == nullptr) return;
  // The samples are dropped here rather than brought up to date as in SetChannelName, because they
  // were taken with the old type or iteration count.
  ch->*Field = RValue_ToInt32(args[0]);
  ch->ClearSamples();
  ch->SetDirty();
}

// Curve arrays report a bad index in their own words.
template <typename Item>
void ReadCurveList(RValue* result, const RValue* index, const std::vector<Item*>& items) {
  // INT_MIN again means no index, and the whole list is read. The size is cast to int64 so that a
  // negative index compares as negative. With 3 channels, index 3 reports entry 3 in an array with
  // 3 elements; 0 to 2 go on to ReadList.
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN && (i < 0 || i >= int64_t(items.size()))) {
    Code_Error("Trying to access entry %d in an array with %d elements", int32_t(i), int32_t(items.size()));
    return;
  }
  ReadList(result, index, items);
}
void GetCurveChannels(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const CAnimCurve* c = Self<CAnimCurve>(self)) ReadCurveList(result, args[0], c->channels);
}
void GetChannelPoints(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const CAnimCurveChannel* ch = Self<CAnimCurveChannel>(self)) ReadCurveList(result, args[0], ch->points);
}

using C = CAnimCurveChannel;
using P = CCurvePoint;
const ClassPropertyRow kCurveMembers[] = {
    {"name", GetName<CAnimCurve>, SetCurveName},
    {"channels", GetCurveChannels, SequenceScript_SetCurveChannels},
};
// Type and iterations go through SetChannelShape rather than SetNumber, because a plain field
// write would leave the old samples in place.
const ClassPropertyRow kChannelMembers[] = {
    {"name", GetName<C>, SetChannelName},
    {"type", GetNumber<C, &C::type>, SetChannelShape<&C::type>},
    {"iterations", GetNumber<C, &C::iterations>, SetChannelShape<&C::iterations>},
    {"points", GetChannelPoints, SequenceScript_SetChannelPoints},
};
const ClassPropertyRow kPointMembers[] = {
    {"posx", GetNumber<P, &P::posx>, SetNumber<P, &P::posx>},
    {"value", GetNumber<P, &P::value>, SetNumber<P, &P::value>},
};

// ---- The classes -------------------------------------------------------------

#define MEMBERS(table) table, int(sizeof table / sizeof table[0])
// The rows must stand in the order of the kSeqClass constants, since SequenceScript_ClassOf uses
// those constants as positions and doesn't compare the id in the row. The array ends before
// kSeqClassEvalNode. A row left out would shift the later ones, and the language fills the end
// with zeros without an error. MEMBERS counts with sizeof, so it needs the table itself, not a
// pointer.
const SequenceScriptClass kClasses[kSeqClassEvalNode] = {
    {kSeqClassSequence, "Sequence", "SequencePrototype", MEMBERS(kSequenceMembers)},
    {kSeqClassInstance, "SequenceInstance", "SequenceInstancePrototype", MEMBERS(kInstanceMembers)},
    {kSeqClassTrack, "SequenceTrack", "SequenceTrackPrototype", MEMBERS(kTrackMembers)},
    {kSeqClassRealTrack, "SequenceRealTrack", "SequenceRealTrackPrototype", MEMBERS(kParameterTrackMembers)},
    {kSeqClassColourTrack, "SequenceColourTrack", "SequenceColourPrototype", MEMBERS(kParameterTrackMembers)},
    {kSeqClassAudioEffectTrack, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype",
     MEMBERS(kParameterTrackMembers)},
    {kSeqClassClipMaskTrack, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
     MEMBERS(kClipMaskTrackMembers)},
    {kSeqClassKeyframeStore, "SequenceKeyframeStore", "SequenceKeyframeStorePrototype", MEMBERS(kStoreMembers)},
    {kSeqClassKeyframe, "SequenceKeyframe", "SequenceKeyframePrototype", MEMBERS(kKeyframeMembers)},
    {kSeqClassKeyData, "SequenceKeyframeData", "SequenceKeyframeDataPrototype", MEMBERS(kKeyDataMembers)},
    {kSeqClassCurve, "AnimationCurve", "AnimationCurvePrototype", MEMBERS(kCurveMembers)},
    {kSeqClassChannel, "AnimationCurveChannel", "AnimationCurveChannelPrototype", MEMBERS(kChannelMembers)},
    {kSeqClassPoint, "CurvePoint", "CurvePointPrototype", MEMBERS(kPointMembers)},
};
#undef MEMBERS

}  // namespace

// Chooses the script class from the object's kind, then from the track or key type where one kind
// covers several classes. The object must not be null. The kind decides which cast is valid, so it
// has to be tested before trackType or type is read.
const SequenceScriptClass& SequenceScript_ClassOf(const CSequenceBaseClass* object) {
  switch (object->kind) {
    case kSeqKindSequence: return kClasses[kSeqClassSequence];
    case kSeqKindInstance: return kClasses[kSeqClassInstance];
    case kSeqKindTrack:
      switch (static_cast<const CSequenceBaseTrack*>(object)->trackType) {
        case kTrackReal: return kClasses[kSeqClassRealTrack];
        case kTrackColour: return kClasses[kSeqClassColourTrack];
        case kTrackAudioEffect: return kClasses[kSeqClassAudioEffectTrack];
        case kTrackClipMask: return kClasses[kSeqClassClipMaskTrack];
        // Track types without members of their own share the plain track class, so a new type
        // works here without a new case.
        default: return kClasses[kSeqClassTrack];
      }
    case kSeqKindKeyframeStore: return kClasses[kSeqClassKeyframeStore];
    case kSeqKindKeyframe: return kClasses[kSeqClassKeyframe];
    case kSeqKindKeyData: {
      // Key classes are looked up by key type outside this table. A null answer falls back to the
      // general class, whose only member is channel.
      const SequenceScriptClass* c = SequenceScript_KeyClass(static_cast<const CTrackKeyBase*>(object)->type);
      return c != nullptr ? *c : kClasses[kSeqClassKeyData];
    }
    case kSeqKindCurve: return kClasses[kSeqClassCurve];
    case kSeqKindChannel: return kClasses[kSeqClassChannel];
    case kSeqKindPoint: return kClasses[kSeqClassPoint];
    // Any kind not named above, evaluation nodes included, gets the node class, which is kept
    // outside kClasses.
    default: return SequenceScript_NodeClass();
  }
}
