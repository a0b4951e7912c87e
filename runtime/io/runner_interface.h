// Building the runner interface table that native extension libraries receive.
#pragma once

#include "runtime/io/qk_runner_interface.h"

// Fills every slot of the table.
void RunnerInterface_Fill(QkRunnerInterface* table);

// The slot functions whose shapes the runner's own services do not already
// have (the table holds the rest directly). Exposed for tests.
void Extension_ConsolePrintShort(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Extension_ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Extension_CodeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
double RValue_AsReal(const RValue* value);
void RValue_Copy(RValue* destination, const RValue* source);
int RValue_GetKind(const RValue* value);
void RValue_Release(RValue* value);
void RValue_AssignString(RValue* value, const char* text);
void RValue_MakeRealArrayFrom(RValue* value, int count, const double* reals);
bool Extension_Base64Encode(const void* data, size_t length, char* out, size_t capacity);
int Extension_GetArrayLength(const RValue* value);
int Extension_StructGetMemberNames(RValue* structValue, const char** names, int* count);
RValue* Extension_QkGetStruct(RValue* args, int index);
// A new ds_map from count triples (key, text, number): the text when not null,
// else the number.
int32_t Extension_CreateDsMap(int count, ...);

// The extension lookups by package name, as their builtins make them: the
// option's typed value (undefined when the package or option is missing), its
// text (kept for the library), its number (1 or 0 for a bool, 0 when missing);
// the version as extension_get_version gives it, and as text (null without a
// package).
void Extension_GetOptionValueByName(RValue* out, const char* package, const char* option);
const char* Extension_GetOptionString(const char* package, const char* option);
double Extension_GetOptionReal(const char* package, const char* option);
void Extension_GetVersionValue(RValue* out, const char* package);
const char* Extension_GetVersionString(const char* package);
