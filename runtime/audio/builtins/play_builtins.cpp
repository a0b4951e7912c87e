// Audio builtins for playing, voices and sound assets, emitters, listeners, the
// engine-wide switches and the gain conversions.
#include "runtime/audio/audio.h"
#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

// Stores an integer where Result_SetReal would give the script a real. The old value is freed
// first, since overwriting the fields would lose any reference it held.
void SoundResult_SetInt32(RValue& result, int32_t value) {
  RValue_Free(&result);
  result.i32 = value;
  result.flags = 0;
  result.kind = VALUE_INT32;
}

// Fade time for the gain builtins: the third argument when given, else 0. Two arguments give 0, a
// third that is undefined also gives 0, and a third of 500 gives 500. argc is tested before
// args[2] is read, so a short argument list is not read past its end.
int32_t SoundArg_FadeTime(int argc, const RValue* args) {
  return argc >= 3 && RValue_Kind(&args[2]) != VALUE_UNDEFINED ? QkGetInt32(args, 2) : 0;
}

namespace {

// Reads an argument as a sound asset under kRefTagSound. The play builtins share it so that they
// treat numbers, sound refs and wrong values alike.
int32_t SoundArg(const RValue* args, int index) {
  return QkGetRefChecked(args, index, kRefTagSound, nullptr, true, false);
}

// ---- play ----

// The optional settings from argument k on: read only when one to four of them
// are given, from the last down, an undefined one keeping its default.
void ReadOptionalSettings(AudioPlayParams& p, int argc, const RValue* args, int k) {
  // Outside one to four optional arguments nothing is read at all. With k = 3, argc 4 to 7 is
  // read, while argc 3 or 8 leaves the gain, offset, pitch and listener mask already in p.
  if (argc <= k || argc > k + 4) return;
  // The count is tested first, so a slot past the end of the arguments is not touched.
  auto given = [&](int i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
  // The slots from k on are gain, offset, pitch and listener mask, so for audio_play_sound they
  // are arguments 3, 4, 5 and 6 counted from 0. The mask is taken as given, while the other three
  // are clamped.
  if (given(k + 3)) p.listenerMask = QkGetUint32(args, k + 3);
  if (given(k + 2)) p.pitch = AudioPlay_ClampPitch(QkGetReal(args, k + 2));
  if (given(k + 1)) p.offset = AudioPlay_ClampOffset(QkGetReal(args, k + 1));
  if (given(k)) p.gain = AudioPlay_ClampGain(QkGetReal(args, k));
}

// False, after the error, when a play builtin has fewer arguments than it needs.
bool HasMinimum(int argc, int minimum, const char* builtin) {
  // The play builtins with optional arguments have -1 as their row's count, so the minimum is
  // checked here. A caller must return on false, or it would read arguments that were not passed.
  if (argc >= minimum) return true;
  Code_Error("%s requires at least %d arguments", builtin, minimum);
  return false;
}

// Plays without a position: positioning, emitter and coordinates keep the defaults of
// AudioPlayParams. The script order is sound, priority, loop.
SOUND_BUILTIN(F_AudioPlaySound) {
  if (!HasMinimum(argc, 3, "audio_play_sound")) return;
  AudioPlayParams p;
  p.sound = SoundArg(args, 0);
  p.priority = QkGetReal(args, 1);
  p.loop = QkGetBool(args, 2);
  ReadOptionalSettings(p, argc, args, 3);
  // Whatever Audio_SoundPlay returns reaches the script as a real, in this and the other play
  // builtins.
  Result_SetReal(result, Audio_SoundPlay(p));
}

// Plays on an emitter. The order here is emitter, sound, loop, priority, so loop and priority are
// swapped compared with audio_play_sound.
SOUND_BUILTIN(F_AudioPlaySoundOn) {
  if (!HasMinimum(argc, 4, "audio_play_sound_on")) return;
  AudioPlayParams p;
  // Value 2 goes with the emitter field, and value 1 in audio_play_sound_at goes with the
  // coordinates.
  p.positioning = 2;
  p.emitter = QkGetInt32(args, 0);
  p.sound = SoundArg(args, 1);
  p.loop = QkGetBool(args, 2);
  p.priority = QkGetReal(args, 3);
  // The emitter's mask becomes the default, so this must come before the optional settings: a mask
  // given as argument 7 then overrides it. An emitter that does not exist leaves the default mask
  // in place.
  if (Audio_EmitterExists(p.emitter)) p.listenerMask = Audio_EmitterGetListenerMask(p.emitter);
  ReadOptionalSettings(p, argc, args, 4);
  Result_SetReal(result, Audio_SoundPlay(p));
}

// Plays at a point with its own falloff. The nine required arguments are the sound, six numbers,
// loop and priority, which puts the optional settings at 9 to 12.
SOUND_BUILTIN(F_AudioPlaySoundAt) {
  if (!HasMinimum(argc, 9, "audio_play_sound_at")) return;
  AudioPlayParams p;
  p.positioning = 1;
  p.sound = SoundArg(args, 0);
  p.loop = QkGetBool(args, 7);
  p.priority = QkGetReal(args, 8);
  // The order of this table is the script's argument order: entry i takes argument i + 1, so
  // argument 1 goes to x, argument 4 to falloffReference and argument 6 to falloffFactor. A new
  // entry would also move the loop bound, the indices of loop and priority and the start of the
  // optional settings.
  float* fields[] = {&p.x, &p.y, &p.z, &p.falloffReference, &p.falloffMaximum, &p.falloffFactor};
  for (int i = 0; i < 6; ++i) *fields[i] = float(QkGetReal(args, i + 1));
  ReadOptionalSettings(p, argc, args, 9);
  Result_SetReal(result, Audio_SoundPlay(p));
}

SOUND_BUILTIN(F_AudioPlaySoundExt) {
  // The tests run in this order so that args[0] is read only if it was passed, and obj only if the
  // value is an object.
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
    Code_Error("Error: audio_play_sound_ext -> argument must be a struct");
    return;
  }
  // The struct supplies every setting, so ReadOptionalSettings has no part in this form.
  Result_SetReal(result, Audio_SoundPlay(AudioPlayParams_FromStruct(args[0].obj)));
}

// ---- voices and sounds ----

SOUND_BUILTIN(F_AudioStopSound) { Audio_SoundStop(QkGetInt32(args, 0)); }
// Pause, resume and stop give the script no result; audio_is_paused and audio_is_playing report
// the state.
SOUND_BUILTIN(F_AudioPauseSound) { Audio_SoundPause(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioResumeSound) { Audio_SoundResume(QkGetInt32(args, 0)); }
// The false is fixed here, so a script has no say in that option.
SOUND_BUILTIN(F_AudioStopAll) { Audio_SoundStopAll(false); }
SOUND_BUILTIN(F_AudioPauseAll) { Audio_SoundPauseAll(); }
SOUND_BUILTIN(F_AudioResumeAll) { Audio_SoundResumeAll(); }
// The bool is turned into a real 1 or 0, so the script sees a number; audio_emitter_exists returns
// a true bool value.
SOUND_BUILTIN(F_AudioIsPlaying) { Result_SetReal(result, Audio_SoundIsPlaying(QkGetInt32(args, 0)) ? 1 : 0); }
SOUND_BUILTIN(F_AudioIsPaused) { Result_SetReal(result, Audio_SoundIsPaused(QkGetInt32(args, 0)) ? 1 : 0); }

SOUND_BUILTIN(F_AudioExists) {
  // Read quietly: anything but a number or a sound ref names no sound.
  const uint32_t kind = RValue_Kind(&args[0]);
  // Sorting by kind first means that a string, an array or undefined gives the answer 0 without
  // going through the ref reader.
  const bool numeric = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                       kind == VALUE_REF;
  // -1 stands for no sound and still goes through Audio_SoundExists, so the result is set on both
  // paths.
  const int32_t id = numeric ? QkGetRefValue(args, 0, kRefTagSound, true) : -1;
  Result_SetReal(result, Audio_SoundExists(id) ? 1 : 0);
}
// Makes the same existence test as audio_exists but without the sorting by kind, so a wrong
// argument type is left to QkGetInt32.
SOUND_BUILTIN(F_AudioSoundIsPlayable) { Result_SetReal(result, Audio_SoundExists(QkGetInt32(args, 0)) ? 1 : 0); }
SOUND_BUILTIN(F_AudioGetType) { Result_SetReal(result, Audio_SoundGetType(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioGetName) { Result_SetText(result, Audio_SoundGetName(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioSoundLength) { Result_SetReal(result, Audio_SoundGetDuration(QkGetInt32(args, 0))); }
// The script order is id, gain, time, and the wrapper's is id, time, gain. The time is optional
// and defaults to 0.
SOUND_BUILTIN(F_AudioSoundGain) {
  Audio_SoundSetGain(QkGetInt32(args, 0), SoundArg_FadeTime(argc, args), QkGetFloat(args, 1));
}
SOUND_BUILTIN(F_AudioSoundGetGain) { Result_SetReal(result, Audio_SoundGetGain(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioSoundPitch) { Audio_SoundSetPitch(QkGetInt32(args, 0), QkGetFloat(args, 1)); }
SOUND_BUILTIN(F_AudioSoundGetPitch) { Result_SetReal(result, Audio_SoundGetPitch(QkGetInt32(args, 0))); }
// The position is read as a float, while the loop points below are read as doubles.
SOUND_BUILTIN(F_AudioSoundSetTrackPosition) {
  Audio_SoundSetPlaybackPosition(QkGetInt32(args, 0), QkGetFloat(args, 1));
}
SOUND_BUILTIN(F_AudioSoundGetTrackPosition) {
  Result_SetReal(result, Audio_SoundGetPlaybackPosition(QkGetInt32(args, 0)));
}
// Turns looping on or off for the id; the start and end of the loop are set apart from it by
// audio_sound_loop_start and audio_sound_loop_end.
SOUND_BUILTIN(F_AudioSoundLoop) { Audio_LoopSetState(QkGetInt32(args, 0), QkGetBool(args, 1)); }
SOUND_BUILTIN(F_AudioSoundGetLoop) { Result_SetBool(result, Audio_LoopGetState(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioSoundLoopStart) { Audio_LoopSetStart(QkGetInt32(args, 0), QkGetReal(args, 1)); }
SOUND_BUILTIN(F_AudioSoundGetLoopStart) { Result_SetReal(result, Audio_LoopGetStart(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioSoundLoopEnd) { Audio_LoopSetEnd(QkGetInt32(args, 0), QkGetReal(args, 1)); }
SOUND_BUILTIN(F_AudioSoundGetLoopEnd) { Result_SetReal(result, Audio_LoopGetEnd(QkGetInt32(args, 0))); }
// Maps a voice back to the sound it plays.
SOUND_BUILTIN(F_AudioSoundGetAsset) {
  const int32_t sound = Audio_SoundGetIdFromVoice(QkGetInt32(args, 0));
  // With no sound for the voice, result is left as the caller set it instead of holding a ref of
  // index -1.
  if (sound != -1) Result_SetRef(result, kRefTagSound, sound);
}
// The unsigned mask is returned in a signed integer with its bits unchanged: a mask with all 32
// bits set reads as -1 in the script.
SOUND_BUILTIN(F_AudioSoundGetListenerMask) {
  SoundResult_SetInt32(result, int32_t(Audio_SoundGetListenerMask(QkGetInt32(args, 0))));
}
// Reads the mask as unsigned, the counterpart of the signed cast in the getter above.
SOUND_BUILTIN(F_AudioSoundSetListenerMask) { Audio_SoundSetListenerMask(QkGetInt32(args, 0), QkGetUint32(args, 1)); }
SOUND_BUILTIN(F_AudioSoundGetAudioGroup) { SoundResult_SetInt32(result, Audio_SoundGetGroupId(QkGetInt32(args, 0))); }

// ---- engine ----

SOUND_BUILTIN(F_AudioSystem) { SoundResult_SetInt32(result, Audio_GetSystem()); }
// Reports the engine's state, the same test that picks the text of the audio_system_status event.
SOUND_BUILTIN(F_AudioSystemIsAvailable) { Result_SetBool(result, Audio_EngineIsAvailable()); }
// Answers true without asking the engine, so a script that needs the actual state has to use
// audio_system_is_available.
SOUND_BUILTIN(F_AudioSystemIsInitialised) { Result_SetBool(result, true); }
SOUND_BUILTIN(F_AudioChannelNum) { Audio_EngineSetNumVoices(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioFalloffSetModel) { Audio_EngineSetFalloffModel(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioDebug) { Audio_EngineSetDebugMode(QkGetBool(args, 0)); }
// Once this is on, a failed library result may raise an error from inside Audio_ReportResult, so
// code that holds a resource across such a report must release it on that way out too.
SOUND_BUILTIN(F_AudioThrowOnError) { Audio_SetThrowOnError(QkGetBool(args, 0)); }
// This name and db_to_lin may already be listed by the maths family; Sound_RegisterFunctions then
// puts these functions into the existing rows.
SOUND_BUILTIN(F_LinToDb) { Result_SetReal(result, Audio_LinToDb(QkGetReal(args, 0))); }
SOUND_BUILTIN(F_DbToLin) { Result_SetReal(result, Audio_DbToLin(QkGetReal(args, 0))); }

// ---- listeners ----

SOUND_BUILTIN(F_AudioListenerPosition) {
  // The forms without an index act on listener 0: audio_listener_position(x, y, z) makes the same
  // call as audio_listener_set_position(0, x, y, z).
  Audio_ListenerSetPosition(0, QkGetReal(args, 0), QkGetReal(args, 1), QkGetReal(args, 2));
}
SOUND_BUILTIN(F_AudioListenerVelocity) {
  Audio_ListenerSetVelocity(0, QkGetReal(args, 0), QkGetReal(args, 1), QkGetReal(args, 2));
}
SOUND_BUILTIN(F_AudioListenerOrientation) {
  // The six numbers are passed on in script order, as two groups of three.
  Audio_ListenerSetOrientation(0, QkGetReal(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3),
                               QkGetReal(args, 4), QkGetReal(args, 5));
}
SOUND_BUILTIN(F_AudioListenerSetPosition) {
  Audio_ListenerSetPosition(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}
SOUND_BUILTIN(F_AudioListenerSetVelocity) {
  Audio_ListenerSetVelocity(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}
SOUND_BUILTIN(F_AudioListenerSetOrientation) {
  // The listener index comes first, so the six orientation numbers sit one place later than in the
  // form without an index.
  Audio_ListenerSetOrientation(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3),
                               QkGetReal(args, 4), QkGetReal(args, 5), QkGetReal(args, 6));
}
// Hands back the wrapper's int32, which the script uses as a handle or number without a ref around
// it.
SOUND_BUILTIN(F_AudioListenerGetData) { SoundResult_SetInt32(result, Audio_ListenerGetData(QkGetInt32(args, 0))); }
// The master gain is held per listener, and this form sets it for listener 0;
// audio_set_master_gain takes the index as its first argument.
SOUND_BUILTIN(F_AudioMasterGain) { Audio_ListenerSetGain(0, float(QkGetReal(args, 0))); }
SOUND_BUILTIN(F_AudioSetMasterGain) { Audio_ListenerSetGain(QkGetInt32(args, 0), float(QkGetReal(args, 1))); }
SOUND_BUILTIN(F_AudioGetMasterGain) { Result_SetReal(result, Audio_ListenerGetGain(QkGetInt32(args, 0))); }
// Uses the same cast as the other mask getters, so a full mask reads as -1. This mask is global
// and takes no listener index.
SOUND_BUILTIN(F_AudioGetListenerMask) { SoundResult_SetInt32(result, int32_t(Audio_ListenerGetGlobalMask())); }
SOUND_BUILTIN(F_AudioSetListenerMask) { Audio_ListenerSetGlobalMask(QkGetUint32(args, 0)); }
// Returned as a real, unlike audio_listener_get_data, which gives an int32.
SOUND_BUILTIN(F_AudioGetListenerInfo) { Result_SetReal(result, Audio_ListenerGetInfo(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioGetListenerCount) { Result_SetReal(result, Audio_ListenerGetCount()); }

// ---- emitters ----

SOUND_BUILTIN(F_AudioEmitterCreate) { SoundResult_SetInt32(result, Audio_EmitterCreate()); }
// Frees by plain integer id, the same number that audio_emitter_create returned.
SOUND_BUILTIN(F_AudioEmitterFree) { Audio_EmitterFree(QkGetInt32(args, 0)); }
// Lets a script test an id first; audio_play_sound_on makes the same test before it asks for the
// emitter's mask.
SOUND_BUILTIN(F_AudioEmitterExists) { Result_SetBool(result, Audio_EmitterExists(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioEmitterPosition) {
  Audio_EmitterSetPosition(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}
SOUND_BUILTIN(F_AudioEmitterVelocity) {
  Audio_EmitterSetVelocity(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}
// The six component getters fetch the whole vector and keep one part of it, so reading x, y and z
// takes three separate lookups.
SOUND_BUILTIN(F_AudioEmitterGetX) { Result_SetReal(result, Audio_EmitterGetPosition(QkGetInt32(args, 0)).x); }
SOUND_BUILTIN(F_AudioEmitterGetY) { Result_SetReal(result, Audio_EmitterGetPosition(QkGetInt32(args, 0)).y); }
SOUND_BUILTIN(F_AudioEmitterGetZ) { Result_SetReal(result, Audio_EmitterGetPosition(QkGetInt32(args, 0)).z); }
SOUND_BUILTIN(F_AudioEmitterGetVx) { Result_SetReal(result, Audio_EmitterGetVelocity(QkGetInt32(args, 0)).x); }
SOUND_BUILTIN(F_AudioEmitterGetVy) { Result_SetReal(result, Audio_EmitterGetVelocity(QkGetInt32(args, 0)).y); }
SOUND_BUILTIN(F_AudioEmitterGetVz) { Result_SetReal(result, Audio_EmitterGetVelocity(QkGetInt32(args, 0)).z); }
SOUND_BUILTIN(F_AudioEmitterFalloff) {
  Audio_EmitterSetFalloff(QkGetInt32(args, 0), QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}
// Takes emitter, gain and an optional fade time, like audio_sound_gain, but reads the gain as a
// double instead of a float.
SOUND_BUILTIN(F_AudioEmitterGain) {
  Audio_EmitterSetGain(QkGetInt32(args, 0), SoundArg_FadeTime(argc, args), QkGetReal(args, 1));
}
SOUND_BUILTIN(F_AudioEmitterGetGain) { Result_SetReal(result, Audio_EmitterGetGain(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioEmitterPitch) { Audio_EmitterSetPitch(QkGetInt32(args, 0), QkGetReal(args, 1)); }
SOUND_BUILTIN(F_AudioEmitterGetPitch) { Result_SetReal(result, Audio_EmitterGetPitch(QkGetInt32(args, 0))); }
// The mask's bits are kept in the signed result; audio_play_sound_on uses this same mask as its
// default.
SOUND_BUILTIN(F_AudioEmitterGetListenerMask) {
  SoundResult_SetInt32(result, int32_t(Audio_EmitterGetListenerMask(QkGetInt32(args, 0))));
}
SOUND_BUILTIN(F_AudioEmitterSetListenerMask) {
  Audio_EmitterSetListenerMask(QkGetInt32(args, 0), QkGetUint32(args, 1));
}

// ---- deprecated music ----

template <const char* Line>
void Deprecated(RValue&, CInstance*, CInstance*, int, RValue*) {
  // The text is printed through "%s", so a percent sign in it would not be taken as a format. The
  // arguments are ignored and result is left alone.
  g_Console->Output("%s", Line);
}
// These are named arrays because a string literal cannot be a template argument; each one makes
// its own function with the signature a builtin row needs.
constexpr char kPlayMusic[] = "audio_play_music :: deprecated function\n";
constexpr char kStopMusic[] = "audio_stop_music :: deprecated function\n";
constexpr char kPauseMusic[] = "audio_pause_music :: deprecated function\n";
constexpr char kResumeMusic[] = "audio_resume_music :: deprecated function\n";
constexpr char kMusicGain[] = "audio_music_gain :: deprecated function\n";
// Written out instead of using the template because a script expects an answer here: it prints the
// notice and returns false.
SOUND_BUILTIN(F_AudioMusicIsPlaying) {
  g_Console->Output("audio_music_is_playing :: deprecated function\n");
  Result_SetBool(result, false);
}

// A count of -1 marks the three play builtins that check argc through HasMinimum. The deprecated
// music names stay listed so that scripts calling them get the notice.
const BuiltinRow kPlayRows[] = {
    {"audio_system", F_AudioSystem, 0},
    {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
    {"audio_system_is_initialised", F_AudioSystemIsInitialised, 0},
    {"audio_channel_num", F_AudioChannelNum, 1},
    {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
    {"audio_debug", F_AudioDebug, 1},
    {"audio_throw_on_error", F_AudioThrowOnError, 1},
    {"lin_to_db", F_LinToDb, 1},
    {"db_to_lin", F_DbToLin, 1},
    {"audio_listener_position", F_AudioListenerPosition, 3},
    {"audio_listener_velocity", F_AudioListenerVelocity, 3},
    {"audio_listener_orientation", F_AudioListenerOrientation, 6},
    {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
    {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
    {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
    {"audio_listener_get_data", F_AudioListenerGetData, 1},
    {"audio_master_gain", F_AudioMasterGain, 1},
    {"audio_set_master_gain", F_AudioSetMasterGain, 2},
    {"audio_get_master_gain", F_AudioGetMasterGain, 1},
    {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
    {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
    {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
    {"audio_get_listener_count", F_AudioGetListenerCount, 0},
    {"audio_emitter_create", F_AudioEmitterCreate, 0},
    {"audio_emitter_free", F_AudioEmitterFree, 1},
    {"audio_emitter_exists", F_AudioEmitterExists, 1},
    {"audio_emitter_position", F_AudioEmitterPosition, 4},
    {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
    {"audio_emitter_get_x", F_AudioEmitterGetX, 1},
    {"audio_emitter_get_y", F_AudioEmitterGetY, 1},
    {"audio_emitter_get_z", F_AudioEmitterGetZ, 1},
    {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1},
    {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1},
    {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1},
    {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
    {"audio_emitter_gain", F_AudioEmitterGain, 2},
    {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
    {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
    {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
    {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
    {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
    {"audio_play_sound", F_AudioPlaySound, -1},
    {"audio_play_sound_on", F_AudioPlaySoundOn, -1},
    {"audio_play_sound_at", F_AudioPlaySoundAt, -1},
    {"audio_play_sound_ext", F_AudioPlaySoundExt, 1},
    {"audio_stop_sound", F_AudioStopSound, 1},
    {"audio_pause_sound", F_AudioPauseSound, 1},
    {"audio_resume_sound", F_AudioResumeSound, 1},
    {"audio_stop_all", F_AudioStopAll, 0},
    {"audio_pause_all", F_AudioPauseAll, 0},
    {"audio_resume_all", F_AudioResumeAll, 0},
    {"audio_is_playing", F_AudioIsPlaying, 1},
    {"audio_is_paused", F_AudioIsPaused, 1},
    {"audio_exists", F_AudioExists, 1},
    {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1},
    {"audio_get_type", F_AudioGetType, 1},
    {"audio_get_name", F_AudioGetName, 1},
    {"audio_sound_length", F_AudioSoundLength, 1},
    {"audio_sound_gain", F_AudioSoundGain, 2},
    {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
    {"audio_sound_pitch", F_AudioSoundPitch, 2},
    {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
    {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
    {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
    {"audio_sound_loop", F_AudioSoundLoop, 2},
    {"audio_sound_get_loop", F_AudioSoundGetLoop, 1},
    {"audio_sound_loop_start", F_AudioSoundLoopStart, 2},
    {"audio_sound_get_loop_start", F_AudioSoundGetLoopStart, 1},
    {"audio_sound_loop_end", F_AudioSoundLoopEnd, 2},
    {"audio_sound_get_loop_end", F_AudioSoundGetLoopEnd, 1},
    {"audio_sound_get_asset", F_AudioSoundGetAsset, 1},
    {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
    {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
    {"audio_sound_get_audio_group", F_AudioSoundGetAudioGroup, 1},
    {"audio_play_music", Deprecated<kPlayMusic>, 2},
    {"audio_stop_music", Deprecated<kStopMusic>, 0},
    {"audio_pause_music", Deprecated<kPauseMusic>, 0},
    {"audio_resume_music", Deprecated<kResumeMusic>, 0},
    {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    {"audio_music_gain", Deprecated<kMusicGain>, 2},
};

}  // namespace

// The rows are private to this source file and reach Sound_RegisterFunctions through this group.
BuiltinGroup Sound_PlayBuiltins() { return BuiltinGroup_Of(kPlayRows); }
