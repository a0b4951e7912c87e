// The builtin-variable registry: the variables that scripts name but the
// runtime keeps itself, each a fixed-table entry with a getter and, when
// writable, a setter. An entry's position is its VariableId. Per-instance
// variables come first, then the process-wide ones, then the OS, rollback and
// live-wallpaper families.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

// Getter: writes the value into out. Setter: takes the value. The array index
// is the script's (INT_MIN when it gave none).
using BuiltinGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariable {
  char* name;  // a copy owned by the table
  BuiltinGetter getter;
  BuiltinSetter setter;
  bool writable;  // exactly when a setter is present
};

constexpr int32_t kBuiltinVariableCapacity = 500;

// The table (main thread): entries, registered count, and the count at which the
// process-wide variables started (indices below it are per-instance).
extern BuiltinVariable g_BuiltinVariables[kBuiltinVariableCapacity];
extern int32_t g_BuiltinVariableCount;
extern int32_t g_InstanceVariableCount;

// Creates the name map, zeroes the table and registers every builtin variable.
void BuiltinVariable_Init();
// Appends an entry; the caller's name text is the map key. The flag is not stored.
void BuiltinVariable_Add(const char* name, BuiltinGetter getter, BuiltinSetter setter, bool flag);
// Index of the name, or -1.
int32_t BuiltinVariable_Find(const char* name);
// The entry's name, or "<unknown built-in variable>".
const char* BuiltinVariable_GetName(int32_t index);
// Frees the names, zeroes the table and frees the global-variable flag array.
void BuiltinVariable_Reset();
// Diagnostic: writes every name to "vnames.txt" in the current directory, a
// read-only one followed by "*".
void BuiltinVariable_DumpNames();

// Compiled code's access to process-wide builtin variables. The read first makes
// out unset; an index above 9999 fails.
bool Variable_GetBuiltIn(CInstance* self, int32_t index, int32_t arrayIndex, RValue* out);
bool Variable_SetBuiltIn(CInstance* self, int32_t index, int32_t arrayIndex, RValue* value);

// The arguments of the running script. Whoever starts a script makes its block
// current and restores the previous one afterwards.
struct ArgumentBlock {
  RValue* values;
  int32_t count;
};
extern ArgumentBlock g_CurrentArguments;
// Nothing in this system sets it; the event runner clears it around events.
extern bool g_ArgumentRelative;

// Process-wide data read by the variables that has no other home yet.
extern int32_t g_FontTexturePageSize;

// Kept by areas above this one and read by the variables (also declared there):
// the application surface's id (graphics) and the rate of the last frame the
// frame-time display measured (debug overlay).
extern int32_t g_ApplicationSurface;
extern float OverlayFrameRate;
