/*
 * Builds CSequence objects from binary records, either a whole table of them or one at a given
 * offset. Both ways go through ReadSequence, which takes settings, message keyframes, the track
 * tree, function names and moments in that order. The readers share one ChunkCursor, so the order
 * of the reads is the file layout, and a read added or left out shifts what follows. A failure
 * travels up as false or null, and the level that allocated an object deletes it on the way. Track
 * keys, messages and moments share ReadKeyframes, which is handed the function that reads one key.
 */
#include "runtime/sequence/seqn_reader.h"

#include <cstring>

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_reader.h"
#include "runtime/sequence/chunk_cursor.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"

namespace {

// Smallest sizes of the records counted in the chunk, so that a count is
// checked against the bytes left before anything is built for it.
constexpr uint64_t kKeyframeHeaderBytes = 20;
constexpr uint64_t kChannelRecordMinBytes = 8;
// A track record opens with eight fields (two texts, three integers, three counts), which at four
// bytes each give 32.
constexpr uint64_t kTrackRecordMinBytes = 32;
constexpr uint64_t kFunctionEntryBytes = 8;
// Sub-tracks nest by recursion: deeper trees are taken as damage.
constexpr int32_t kMaxTrackDepth = 32;

struct TrackTypeName {
  const char* name;
  int32_t type;
};
constexpr TrackTypeName kTrackTypeNames[] = {
    {"RealTrack", kTrackReal},
    {"GraphicTrack", kTrackGraphic},
    {"InstanceTrack", kTrackInstance},
    {"ParticleTrack", kTrackParticle},
    {"ColourTrack", kTrackColour},
    {"SpriteFramesTrack", kTrackSpriteFrames},
    {"SequenceTrack", kTrackSequence},
    {"AudioTrack", kTrackAudio},
    {"TextTrack", kTrackText},
    {"GroupTrack", kTrackGroup},
    {"ClipMaskTrack", kTrackClipMask},
    {"ClipMask_Mask", kTrackClipMaskMask},
    {"ClipMask_Subject", kTrackClipMaskSubject},
    {"StringTrack", kTrackString},
    {"BoolTrack", kTrackBool},
    {"AudioEffectTrack", kTrackAudioEffect},
};

// The type name after its two-character prefix; 0 when it names no kind.
int32_t TrackTypeFromName(const char* text) {
  // Both prefix characters must exist before text + 2 is formed: with a one-character text it
  // would point past the terminator. The prefix itself is not compared, so "XXRealTrack" gives
  // kTrackReal.
  if (text == nullptr || text[0] == '\0' || text[1] == '\0') return 0;
  for (const TrackTypeName& t : kTrackTypeNames)
    if (std::strcmp(text + 2, t.name) == 0) return t.type;
  return 0;
}

// A keyframe message or moment frame just short of the end is the end.
float SnapEventFrame(float frame, float length) {
  // With length 60, frame 59.9999 lies above 59.9998 and becomes 60, while 59.99 stays. A frame at
  // or past the end is left as it is.
  return (length > frame && frame > length - 0.0002f) ? length : frame;
}

void DeleteKeys(ChannelMap& map) {
  for (const auto& e : map.Entries())
    if (e.hash > 0) delete e.value;
  // The emptied map keeps no pointers to the deleted keys, so a caller may go on using or
  // destroying it.
  map = ChannelMap();
}

// Adds a keyframe of the map's keys; a refused one (an equal frame) takes its keys with it.
void AddOrDrop(KeyframeStore* store, bool stretch, bool disabled, ChannelMap& map, float frame, float length) {
  // A null result means that the store did not take the keys, so they are still this function's to
  // delete.
  if (store->AddKeyframe(stretch, disabled, map, frame, length) == nullptr) DeleteKeys(map);
}

// Inserts a key under its channel, deleting a key the same channel held.
void InsertKey(ChannelMap& map, CTrackKeyBase* key) {
  // When two records of a keyframe name the same channel, the later one wins. The displaced key is
  // in no map any more, so it would leak if it were not deleted here.
  CTrackKeyBase* old = nullptr;
  bool replaced = false;
  map.Insert(key->channel, key, &old, &replaced);
  if (replaced) delete old;
}

struct KeyframeHeader {
  float frame = 0, length = 0;
  bool stretch = false, disabled = false;
  int32_t channels = 0;
};
bool ReadKeyframeHeader(ChunkCursor& c, KeyframeHeader* h) {
  int32_t stretch = 0, disabled = 0;
  if (!c.F32(&h->frame) || !c.F32(&h->length) || !c.I32(&stretch) || !c.I32(&disabled) ||
      !c.Count(&h->channels, kChannelRecordMinBytes))
    return false;
  h->stretch = stretch != 0;
  h->disabled = disabled != 0;
  return true;
}

// One channel record of a track key type into a new key (null when damaged).
CTrackKeyBase* ReadTrackKey(ChunkCursor& c, int32_t keyType) {
  CTrackKeyBase* key = TrackKey_New(keyType);
  if (key == nullptr) return nullptr;
  // From here on a failed read only clears ok, the && chains skip the reads after it, and the
  // single exit below deletes the key.
  bool ok = c.I32(&key->channel);
  switch (keyType) {
    case kKeyGraphic: ok = ok && c.I32(&static_cast<CGraphicTrackKey*>(key)->spriteIndex); break;
    case kKeyAudio: {
      auto* k = static_cast<CAudioTrackKey*>(key);
      ok = ok && c.I32(&k->soundIndex) && c.I32(&k->emitterIndex) && c.I32(&k->playbackMode);
      break;
    }
    case kKeyReal:
    case kKeyAudioEffect:
    case kKeyColour: {
      auto* k = static_cast<CCurveKey*>(key);
      int32_t embedded = 0;
      if (keyType == kKeyColour)
        ok = ok && c.U32(&static_cast<CColorTrackKey*>(key)->colour);
      else if (keyType == kKeyReal)
        ok = ok && c.F32(&static_cast<CRealTrackKey*>(key)->value);
      else
        ok = ok && c.F32(&static_cast<CAudioEffectTrackKey*>(key)->value);
      ok = ok && c.I32(&embedded) && c.I32(&k->curveIndex);
      // The curve index is read whether or not a curve is embedded; the curve's own data follows
      // only when the flag is nonzero. A damaged curve fails the whole key.
      if (ok && embedded != 0) {
        CAnimCurve* curve = AnimCurve_ReadEmbedded(c, false);
        ok = curve != nullptr;
        k->SetOwnCurve(curve);
      }
      break;
    }
    case kKeyBool: {
      uint32_t word = 0;
      ok = ok && c.U32(&word);
      // Only the low byte of the word decides: 0x00000001 is true, 0x00000100 is false.
      static_cast<CBoolTrackKey*>(key)->value = (word & 0xFFu) != 0;
      break;
    }
    case kKeyString: {
      const char* text = nullptr;
      ok = ok && c.Text(&text);
      // A text can be read successfully and still be null; the key then keeps its initial value.
      if (text != nullptr) static_cast<CStringTrackKey*>(key)->value = text;
      break;
    }
    case kKeySequence: ok = ok && c.I32(&static_cast<CSequenceTrackKey*>(key)->sequence); break;
    case kKeySpriteFrames: ok = ok && c.I32(&static_cast<CSpriteFramesTrackKey*>(key)->imageIndex); break;
    case kKeyInstance: ok = ok && c.I32(&static_cast<CInstanceTrackKey*>(key)->objectIndex); break;
    case kKeyText: {
      auto* k = static_cast<CTextTrackKey*>(key);
      const char* text = nullptr;
      int32_t wrap = 0;
      ok = ok && c.Text(&text) && c.I32(&wrap) && c.I32(&k->alignment) && c.I32(&k->fontIndex) &&
           c.I32(&k->wrapMode) && c.I32(&k->origin);
      if (text != nullptr) k->text = text;
      // Only 1 turns wrapping on; unlike the stretch and disabled flags, another nonzero value
      // such as 2 counts as off.
      k->wrap = wrap == 1;
      break;
    }
    case kKeyParticle: ok = ok && c.I32(&static_cast<CParticleTrackKey*>(key)->particleSystemIndex); break;
    // A key type without a case has no known record size, so reading on would take its bytes for
    // the next record.
    default: ok = false;
  }
  if (!ok) {
    delete key;
    return nullptr;
  }
  return key;
}

// Keyframes whose channel keys `readKey` reads (null when damaged) into the
// store. An event keyframe (`events`: its sequence) snaps to the sequence's end
// and spans no frames.
template <typename ReadKey>
bool ReadKeyframes(ChunkCursor& c, KeyframeStore* store, const CSequence* events, ReadKey readKey) {
  // Keyframes enter the store one by one, so after a failure the earlier ones are already in it. A
  // false result therefore has to end in the owner being discarded, as ReadTrack and ReadSequence
  // arrange.
  int32_t count = 0;
  if (!c.Count(&count, kKeyframeHeaderBytes)) return false;
  for (int32_t i = 0; i < count; ++i) {
    KeyframeHeader h;
    if (!ReadKeyframeHeader(c, &h)) return false;
    ChannelMap map;
    for (int32_t ch = 0; ch < h.channels; ++ch) {
      CTrackKeyBase* key = readKey(c);
      if (key == nullptr) {
        // The keys read so far belong to no store yet, so nothing else would delete them.
        DeleteKeys(map);
        return false;
      }
      InsertKey(map, key);
    }
    // The length in an event's header is still read, to keep the cursor in step, but 0 is stored
    // in its place.
    if (events != nullptr) {
      AddOrDrop(store, h.stretch, h.disabled, map, SnapEventFrame(h.frame, events->length), 0.0f);
    } else {
      AddOrDrop(store, h.stretch, h.disabled, map, h.frame, h.length);
    }
  }
  return true;
}

bool ReadTrackKeyframes(ChunkCursor& c, CSequenceBaseTrack* track) {
  if (!c.Align4()) return false;
  KeyframeStore* store = track->ResolvedStore();
  const int32_t keyType = TrackType_KeyType(track->trackType);
  // A link to a track of another kind would mix key types in one store: the
  // keys then stay with the track that read them.
  if (store == nullptr || store->keyType != keyType) store = track->keyframeStore;
  // The interpolation word exists only for these three key types. Reading it for another type
  // would swallow the keyframe count that follows.
  if (keyType == kKeyReal || keyType == kKeyColour || keyType == kKeyAudioEffect)
    if (!c.I32(&track->interpolation)) return false;
  return ReadKeyframes(c, store, nullptr, [keyType](ChunkCursor& k) { return ReadTrackKey(k, keyType); });
}

bool ReadOwnedResources(ChunkCursor& c, CSequenceBaseTrack* track, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const char* typeName = nullptr;
    if (!c.Text(&typeName)) return false;
    if (typeName == nullptr || std::strcmp(typeName, "KwAnimCurve") != 0) continue;
    CAnimCurve* curve = AnimCurve_ReadEmbedded(c, true);
    if (curve == nullptr) return false;
    // The curve is linked to its track only once it has been read whole, so track->curves holds no
    // partly read curve.
    curve->ownerTrack = track;
    track->curves.push_back(curve);
  }
  return true;
}

bool ReadTags(ChunkCursor& c, CSequenceBaseTrack* track, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t kind = 0;
    if (!c.I32(&kind)) return false;
    // Only a link tag carries a value after its kind; the other two are bare flags. The target is
    // kept as an id here, and with several link tags the last id stays.
    if (kind == kTagLink) {
      if (!c.I32(&track->linkTargetId)) return false;
      track->hasLink = true;
    } else if (kind == kTagInvisible) {
      track->invisible = true;
    } else if (kind == kTagDisable) {
      track->disabled = true;
    }
  }
  return true;
}

// One track record and its sub-tracks; null when damaged (nothing kept).
CSequenceBaseTrack* ReadTrack(ChunkCursor& c, int32_t depth) {
  const char* typeText = nullptr;
  // Top-level tracks have depth 0, so depth 32 is still read and 33 fails. The limit bounds the
  // recursion, and with it the stack that a nested record can use.
  if (depth > kMaxTrackDepth || !c.Text(&typeText)) {
    c.Fail();
    return nullptr;
  }
  const int32_t type = TrackTypeFromName(typeText);
  // A kind this runtime does not know has no layout for its keyframes.
  if (type == 0) {
    c.Fail();
    return nullptr;
  }
  auto* track = new CSequenceBaseTrack(type);
  const char* name = nullptr;
  int32_t deferred = 0, tags = 0, resources = 0, subTracks = 0;
  // Each count is checked against the smallest size of its items, so a huge number is refused here
  // and not looped over.
  bool ok = c.Text(&name) && c.I32(&track->subType) && c.I32(&track->traits) && c.I32(&deferred) &&
            c.Count(&tags, 4) && c.Count(&resources, 4) && c.Count(&subTracks, kTrackRecordMinBytes);
  if (ok) {
    if (name != nullptr) track->name = name;
    track->deferred = deferred != 0;
    ok = ReadTags(c, track, tags) && ReadOwnedResources(c, track, resources);
  }
  for (int32_t i = 0; ok && i < subTracks; ++i) {
    CSequenceBaseTrack* sub = ReadTrack(c, depth + 1);
    ok = sub != nullptr;
    track->AddSubTrack(sub, false);
  }
  // A track's own keyframes come last in its record, after its sub-tracks. A track without a store
  // has no keyframe block to read.
  if (ok && track->keyframeStore != nullptr) ok = ReadTrackKeyframes(c, track);
  if (!ok) {
    delete track;
    return nullptr;
  }
  return track;
}

// One channel's broadcast messages into a new key (null when damaged).
CTrackKeyBase* ReadMessageKey(ChunkCursor& c) {
  auto* key = new CMessageEventKey();
  int32_t events = 0;
  bool ok = c.I32(&key->channel) && c.Count(&events, 4);
  for (int32_t e = 0; ok && e < events; ++e) {
    const char* text = nullptr;
    ok = c.Text(&text);
    // events and present grow together, one entry per message. A null text is stored as an empty
    // string, and present tells it apart from a text that really is empty.
    key->events.emplace_back(text != nullptr ? text : "");
    key->present.push_back(text != nullptr);
  }
  if (ok) return key;
  delete key;
  return nullptr;
}

// One channel's moment into a new key (null when damaged).
CTrackKeyBase* ReadMomentKey(ChunkCursor& c) {
  auto* key = new CMomentEventKey();
  int32_t names = 0;
  const char* name = nullptr;
  // One name follows a positive count, whatever the count.
  const bool ok = c.I32(&key->channel) && c.I32(&names) && (names <= 0 || c.Text(&name));
  if (name != nullptr) key->handlerName = name;
  if (ok) return key;
  delete key;
  return nullptr;
}

bool ReadFunctionEntries(ChunkCursor& c, CSequence* seq) {
  int32_t count = 0;
  if (!c.Count(&count, kFunctionEntryBytes)) return false;
  for (int32_t i = 0; i < count; ++i) {
    int32_t event = 0;
    const char* name = nullptr;
    if (!c.I32(&event) || !c.Text(&name)) return false;
    if (name == nullptr || name[0] == '\0') continue;
    // The count covers each entry with a name, while the list leaves out event -1. Entries (0,
    // "a"), (-1, "b") and (3, "") give a count of 2 and a list of one.
    ++seq->namedEntryCount;
    if (event != -1) seq->eventFunctionNames.emplace_back(event, name);
  }
  return true;
}

bool ReadSequence(ChunkCursor& c, CSequence* seq) {
  const char* name = nullptr;
  int32_t xorigin = 0, yorigin = 0, tracks = 0;
  // The length has to be known before the event keyframes are read, because their frames snap to
  // it.
  if (!c.Text(&name) || !c.I32(&seq->loopMode) || !c.F32(&seq->playbackSpeed) || !c.I32(&seq->playbackSpeedType) ||
      !c.F32(&seq->length) || !c.I32(&xorigin) || !c.I32(&yorigin) || !c.F32(&seq->volume) ||
      !c.U32(&seq->reserved[0]) || !c.U32(&seq->reserved[1]))
    return false;
  if (name != nullptr) seq->name = name;
  seq->xorigin = float(xorigin);
  seq->yorigin = float(yorigin);
  if (!ReadKeyframes(c, seq->messageEvents, seq, ReadMessageKey) || !c.Count(&tracks, kTrackRecordMinBytes))
    return false;
  for (int32_t i = 0; i < tracks; ++i) {
    CSequenceBaseTrack* track = ReadTrack(c, 0);
    if (track == nullptr) return false;
    // Adding at the front reverses the file order: records A, B, C end up in the list as C, B, A.
    seq->AddTrack(track, false);
  }
  return ReadFunctionEntries(c, seq) && ReadKeyframes(c, seq->moments, seq, ReadMomentKey);
}

}  // namespace

bool SEQN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  // The first callback sizes the sequence table to the record count, the second builds one
  // sequence or returns null, and the third puts it into its slot. The result is true even when
  // records were left out.
  ChunkCursor_ReadRecordTable(
      chunk, length, block, blockSize, "SEQN", [](int32_t count) { SequenceManager::ResizeEmpty(count); },
      [](ChunkCursor& r) -> CSequence* {
        auto* seq = new CSequence();
        if (!ReadSequence(r, seq)) {
          delete seq;
          return nullptr;
        }
        seq->fromGameData = true;
        return seq;
      },
      [](CSequence* seq, int32_t slot) {
        SequenceManager::PlaceSequence(seq, slot);
        return true;
      });
  return true;
}

CSequence* SEQN_ReadRecordAt(const uint8_t* block, size_t blockSize, uint32_t offset) {
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  // The cursor holds a pointer to the text budget, so the budget must live as long as the cursor
  // does.
  ChunkCursor c{block, blockSize, 0, blockSize, 0, &texts};
  if (block == nullptr || !c.Seek(offset)) return nullptr;
  auto* seq = new CSequence();
  if (!ReadSequence(c, seq)) {
    delete seq;
    return nullptr;
  }
  seq->fromGameData = true;
  // The sequence is not placed in the sequence table; the caller receives the only pointer to it.
  return seq;
}
