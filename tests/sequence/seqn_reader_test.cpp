/*
 * Checks that the sequence chunk of a game data file is turned into the runtime sequence, track,
 * keyframe and curve objects, and that damaged bytes are rejected. Tests describe a game in a
 * GameFileBuilder, then construct SequenceChunks, which builds the file and hands its curve and
 * sequence chunks to their readers at once, so the description must be finished by then. Results
 * are read back through SequenceManager and AnimCurveManager, static tables the tests share, which
 * is why teardown shuts the sequence system down. The last two tests go below that level: they
 * patch or cut the built bytes and read again.
 */
#include "runtime/sequence/seqn_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_lifecycle.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_track.h"
#include "sequence_chunks.h"
#include "support/capture_console.h"

using namespace orvbuild;

namespace {

// TearDown also runs after a failed ASSERT, so one test's sequences and curves do not spill into
// the slot numbers and counts the next one expects.
class SeqnReader : public ::testing::Test {
 protected:
  void TearDown() override { Sequence_Shutdown(); }
};

// The type text, not a number, selects the kind of track the reader makes; an unknown text is one
// of the damage cases below.
SeqTrack Track(std::string type, std::string name = "") {
  SeqTrack t;
  t.type = std::move(type);
  t.name = std::move(name);
  return t;
}
// Holds exactly one key; the tests that need a link, a curve or more fields set them on the key or
// track before it is copied into the description.
SeqKeyframe MakeKeyframe(float frame, float length, SeqKey key) {
  SeqKeyframe k;
  k.frame = frame;
  k.length = length;
  k.keys.push_back(std::move(key));
  return k;
}
// The meaning of a depends on the track kind: a sprite for a graphic track, a sound for an audio
// track, the wrap flag for a text track. Real and audio effect tracks read value instead.
SeqKey Key(int32_t a, float value = 0) {
  SeqKey k;
  k.a = a;
  k.value = value;
  return k;
}
// One channel with points (0, 0) and (1, to), so halfway between them the expected value is a
// plain fraction of to: Ramp(name, 20) evaluates to 10 at 0.5.
SeqCurve Ramp(const char* name, float to) {
  SeqCurve c;
  c.name = name;
  SeqCurveChannel ch;
  ch.name = "x";
  ch.points = {{0, 0}, {1, to}};
  c.channels.push_back(ch);
  return c;
}

// Looks only through the list it is given, not into sub-tracks, and returns the first match or
// null. Lookup by name keeps the checks independent of the reversed list order.
CSequenceBaseTrack* TrackNamed(const std::vector<CSequenceBaseTrack*>& list, const char* name) {
  for (CSequenceBaseTrack* t : list)
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace

// Indices 0 and 2 are filled, so the table has three slots and slot 1 must stay unused instead of
// the later sequence moving down.
TEST_F(SeqnReader, EmptySlotsStayEmpty) {
  GameFileBuilder b;
  b.add_sequence(0, "seq_a");
  b.add_sequence(2, "seq_c");
  SequenceChunks chunks(b);
  EXPECT_EQ(SequenceManager::Capacity(), 3);
  EXPECT_TRUE(SequenceManager::Exists(0));
  EXPECT_FALSE(SequenceManager::Exists(1));
  EXPECT_EQ(SequenceManager::Find("seq_c"), 2);
  EXPECT_TRUE(SequenceManager::GetSequence(2)->fromGameData);
}

TEST_F(SeqnReader, ReadsEveryTrackKind) {
  GameFileBuilder b;
  SeqSequence& q = b.add_sequence(0, "seq_all");
  q.loopMode = 2;
  q.speed = 30;
  q.speedType = 0;
  q.length = 90;
  q.xorigin = -4;
  q.yorigin = 7;
  q.volume = 0.5f;
  const struct {
    const char* type;
    int32_t trackType;
  } kinds[] = {
      {"GraphicTrack", kTrackGraphic},       {"AudioTrack", kTrackAudio},         {"RealTrack", kTrackReal},
      {"ColourTrack", kTrackColour},         {"BoolTrack", kTrackBool},           {"StringTrack", kTrackString},
      {"SequenceTrack", kTrackSequence},     {"ClipMaskTrack", kTrackClipMask},   {"ClipMask_Mask", kTrackClipMaskMask},
      {"ClipMask_Subject", kTrackClipMaskSubject}, {"GroupTrack", kTrackGroup}, {"SpriteFramesTrack", kTrackSpriteFrames},
      {"InstanceTrack", kTrackInstance},     {"TextTrack", kTrackText},           {"ParticleTrack", kTrackParticle},
      {"AudioEffectTrack", kTrackAudioEffect},
  };
  // Each kind gets a track named after its type text, so the loaded track can be found again
  // whatever its place in the list.
  for (const auto& k : kinds) {
    SeqTrack t = Track(k.type, std::string("t_") + k.type);
    // Kinds with a key type of 0 hold no keys, so they are described without keyframes and must
    // load with none.
    if (TrackType_KeyType(k.trackType) != 0) {
      // Ten times the track type gives each kind its own number, so a key read for the wrong kind
      // shows up: a graphic key must hold 10 and an audio key 20. The fields b to e get values
      // that a text key reads into four separate members.
      SeqKey key = Key(k.trackType * 10, 1.5f);
      key.b = 2;
      key.c = 1;
      key.d = 3;
      key.e = 4;
      key.text = "hello";
      if (k.trackType == kTrackBool) key.a = 0x101;  // only the low byte is the value
      if (k.trackType == kTrackText) key.a = 2;      // wrap is set only by exactly 1
      t.keyframes.push_back(MakeKeyframe(5, 10, key));
    }
    q.tracks.push_back(t);
  }
  SequenceChunks chunks(b);
  CSequence* seq = SequenceManager::GetSequence(0);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->loopMode, 2);
  EXPECT_EQ(seq->playbackSpeed, 30);
  EXPECT_EQ(seq->playbackSpeedType, 0);
  EXPECT_EQ(seq->length, 90);
  EXPECT_EQ(seq->xorigin, -4);
  EXPECT_EQ(seq->yorigin, 7);
  EXPECT_EQ(seq->volume, 0.5f);
  ASSERT_EQ(seq->tracks.size(), std::size(kinds));
  // Tracks go to the front of the list as they are read.
  EXPECT_EQ(seq->tracks.front()->trackType, kTrackAudioEffect);
  EXPECT_EQ(seq->tracks.back()->trackType, kTrackGraphic);
  for (const auto& k : kinds) {
    CSequenceBaseTrack* t = TrackNamed(seq->tracks, (std::string("t_") + k.type).c_str());
    ASSERT_NE(t, nullptr) << k.type;
    EXPECT_EQ(t->trackType, k.trackType);
    EXPECT_EQ(t->NumKeyframes(), TrackType_KeyType(k.trackType) != 0 ? 1 : 0) << k.type;
    // A track without a store has no keyframe to look at; its count of 0 was checked just above.
    if (t->keyframeStore == nullptr) continue;
    Keyframe* kf = t->keyframeStore->keyframes[0];
    EXPECT_EQ(kf->frame, 5);
    EXPECT_EQ(kf->length, 10);
    CTrackKeyBase* key = kf->FirstKey();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->channel, 0);
    EXPECT_EQ(key->type, k.trackType);
  }
  // Finds the first key of the first track of a kind. It goes through the store unchecked, so call
  // it only for kinds that were given a keyframe. The cast on the null return is needed because
  // both returns must deduce the same type.
  auto first = [&](int32_t type) {
    for (CSequenceBaseTrack* t : seq->tracks)
      if (t->trackType == type) return t->keyframeStore->keyframes[0]->FirstKey();
    return static_cast<CTrackKeyBase*>(nullptr);
  };
  EXPECT_EQ(static_cast<CGraphicTrackKey*>(first(kTrackGraphic))->spriteIndex, 10);
  auto* audio = static_cast<CAudioTrackKey*>(first(kTrackAudio));
  EXPECT_EQ(audio->soundIndex, 20);
  EXPECT_EQ(audio->emitterIndex, 2);
  EXPECT_EQ(audio->playbackMode, 1);
  EXPECT_EQ(static_cast<CRealTrackKey*>(first(kTrackReal))->value, 1.5f);
  EXPECT_EQ(static_cast<CColorTrackKey*>(first(kTrackColour))->colour, 40u);
  EXPECT_TRUE(static_cast<CBoolTrackKey*>(first(kTrackBool))->value);
  EXPECT_EQ(static_cast<CStringTrackKey*>(first(kTrackString))->value, "hello");
  EXPECT_EQ(static_cast<CSequenceTrackKey*>(first(kTrackSequence))->sequence, 70);
  EXPECT_EQ(static_cast<CSpriteFramesTrackKey*>(first(kTrackSpriteFrames))->imageIndex, 130);
  EXPECT_EQ(static_cast<CInstanceTrackKey*>(first(kTrackInstance))->objectIndex, 140);
  // For text the fields a to e become wrap, alignment, font, wrap mode and origin, in that order,
  // so a is 2 here and must not count as wrap.
  auto* text = static_cast<CTextTrackKey*>(first(kTrackText));
  EXPECT_EQ(text->text, "hello");
  EXPECT_FALSE(text->wrap);
  EXPECT_EQ(text->alignment, 2);
  EXPECT_EQ(text->fontIndex, 1);
  EXPECT_EQ(text->wrapMode, 3);
  EXPECT_EQ(text->origin, 4);
  EXPECT_EQ(static_cast<CParticleTrackKey*>(first(kTrackParticle))->particleSystemIndex, 180);
  EXPECT_EQ(static_cast<CAudioEffectTrackKey*>(first(kTrackAudioEffect))->value, 1.5f);
}

TEST_F(SeqnReader, SubTracksTagsLinksAndTrackIds) {
  GameFileBuilder b;
  SeqSequence& q = b.add_sequence(0, "seq");
  SeqTrack a = Track("GraphicTrack", "a");
  a.keyframes.push_back(MakeKeyframe(0, 5, Key(3)));
  SeqTrack a1 = Track("RealTrack", "IMAGE_ANGLE");
  a1.parameter = 8;
  SeqTrack a2 = Track("RealTrack", "position");
  a2.parameter = 14;
  a2.tags = {{1, 0}, {2, 0}, {7, 0}};
  // a1 and a2 are copied here, and a on the next line, so their tags and keyframes have to be
  // complete before this point.
  a.subTracks = {a1, a2};
  q.tracks.push_back(a);
  // Read before the load and without using the id up: the tracks then get firstId for a, +1 and +2
  // for its sub-tracks, +3 for linked and +4 for forward. Creating a runtime track between here
  // and the load would shift them all and break the link tag.
  const int32_t firstId = Track_NextId();
  SeqTrack linked = Track("GraphicTrack", "linked");
  linked.tags = {{0, firstId}};  // a: read earlier, so the keyframes go there
  linked.keyframes.push_back(MakeKeyframe(10, 5, Key(4)));
  q.tracks.push_back(linked);
  SeqTrack forward = Track("GraphicTrack", "forward");
  forward.tags = {{0, firstId + 100}};  // not read yet: keyframes stay with the track
  forward.keyframes.push_back(MakeKeyframe(0, 5, Key(5)));
  q.tracks.push_back(forward);
  SequenceChunks chunks(b);
  CSequence* seq = SequenceManager::GetSequence(0);
  ASSERT_NE(seq, nullptr);
  CSequenceBaseTrack* ta = TrackNamed(seq->tracks, "a");
  ASSERT_NE(ta, nullptr);
  EXPECT_EQ(ta->trackId, firstId);
  ASSERT_EQ(ta->subTracks.size(), 2u);
  // Sub-tracks too end in the reverse of the record order; ids follow the records.
  EXPECT_EQ(ta->subTracks[0]->name, "position");
  EXPECT_EQ(ta->subTracks[1]->trackId, firstId + 1);
  EXPECT_EQ(ta->subTracks[0]->trackId, firstId + 2);
  EXPECT_EQ(ta->FindSubTrackByParameter(8)->name, "IMAGE_ANGLE");
  EXPECT_TRUE(ta->subTracks[0]->Invisible());
  EXPECT_TRUE(ta->subTracks[0]->Disabled());
  // One keyframe is a's own at frame 0, the other came from linked at frame 10.
  EXPECT_EQ(ta->NumKeyframes(), 2);
  CSequenceBaseTrack* tl = TrackNamed(seq->tracks, "linked");
  EXPECT_EQ(tl->trackId, firstId + 3);
  EXPECT_EQ(tl->LinkedTrack(), ta);
  EXPECT_EQ(tl->ResolvedStore(), ta->keyframeStore);
  // The linked track still owns a store of its own, but it stays empty; its keyframes are reached
  // through ResolvedStore.
  EXPECT_EQ(tl->keyframeStore->GetNumKeyframes(), 0);
  CSequenceBaseTrack* tf = TrackNamed(seq->tracks, "forward");
  // No track had the id firstId + 100 when the tag was read, so there is no link and the keyframe
  // remains where it was recorded.
  EXPECT_EQ(tf->LinkedTrack(), nullptr);
  EXPECT_EQ(tf->NumKeyframes(), 1);
}

TEST_F(SeqnReader, EventsMomentsAndFunctions) {
  GameFileBuilder b;
  SeqSequence& q = b.add_sequence(0, "seq");
  q.length = 60;
  // Given out of order on purpose: the store holds them by frame, as 10, 59.9 and 60. Only the
  // first is close enough to the length of 60 to snap; 59.9 must be left alone.
  q.messages = {{59.9999f, 0, {"hello", "world"}}, {59.9f, 1, {"x"}}, {10, 0, {}}};
  q.moments = {{20, 0, "scr_moment"}, {30, 0, ""}};
  q.functions = {{3, "scr_step"}, {-1, "scr_none"}, {0, ""}};
  SequenceChunks chunks(b);
  CSequence* seq = SequenceManager::GetSequence(0);
  ASSERT_NE(seq, nullptr);
  ASSERT_EQ(seq->messageEvents->GetNumKeyframes(), 3);
  EXPECT_EQ(seq->messageEvents->keyframes[2]->frame, 60);  // snapped to the end
  EXPECT_EQ(seq->messageEvents->keyframes[1]->frame, 59.9f);
  for (Keyframe* k : seq->messageEvents->keyframes) EXPECT_EQ(k->length, 0);
  auto* msg = static_cast<CMessageEventKey*>(seq->messageEvents->keyframes[2]->FirstKey());
  ASSERT_EQ(msg->events.size(), 2u);
  EXPECT_EQ(msg->events[1], "world");
  ASSERT_EQ(seq->moments->GetNumKeyframes(), 2);
  EXPECT_EQ(static_cast<CMomentEventKey*>(seq->moments->keyframes[0]->FirstKey())->handlerName, "scr_moment");
  EXPECT_EQ(seq->namedEntryCount, 2);
  // Only the entry with index 3 is kept: -1 is no event index, and the entry for 0 has no name.
  ASSERT_EQ(seq->eventFunctionNames.size(), 1u);
  EXPECT_EQ(seq->eventFunctionNames[0].first, 3);
}

TEST_F(SeqnReader, CurvesOfTheTableOfTracksAndOfKeys) {
  GameFileBuilder b;
  b.add_curve(0, "ac_zero") = Ramp("ac_zero", 10);
  b.add_curve(2, "ac_two") = Ramp("ac_two", 20);
  // Assigning a Ramp above replaced the whole curve, including its index, so the indices are put
  // back here. They leave slot 1 free for the track's own curve.
  b.m_curves.back().index = 2;
  b.m_curves.front().index = 0;
  SeqSequence& q = b.add_sequence(0, "seq");
  SeqTrack real = Track("RealTrack", "rotation");
  real.ownedCurves.push_back(Ramp("owned", 5));
  SeqKey k = Key(0, 2);
  k.embedded = true;
  k.curve = Ramp("", 8);
  real.keyframes.push_back(MakeKeyframe(0, 10, k));
  q.tracks.push_back(real);
  SequenceChunks chunks(b);
  EXPECT_TRUE(AnimCurveManager::CurveExists(0));
  EXPECT_TRUE(AnimCurveManager::CurveExists(2));
  EXPECT_TRUE(AnimCurveManager::GetCurve(2)->fromGameData);
  EXPECT_EQ(AnimCurveManager::FindCurveId("ac_two"), 2);
  EXPECT_FLOAT_EQ(AnimCurveManager::GetCurve(2)->channels[0]->Evaluate(0.5f), 10);
  // The track's own curve is listed (in the first free slot); the key's is not.
  CSequenceBaseTrack* t = SequenceManager::GetSequence(0)->tracks[0];
  ASSERT_EQ(t->curves.size(), 1u);
  EXPECT_EQ(t->curves[0]->id, 1);
  EXPECT_FALSE(t->curves[0]->fromGameData);
  auto* key = static_cast<CRealTrackKey*>(t->keyframeStore->keyframes[0]->FirstKey());
  ASSERT_TRUE(key->hasCurveObject);
  EXPECT_EQ(key->curveObject->id, -1);
  // The key's ramp runs from 0 to 8, so a quarter of the way along it reads 2.
  EXPECT_FLOAT_EQ(key->Curve()->channels[0]->Evaluate(0.25f), 2);
  // Slots 0 and 2 come from the table and slot 1 from the track; the key's embedded curve has id
  // -1 and is not counted.
  EXPECT_EQ(AnimCurveManager::UsedCount(), 3);
}

TEST_F(SeqnReader, DamagedChunksAreReportedAndLeaveNoHalfBuiltSequence) {
  GameFileBuilder b;
  SeqSequence& q = b.add_sequence(0, "seq_whole");
  q.tracks.push_back(Track("GraphicTrack", "g"));
  q.tracks[0].keyframes.push_back(MakeKeyframe(0, 5, Key(1)));
  b.add_sequence(1, "seq_damaged").tracks.push_back(Track("GraphicTrack", "h"));
  SequenceChunks chunks(b);
  // Without this the later checks that sequence 1 is gone could pass on a file that never loaded
  // it.
  ASSERT_TRUE(SequenceManager::Exists(1));
  uint8_t* body = chunks.file.data() + chunks.seqnAt;
  uint32_t record1 = 0;
  // The slot count lies 4 bytes into the chunk body and the record offsets follow from 8, so 12 is
  // the entry of slot 1. It is an offset from the start of the file, not of the chunk.
  std::memcpy(&record1, body + 12, 4);
  const uint32_t trackCountAt = record1 + 44;  // after the 40-byte head and an empty message list
  const struct {
    const char* what;
    uint32_t at;  // file offset written
    uint32_t value;
  } cases[] = {
      {"slot count beyond the chunk", chunks.seqnAt + 4, 0x40000000u},
      {"record offset outside the chunk", chunks.seqnAt + 12, 3},
      {"track count beyond the chunk", trackCountAt, 0x7FFFFFFFu},
      {"negative track count", trackCountAt, 0xFFFFFFFFu},
      {"track type text outside the file", trackCountAt + 4, 0xFFFFFFF0u},
      {"unknown track kind", trackCountAt + 4, 0},
  };
  const std::vector<uint8_t> original = chunks.file;
  for (const auto& c : cases) {
    // Starts again from the undamaged bytes, so each case carries one fault only.
    chunks.file = original;
    // The value 0 in the last case is a marker and is never written; a text offset is copied in
    // its place, so the offset is valid and only the kind is unknown.
    if (c.value == 0 && c.at == trackCountAt + 4) {
      // Point the type text at the sequence's own name: "seq_damaged" names no kind.
      std::memcpy(&chunks.file[c.at], &chunks.file[record1], 4);
    } else {
      std::memcpy(&chunks.file[c.at], &c.value, 4);
    }
    CaptureConsole console;
    chunks.LoadSeqn();
    EXPECT_NE(console.text.find("Damaged game data: chunk SEQN"), std::string::npos) << c.what;
    // Sequence 1 existed after the previous load, so reading again must also clear what was there.
    EXPECT_FALSE(SequenceManager::Exists(1)) << c.what;
    // The other cases damage only sequence 1, so sequence 0 must still load with its keyframe;
    // with a bad slot count nothing is expected of it.
    if (c.at != chunks.seqnAt + 4) {
      ASSERT_TRUE(SequenceManager::Exists(0)) << c.what;
      EXPECT_EQ(SequenceManager::GetSequence(0)->tracks[0]->NumKeyframes(), 1) << c.what;
    }
  }
}

// A single record read at a file offset (a sprite's own sequence) is read whole
// at a record's offset, and any offset outside the block or a record cut short
// gives none and leaves nothing behind.
TEST_F(SeqnReader, ARecordReadAtAnOffsetIsWholeOrNone) {
  GameFileBuilder b;
  SeqSequence& q = b.add_sequence(0, "seq_own");
  q.length = 4;
  q.tracks.push_back(Track("SpriteFramesTrack", "frames"));
  q.tracks[0].keyframes.push_back(MakeKeyframe(0, 2, Key(1)));
  SequenceChunks chunks(b);
  uint32_t record = 0;
  // Slot 0's entry, 8 bytes into the chunk body, gives the record's file offset.
  std::memcpy(&record, chunks.file.data() + chunks.seqnAt + 8, 4);
  CSequence* whole = SEQN_ReadRecordAt(chunks.file.data(), chunks.file.size(), record);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->name, "seq_own");
  EXPECT_EQ(whole->length, 4);
  ASSERT_EQ(whole->tracks.size(), 1u);
  EXPECT_EQ(whole->tracks[0]->NumKeyframes(), 1);
  EXPECT_EQ(whole->index, -1);  // in no table
  // The returned sequence belongs to the caller, since no table holds it for Sequence_Shutdown to
  // find.
  delete whole;
  const uint32_t size = uint32_t(chunks.file.size());
  const struct {
    const char* what;
    uint32_t offset;
    size_t blockSize;
  } cases[] = {
      {"past the block", size + 16, chunks.file.size()},
      {"at the block's end", size, chunks.file.size()},
      {"the highest offset", 0xFFFFFFFFu, chunks.file.size()},
      {"a record cut by the block's end", record, size_t(record) + 20},
      {"a record whose tracks run past the block", record, size_t(record) + 48},
  };
  for (const auto& c : cases) EXPECT_EQ(SEQN_ReadRecordAt(chunks.file.data(), c.blockSize, c.offset), nullptr) << c.what;
  // An empty block has no valid offset, not even 0, and must give null without being read.
  EXPECT_EQ(SEQN_ReadRecordAt(nullptr, 0, 0), nullptr);
}
