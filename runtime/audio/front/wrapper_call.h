// The shape shared by the front end's query wrappers: the guard, one library call
// writing its answer through an out pointer that starts at the default, the
// result reported, the answer (still the default when the call failed).
#pragma once

#include "runtime/audio/audio.h"

template <typename T, typename Call>
T Audio_Query(const char* wrapperName, T fallback, Call call) {
  T value = fallback;
  if (!Audio_Guard(wrapperName)) return fallback;
  Audio_ReportResult(call(&value));
  return value;
}

// A yes/no query: the library writes 8 bits.
template <typename Call>
bool Audio_QueryFlag(const char* wrapperName, Call call) {
  return Audio_Query<uint8_t>(wrapperName, 0, call) != 0;
}

// A command: the guard, the call, the result reported.
template <typename Call>
void Audio_Command(const char* wrapperName, Call call) {
  if (Audio_Guard(wrapperName)) Audio_ReportResult(call());
}
