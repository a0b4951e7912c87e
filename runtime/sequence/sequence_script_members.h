// The script classes of sequence objects and their native members, chosen by
// the object's kind (and a track's type).
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

class CSequenceBaseClass;

enum SequenceScriptClassId : int32_t {
  kSeqClassSequence,
  kSeqClassInstance,
  kSeqClassTrack,
  kSeqClassRealTrack,
  kSeqClassColourTrack,
  kSeqClassAudioEffectTrack,
  kSeqClassClipMaskTrack,
  kSeqClassKeyframeStore,
  kSeqClassKeyframe,
  kSeqClassKeyData,
  kSeqClassCurve,
  kSeqClassChannel,
  kSeqClassPoint,
  kSeqClassEvalNode,
  // Keys, one class per kind (sequence_script_keys).
  kSeqClassGraphicKey,
  kSeqClassInstanceKey,
  kSeqClassParticleKey,
  kSeqClassSequenceKey,
  kSeqClassAudioKey,
  kSeqClassTextKey,
  kSeqClassSpriteFramesKey,
  kSeqClassBoolKey,
  kSeqClassStringKey,
  kSeqClassColourKey,
  kSeqClassRealKey,
  kSeqClassAudioEffectKey,
  kSeqClassMessageKey,
  kSeqClassCount,
};

struct SequenceScriptClass {
  SequenceScriptClassId id;
  const char* name;
  const char* prototypeName;
  const ClassPropertyRow* members;
  int memberCount;
};

const SequenceScriptClass& SequenceScript_ClassOf(const CSequenceBaseClass* object);
// The class of evaluation nodes (sequence_script_nodes).
const SequenceScriptClass& SequenceScript_NodeClass();
// The class of a key of that type number; null for the plain "SequenceKeyframeData".
const SequenceScriptClass* SequenceScript_KeyClass(int32_t keyType);
