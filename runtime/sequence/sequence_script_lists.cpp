/*
 * Carries out what scripts assign to the list members of sequence objects: tracks, keyframes, key
 * channels, curve channels and points. Each setter reaches its native object through Self and
 * hands the value (args[0]) and the index (args[1]) to a writer, which changes one entry or,
 * without an index, replaces the whole list. Values are checked before a list is touched, so a
 * refused write leaves it unchanged. A track sits in one list at a time and is moved by Detach,
 * then Placed or Dropped; the other elements are shared and counted by Hold and Release, once per
 * place.
 */
#include "runtime/sequence/sequence_script_lists.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"

namespace {


template <typename T>
T* Self(CInstance* self) {
  // Gives null for an object that is no sequence struct and for a struct left empty. The cast to T
  // is unchecked, so each setter must be registered only on the class it expects.
  auto* s = dynamic_cast<SequenceScriptObject*>(reinterpret_cast<QkObjectBase*>(self));
  return s != nullptr ? static_cast<T*>(s->Native()) : nullptr;
}

// The entries of a whole-array write (null when the value is to be ignored);
// false after raising `invalid` for an array without storage.
bool ArrayOf(const RValue* value, const char* invalid, const ArrayRef** out) {
  *out = nullptr;
  // A value that is no array counts as success with a null `out`, so callers test both before they
  // go on.
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return true;
  // An array of length 0 passes even without storage: it is a valid way to empty a list.
  if (value->arr->length > 0 && value->arr->items == nullptr) {
    Code_Error("%s", invalid);
    return false;
  }
  *out = value->arr;
  return true;
}

// ---- Tracks ---------------------------------------------------------------------

struct TrackList {
  // Exactly one of the two is set: seq for a sequence's top-level tracks, track for the sub-tracks
  // of a track.
  CSequence* seq;
  CSequenceBaseTrack* track;
  std::vector<CSequenceBaseTrack*>& Items() { return seq != nullptr ? seq->tracks : track->subTracks; }
  void Add(CSequenceBaseTrack* t) {
    if (seq != nullptr)
      seq->AddTrack(t, true);
    else
      track->AddSubTrack(t, true);
  }
};

// Takes a track out of whatever list holds it. Instances playing the sequence
// are left as they are: their nodes hold the tracks they drew.
void Detach(CSequenceBaseTrack* t) {
  // A track with a parent leaves that parent; the sequence's own list is used only when there is
  // none, and a free track is left alone. Ownership does not change here, so the caller must
  // follow with Placed or Dropped.
  if (t->parent != nullptr)
    t->parent->RemoveSubTrack(t);
  else if (t->sequence != nullptr)
    t->sequence->RemoveTrack(t);
}

// A track may not go under itself or under one of its own sub-tracks.
bool Encloses(const CSequenceBaseTrack* t, const TrackList& list) {
  // The walk starts at the list's own track, which also catches a track placed under itself. With
  // A over B over C, writing A into C's list visits C, B, then A and is refused; a cycle would
  // leave this very loop without an end. A top-level list has no track, so nothing is refused
  // there.
  for (const CSequenceBaseTrack* p = list.track; p != nullptr; p = p->parent)
    if (p == t) return true;
  return false;
}

CSequenceBaseTrack* TrackOf(const RValue* v) {
  return static_cast<CSequenceBaseTrack*>(SequenceScript_Native(v, kSeqKindTrack));
}

void Place(TrackList& list, CSequenceBaseTrack* t) {
  // Detaching first keeps the track in one list only. For an append this also means a move:
  // writing A at index 2 of [A, B] gives [B, A].
  Detach(t);
  list.Add(t);
  SequenceScript_Placed(t);
}

void WriteTracks(TrackList list, const RValue* value, const RValue* index) {
  // A reference to the live vector: Detach and Add change it underneath, so positions and
  // iterators taken earlier do not hold after them.
  std::vector<CSequenceBaseTrack*>& items = list.Items();
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    CSequenceBaseTrack* t = TrackOf(value);
    if (t == nullptr) {
      Code_Error("Parameter passed to tracks property is not a track");
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(
          "Array index %d passed to tracks property is invalid\n"
          "You can only overwrite an existing entry or add a new one just following the existing entries",
          int32_t(i));
      return;
    }
    if (Encloses(t, list)) {
      Code_Error("A track cannot be placed under itself");
      return;
    }
    if (size_t(i) == items.size()) {
      Place(list, t);
      return;
    }
    CSequenceBaseTrack* old = items[size_t(i)];
    if (old == t) return;
    // The new track leaves its place before the old one is dropped, since it may be a sub-track of
    // the old one.
    Detach(t);
    // The entry's position after the track left (it may have been in this list).
    const auto at = std::find(items.begin(), items.end(), old) - items.begin();
    Detach(old);
    SequenceScript_Dropped(old);
    list.Add(t);
    SequenceScript_Placed(t);
    // Add put the track last; the rotation brings it to the old entry's position and keeps the
    // others in order. Writing D at index 1 of [A, B, C, D]: D leaves, `at` is 1, B leaves, D is
    // appended to give [A, C, D], and the rotation makes it [A, D, C].
    std::rotate(items.begin() + at, items.end() - 1, items.end());
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, "Invalid array passed to tracks property", &array) || array == nullptr) return;
  std::vector<CSequenceBaseTrack*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    CSequenceBaseTrack* t = TrackOf(&array->items[e]);
    if (t == nullptr) {
      Code_Error("Entry %d in array passed to tracks property is not a track", e);
      return;
    }
    if (Encloses(t, list)) {
      Code_Error("A track cannot be placed under itself");
      return;
    }
    // A track listed twice keeps its first place.
    if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) wanted.push_back(t);
  }
  // A copy, because Detach takes entries out of `items` while the loop runs.
  const std::vector<CSequenceBaseTrack*> old = items;
  for (CSequenceBaseTrack* t : old) {
    Detach(t);
    if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) SequenceScript_Dropped(t);
  }
  // Each wanted track is added again in the order of the array, whether it was here before or
  // comes from elsewhere. Writing [C, D] over [A, B, C] drops A and B, then places C and D.
  for (CSequenceBaseTrack* t : wanted) Place(list, t);
}

// A clip mask's mask (type 9) or subject (type 10): the first sub-track of the
// kind is replaced in its place, or the track goes first when there is none.
void WriteSubTrackOfKind(CSequenceBaseTrack* parent, const RValue* value, int32_t kind, const char* message) {
  CSequenceBaseTrack* t = TrackOf(value);
  // No value clears the member: undefined is refused just like a track of another kind.
  if (t == nullptr || t->trackType != kind) {
    Code_Error("%s", message);
    return;
  }
  TrackList list{nullptr, parent};
  if (Encloses(t, list)) {
    Code_Error("A track cannot be placed under itself");
    return;
  }
  std::vector<CSequenceBaseTrack*>& items = parent->subTracks;
  auto old = std::find_if(items.begin(), items.end(), [&](const CSequenceBaseTrack* x) { return x->trackType == kind; });
  if (old != items.end() && *old == t) return;
  Detach(t);
  // Searched again because the track may have been in this very list, and its removal makes the
  // earlier iterator invalid.
  old = std::find_if(items.begin(), items.end(), [&](const CSequenceBaseTrack* x) { return x->trackType == kind; });
  if (old == items.end()) {
    parent->AddSubTrack(t, false);
  } else {
    // The position is taken before Detach invalidates the iterator. Replacing M by N in [X, M, Y]
    // goes through [X, Y] and [X, Y, N] to [X, N, Y].
    const auto at = old - items.begin();
    CSequenceBaseTrack* replaced = *old;
    Detach(replaced);
    SequenceScript_Dropped(replaced);
    parent->AddSubTrack(t, true);
    std::rotate(items.begin() + at, items.end() - 1, items.end());
  }
  SequenceScript_Placed(t);
}

// ---- Keyframes ----------------------------------------------------------------

Keyframe* KeyframeOf(const RValue* v) { return static_cast<Keyframe*>(SequenceScript_Native(v, kSeqKindKeyframe)); }

// A keyframe the store may take: one of its kind (a key read as another
// kind's class would be read wrongly).
bool Acceptable(const KeyframeStore* store, const Keyframe* k, const char* member) {
  if (k->keyType == store->keyType) return true;
  Code_Error("Keyframe of another kind of track passed to %s property", member);
  return false;
}

// The texts of one keyframe-array member.
struct KeyframeList {
  const char* member;
  const char* notKeyframe;
  // A format string with one %d for the index, unlike the texts printed through %s.
  const char* badIndex;
  const char* invalidValue;
};
constexpr KeyframeList kTrackKeyframes = {
    "keyframes", "Parameter passed to keyframes property is not a keyframe",
    "Array index %d passed to keyframes property is invalid\n"
    "You can only overwrite an existing entry or add a new one just following the existing entries",
    "Invalid value found in keyframe array passed to keyframes property"};
constexpr KeyframeList kMessageKeyframes = {
    "messageEventKeyframes", "Parameter passed to messageEventKeyframes property is not a keyframe",
    "Array index %d passed to messageEventKeyframes property is invalid\n"
    "You can only overwrite an existing entry or add a new one just following the existing entries",
    "Invalid value found in keyframe array passed to messageEventKeyframes property"};
constexpr KeyframeList kMomentKeyframes = {
    "momentKeyframes", "Parameter passed to momentKeyframes property is not a keyframe",
    "Array index %d passed to momentKeyframes property is invalid\n"
    "You can only overwrite an existing entry or add a new one just following the existing entries",
    "Invalid value found in keyframe array passed to momentKeyframes property"};

// Keyframes are shared references: one may sit in several stores, or twice in
// one; each place holds it, as do the tables and queued events of playing
// instances that reached it.
void WriteKeyframes(KeyframeStore* store, const RValue* value, const RValue* index, const KeyframeList& list) {
  std::vector<Keyframe*>& items = store->keyframes;
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    Keyframe* k = KeyframeOf(value);
    if (k == nullptr) {
      Code_Error("%s", list.notKeyframe);
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(list.badIndex, int32_t(i));
      return;
    }
    if (!Acceptable(store, k, list.member)) return;
    // Held before the old entry is released: when a keyframe overwrites itself, its count goes
    // from 1 to 2 and back, where the other order would reach 0 and drop it.
    SequenceScript_Hold(k);
    if (size_t(i) == items.size()) {
      items.push_back(k);
    } else {
      Keyframe* old = items[size_t(i)];
      // The slot is changed before the release, which may delete the old keyframe, so the list
      // does not point at a deleted one.
      items[size_t(i)] = k;
      SequenceScript_Release(old);
    }
    store->SetDirty();
    return;
  }
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return;
  const ArrayRef* array = value->arr;
  std::vector<Keyframe*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    // An array with a length but no storage fails at its first entry; an empty one skips the loop
    // and clears the list.
    Keyframe* k = array->items != nullptr ? KeyframeOf(&array->items[e]) : nullptr;
    if (k == nullptr) {
      Code_Error("%s", list.invalidValue);
      return;
    }
    if (!Acceptable(store, k, list.member)) return;
    wanted.push_back(k);
  }
  // The new places hold first, so a keyframe in both lists never goes.
  for (Keyframe* k : wanted) SequenceScript_Hold(k);
  const std::vector<Keyframe*> old = std::move(items);
  items = std::move(wanted);
  // Writing [B, B] over [A, B] takes B's count from these places from 1 to 3 and then to 2, while
  // A loses its place and is dropped if nothing else holds it.
  for (Keyframe* k : old) SequenceScript_Release(k);
  store->SetDirty();
}

// ---- Channels -----------------------------------------------------------------

CTrackKeyBase* KeyOf(const RValue* v) { return static_cast<CTrackKeyBase*>(SequenceScript_Native(v, kSeqKindKeyData)); }

// The key's accessors cast to the class of its type, so a keyframe takes only keys of its own
// type.
bool KeyAcceptable(const Keyframe* k, const CTrackKeyBase* key) {
  if (key->type == k->keyType) return true;
  Code_Error("Keyframe channel of another kind of track passed to channels property");
  return false;
}

// Keys are shared references too: one may sit in several keyframes, or under
// several channels of one.
void WriteChannels(Keyframe* k, const RValue* value, const RValue* index) {
  // The index is a channel number, not a position in a list, so there is no check against a size
  // and gaps are allowed.
  const int64_t c = ClassProperty_Index(index);
  if (c != INT_MIN) {
    CTrackKeyBase* key = KeyOf(value);
    if (key == nullptr) {
      Code_Error("Parameter passed to channels property is not a keyframe channel");
      return;
    }
    if (!KeyAcceptable(k, key)) return;
    // Channel numbers are 32-bit; a wider index is ignored, as the casts below would otherwise
    // change it into another channel.
    if (c < INT_MIN || c > INT_MAX) return;
    // The key's own number is set along with the map entry, because a whole-array write files keys
    // by that number.
    key->channel = int32_t(c);
    k->SetKeyAt(int32_t(c), key);
    k->SetDirty();
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, "Invalid array passed to channels property", &array) || array == nullptr) return;
  std::vector<CTrackKeyBase*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    CTrackKeyBase* key = KeyOf(&array->items[e]);
    if (key == nullptr) {
      Code_Error("Entry %d in array passed to channels property is not an keyframe channel", e);
      return;
    }
    if (!KeyAcceptable(k, key)) return;
    wanted.push_back(key);
  }
  ChannelMap old = std::move(k->channels);
  // The map keeps its capacity; a later entry with an equal channel replaces an earlier one.
  k->channels = ChannelMap(old.Capacity());
  // The position in the array does not matter: keys with channels 3 and 0 are filed under 3 and 0,
  // not under 0 and 1.
  for (CTrackKeyBase* key : wanted) k->SetKeyAt(key->channel, key);
  // The old entries were moved out of the keyframe and are released last, the order WriteKeyframes
  // uses as well. Slots with hash 0 carry no key.
  for (const auto& e : old.Entries())
    if (e.hash != 0) SequenceScript_Release(e.value);
  k->SetDirty();
}

// ---- Curve channels and points --------------------------------------------------

// A list of a curve (its channels) or a channel (its points). Elements are
// shared references: one may sit in several lists, or twice in one; each place
// holds it, and it goes when the last place and its struct let go.
template <typename Item>
void WriteCurveList(std::vector<Item*>& items, int32_t kind, const RValue* value, const RValue* index,
                    const char* notElement, const char* notEntry, const char* badIndex, const char* badArray) {
  // `kind` must match Item, since the cast after SequenceScript_Native relies on it. notEntry and
  // badIndex are formats with one %d each. Marking the owner as changed is left to the caller.
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    auto* x = static_cast<Item*>(SequenceScript_Native(value, kind));
    if (x == nullptr) {
      Code_Error("%s", notElement);
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(badIndex, int32_t(i));
      return;
    }
    // The same order as in WriteKeyframes: hold, change the slot, then release, so an element
    // written over itself stays.
    SequenceScript_Hold(x);
    if (size_t(i) == items.size()) {
      items.push_back(x);
    } else {
      Item* old = items[size_t(i)];
      items[size_t(i)] = x;
      SequenceScript_Release(old);
    }
    return;
  }
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return;
  const ArrayRef* array = value->arr;
  if (array->length > 0 && array->items == nullptr) {
    Code_Error("%s", badArray);
    return;
  }
  std::vector<Item*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    auto* x = static_cast<Item*>(SequenceScript_Native(&array->items[e], kind));
    if (x == nullptr) {
      Code_Error(notEntry, e);
      return;
    }
    wanted.push_back(x);
  }
  // The new places hold first, so an element in both lists never goes.
  for (Item* x : wanted) SequenceScript_Hold(x);
  const std::vector<Item*> old = std::move(items);
  items = std::move(wanted);
  for (Item* x : old) SequenceScript_Release(x);
}

}  // namespace

void SequenceScript_SetCurveChannels(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurve* c = Self<CAnimCurve>(self);
  if (c == nullptr) return;
  // The writer does not report whether it changed anything, so the steps after it also run for a
  // value that was refused or ignored.
  WriteCurveList(c->channels, kSeqKindChannel, args[0], args[1],
                 "Parameter passed to channels property is not an animation curve channel",
                 "Entry %d in array passed to channels property is not an animation curve channel",
                 "Array index %d passed to channels property is invalid\n"
                 "You can only overwrite an existing entry or add a new one just following the existing entries",
                 "Invalid array passed to channels property");
  c->IsDirty(c->changeStamp);
  c->SetDirty();
}

void SequenceScript_SetChannelPoints(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurveChannel* ch = Self<CAnimCurveChannel>(self);
  if (ch == nullptr) return;
  WriteCurveList(ch->points, kSeqKindPoint, args[0], args[1], "Parameter passed to points property is not a point",
                 "Entry %d in array passed to points property is not a point",
                 "Array index %d passed to points property is invalid\n"
                 "You can only overwrite an existing entry or add a new one just following the existing entries",
                 "Invalid array passed to points property");
  // Samples made from the former points no longer fit and are thrown away before the channel is
  // marked as changed.
  ch->ClearSamples();
  ch->SetDirty();
}

void SequenceScript_SetSequenceTracks(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Self<CSequence>(self)) WriteTracks({s, nullptr}, args[0], args[1]);
}

void SequenceScript_SetTrackTracks(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequenceBaseTrack* t = Self<CSequenceBaseTrack>(self)) WriteTracks({nullptr, t}, args[0], args[1]);
}

void SequenceScript_SetMask(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  // The mask is a single track, so an index is refused first, even when the struct has no object
  // left.
  if (ClassProperty_Index(args[1]) != INT_MIN) {
    Code_Error("trying to index a property which is not an array");
    return;
  }
  if (CSequenceBaseTrack* t = Self<CSequenceBaseTrack>(self))
    WriteSubTrackOfKind(t, args[0], kTrackClipMaskMask, "Attempting to set mask track to an invalid value");
}

void SequenceScript_SetSubject(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (ClassProperty_Index(args[1]) != INT_MIN) {
    Code_Error("trying to index a property which is not an array");
    return;
  }
  if (CSequenceBaseTrack* t = Self<CSequenceBaseTrack>(self))
    WriteSubTrackOfKind(t, args[0], kTrackClipMaskSubject, "Attempting to set subject track to an invalid value");
}

void SequenceScript_SetTrackKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CSequenceBaseTrack* t = Self<CSequenceBaseTrack>(self);
  if (t == nullptr) return;
  // The keyframes are written to the store the track resolves to, which may be null and is tested
  // before WriteKeyframes reads it.
  KeyframeStore* store = t->ResolvedStore();
  if (store == nullptr) {
    Code_Error("Track data is corrupted");
    return;
  }
  WriteKeyframes(store, args[0], args[1], kTrackKeyframes);
}

namespace {

void WriteEventKeyframes(KeyframeStore* store, RValue** args, const KeyframeList& list) {
  // Tested here for both event lists, because WriteKeyframes reads the store at once.
  if (store == nullptr) {
    Code_Error("Sequence data is corrupted");
    return;
  }
  WriteKeyframes(store, args[0], args[1], list);
}

}  // namespace

void SequenceScript_SetMessageKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  // Messages and moments go to separate stores; the kind check in WriteKeyframes compares each
  // keyframe with the store it is meant for.
  if (CSequence* s = Self<CSequence>(self)) WriteEventKeyframes(s->messageEvents, args, kMessageKeyframes);
}

void SequenceScript_SetMomentKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Self<CSequence>(self)) WriteEventKeyframes(s->moments, args, kMomentKeyframes);
}

// A store's own member takes a whole array only.
void SequenceScript_SetStoreKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  KeyframeStore* store = Self<KeyframeStore>(self);
  if (store == nullptr) return;
  // After this check the index can only be INT_MIN, so WriteKeyframes takes its whole-array path.
  if (ClassProperty_Index(args[1]) != INT_MIN) {
    Code_Error("Can't currently set an individual element of the keyframes property");
    return;
  }
  WriteKeyframes(store, args[0], args[1], kTrackKeyframes);
}

void SequenceScript_SetChannels(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (Keyframe* k = Self<Keyframe>(self)) WriteChannels(k, args[0], args[1]);
}
