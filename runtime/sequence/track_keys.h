// Keyframe data: the payload of one channel of a keyframe, one class per track
// kind (the type number is the track type the key belongs to). A key of a real,
// colour or audio-effect track names a curve of the curve table by index, or owns
// a curve of its own that is in no table, or holds a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/sequence/sequence_object.h"

class CAnimCurve;

enum TrackKeyType : int32_t {
  kKeyGraphic = 1,
  kKeyAudio = 2,
  kKeyReal = 3,
  kKeyColour = 4,
  kKeyBool = 5,
  kKeyString = 6,
  kKeySequence = 7,
  kKeySpriteFrames = 13,
  kKeyInstance = 14,
  kKeyMessage = 15,
  kKeyMoment = 16,
  kKeyText = 17,
  kKeyParticle = 18,
  kKeyAudioEffect = 19,
};

class CTrackKeyBase : public CSequenceBaseClass {
 public:
  explicit CTrackKeyBase(int32_t keyType) : CSequenceBaseClass(kSeqKindKeyData), type(keyType) {}
  const int32_t type;
  int32_t channel = -1;
};

struct CGraphicTrackKey : CTrackKeyBase {
  CGraphicTrackKey() : CTrackKeyBase(kKeyGraphic) {}
  int32_t spriteIndex = -1;
};
struct CAudioTrackKey : CTrackKeyBase {
  CAudioTrackKey() : CTrackKeyBase(kKeyAudio) {}
  int32_t soundIndex = -1;
  int32_t emitterIndex = -1;
  int32_t playbackMode = 0;  // 1: loop
};
// Real and audio-effect keys (and colour keys, with a packed colour).
struct CCurveKey : CTrackKeyBase {
  explicit CCurveKey(int32_t keyType) : CTrackKeyBase(keyType) {}
  ~CCurveKey() override;
  // The curve the key samples: its own, else the table's at curveIndex; null for a plain value.
  CAnimCurve* Curve() const;
  // Replaces the key's own curve (a shared reference: a script may hold it too).
  void SetOwnCurve(CAnimCurve* curve);
  bool hasCurveObject = false;
  int32_t curveIndex = -1;
  CAnimCurve* curveObject = nullptr;  // held; in no table
};
struct CRealTrackKey : CCurveKey {
  CRealTrackKey() : CCurveKey(kKeyReal) {}
  float value = 0;
};
struct CAudioEffectTrackKey : CCurveKey {
  CAudioEffectTrackKey() : CCurveKey(kKeyAudioEffect) {}
  float value = 0;
};
struct CColorTrackKey : CCurveKey {
  CColorTrackKey() : CCurveKey(kKeyColour) {}
  uint32_t colour = 0;  // 0xAABBGGRR
};
struct CBoolTrackKey : CTrackKeyBase {
  CBoolTrackKey() : CTrackKeyBase(kKeyBool) {}
  bool value = false;
};
struct CStringTrackKey : CTrackKeyBase {
  CStringTrackKey() : CTrackKeyBase(kKeyString) {}
  std::string value;
};
struct CSequenceTrackKey : CTrackKeyBase {
  CSequenceTrackKey() : CTrackKeyBase(kKeySequence) {}
  int32_t sequence = -1;
};
struct CSpriteFramesTrackKey : CTrackKeyBase {
  CSpriteFramesTrackKey() : CTrackKeyBase(kKeySpriteFrames) {}
  int32_t imageIndex = 0;
};
struct CInstanceTrackKey : CTrackKeyBase {
  CInstanceTrackKey() : CTrackKeyBase(kKeyInstance) {}
  int32_t objectIndex = -1;
};
struct CMessageEventKey : CTrackKeyBase {
  CMessageEventKey() : CTrackKeyBase(kKeyMessage) {}
  std::vector<std::string> events;
  std::vector<bool> present;  // false: an absent message at that position
};
struct CMomentEventKey : CTrackKeyBase {
  CMomentEventKey() : CTrackKeyBase(kKeyMoment) {}
  std::string handlerName;  // from the game data, until scripts are linked
  int32_t function = -1;    // the script function the moment calls; -1 none
};
struct CTextTrackKey : CTrackKeyBase {
  CTextTrackKey() : CTrackKeyBase(kKeyText) {}
  std::string text;
  bool wrap = false;
  int32_t wrapMode = 0;
  int32_t alignment = 0;  // byte 0 horizontal, byte 1 vertical
  int32_t origin = 0;     // 0 to 8: column origin % 3, row origin / 3
  int32_t fontIndex = -1;
};
struct CParticleTrackKey : CTrackKeyBase {
  CParticleTrackKey() : CTrackKeyBase(kKeyParticle) {}
  int32_t particleSystemIndex = -1;
};

// A new key of a type number; null for a number that names no key class.
CTrackKeyBase* TrackKey_New(int32_t type);
