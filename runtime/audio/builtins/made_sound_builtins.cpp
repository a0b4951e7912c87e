// Audio builtins for audio groups, sounds made from buffers, play queues,
// streams, recording and sync groups; and the family's registrar.
#include <vector>

#include "runtime/audio/audio_chunks.h"
#include "runtime/audio/builtins/sound_builtins.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/command_line.h"
#include "runtime/script/arguments.h"

namespace {

// ---- audio groups ----

SOUND_BUILTIN(F_AudioGroupLoad) { Result_SetBool(result, Audio_GroupLoad(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioGroupUnload) { Result_SetBool(result, Audio_GroupUnload(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioGroupIsLoaded) { Result_SetBool(result, Audio_GroupIsLoaded(QkGetInt32(args, 0))); }
// Reports the progress as a real, whereas audio_group_is_loaded answers with a bool.
SOUND_BUILTIN(F_AudioGroupLoadProgress) {
  Result_SetReal(result, Audio_GroupGetLoadProgress(QkGetInt32(args, 0)));
}
SOUND_BUILTIN(F_AudioGroupName) { Result_SetText(result, Audio_GroupGetName(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioGroupStopAll) { Audio_GroupStopAll(QkGetInt32(args, 0)); }
// Scripts give group, gain and then an optional fade time, but the wrapper takes the time before
// the gain. With two arguments the time is 0.
SOUND_BUILTIN(F_AudioGroupSetGain) {
  Audio_GroupSetGain(QkGetInt32(args, 0), SoundArg_FadeTime(argc, args), QkGetFloat(args, 1));
}
SOUND_BUILTIN(F_AudioGroupGetGain) { Result_SetReal(result, Audio_GroupGetGain(QkGetInt32(args, 0))); }
// Returns an array of asset ids as int32 values, in the order the front end lists them.
SOUND_BUILTIN(F_AudioGroupGetAssets) {
  const std::vector<int32_t> ids = Audio_GroupGetAssetIds(QkGetInt32(args, 0));
  ArrayRef* array = Array_NewValue(&result, int32_t(ids.size()));
  // Without an array there is nothing to fill, and the ids are dropped.
  if (array == nullptr) return;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Builds a complete value, kind included, so the elements are integers; audio_bus_get_emitters
    // fills its array with reals instead.
    RValue id;
    id.i32 = ids[i];
    id.flags = 0;
    id.kind = VALUE_INT32;
    // The value holds a plain integer and no reference, so the local needs no freeing after the
    // copy.
    ArrayRef_StoreCopy(array, int32_t(i), &id);
  }
}

// ---- buffer sounds, play queues and streams ----

SOUND_BUILTIN(F_AudioCreateBufferSound) {
  // No failure test: a failed creation gives a sound ref of index -1.
  Result_SetRef(result, kRefTagSound,
                Audio_BufferSoundCreate(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2),
                                        QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetInt32(args, 5)));
}
// Takes the index that audio_create_buffer_sound wrapped in its ref and answers with a bool.
SOUND_BUILTIN(F_AudioFreeBufferSound) { Result_SetBool(result, Audio_BufferSoundFree(QkGetInt32(args, 0))); }
// Scripts supply the three numbers; the trailing true is fixed here and cannot be chosen by them.
SOUND_BUILTIN(F_AudioCreatePlayQueue) {
  SoundResult_SetInt32(result, Audio_QueueCreate(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2), true));
}
SOUND_BUILTIN(F_AudioFreePlayQueue) { Result_SetBool(result, Audio_QueueFree(QkGetInt32(args, 0))); }
// Passes four integers on in script order and hands back the wrapper's int32 answer.
SOUND_BUILTIN(F_AudioQueueSound) {
  SoundResult_SetInt32(result, Audio_QueueBuffer(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2),
                                                 QkGetInt32(args, 3)));
}
// The index is wrapped in a sound ref without a test, as for buffer sounds, so a script gets a ref
// whatever the wrapper answers.
SOUND_BUILTIN(F_AudioCreateStream) {
  Result_SetRef(result, kRefTagSound, Audio_StreamCreate(QkGetString(args, 0)));
}
// Gives the wrapper's answer as a real, unlike audio_free_buffer_sound, which gives a bool.
SOUND_BUILTIN(F_AudioDestroyStream) { Result_SetReal(result, Audio_StreamFree(QkGetInt32(args, 0))); }

// ---- recording ----

SOUND_BUILTIN(F_AudioStartRecording) { SoundResult_SetInt32(result, Audio_InputStart(QkGetInt32(args, 0))); }
// Start and stop both hand the wrapper's int32 back to the script unchanged.
SOUND_BUILTIN(F_AudioStopRecording) { SoundResult_SetInt32(result, Audio_InputStop(QkGetInt32(args, 0))); }
// In wallpaper mode the answer is 0 without asking the front end, so a script that loops over the
// recorders finds none to start.
SOUND_BUILTIN(F_AudioGetRecorderCount) {
  SoundResult_SetInt32(result, g_CommandLine.wallpaper ? 0 : Audio_InputGetCount());
}
// The answer is a ref around the index from Audio_InputGetInfo, not a plain number; its tag
// differs from the kRefTagSound used for sounds.
SOUND_BUILTIN(F_AudioGetRecorderInfo) {
  Result_SetRef(result, 0x02000002, Audio_InputGetInfo(QkGetInt32(args, 0)));
}

// ---- sync groups ----

SOUND_BUILTIN(F_AudioCreateSyncGroup) { SoundResult_SetInt32(result, Audio_SyncGroupCreate(QkGetInt32(args, 0) > 0)); }
// Leaves result untouched, as do the start, stop, pause and resume builtins for sync groups.
SOUND_BUILTIN(F_AudioDestroySyncGroup) { Audio_SyncGroupFree(QkGetInt32(args, 0)); }
// Reads the group and then the sound, which are the first two of the four arguments its row
// declares.
SOUND_BUILTIN(F_AudioPlayInSyncGroup) {
  const int32_t group = QkGetInt32(args, 0);
  // The sound goes through the checked ref reader, while the group is a plain integer handle.
  const int32_t sound = QkGetRefChecked(args, 1, kRefTagSound, nullptr, true, false);
  SoundResult_SetInt32(result, Audio_SyncGroupAddSound(group, sound));
}
SOUND_BUILTIN(F_AudioStartSyncGroup) { Audio_SyncGroupPlay(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioStopSyncGroup) { Audio_SyncGroupStop(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioPauseSyncGroup) { Audio_SyncGroupPause(QkGetInt32(args, 0)); }
SOUND_BUILTIN(F_AudioResumeSyncGroup) { Audio_SyncGroupResume(QkGetInt32(args, 0)); }
// The position belongs to the group as a whole, so the group handle is the sole argument.
SOUND_BUILTIN(F_AudioSyncGroupGetTrackPos) {
  Result_SetReal(result, Audio_SyncGroupGetPlaybackPosition(QkGetInt32(args, 0)));
}
SOUND_BUILTIN(F_AudioSyncGroupIsPlaying) { Result_SetBool(result, Audio_SyncGroupIsPlaying(QkGetInt32(args, 0))); }
SOUND_BUILTIN(F_AudioSyncGroupIsPaused) { Result_SetBool(result, Audio_SyncGroupIsPaused(QkGetInt32(args, 0))); }
// Does nothing and leaves result untouched; its row keeps the name callable from scripts.
SOUND_BUILTIN(F_AudioSyncGroupDebug) {}

// A row holds the name scripts use, the function and the argument count. The names are the
// scripts' interface, so renaming one breaks the scripts that call it.
const BuiltinRow kMadeSoundRows[] = {
    {"audio_group_load", F_AudioGroupLoad, 1},
    {"audio_group_unload", F_AudioGroupUnload, 1},
    {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
    {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
    {"audio_group_name", F_AudioGroupName, 1},
    {"audio_group_stop_all", F_AudioGroupStopAll, 1},
    {"audio_group_set_gain", F_AudioGroupSetGain, 2},
    {"audio_group_get_gain", F_AudioGroupGetGain, 1},
    {"audio_group_get_assets", F_AudioGroupGetAssets, 1},
    {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
    {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
    {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
    {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
    {"audio_queue_sound", F_AudioQueueSound, 4},
    {"audio_create_stream", F_AudioCreateStream, 1},
    {"audio_destroy_stream", F_AudioDestroyStream, 1},
    {"audio_start_recording", F_AudioStartRecording, 1},
    {"audio_stop_recording", F_AudioStopRecording, 1},
    {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
    {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
    {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
    {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
    {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4},
    {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
    {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
    {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
    {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
    {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
    {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
    {"audio_sync_group_is_paused", F_AudioSyncGroupIsPaused, 1},
    {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
};

}  // namespace

// Makes the table, which is private to this source file, available to the registrar below.
BuiltinGroup Sound_MadeSoundBuiltins() { return BuiltinGroup_Of(kMadeSoundRows); }

// Joins the three tables into one family and then goes over the same rows again to install their
// functions. A builtin added to one of the tables is picked up here with no further change; a new
// table has to be added to the groups array.
void Sound_RegisterFunctions() {
  const BuiltinGroup groups[] = {Sound_PlayBuiltins(), Sound_MadeSoundBuiltins(), Sound_BusBuiltins()};
  // Comes before the replacement loop, so names that no other family has listed have their rows by
  // the time Function_Replace looks them up.
  Builtin_RegisterFamily("Sound", groups);
  // Names another family listed first (the gain conversions are in the maths
  // list) keep their rows and get the real builtin.
  for (const BuiltinGroup& g : groups)
    for (size_t i = 0; i < g.count; ++i) Function_Replace(g.rows[i].name, g.rows[i].function);
}
