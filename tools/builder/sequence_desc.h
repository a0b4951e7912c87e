// Sequences and animation curves as the builder writes them (the SEQN and ACRV
// chunks): plain descriptions that tests fill.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvbuild {

struct SeqCurvePoint {
  float posx = 0, value = 0;
  float inX = 0, inY = 0, outX = 0, outY = 0;
};
struct SeqCurveChannel {
  std::string name;
  int32_t type = 0;  // 0 linear, 1 catmull-rom, 2 bezier
  int32_t iterations = 16;
  std::vector<SeqCurvePoint> points;
};
struct SeqCurve {
  int index = 0;  // slot in the curve table (game data curves only)
  std::string name;
  std::vector<SeqCurveChannel> channels;
};

// One channel of a keyframe; which fields are written depends on the track kind:
// graphic, sequence, sprite frames, instance, particle, bool: a; audio: a sound,
// b emitter, c mode; real and audio effect: value (or curve); colour: a colour
// (or curve); string: text; text: text, a wrap, b alignment, c font, d wrap mode,
// e origin.
struct SeqKey {
  int32_t channel = 0;
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
  float value = 0;
  std::string text;
  int32_t curveId = -1;
  bool embedded = false;  // `curve` follows the record
  SeqCurve curve;
};
struct SeqKeyframe {
  float frame = 0, length = 1;
  bool stretch = false, disabled = false;
  std::vector<SeqKey> keys;
};
struct SeqTrack {
  std::string type;  // "GraphicTrack", "RealTrack", ... (written with a two-letter prefix)
  std::string name;
  int32_t parameter = 0;
  int32_t traits = 0;
  bool deferred = false;
  std::vector<std::pair<int32_t, int32_t>> tags;  // kind, link target (kind 0 only)
  std::vector<SeqCurve> ownedCurves;
  std::vector<SeqTrack> subTracks;
  int32_t interpolation = 0;
  std::vector<SeqKeyframe> keyframes;
};
struct SeqMessage {
  float frame = 0;
  int32_t channel = 0;
  std::vector<std::string> events;
};
struct SeqMoment {
  float frame = 0;
  int32_t channel = 0;
  std::string function;
};
struct SeqSequence {
  int index = 0;
  std::string name;
  int32_t loopMode = 0;
  float speed = 60;
  int32_t speedType = 1;
  float length = 60;
  int32_t xorigin = 0, yorigin = 0;
  float volume = 1;
  std::vector<SeqMessage> messages;
  std::vector<SeqTrack> tracks;
  std::vector<std::pair<int32_t, std::string>> functions;
  std::vector<SeqMoment> moments;
};

}  // namespace orvbuild
