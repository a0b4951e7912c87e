#include "runtime/audio/front/audio_play.h"

#include <cfloat>
#include <unordered_set>

#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/script/arguments.h"
#include "runtime/value/qk_object.h"

namespace {

std::unordered_set<int32_t>& VerifiedStreams() {
  static std::unordered_set<int32_t> ids;
  return ids;
}

// The member's value when the struct has it and it is set.
const RValue* Member(QkObjectBase* object, const char* name) {
  const RValue* v = object->FindMember(name);
  return v != nullptr && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
}

double RealOf(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }

}  // namespace

double AudioPlay_ClampGain(double gain) { return gain > 0.0 ? gain : 0.0; }
double AudioPlay_ClampOffset(double offset) { return offset == -1.0 ? -1.0 : (offset > 0.0 ? offset : 0.0); }
double AudioPlay_ClampPitch(double pitch) { return pitch > DBL_MIN ? pitch : DBL_MIN; }

void Audio_MarkStreamVerified(int32_t id, bool verified) {
  if (verified) VerifiedStreams().insert(id);
  else VerifiedStreams().erase(id);
}

AudioPlayParams AudioPlayParams_FromStruct(QkObjectBase* settings) {
  AudioPlayParams p;
  if (const RValue* v = Member(settings, "sound")) p.sound = RValue_ToInt32(v);
  if (const RValue* v = Member(settings, "priority")) p.priority = RealOf(v);
  if (const RValue* v = Member(settings, "loop")) p.loop = RValue_ToBool(v);
  if (const RValue* v = Member(settings, "gain")) p.gain = AudioPlay_ClampGain(RealOf(v));
  if (const RValue* v = Member(settings, "offset")) p.offset = AudioPlay_ClampOffset(RealOf(v));
  if (const RValue* v = Member(settings, "pitch")) p.pitch = AudioPlay_ClampPitch(RealOf(v));
  if (const RValue* v = Member(settings, "emitter")) {
    p.positioning = 2;
    p.emitter = RValue_ToInt32(v);
    if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
  } else if (const RValue* v = Member(settings, "position")) {
    // A position that is not a struct has no members to read: it is ignored.
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr) {
      auto* position = v->obj;
      p.positioning = 1;
      struct Field {
        const char* name;
        float* target;
      };
      const Field fields[] = {{"x", &p.x},
                              {"y", &p.y},
                              {"z", &p.z},
                              {"falloff_ref", &p.falloffReference},
                              {"falloff_max", &p.falloffMaximum},
                              {"falloff_fac", &p.falloffFactor}};
      for (const Field& f : fields)
        if (const RValue* m = Member(position, f.name)) *f.target = float(RealOf(m));
    }
  }
  if (const RValue* v = Member(settings, "listener_mask")) p.listenerMask = uint32_t(RValue_ToInt64(v));
  return p;
}

int32_t Audio_SoundPlay(const AudioPlayParams& params) {
  if (!Audio_Guard("Audio_SoundPlay")) return -1;
  const char* path = nullptr;
  Audio_ReportResult(QkAL_AudioGetFilePath(params.sound, &path));
  if (path != nullptr && VerifiedStreams().count(params.sound) == 0) {
    if (!LoadSave_BundleFileExists(path)) {
      Audio_ReportError("Failed to find streamed sound with path '%s'\n", path);
      return -1;
    }
    VerifiedStreams().insert(params.sound);
  }
  int32_t voice = -1;
  Audio_ReportResult(QkAL_AudioPlay(&params, &voice));
  return voice;
}
