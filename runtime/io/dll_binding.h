// Native libraries: opening them by name (with the platform's name patterns),
// binding their functions into one table of entries that are never removed, and
// calling an entry with script values. Main thread.
//
// A library function is either a plain C function of at most 16 parameters,
// each `double` or `const char*` (all `double` beyond 4), returning `double` or
// `const char*`; or a builtin-signature function (result, self, other, argc,
// args) of any argument count, exported under its mangled C++ name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

constexpr int32_t kDllMaxArgs = 16;
constexpr size_t kDllPathSize = 1024;

// Call kinds: 0 and 1 plain C functions, 2 builtin signature.
enum : int32_t { DLL_CALL_C = 0, DLL_CALL_C_ALT = 1, DLL_CALL_BUILTIN = 2 };

struct DLL_RFunction {
  char* libraryPath;   // the resolved path under which the library was opened
  void* handle;        // cleared when the library is closed
  char* functionName;  // the name that was looked up
  void* address;
  int32_t callKind;
  int32_t argCount;
  int32_t argIsText[kDllMaxArgs + 1];  // 1: passed as text, 0: as a real
  int32_t returnsText;
  uint64_t reserved;
};

// "-ext": plain C calls do nothing (their result stays the real 0).
extern bool g_ExtensionCallsDisabled;
// dlerror()'s text after the last failed open.
const char* DLL_LastOpenError();

// The path a library name resolves to: the bundle path when the name is a file
// there, else the name itself (the system's library path is searched) when a
// save-area path can be formed for it, else "". Libraries are never loaded from
// the save area, which scripts and downloads can write.
void DLL_ResolveLibraryPath(const char* name, char* out, size_t size);
// Opens a library: the name as given, then each name pattern applied to the name
// without its extension. pathOut (kDllPathSize bytes) receives the resolved path
// of the name as given. Null (and the dlopen message) when nothing opens.
void* DLL_OpenLibrary(const char* name, char* pathOut, size_t size);
// dlsym of the name, else of the builtin-signature mangled name (kind becomes 2).
void* DLL_FindSymbol(void* handle, const char* name, int32_t* kind);
// Binds a function of an open library: its entry index, or -1. Binding the same
// path and name again reuses the entry (the new argument count and flags apply).
// argIsText may be null (no flags: a missing function binds silently to -1).
int32_t DLL_Bind(void* handle, const char* libraryPath, const char* functionName, int32_t callKind,
                 int32_t argCount, const int32_t* argIsText, bool returnsText);
int32_t DLL_BindInLibrary(const char* libraryName, const char* functionName, int32_t callKind, int32_t argCount,
                          const int32_t* argIsText, bool returnsText);
// Calls an entry; result becomes the function's result, or the real 0 when the
// entry does not exist, its library is closed, the argument count differs from
// the bound one (plain C functions) or "-ext" was given.
void DLL_Call(CInstance* self, CInstance* other, int32_t index, int argc, RValue* args, RValue* result);
// Closes the library the name resolves to; its entries' calls give 0 from then on.
void DLL_CloseLibrary(const char* libraryName);
// The first of the '|'-separated files that exists in the save area or the
// bundle is opened and its function called with the argument text: 0, or -1.
int32_t DLL_CallNamedInFileList(const char* files, const char* function, const char* argument);

int32_t DLL_EntryCount();
const DLL_RFunction* DLL_GetEntry(int32_t index);
// Closes every library and deletes every entry (process end, tests).
void DLL_FreeAll();
