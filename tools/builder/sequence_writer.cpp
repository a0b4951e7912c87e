/*
 * Serialises sequences and animation curves. A record is written depth first in one pass: a
 * sequence holds its tracks inline, a track its curves, sub-tracks and keyframes, and a keyframe
 * its keys. Lists carry a count ahead of their items instead of offsets, so counts and items must
 * agree exactly; only the top-level slot tables use labels.
 */
#include "tools/builder/sequence_writer.h"

namespace orvbuild {
namespace {

// Writes one word either way, so an empty text keeps its place in the record.
void Text(Writer& w, StringPool& s, const std::string& text) {
  if (text.empty())
    w.u32(0);
  else
    s.ref(w, text);
}

void Channel(Writer& w, StringPool& s, const SeqCurveChannel& c) {
  Text(w, s, c.name);
  w.i32(c.type);
  w.i32(c.iterations);
  w.i32(int32_t(c.points.size()));
  for (const SeqCurvePoint& p : c.points) {
    w.f32(p.posx);
    w.f32(p.value);
    w.f32(p.inX);
    w.f32(p.inY);
    w.f32(p.outX);
    w.f32(p.outY);
  }
}

// Writes no name: the ACRV writer puts one in front, owned curves have a type string there, and
// key curves have neither.
void EmbeddedCurve(Writer& w, StringPool& s, const SeqCurve& c) {
  w.u32(0);
  w.i32(int32_t(c.channels.size()));
  for (const SeqCurveChannel& ch : c.channels) Channel(w, s, ch);
}

// These tracks store an interpolation word, and their keys may refer to a curve or embed one.
bool HasCurveKeys(const std::string& type) {
  return type == "RealTrack" || type == "ColourTrack" || type == "AudioEffectTrack";
}
// Tracks of these types end after their sub-tracks; any keyframes in the description are not
// written.
bool HasKeyframes(const std::string& type) {
  return type != "GroupTrack" && type != "ClipMaskTrack" && type != "ClipMask_Mask" && type != "ClipMask_Subject";
}

// The track type alone decides the layout, and a type not named here stores just a.
void Key(Writer& w, StringPool& s, const std::string& type, const SeqKey& k) {
  w.i32(k.channel);
  if (type == "AudioTrack") {
    w.i32(k.a);
    w.i32(k.b);
    w.i32(k.c);
  } else if (HasCurveKeys(type)) {
    if (type == "ColourTrack")
      w.i32(k.a);
    else
      w.f32(k.value);
    // The flag tells whether a curve follows the id, so both must come from k.embedded.
    w.i32(k.embedded ? 1 : 0);
    w.i32(k.curveId);
    if (k.embedded) EmbeddedCurve(w, s, k.curve);
  } else if (type == "StringTrack") {
    Text(w, s, k.text);
  } else if (type == "TextTrack") {
    Text(w, s, k.text);
    w.i32(k.a);
    w.i32(k.b);
    w.i32(k.c);
    w.i32(k.d);
    w.i32(k.e);
  } else {
    w.i32(k.a);
  }
}

void Track(Writer& w, StringPool& s, const SeqTrack& t) {
  s.ref(w, "Gm" + t.type);
  Text(w, s, t.name);
  w.i32(t.parameter);
  w.i32(t.traits);
  w.i32(t.deferred ? 1 : 0);
  // All three counts come before the first list, and the lists then follow in the same order.
  w.i32(int32_t(t.tags.size()));
  w.i32(int32_t(t.ownedCurves.size()));
  w.i32(int32_t(t.subTracks.size()));
  for (const auto& [kind, target] : t.tags) {
    w.i32(kind);
    // Only kind 0 has a target: tags {0, 7} and {1, 5} are written as 0, 7, 1.
    if (kind == 0) w.i32(target);
  }
  for (const SeqCurve& c : t.ownedCurves) {
    s.ref(w, "KwAnimCurve");
    EmbeddedCurve(w, s, c);
  }
  // Sub-tracks are complete records and come before this track's own keyframe data.
  for (const SeqTrack& sub : t.subTracks) Track(w, s, sub);
  if (!HasKeyframes(t.type)) return;
  w.align(4);
  if (HasCurveKeys(t.type)) w.i32(t.interpolation);
  w.i32(int32_t(t.keyframes.size()));
  for (const SeqKeyframe& k : t.keyframes) {
    w.f32(k.frame);
    w.f32(k.length);
    w.i32(k.stretch ? 1 : 0);
    w.i32(k.disabled ? 1 : 0);
    w.i32(int32_t(k.keys.size()));
    for (const SeqKey& key : k.keys) Key(w, s, t.type, key);
  }
}

void Sequence(Writer& w, StringPool& s, const SeqSequence& q) {
  Text(w, s, q.name);
  w.i32(q.loopMode);
  w.f32(q.speed);
  w.i32(q.speedType);
  w.f32(q.length);
  w.i32(q.xorigin);
  w.i32(q.yorigin);
  w.f32(q.volume);
  w.u32(0);
  w.u32(0);
  w.i32(int32_t(q.messages.size()));
  for (const SeqMessage& m : q.messages) {
    w.f32(m.frame);
    w.f32(0);
    w.i32(0);
    w.i32(0);
    w.i32(1);
    w.i32(m.channel);
    w.i32(int32_t(m.events.size()));
    // An empty event still writes its zero word, keeping the list as long as its count.
    for (const std::string& e : m.events) Text(w, s, e);
  }
  w.i32(int32_t(q.tracks.size()));
  for (const SeqTrack& t : q.tracks) Track(w, s, t);
  w.i32(int32_t(q.functions.size()));
  for (const auto& [event, name] : q.functions) {
    w.i32(event);
    Text(w, s, name);
  }
  w.i32(int32_t(q.moments.size()));
  for (const SeqMoment& m : q.moments) {
    w.f32(m.frame);
    w.f32(0);
    w.i32(0);
    w.i32(0);
    w.i32(1);
    w.i32(m.channel);
    // Here an empty function is left out altogether: the count is 0 and no text word follows.
    w.i32(m.function.empty() ? 0 : 1);
    if (!m.function.empty()) Text(w, s, m.function);
  }
}

// Writes the offset table with one entry per slot, 0 for null, then each record aligned to 4 at
// its label. The -1 pushed for a null slot keeps labels parallel to slots and is never placed.
template <typename T, typename Fn>
void Slots(Writer& w, const std::vector<const T*>& slots, Fn body) {
  w.u32(1);
  w.i32(int32_t(slots.size()));
  std::vector<int> labels;
  for (const T* t : slots) {
    labels.push_back(t != nullptr ? w.label() : -1);
    if (t != nullptr)
      w.ref(labels.back());
    else
      w.u32(0);
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] == nullptr) continue;
    w.align(4);
    w.place(labels[i]);
    body(*slots[i]);
  }
}

}  // namespace

// Adds no table or alignment; the record starts exactly at the writer's current position.
void WriteSequenceRecord(Writer& w, StringPool& s, const SeqSequence& q) { Sequence(w, s, q); }

void WriteSeqnBody(Writer& w, StringPool& s, const std::vector<const SeqSequence*>& slots) {
  Slots(w, slots, [&](const SeqSequence& q) { Sequence(w, s, q); });
}

void WriteAcrvBody(Writer& w, StringPool& s, const std::vector<const SeqCurve*>& slots) {
  Slots(w, slots, [&](const SeqCurve& c) {
    Text(w, s, c.name);
    EmbeddedCurve(w, s, c);
  });
}

}  // namespace orvbuild
