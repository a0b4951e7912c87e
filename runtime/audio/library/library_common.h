// Helpers shared by the library's entry points: the failure report and the file
// name every AL check of the entry points names.
#pragma once

#include "runtime/audio/host/al_error_check.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/host/qkal_result.h"

namespace qkal {

constexpr const char* kMainFile = "QkAL/src/Audio_Main";
constexpr const char* kNullArgument = "A given parameter was nullptr\n";
constexpr const char* kNoEngine = "Audio engine is in an uninitialised state\n";
constexpr const char* kNoMixer = "Audio mixer has not been initialised\n";
constexpr const char* kNoAsset = "Index did not map to an existing audio asset\n";
constexpr const char* kNoVoice = "Index did not map to an existing sound instance\n";
constexpr const char* kVoiceWithoutSound = "Sound instance did not map to a valid audio asset\n";

// Leaves the message in the last-error text and returns the code.
inline QkALResult Fail(QkALResult code, const char* message) { return QkAL_SetLastError(code, "%s", message); }

// The AL check after one step of an entry point, with the caller's line.
inline void Check(const char* action, const char* function, int line = __builtin_LINE()) {
  Audio_CheckALStep(action, kMainFile, function, line);
}

}  // namespace qkal
