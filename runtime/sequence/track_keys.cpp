/*
 * Chooses and swaps the curve a key samples, holding the key's own curve while it is set, and
 * makes blank keys from a type number.
 */
#include "runtime/sequence/track_keys.h"

#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence_script.h"

CCurveKey::~CCurveKey() { SequenceScript_Release(curveObject); }

// The key's own curve wins over the table's.
CAnimCurve* CCurveKey::Curve() const {
  if (hasCurveObject && curveObject != nullptr) return curveObject;
  return AnimCurveManager::GetCurve(curveIndex);
}

// The new curve is held before the old one is released, so one kept alive just through the old
// curve survives the swap. A non-null curve also drops the table index; null leaves curveIndex as
// it is.
void CCurveKey::SetOwnCurve(CAnimCurve* curve) {
  if (curve == curveObject) return;
  SequenceScript_Hold(curve);
  SequenceScript_Release(curveObject);
  curveObject = curve;
  hasCurveObject = curve != nullptr;
  if (curve != nullptr) curveIndex = -1;
}

CTrackKeyBase* TrackKey_New(int32_t type) {
  switch (type) {
    case kKeyGraphic: return new CGraphicTrackKey();
    case kKeyAudio: return new CAudioTrackKey();
    case kKeyReal: return new CRealTrackKey();
    case kKeyColour: return new CColorTrackKey();
    case kKeyBool: return new CBoolTrackKey();
    case kKeyString: return new CStringTrackKey();
    case kKeySequence: return new CSequenceTrackKey();
    case kKeySpriteFrames: return new CSpriteFramesTrackKey();
    case kKeyInstance: return new CInstanceTrackKey();
    case kKeyMessage: return new CMessageEventKey();
    case kKeyMoment: return new CMomentEventKey();
    case kKeyText: return new CTextTrackKey();
    case kKeyParticle: return new CParticleTrackKey();
    case kKeyAudioEffect: return new CAudioEffectTrackKey();
    default: return nullptr;
  }
}
