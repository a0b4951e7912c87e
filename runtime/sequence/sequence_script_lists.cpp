#include "runtime/sequence/sequence_script_lists.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_keys.h"

namespace {

constexpr const char* kOverwriteOnly =
    "Array index %d passed to %s property is invalid\n"
    "You can only overwrite an existing entry or add a new one just following the existing entries";

template <typename T>
T* Self(CInstance* self) {
  auto* s = dynamic_cast<SequenceScriptObject*>(reinterpret_cast<QkObjectBase*>(self));
  return s != nullptr ? static_cast<T*>(s->Native()) : nullptr;
}

// The sequence at the top of a track's parents, or null for a loose track.
CSequence* TopSequence(const CSequenceBaseTrack* t) {
  while (t != nullptr && t->parent != nullptr) t = t->parent;
  return t != nullptr ? t->sequence : nullptr;
}

void Forget(CSequence* seq) {
  if (seq != nullptr) SequenceInstances::ForgetSequence(seq);
}

// The entries of a whole-array write (null when the value is to be ignored);
// false after raising for an array without storage.
bool ArrayOf(const RValue* value, const char* member, const ArrayRef** out) {
  *out = nullptr;
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return true;
  if (value->arr->length > 0 && value->arr->items == nullptr) {
    Code_Error("Invalid array passed to %s property", member);
    return false;
  }
  *out = value->arr;
  return true;
}

// ---- Tracks ---------------------------------------------------------------------

struct TrackList {
  CSequence* seq;
  CSequenceBaseTrack* track;
  std::vector<CSequenceBaseTrack*>& Items() { return seq != nullptr ? seq->tracks : track->subTracks; }
  CSequence* Top() { return seq != nullptr ? seq : TopSequence(track); }
  void Add(CSequenceBaseTrack* t) {
    if (seq != nullptr)
      seq->AddTrack(t, true);
    else
      track->AddSubTrack(t, true);
  }
};

// Takes a track out of whatever list holds it; the sequence it leaves restarts
// (unless the caller sees to that).
void Detach(CSequenceBaseTrack* t, bool forget = true) {
  if (forget) Forget(TopSequence(t));
  if (t->parent != nullptr)
    t->parent->RemoveSubTrack(t);
  else if (t->sequence != nullptr)
    t->sequence->RemoveTrack(t);
}

// A track may not go under itself or under one of its own sub-tracks.
bool Encloses(const CSequenceBaseTrack* t, const TrackList& list) {
  for (const CSequenceBaseTrack* p = list.track; p != nullptr; p = p->parent)
    if (p == t) return true;
  return false;
}

CSequenceBaseTrack* TrackOf(const RValue* v) {
  return static_cast<CSequenceBaseTrack*>(SequenceScript_Native(v, kSeqKindTrack));
}

void Place(TrackList& list, CSequenceBaseTrack* t) {
  Detach(t);
  list.Add(t);
  SequenceScript_Placed(t);
}

void WriteTracks(TrackList list, const RValue* value, const RValue* index) {
  std::vector<CSequenceBaseTrack*>& items = list.Items();
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    CSequenceBaseTrack* t = TrackOf(value);
    if (t == nullptr) {
      Code_Error("Parameter passed to tracks property is not a track");
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(kOverwriteOnly, int32_t(i), "tracks");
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
    Detach(t);
    // The entry's position after the track left (it may have been in this list).
    const auto at = std::find(items.begin(), items.end(), old) - items.begin();
    Detach(old);
    SequenceScript_Dropped(old);
    list.Add(t);
    SequenceScript_Placed(t);
    std::rotate(items.begin() + at, items.end() - 1, items.end());
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, "tracks", &array) || array == nullptr) return;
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
    wanted.push_back(t);
  }
  const std::vector<CSequenceBaseTrack*> old = items;
  bool lost = false;
  for (CSequenceBaseTrack* t : old) {
    Detach(t, false);
    if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) {
      SequenceScript_Dropped(t);
      lost = true;
    }
  }
  if (lost) Forget(list.Top());
  for (CSequenceBaseTrack* t : wanted) Place(list, t);
}

// A clip mask's mask (type 9) or subject (type 10): the first sub-track of the
// kind is replaced in its place, or the track goes first when there is none.
void WriteSubTrackOfKind(CSequenceBaseTrack* parent, const RValue* value, int32_t kind, const char* message) {
  CSequenceBaseTrack* t = TrackOf(value);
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
  old = std::find_if(items.begin(), items.end(), [&](const CSequenceBaseTrack* x) { return x->trackType == kind; });
  if (old == items.end()) {
    parent->AddSubTrack(t, false);
  } else {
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

bool InStore(const KeyframeStore* store, const Keyframe* k) {
  return std::find(store->keyframes.begin(), store->keyframes.end(), k) != store->keyframes.end();
}

// A keyframe the store may take: of its kind, and free or already its own.
bool Acceptable(const KeyframeStore* store, const Keyframe* k, const char* member) {
  if (k->keyType != store->keyType) {
    Code_Error("Keyframe of another kind of track passed to %s property", member);
    return false;
  }
  if (!SequenceScript_IsFree(k) && !InStore(store, k)) {
    Code_Error("Keyframe passed to %s property already belongs to another track", member);
    return false;
  }
  return true;
}

void WriteKeyframes(KeyframeStore* store, CSequence* owner, const RValue* value, const RValue* index,
                    const char* member) {
  std::vector<Keyframe*>& items = store->keyframes;
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    Keyframe* k = KeyframeOf(value);
    if (k == nullptr) {
      Code_Error("Parameter passed to %s property is not a keyframe", member);
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(kOverwriteOnly, int32_t(i), member);
      return;
    }
    if (!Acceptable(store, k, member)) return;
    if (size_t(i) < items.size() && items[size_t(i)] == k) return;
    if (InStore(store, k)) {
      Code_Error("Keyframe passed to %s property is already in its list", member);
      return;
    }
    SequenceScript_Placed(k);
    if (size_t(i) == items.size()) {
      items.push_back(k);
    } else {
      Forget(owner);
      SequenceScript_Dropped(items[size_t(i)]);
      items[size_t(i)] = k;
    }
    store->SetDirty();
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, member, &array) || array == nullptr) return;
  std::vector<Keyframe*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    Keyframe* k = KeyframeOf(&array->items[e]);
    if (k == nullptr) {
      Code_Error("Invalid value found in keyframe array passed to %s property", member);
      return;
    }
    if (!Acceptable(store, k, member)) return;
    if (std::find(wanted.begin(), wanted.end(), k) != wanted.end()) {
      Code_Error("Keyframe passed to %s property is already in its list", member);
      return;
    }
    wanted.push_back(k);
  }
  std::vector<Keyframe*> dropped;
  for (Keyframe* k : items)
    if (std::find(wanted.begin(), wanted.end(), k) == wanted.end()) dropped.push_back(k);
  if (!dropped.empty()) Forget(owner);
  for (Keyframe* k : dropped) SequenceScript_Dropped(k);
  for (Keyframe* k : wanted) SequenceScript_Placed(k);
  items = wanted;
  store->SetDirty();
}

// The sequence whose tracks or event stores hold the keyframe, or null.
bool TracksHold(const std::vector<CSequenceBaseTrack*>& tracks, const Keyframe* k) {
  for (const CSequenceBaseTrack* t : tracks)
    if ((t->keyframeStore != nullptr && InStore(t->keyframeStore, k)) || TracksHold(t->subTracks, k)) return true;
  return false;
}
CSequence* OwnerOf(const Keyframe* k) {
  std::vector<int32_t> ids;
  SequenceManager::ListIds(&ids);
  for (int32_t id : ids) {
    CSequence* s = SequenceManager::GetSequence(id);
    if (InStore(s->messageEvents, k) || InStore(s->moments, k) || TracksHold(s->tracks, k)) return s;
  }
  return nullptr;
}

// ---- Channels -----------------------------------------------------------------

CTrackKeyBase* KeyOf(const RValue* v) { return static_cast<CTrackKeyBase*>(SequenceScript_Native(v, kSeqKindKeyData)); }

// Whether the keyframe's map holds the key (under *channel, which may differ
// from the key's own number after a script changed that).
bool HoldsKey(const Keyframe* k, const CTrackKeyBase* key, int32_t* channel = nullptr) {
  for (const auto& e : k->channels.Entries()) {
    if (e.hash == 0 || e.value != key) continue;
    if (channel != nullptr) *channel = e.key;
    return true;
  }
  return false;
}

bool KeyAcceptable(const Keyframe* k, const CTrackKeyBase* key) {
  if (key->type != k->keyType) {
    Code_Error("Keyframe channel of another kind of track passed to channels property");
    return false;
  }
  if (!SequenceScript_IsFree(key) && !HoldsKey(k, key)) {
    Code_Error("Keyframe channel passed to channels property already belongs to another keyframe");
    return false;
  }
  return true;
}

void WriteChannels(Keyframe* k, const RValue* value, const RValue* index) {
  const int64_t c = ClassProperty_Index(index);
  if (c != INT_MIN) {
    CTrackKeyBase* key = KeyOf(value);
    if (key == nullptr) {
      Code_Error("Parameter passed to channels property is not a keyframe channel");
      return;
    }
    if (!KeyAcceptable(k, key)) return;
    if (c < INT_MIN || c > INT_MAX) return;
    CTrackKeyBase* const* there = k->channels.Find(int32_t(c));
    if (there != nullptr && *there == key) return;
    // Under one channel only: it leaves the one it had.
    int32_t held = 0;
    if (HoldsKey(k, key, &held)) k->channels.Remove(held);
    CTrackKeyBase* replaced = nullptr;
    bool didReplace = false;
    key->channel = int32_t(c);
    k->channels.Insert(int32_t(c), key, &replaced, &didReplace);
    SequenceScript_Placed(key);
    if (didReplace && replaced != nullptr && replaced != key) {
      Forget(OwnerOf(k));
      SequenceScript_Dropped(replaced);
    }
    k->SetDirty();
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, "channels", &array) || array == nullptr) return;
  std::vector<CTrackKeyBase*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    CTrackKeyBase* key = KeyOf(&array->items[e]);
    if (key == nullptr) {
      Code_Error("Entry %d in array passed to channels property is not an keyframe channel", e);
      return;
    }
    if (!KeyAcceptable(k, key)) return;
    if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) wanted.push_back(key);
  }
  std::vector<CTrackKeyBase*> old;
  for (const auto& e : k->channels.Entries())
    if (e.hash != 0 && e.value != nullptr) old.push_back(e.value);
  const int32_t capacity = k->channels.Capacity();
  k->channels = ChannelMap(capacity);
  // A later entry with an equal channel replaces an earlier one.
  for (CTrackKeyBase* key : wanted) k->channels.Insert(key->channel, key);
  bool lost = false;
  for (CTrackKeyBase* key : old)
    if (!HoldsKey(k, key)) lost = true;
  for (CTrackKeyBase* key : wanted)
    if (!HoldsKey(k, key)) lost = true;
  if (lost) Forget(OwnerOf(k));
  for (CTrackKeyBase* key : old)
    if (!HoldsKey(k, key) && std::find(wanted.begin(), wanted.end(), key) == wanted.end()) SequenceScript_Dropped(key);
  for (CTrackKeyBase* key : wanted) {
    if (HoldsKey(k, key))
      SequenceScript_Placed(key);
    else if (!SequenceScript_IsFree(key))
      SequenceScript_Dropped(key);  // was the keyframe's, lost to an equal channel
  }
  k->SetDirty();
}

// ---- Curve channels and points --------------------------------------------------

// A list of a curve (its channels) or a channel (its points), written like the
// keyframe lists: each element free or already in the list, once.
template <typename Item>
void WriteCurveList(std::vector<Item*>& items, int32_t kind, const RValue* value, const RValue* index,
                    const char* member, const char* what) {
  auto in = [&](const Item* x) { return std::find(items.begin(), items.end(), x) != items.end(); };
  auto acceptable = [&](const Item* x) {
    if (SequenceScript_IsFree(x) || in(x)) return true;
    Code_Error("%s passed to %s property already belongs to another %s", what, member,
               kind == kSeqKindPoint ? "channel" : "curve");
    return false;
  };
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    auto* x = static_cast<Item*>(SequenceScript_Native(value, kind));
    if (x == nullptr) {
      Code_Error("Parameter passed to %s property is not %s", member,
                 kind == kSeqKindPoint ? "a point" : "an animation curve channel");
      return;
    }
    if (i < 0 || i > int64_t(items.size())) {
      Code_Error(kOverwriteOnly, int32_t(i), member);
      return;
    }
    if (!acceptable(x)) return;
    if (size_t(i) < items.size() && items[size_t(i)] == x) return;
    if (in(x)) {
      Code_Error("%s passed to %s property is already in its list", what, member);
      return;
    }
    SequenceScript_Placed(x);
    if (size_t(i) == items.size()) {
      items.push_back(x);
    } else {
      SequenceScript_Dropped(items[size_t(i)]);
      items[size_t(i)] = x;
    }
    return;
  }
  const ArrayRef* array;
  if (!ArrayOf(value, member, &array) || array == nullptr) return;
  std::vector<Item*> wanted;
  for (int32_t e = 0; e < array->length; ++e) {
    auto* x = static_cast<Item*>(SequenceScript_Native(&array->items[e], kind));
    if (x == nullptr) {
      Code_Error("Entry %d in array passed to %s property is not %s", e, member,
                 kind == kSeqKindPoint ? "a point" : "an animation curve channel");
      return;
    }
    if (!acceptable(x)) return;
    if (std::find(wanted.begin(), wanted.end(), x) != wanted.end()) {
      Code_Error("%s passed to %s property is already in its list", what, member);
      return;
    }
    wanted.push_back(x);
  }
  for (Item* x : items)
    if (std::find(wanted.begin(), wanted.end(), x) == wanted.end()) SequenceScript_Dropped(x);
  for (Item* x : wanted) SequenceScript_Placed(x);
  items = wanted;
}

}  // namespace

void SequenceScript_SetCurveChannels(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurve* c = Self<CAnimCurve>(self);
  if (c == nullptr) return;
  WriteCurveList(c->channels, kSeqKindChannel, args[0], args[1], "channels", "Channel");
  c->IsDirty(c->changeStamp);
  c->SetDirty();
}

void SequenceScript_SetChannelPoints(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CAnimCurveChannel* ch = Self<CAnimCurveChannel>(self);
  if (ch == nullptr) return;
  WriteCurveList(ch->points, kSeqKindPoint, args[0], args[1], "points", "Point");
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
  KeyframeStore* store = t->ResolvedStore();
  if (store == nullptr) {
    Code_Error("Track data is corrupted");
    return;
  }
  WriteKeyframes(store, TopSequence(t), args[0], args[1], "keyframes");
}

void SequenceScript_SetMessageKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Self<CSequence>(self))
    WriteKeyframes(s->messageEvents, s, args[0], args[1], "messageEventKeyframes");
}

void SequenceScript_SetMomentKeyframes(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (CSequence* s = Self<CSequence>(self)) WriteKeyframes(s->moments, s, args[0], args[1], "momentKeyframes");
}

void SequenceScript_SetChannels(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (Keyframe* k = Self<Keyframe>(self)) WriteChannels(k, args[0], args[1]);
}
