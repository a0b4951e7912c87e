// The runner interface table handed to native extension libraries: 100
// pointer-sized slots in a fixed order, passed to the library's
// QkExtensionInitialise(const QkRunnerInterface*, size_t) with the size 800.
// Libraries are built against this layout: a slot is never moved, dropped or
// retyped. Slots 54 and 55 are data addresses; the others are functions.
//
// This header is meant for libraries too: it needs nothing of the runner but
// the names of its value and instance types. Values ("RValue", 16 bytes) are
// read and made through the slots; "args" is an array of values.
//
// Slots 45 to 52, 57, 58, 72, 73 and 74 take the runner's own locks and may be
// called from a library's threads; every other slot belongs to the main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class IBuffer;
struct HTTP_REQ_CONTEXT;

using QkHttpProcess = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
using QkHttpCleanup = void (*)(HTTP_REQ_CONTEXT* request);

struct QkRunnerInterface {
  // 0-7: output, errors, memory.
  void (*Console_PrintShort)(const char* format, ...);
  void (*Console_Print)(const char* format, ...);
  void (*ShowMessage)(const char* text);
  void (*Code_Error)(const char* format, ...);
  void* (*Memory_Alloc)(size_t size);
  void* (*Memory_Realloc)(void* block, size_t size);
  void (*Memory_Free)(void* block);
  char* (*Memory_StrDup)(const char* text);
  // 8-16: argument getters.
  bool (*QkGetBool)(const RValue* args, int index);
  float (*QkGetFloat)(const RValue* args, int index);
  double (*QkGetReal)(const RValue* args, int index);
  int32_t (*QkGetInt32)(const RValue* args, int index);
  uint32_t (*QkGetUint32)(const RValue* args, int index);
  int64_t (*QkGetInt64)(const RValue* args, int index);
  void* (*QkGetPtr)(const RValue* args, int index);
  intptr_t (*QkGetPtrOrInt)(const RValue* args, int index);
  const char* (*QkGetString)(const RValue* args, int index);
  // 17-29: values.
  bool (*RValue_ToBool)(const RValue* value);
  double (*RValue_AsReal)(const RValue* value);
  intptr_t (*RValue_ToPtr)(const RValue* value);
  int64_t (*RValue_ToInt64)(const RValue* value);
  int32_t (*RValue_ToInt32)(const RValue* value);
  uint32_t (*RValue_Hash32)(const RValue* value);
  void (*RValue_SetIndexed)(RValue* slot, const RValue* value, CInstance* self, int index);
  bool (*RValue_GetIndexed)(RValue* out, RValue* slot, CInstance* self, int index, bool forWrite, bool grow);
  void (*RValue_Copy)(RValue* destination, const RValue* source);
  int (*RValue_GetKind)(const RValue* value);
  void (*RValue_Release)(RValue* value);
  void (*RValue_AssignString)(RValue* value, const char* text);
  void (*RValue_MakeRealArrayFrom)(RValue* value, int count, const double* reals);
  // 30-32: scripts and functions.
  int32_t (*Script_FindId)(const char* name);
  bool (*Script_Perform)(int32_t id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
  bool (*Function_Find)(const char* name, int32_t* index);
  // 33-38: HTTP.
  void (*Extension_HttpGet)(const char* url, QkHttpProcess process, QkHttpCleanup cleanup, void* userData);
  void (*Extension_HttpPost)(const char* url, const char* body, QkHttpProcess process, QkHttpCleanup cleanup,
                             void* userData);
  void (*Extension_HttpRequest)(const char* url, const char* method, const char* headers, const void* body,
                                QkHttpProcess process, QkHttpCleanup cleanup, void* userData, int bodyLength);
  QkHttpProcess Sprite_HttpProcess;
  QkHttpCleanup Http_FreeUserData;
  void* (*Sprite_HttpPrepare)(int* spriteIndex, int xOrigin, int yOrigin, int frameCount, int flags);
  // 39-44: time and locks.
  int64_t (*Timing_GetMicroseconds)();
  void (*Timing_Sleep)(int64_t microseconds, bool precise);
  void* (*Extension_MutexCreate)(const char* name);
  void (*Extension_MutexDestroy)(void* mutex);
  void (*Extension_MutexLock)(void* mutex);
  void (*Extension_MutexUnlock)(void* mutex);
  // 45-53: asynchronous events, maps and buffers.
  void (*Async_PostEvent)(int32_t map, int32_t eventKind);
  void (*Async_PostEventWithBuffer)(int32_t map, int32_t buffer, int32_t eventKind);
  int32_t (*CreateDsMap)(int count, ...);
  bool (*DsMap_AddReal)(int32_t map, const char* key, double value);
  bool (*DsMap_AddString)(int32_t map, const char* key, const char* value);
  bool (*DsMap_AddInt64)(int32_t map, const char* key, int64_t value);
  bool (*Extension_BufferCopyOut)(int32_t buffer, void** data, int* length);
  int (*Extension_BufferCopyIn)(int32_t buffer, int offset, const void* data, int size, bool grow, bool wrap);
  int32_t (*Buffer_Create)(int size, int type, int alignment);
  // 54-55: data.
  int32_t* Extension_ReservedWord;
  int32_t* Async_NextRequestId;
  // 56-60: lists and maps.
  int32_t (*DsList_Create)();
  bool (*DsMap_AddList)(int32_t map, const char* key, int32_t list);
  void (*DsList_AddMap)(int32_t list, int32_t map);
  void (*DsMap_Clear)(int32_t map);
  void (*DsList_Clear)(int32_t list);
  // 61-70: files and allowed paths.
  int (*LoadSave_BundleFileExists)(const char* name);
  bool (*Extension_GetBundlePath)(char* out, int size, const char* name);
  int (*LoadSave_SaveFileExists)(const char* name);
  bool (*Extension_GetSavePath)(char* out, int size, const char* name);
  bool (*Extension_Base64Encode)(const void* data, size_t length, char* out, size_t capacity);
  void (*DsList_AddInt64)(int32_t list, int64_t value);
  void (*Extension_AllowReadDirectory)(const char* path);
  void (*Extension_AllowReadFile)(const char* path);
  void (*Extension_AllowWriteDirectory)(const char* path);
  void (*Extension_AllowWriteFile)(const char* path);
  // 71-80: kinds, maps and structs.
  const char* (*RValue_GetKindName)(const RValue* value);
  bool (*DsMap_AddBool)(int32_t map, const char* key, bool value);
  void (*DsMap_AddValue)(int32_t map, const char* key, const RValue* value);
  void (*DsMap_Destroy)(int32_t map);
  void (*Extension_StructCreate)(RValue* value);
  void (*Extension_StructAddBool)(RValue* structValue, const char* name, bool value);
  void (*Extension_StructAddReal)(RValue* structValue, const char* name, double value);
  void (*Extension_StructAddInt)(RValue* structValue, const char* name, int value);
  void (*Extension_StructAddValue)(RValue* structValue, const char* name, const RValue* value);
  void (*Extension_StructAddString)(RValue* structValue, const char* name, const char* value);
  // 81-88: paths and buffers.
  bool (*Extension_IsReadDirectoryAllowed)(const char* path);
  bool (*Extension_IsWriteAllowed)(const char* path);
  void (*Extension_AddReadPath)(const char* path, bool isDirectory);
  int (*Extension_DirectoryExists)(const char* path);
  IBuffer* (*Buffer_Get)(int32_t buffer);
  int (*Extension_BufferGetPosition)(IBuffer* buffer);
  void* (*Extension_BufferGetData)(IBuffer* buffer);
  const char* (*LoadSave_GetSavePrefix)();
  // 89-99: structs, options and arrays.
  void (*Extension_StructAddInt32)(RValue* structValue, const char* name, int value);
  void (*Extension_StructAddInt64)(RValue* structValue, const char* name, int64_t value);
  RValue* (*Extension_StructFindMember)(RValue* structValue, const char* name);
  int (*Extension_StructGetMemberNames)(RValue* structValue, const char** names, int* count);
  RValue* (*QkGetStruct)(RValue* args, int index);
  void (*Extension_GetOptionValueByName)(RValue* out, const char* package, const char* option);
  const char* (*Extension_GetOptionString)(const char* package, const char* option);
  double (*Extension_GetOptionReal)(const char* package, const char* option);
  bool (*Runner_GetOptionFlag16)();
  int (*Extension_GetArrayLength)(const RValue* value);
  const char* (*Extension_GetVersionByName)(const char* package);
};
static_assert(sizeof(QkRunnerInterface) == 800, "the runner interface is 100 pointer-sized slots");

// The entry point a library may export; called once per package file that uses it.
void QkExtensionInitialise(const QkRunnerInterface* table, size_t size);
