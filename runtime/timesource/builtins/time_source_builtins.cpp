/*
 * Binds script function names to the time source operations: each function reads its arguments,
 * calls one operation and writes the outcome into the result value. Sources travel as tagged
 * references that are turned into plain indices on the way in. Creating and reconfiguring share
 * one argument reader, so their defaults and count checks agree. The table at the end is what the
 * rest of the runtime receives, and its third column has to match how the function treats its
 * argument count.
 */
#include "runtime/timesource/builtins/time_source_builtins.h"

#include <limits>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/timesource/time_source_ops.h"

namespace {

// Gives the functions the one signature the table expects. The two instance parameters are unnamed
// because nothing here uses them.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

int32_t SourceArg(const RValue* args, int index) {
  return QkGetRefChecked(args, index, kTimeSourceRefTag, nullptr, false, false);
}

// Frees what the result held before overwriting it, so an earlier value is not leaked.
void SetUndefined(RValue& result) {
  RValue_Free(&result);
  RValue_SetUndefined(&result);
}

// The operations report "no value" as -1, and scripts see that as undefined. This holds for any -1
// passed in, whatever it meant to the operation.
void ResultOrUndefined(RValue& result, double value) {
  if (value == -1) {
    SetUndefined(result);
  } else {
    Result_SetReal(result, value);
  }
}

// The configuration both create and reconfigure read: false (after the
// error) for a wrong argument count.
struct Configuration {
  // The two pointers lead into the caller's argument array, so a filled structure is good only for
  // the duration of that call.
  int32_t source;
  double period;
  uint32_t units;
  const RValue* callback;
  const RValue* arguments;
  int64_t repetitions;
  uint32_t expiryType;
};

bool ReadConfiguration(const char* countError, int argc, RValue* args, Configuration* c) {
  // Fewer than three arguments could not even be read.
  if (argc < 3) {
    Code_ErrorText(countError);
    return false;
  }
  // These three are converted before the upper limit is checked, so with eight arguments a bad
  // source, period or unit is met before the count error.
  c->source = SourceArg(args, 0);
  c->period = QkGetReal(args, 1);
  c->units = uint32_t(QkGetInt32(args, 2));
  if (argc < 4 || argc > 7) {
    Code_ErrorText(countError);
    return false;
  }
  c->callback = &args[3];
  // Null stands for "no arguments given". With five arguments the callback gets its array, and the
  // repetitions and expiry type both fall back to 1.
  c->arguments = argc >= 5 ? &args[4] : nullptr;
  c->repetitions = argc >= 6 ? QkGetInt64(args, 5) : 1;
  c->expiryType = argc >= 7 ? uint32_t(QkGetInt32(args, 6)) : 1;
  return true;
}

BUILTIN(F_TimeSourceCreate) {
  Configuration c{};
  if (!ReadConfiguration("time_source_create: 4-7 arguments are required", argc, args, &c)) {
    // A wrong count gives the plain number -1, while the normal path gives a reference.
    Result_SetReal(result, -1);
    return;
  }
  const int32_t index =
      TimeSource_Create(c.source, c.units, c.callback, c.arguments, c.repetitions, c.expiryType, c.period);
  Result_SetRef(result, kTimeSourceRefTag, index);
}

BUILTIN(F_TimeSourceDestroy) {
  if (!Builtin_HasArguments(argc, 1, "time_source_destroy")) return;
  const int32_t index = SourceArg(args, 0);
  // The second argument is optional. Only when it is present and true does the whole subtree go,
  // otherwise the plain destroy is used.
  if (argc > 1 && QkGetBool(args, 1)) {
    TimeSource_DestroyTree(index);
  } else {
    TimeSource_Destroy(index);
  }
}

BUILTIN(F_TimeSourceStart) { TimeSource_Start(SourceArg(args, 0)); }
BUILTIN(F_TimeSourceStop) { TimeSource_Stop(SourceArg(args, 0)); }
BUILTIN(F_TimeSourcePause) { TimeSource_Pause(SourceArg(args, 0)); }
BUILTIN(F_TimeSourceResume) { TimeSource_Resume(SourceArg(args, 0)); }
BUILTIN(F_TimeSourceReset) { TimeSource_Reset(SourceArg(args, 0)); }

BUILTIN(F_TimeSourceReconfigure) {
  Configuration c{};
  // On a wrong count the existing source is not touched, as the error has already been raised by
  // the reader.
  if (!ReadConfiguration("time_source_reconfigure: 4-7 arguments are required", argc, args, &c)) return;
  TimeSource_Reconfigure(c.source, c.units, c.callback, c.arguments, c.repetitions, c.expiryType, c.period);
}

BUILTIN(F_TimeSourceGetPeriod) { ResultOrUndefined(result, TimeSource_GetPeriod(SourceArg(args, 0))); }
BUILTIN(F_TimeSourceGetRepsCompleted) {
  ResultOrUndefined(result, double(TimeSource_GetRepsCompleted(SourceArg(args, 0))));
}
BUILTIN(F_TimeSourceGetRepsRemaining) {
  ResultOrUndefined(result, double(TimeSource_GetRepsRemaining(SourceArg(args, 0))));
}
BUILTIN(F_TimeSourceGetUnits) { ResultOrUndefined(result, TimeSource_GetUnits(SourceArg(args, 0))); }
BUILTIN(F_TimeSourceGetTimeRemaining) { ResultOrUndefined(result, TimeSource_GetTimeRemaining(SourceArg(args, 0))); }
BUILTIN(F_TimeSourceGetState) { ResultOrUndefined(result, TimeSource_GetState(SourceArg(args, 0))); }
BUILTIN(F_TimeSourceGetParent) { ResultOrUndefined(result, TimeSource_GetParent(SourceArg(args, 0))); }

BUILTIN(F_TimeSourceGetChildren) {
  std::vector<int32_t> children;
  // If the children cannot be listed, the result is left as it came in.
  if (!TimeSource_GetChildren(SourceArg(args, 0), &children)) return;
  ArrayRef* array = Array_NewValue(&result, int32_t(children.size()));
  if (array == nullptr) return;
  // The children are stored as plain numbers, without the reference tag that time_source_create
  // puts on its result.
  for (size_t i = 0; i < children.size(); ++i) RValue_SetReal(ArrayRef_ItemAt(array, int32_t(i)), children[i]);
}

BUILTIN(F_TimeSourceExists) {
  // Does not go through SourceArg like the other queries, and passes whatever index it gets to the
  // existence test.
  Result_SetBool(result, TimeSource_Exists(QkGetRefValue(args, 0, kTimeSourceRefTag, true)));
}

// 60 / x is its own inverse: seconds per beat and beats per minute.
double Tempo(double x) { return x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity(); }

BUILTIN(F_TimeSecondsToBpm) { Result_SetReal(result, Tempo(QkGetReal(args, 0))); }
BUILTIN(F_TimeBpmToSeconds) { Result_SetReal(result, Tempo(QkGetReal(args, 0))); }

// The order differs from time_source_create: period, units, callback, then an optional loop flag
// that defaults to false. No parent is passed, and the returned reference is what call_cancel
// takes.
BUILTIN(F_CallLater) {
  if (argc < 3) {
    Code_Error("call_later: 3 or 4 arguments are required");
    Result_SetReal(result, -1);
    return;
  }
  const double period = QkGetReal(args, 0);
  const auto units = uint32_t(QkGetInt32(args, 1));
  const bool loop = argc >= 4 && QkGetBool(args, 3);
  Result_SetRef(result, kTimeSourceRefTag, TimeSource_CallLater(units, &args[2], loop, period));
}

BUILTIN(F_CallCancel) { TimeSource_CancelCallLater(SourceArg(args, 0)); }

// Rows with -1 belong to functions that check argc themselves. Functions in rows with 1 read
// args[0] with no check, so a new function with optional arguments needs -1 and a test of its own.
const BuiltinRow kRows[] = {
    {"time_source_create", F_TimeSourceCreate, -1},
    {"time_source_destroy", F_TimeSourceDestroy, -1},
    {"time_source_start", F_TimeSourceStart, 1},
    {"time_source_stop", F_TimeSourceStop, 1},
    {"time_source_pause", F_TimeSourcePause, 1},
    {"time_source_resume", F_TimeSourceResume, 1},
    {"time_source_reset", F_TimeSourceReset, 1},
    {"time_source_reconfigure", F_TimeSourceReconfigure, -1},
    {"time_source_get_period", F_TimeSourceGetPeriod, 1},
    {"time_source_get_reps_completed", F_TimeSourceGetRepsCompleted, 1},
    {"time_source_get_reps_remaining", F_TimeSourceGetRepsRemaining, 1},
    {"time_source_get_units", F_TimeSourceGetUnits, 1},
    {"time_source_get_time_remaining", F_TimeSourceGetTimeRemaining, 1},
    {"time_source_get_state", F_TimeSourceGetState, 1},
    {"time_source_get_parent", F_TimeSourceGetParent, 1},
    {"time_source_get_children", F_TimeSourceGetChildren, 1},
    {"time_source_exists", F_TimeSourceExists, 1},
    {"time_seconds_to_bpm", F_TimeSecondsToBpm, 1},
    {"time_bpm_to_seconds", F_TimeBpmToSeconds, 1},
    {"call_later", F_CallLater, -1},
    {"call_cancel", F_CallCancel, 1},
};

}  // namespace

// The table is local to this file, so this function is the way to reach it.
BuiltinGroup TimeSource_Builtins() { return BuiltinGroup_Of(kRows); }
