// Result of every audio library entry point. A failing entry point leaves its
// message in the last-error text (qkal_log.h) and returns the code; 0 and
// NothingPending are not failures.
#pragma once

#include <cstdint>

enum QkALResult : uint32_t {
  Ok = 0,
  Failed = 1,
  NotInitialised = 2,
  NullArgument = 3,
  InvalidOperation = 4,
  NotFound = 5,
  VoiceNotFound = 6,
  InvalidValue = 7,
  NothingPending = 8,
};
