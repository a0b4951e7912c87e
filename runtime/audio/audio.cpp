#include "runtime/audio/audio.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/audio/audio_chunks.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/host/audio_host.h"
#include "runtime/audio/host/audio_host_log.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/audio/structs/audio_bus_struct.h"
#include "runtime/audio/structs/audio_sequence_hooks.h"
#include "runtime/script/code_error.h"

bool g_NoAudio = false;

namespace {

AudioState s_state = AudioState::NotStarted;
bool s_throwOnError = false;

}  // namespace

AudioState Audio_GetState() { return s_state; }

bool Audio_Guard(const char* wrapperName) {
  if (g_NoAudio) return false;
  if (s_state == AudioState::Running) return true;
  Code_Warning("Warning: Prevented call into an uninitialised qkal from %s\n", wrapperName);
  return false;
}

void Audio_ReportError(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (s_throwOnError) Code_ErrorText(text);
  else Code_Warning("Error: %s", text);
}

QkALResult Audio_ReportResult(QkALResult code) {
  switch (code) {
    case Ok:
    case NothingPending:
      break;
    case Failed:
    case NotInitialised:
    case NullArgument:
    case VoiceNotFound:
      Code_Warning("Error: %s", QkAL_GetLastError());
      break;
    case InvalidOperation:
    case NotFound:
    case InvalidValue:
      Audio_ReportError("%s", QkAL_GetLastError());
      break;
    default:
      Audio_ReportError("Unknown qkal error - please report this as a bug!\n");
      break;
  }
  return code;
}

void Audio_SetThrowOnError(bool on) { s_throwOnError = on; }
bool Audio_GetThrowOnError() { return s_throwOnError; }
int32_t Audio_GetSystem() { return 1; }

void Audio_Init() {
  if (g_NoAudio) return;
  // Each table is installed and reported on its own; start-up goes on past a
  // failure, and the state is running whatever the steps answered.
  AudioHost_InstallAll(Audio_ReportResult);
  Audio_ReportResult(QkAL_Init());
  s_state = AudioState::Running;
  Audio_CreateMainBusStruct();
  Audio_InstallSequenceHooks();
}

void Audio_Quit() {
  if (s_state == AudioState::ShutDown || g_NoAudio) return;
  if (s_state != AudioState::Running) {
    Code_Warning("Warning: Prevented call into an uninitialised qkal from %s\n", "Audio_Quit");
    return;
  }
  Audio_ReportResult(QkAL_Quit());
  // Lines the mixer thread logged since the last tick are said now, not kept
  // queued into the next game or lost at exit.
  AudioHost_FlushLog();
  // The mixer has stopped: blocks the buffers gave up meanwhile can go.
  Audio_ReleaseBufferHolds();
  s_state = AudioState::ShutDown;
  Audio_DetachBusStructs();
}

void Audio_ResetBetweenGames() { Audio_FreeGameSounds(); }
