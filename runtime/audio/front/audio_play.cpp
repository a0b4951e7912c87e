/*
 * Turns a play request into a voice. AudioPlayParams_FromStruct fills a request from a script
 * struct, passing gain, offset and pitch through the clamps, and Audio_SoundPlay gives it to the
 * library after checking that a sound with its own file has that file in the bundle. Ids that pass
 * are remembered in one set for the whole process, which Audio_MarkStreamVerified also edits, so
 * the lookup is not repeated for each play.
 */
#include "runtime/audio/front/audio_play.h"

#include <cfloat>
#include <unordered_set>

#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/front/wrapper_call.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/script/arguments.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/qk_object.h"

namespace {

std::unordered_set<int32_t>& VerifiedStreams() {
  static std::unordered_set<int32_t> ids;
  return ids;
}

// A member as the struct's property hook answers it (the nearest hook along its
// prototypes, asked for the struct itself): an engine struct's own properties
// read as a plain struct's do. Null when the hook answers nothing. The value is
// the hook's plain copy, kept in `slot`.
const RValue* Member(QkObjectBase* object, const char* name, RValue* slot) {
  JS_GetOwnProperty(object, slot, name);
  return RValue_IsUnset(slot) ? nullptr : slot;
}

double RealOf(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }

}  // namespace

// A NaN compares false and so becomes 0, as a negative gain does.
double AudioPlay_ClampGain(double gain) { return gain > 0.0 ? gain : 0.0; }
// Exactly -1 passes through as a value of its own; other negatives become 0, so -0.5 gives 0 while
// 2.5 stays 2.5.
double AudioPlay_ClampOffset(double offset) { return offset == -1.0 ? -1.0 : (offset > 0.0 ? offset : 0.0); }
// DBL_MIN is the smallest positive normal double, so a pitch of 0 or -2 still ends up above zero.
double AudioPlay_ClampPitch(double pitch) { return pitch > DBL_MIN ? pitch : DBL_MIN; }

void Audio_MarkStreamVerified(int32_t id, bool verified) {
  if (verified) VerifiedStreams().insert(id);
  else VerifiedStreams().erase(id);
}

AudioPlayParams AudioPlayParams_FromStruct(QkObjectBase* settings) {
  AudioPlayParams p;
  RValue slot;
  if (const RValue* v = Member(settings, "sound", &slot)) p.sound = RValue_ToInt32(v);
  if (const RValue* v = Member(settings, "priority", &slot)) p.priority = RealOf(v);
  if (const RValue* v = Member(settings, "loop", &slot)) p.loop = RValue_ToBool(v);
  if (const RValue* v = Member(settings, "gain", &slot)) p.gain = AudioPlay_ClampGain(RealOf(v));
  if (const RValue* v = Member(settings, "offset", &slot)) p.offset = AudioPlay_ClampOffset(RealOf(v));
  if (const RValue* v = Member(settings, "pitch", &slot)) p.pitch = AudioPlay_ClampPitch(RealOf(v));
  // An emitter wins over a position: when both members are present, "position" is not read.
  if (const RValue* v = Member(settings, "emitter", &slot)) {
    p.positioning = 2;
    p.emitter = RValue_ToInt32(v);
    if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
  } else if (const RValue* v = Member(settings, "position", &slot)) {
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
      // A second slot is needed because `slot` still holds the position value whose object is
      // being read.
      RValue field;
      for (const Field& f : fields)
        if (const RValue* m = Member(position, f.name, &field)) *f.target = float(RealOf(m));
    }
  }
  // Read last so that an explicit mask replaces the one taken from the emitter.
  if (const RValue* v = Member(settings, "listener_mask", &slot)) p.listenerMask = uint32_t(RValue_ToInt32(v));
  return p;
}

int32_t Audio_SoundPlay(const AudioPlayParams& params) {
  if (!Audio_Guard("Audio_SoundPlay")) return -1;
  const char* path = nullptr;
  Audio_ReportResult(QkAL_AudioGetFilePath(params.sound, &path));
  // A null path means the sound has no file to look for. A failed lookup is not remembered, so the
  // next play looks again.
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
