// The runner interface table: the service slots (maps, lists, files, allowed
// paths, buffers, HTTP, locks, options) and the fill of all 100 slots.
#include "runtime/io/runner_interface.h"

#include <sys/stat.h>

#include <bit>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>

#include "runtime/data/buffer_table.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/allowed_paths.h"
#include "runtime/input/async_queue.h"
#include "runtime/io/extension_main.h"
#include "runtime/io/extension_package.h"
#include "runtime/io/builtins/http_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/http.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/timing.h"
#include "runtime/platform/async_requests.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/script_table.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sprite/sprite_load.h"
#include "runtime/value/struct.h"

namespace {

// ---- Maps and lists ------------------------------------------------------------

bool AddMarked(int32_t map, const char* key, int32_t index, uint32_t mark) {
  RValue v;
  RValue_SetReal(&v, index);
  // The mark goes on after RValue_SetReal, which sets the kind. The JSON writer tests the marks
  // before the kind, so a marked number is written as the nested map or list it indexes; without
  // the mark it would come out as a plain number.
  v.kind |= mark;
  return DsMap_AddValue(map, key, &v);
}

// Builds the value by hand so that it stays a 64-bit integer. Through DsMap_AddReal,
// 9007199254740993 would be rounded to 9007199254740992.
bool AddInt64ToMap(int32_t map, const char* key, int64_t value) {
  RValue v;
  v.i64 = value;
  v.flags = 0;
  v.kind = VALUE_INT64;
  return DsMap_AddValue(map, key, &v);
}

// The checked add: false only for a null key or a missing map; a key already
// there keeps its value and still answers true.
bool AddBoolToMap(int32_t map, const char* key, bool value) { return DS_MapTryAddBool(map, key, value); }

// The slot returns nothing, so the result of the add is dropped here.
void AddValueToMap(int32_t map, const char* key, const RValue* value) { DsMap_AddValue(map, key, value); }
bool AddListToMap(int32_t map, const char* key, int32_t list) { return AddMarked(map, key, list, KIND_MARK_LIST); }

void AddMapToList(int32_t list, int32_t map) {
  RValue v;
  RValue_SetReal(&v, map);
  // Marks the index as a map, so that writing the list as JSON nests the map's contents instead of
  // its number.
  v.kind |= KIND_MARK_MAP;
  DsList_AddValue(list, &v);
}

void AddInt64ToList(int32_t list, int64_t value) {
  RValue v;
  v.i64 = value;
  v.flags = 0;
  v.kind = VALUE_INT64;
  DsList_AddValue(list, &v);
}

void DestroyMap(int32_t map) { DestroyDsMap(map, false); }

// ---- Files and allowed paths ---------------------------------------------------

// File-type bits with bit 0 set for a regular file (the answer the interface gives).
int RegularFileBits(bool exists) { return exists ? int(S_IFREG) | 1 : 0; }
// S_IFREG is 32768, so an existing file answers 32769 and a missing one 0. Callers can test either
// for non-zero or for bit 0.
int BundleFileExists(const char* name) { return RegularFileBits(LoadSave_BundleFileExists(name)); }
int SaveFileExists(const char* name) { return RegularFileBits(LoadSave_SaveFileExists(name)); }

// Shared ending of the two path slots. A null or sizeless output is left untouched; on other
// failures it becomes an empty string, so a library that ignores the result still reads a
// terminated text.
bool CopyPath(char* out, int size, const char* path, int status) {
  if (out == nullptr || size <= 0) return false;
  out[0] = '\0';
  // The status is tested first so that the path is not read after a failed lookup. The terminator
  // needs room too: a path of 10 characters needs size 11, and a shorter buffer gets false rather
  // than a cut path.
  if (status != 0 || std::strlen(path) >= size_t(size)) return false;
  std::memcpy(out, path, std::strlen(path) + 1);
  return true;
}

bool GetBundlePath(char* out, int size, const char* name) {
  char path[kLoadSavePathSize];
  const int status = LoadSave_GetBundlePath(path, name);
  return CopyPath(out, size, path, status);
}

bool GetSavePath(char* out, int size, const char* name) {
  char path[kLoadSavePathSize];
  const int status = LoadSave_GetSavePath(path, name);
  return CopyPath(out, size, path, status);
}

// Adds the directory only when the read list does not cover it yet, so repeated calls do not
// lengthen the list. The three functions below follow the same pattern with their own list and
// check.
void AllowReadDirectory(const char* path) {
  if (!LoadSave_IsPathInAllowedDirectory(kAllowedPathsRead, path)) LoadSave_AddAllowedPath(kAllowedPathsRead, path, true);
}
void AllowReadFile(const char* path) {
  if (!LoadSave_IsPathAllowed(kAllowedPathsRead, path)) LoadSave_AddAllowedPath(kAllowedPathsRead, path, false);
}
void AllowWriteDirectory(const char* path) {
  if (!LoadSave_IsPathInAllowedDirectory(kAllowedPathsWrite, path)) {
    LoadSave_AddAllowedPath(kAllowedPathsWrite, path, true);
  }
}
void AllowWriteFile(const char* path) {
  if (!LoadSave_IsPathAllowed(kAllowedPathsWrite, path)) LoadSave_AddAllowedPath(kAllowedPathsWrite, path, false);
}
// Asks whether the path lies in an allowed directory, whereas the write check below uses the
// general path test that also serves single files.
bool IsReadDirectoryAllowed(const char* path) { return LoadSave_IsPathInAllowedDirectory(kAllowedPathsRead, path); }
bool IsWriteAllowed(const char* path) { return LoadSave_IsPathAllowed(kAllowedPathsWrite, path); }
// Unlike AllowReadDirectory and AllowReadFile, this passes the path on without first checking
// whether it is already covered.
void AddReadPath(const char* path, bool isDirectory) { LoadSave_AddAllowedPath(kAllowedPathsRead, path, isDirectory); }

int DirectoryExists(const char* path) {
  struct stat st;
  if (path == nullptr || ::stat(path, &st) != 0) return 0;
  // Bit 0 is what says "directory": a directory answers 16385, but a regular file answers 32768,
  // which is also non-zero. Callers must test the bit, not the whole number. Symbolic links are
  // followed, so a link to a directory counts as one.
  return int(st.st_mode & S_IFMT) | (S_ISDIR(st.st_mode) ? 1 : 0);
}

const char* SavePrefix() { return LoadSave_GetSaveArea(); }

// ---- Buffers --------------------------------------------------------------------

bool BufferCopyOut(int32_t index, void** data, int* length) {
  // Held from the lookup to the end of the copy, so that a thread taking the same mutex cannot
  // free or resize the buffer in between.
  MutexGuard lock(*g_pBufferMutex);
  IBuffer* buffer = Buffer_Get(index);
  // An unknown index returns before the outputs are written, so they keep whatever the library had
  // in them.
  if (buffer == nullptr) return false;
  const int32_t used = IBuffer_UsedSize(buffer);
  *data = nullptr;
  *length = 0;
  // An empty buffer is a success with null data and length 0, so true alone does not promise a
  // block to read.
  if (used <= 0) return true;
  // The copy comes from the memory manager and belongs to the library, which must release it
  // through the Memory_Free slot. If the allocation fails, the outputs stay null and 0.
  void* copy = MemoryManager::Alloc(size_t(used), __FILE__, __LINE__, false);
  if (copy == nullptr) return false;
  std::memcpy(copy, IBuffer_Data(buffer), size_t(used));
  *data = copy;
  *length = used;
  return true;
}

int BufferCopyIn(int32_t index, int offset, const void* data, int size, bool grow, bool wrap) {
  MutexGuard lock(*g_pBufferMutex);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) return -1;
  // The slot takes the offset before the data, but this call takes it after the size; keep the two
  // orders apart when changing either. -1 above is the answer for an unknown index.
  return IBuffer_CopyFromMemory(buffer, data, size, offset, grow, wrap);
}

// Accepts the null that Buffer_Get gives for an unknown index, so a library can pass that result
// straight on. The same holds for BufferData.
int BufferPosition(IBuffer* buffer) { return buffer != nullptr ? IBuffer_Position(buffer) : 0; }
void* BufferData(IBuffer* buffer) { return buffer != nullptr ? IBuffer_Data(buffer) : nullptr; }

// ---- HTTP -----------------------------------------------------------------------

void HttpGet(const char* url, QkHttpProcess process, QkHttpCleanup cleanup, void* userData) {
  // The HTTP slots have no timeout parameter; each wrapper reads the runner's current connect
  // timeout when the request is made.
  HTTP_Get(url, process, cleanup, userData, Http_ConnectTimeout());
}
void HttpPost(const char* url, const char* body, QkHttpProcess process, QkHttpCleanup cleanup, void* userData) {
  HTTP_Post(url, body, process, cleanup, userData, Http_ConnectTimeout());
}
void HttpRequest(const char* url, const char* method, const char* headers, const void* body, QkHttpProcess process,
                 QkHttpCleanup cleanup, void* userData, int bodyLength) {
  // The timeout goes in before the body length here, unlike in the slot's own order. The body is
  // untyped bytes, so its size has to travel with it.
  HTTP_Request(url, method, headers, body, process, cleanup, userData, Http_ConnectTimeout(), bodyLength);
}

// A library loading a sprite from a URL: the slot and load record come from the
// sprite loader, which also decodes the answer.
void* SpriteHttpPrepare(int* spriteIndex, int xOrigin, int yOrigin, int frameCount, int flags) {
  // The result serves as the userData of an HTTP request that has SpriteHttpProcess and
  // HttpFreeUserData as its callbacks; the three slots are meant to be used together.
  return Sprite_NewForExtension(spriteIndex, xOrigin, yOrigin, frameCount, flags);
}

int32_t SpriteHttpProcess(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex) {
  return Sprite_OnHttpImage(request, userData, mapIndex);
}

void HttpFreeUserData(HTTP_REQ_CONTEXT* request) { Sprite_FreeHttpRecord(request); }

// ---- Locks, memory ---------------------------------------------------------------

void* MutexCreate(const char* name) { return new Mutex(name); }
// The handle must come from MutexCreate, since the cast is unchecked. Null is harmless here, where
// delete ignores it, but not in MutexLock or MutexUnlock.
void MutexDestroy(void* mutex) { delete static_cast<Mutex*>(mutex); }
void MutexLock(void* mutex) { static_cast<Mutex*>(mutex)->Lock(); }
void MutexUnlock(void* mutex) { static_cast<Mutex*>(mutex)->Unlock(); }

// These blocks belong to the memory manager: a library must resize and release them through the
// matching slots, not with its own realloc or free.
void* MemoryAlloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }
void* MemoryRealloc(void* block, size_t size) { return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false); }
void MemoryFree(void* block) { MemoryManager::Free(block); }

// Written by libraries only; the runner never reads or changes it.
int32_t g_ExtensionReservedWord = 0;

// ---- Structs -------------------------------------------------------------------

constexpr uint32_t kMemberFlags = MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE;

// Gives null for anything that is not a struct, which turns the add functions below into silent
// no-ops instead of letting them treat another payload as an object pointer.
QkObjectBase* StructOf(RValue* value) {
  return value != nullptr && RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}

void StructCreate(RValue* value) {
  // Releases what the value held, so the library must pass an initialised value, not raw memory.
  RValue_Free(value);
  Struct_Construct(value);
}
void StructAddBool(RValue* s, const char* name, bool value) {
  if (QkObjectBase* o = StructOf(s)) o->AddBoolMember(name, value, kMemberFlags);
}
void StructAddReal(RValue* s, const char* name, double value) {
  if (QkObjectBase* o = StructOf(s)) o->AddRealMember(name, value, kMemberFlags);
}
void StructAddInt(RValue* s, const char* name, int value) {
  if (QkObjectBase* o = StructOf(s)) o->AddIntMember(name, value, kMemberFlags);
}
void StructAddInt64(RValue* s, const char* name, int64_t value) {
  if (QkObjectBase* o = StructOf(s)) o->AddInt64Member(name, value, kMemberFlags);
}
void StructAddValue(RValue* s, const char* name, const RValue* value) {
  if (QkObjectBase* o = StructOf(s)) o->AddValueMember(name, value, kMemberFlags);
}
void StructAddString(RValue* s, const char* name, const char* value) {
  // A null text is stored as an empty string, so the member exists either way.
  if (QkObjectBase* o = StructOf(s)) o->AddStringMember(name, value != nullptr ? value : "", kMemberFlags);
}
RValue* StructFindMember(RValue* s, const char* name) {
  QkObjectBase* o = StructOf(s);
  return o != nullptr ? o->FindMember(name) : nullptr;
}

bool OptionFlag16() { return (g_GameHeader.optionFlagsWord & 0x10000u) != 0; }

}  // namespace

// ---- Options and packages, by package name ---------------------------------------------

void Extension_GetOptionValueByName(RValue* out, const char* package, const char* option) {
  Extension_GetOptionValue(Extension_FindPackage(package), option, out);
}

// Option texts handed to libraries outlive the call: one kept per package and
// option (options never change while the game runs).
const char* Extension_GetOptionString(const char* package, const char* option) {
  // Allocated once and never freed, so the returned pointers stay valid until the process ends,
  // even during exit. Map nodes do not move when others are added, so earlier texts keep their
  // place.
  static auto* kept = new std::map<std::string, std::string>();
  RValue value;
  RValue_SetUndefined(&value);
  Extension_GetOptionValueByName(&value, package, option);
  // The newline keeps pairs apart: "ab" with "c" and "a" with "bc" would otherwise share one key.
  // Null names count as empty.
  std::string& text = (*kept)[std::string(package != nullptr ? package : "") + '\n' + (option != nullptr ? option : "")];
  // The lone value is read as an argument array of one. The text has to be copied before the value
  // is freed. It is assigned again on each call, so pointers already handed out rely on options
  // not changing.
  text = QkGetString(&value, 0);
  RValue_Free(&value);
  return text.c_str();
}

double Extension_GetOptionReal(const char* package, const char* option) {
  RValue value;
  // Gives the value a defined state before it is passed on, so that an option that is not found
  // reads as zero bits below.
  RValue_SetUndefined(&value);
  Extension_GetOptionValueByName(&value, package, option);
  // The payload's eight bytes whatever the kind: a number for real and bool
  // options, 0 for a missing one (undefined carries zero bits).
  const double payload = std::bit_cast<double>(value.bits);
  RValue_Free(&value);
  return payload;
}

void Extension_GetVersionValue(RValue* out, const char* package) {
  Extension_GetVersion(Extension_FindPackage(package), out);
}

const char* Extension_GetVersionString(const char* package) {
  const CExtensionPackage* p = Extension_GetPackage(Extension_FindPackage(package));
  // Hands out the package's own text, not a copy, so it must not be freed or changed. An unknown
  // name gives null.
  return p != nullptr ? p->m_version : nullptr;
}

// Takes count groups of three: key, text, number. With count 2 and "id", null, 5.0, "name", "x",
// 0.0 the map holds id = 5 and name = "x". Numbers must be passed as doubles and null texts as
// pointers, because variadic arguments are not converted to the type read here.
int32_t Extension_CreateDsMap(int count, ...) {
  // Held until the last entry is in, so that threads taking the same lock do not see a half-filled
  // map.
  DsMutex_Lock();
  const int32_t map = CreateDsMap();
  va_list args;
  va_start(args, count);
  for (int i = 0; i < count; ++i) {
    const char* key = va_arg(args, const char*);
    const char* text = va_arg(args, const char*);
    // Read even when the text is used, because skipping it would shift the arguments of the
    // following groups.
    const double number = va_arg(args, double);
    if (text != nullptr) {
      DsMap_AddString(map, key, text);
    } else {
      DsMap_AddReal(map, key, number);
    }
  }
  va_end(args);
  DsMutex_Unlock();
  return map;
}

void RunnerInterface_Fill(QkRunnerInterface* t) {
  // Zeroed first, so a slot without an assignment below would be null instead of garbage. The
  // assignments follow the table's order, one line per slot, and the compiler checks each
  // signature against its slot.
  std::memset(t, 0, sizeof *t);
  t->Console_PrintShort = Extension_ConsolePrintShort;
  t->Console_Print = Extension_ConsolePrint;
  t->ShowMessage = ShowMessage;
  t->Code_Error = Extension_CodeError;
  // A wrapper stands here because the memory manager's functions take more parameters than the
  // slot. The same goes for other slots whose runner function differs in parameters or result.
  t->Memory_Alloc = MemoryAlloc;
  t->Memory_Realloc = MemoryRealloc;
  t->Memory_Free = MemoryFree;
  t->Memory_StrDup = Memory_StrDup;
  t->QkGetBool = QkGetBool;
  t->QkGetFloat = QkGetFloat;
  t->QkGetReal = QkGetReal;
  t->QkGetInt32 = QkGetInt32;
  t->QkGetUint32 = QkGetUint32;
  t->QkGetInt64 = QkGetInt64;
  t->QkGetPtr = QkGetPtr;
  t->QkGetPtrOrInt = QkGetPtrOrInt;
  t->QkGetString = QkGetString;
  t->RValue_ToBool = RValue_ToBool;
  t->RValue_AsReal = RValue_AsReal;
  t->RValue_ToPtr = RValue_ToPtr;
  t->RValue_ToInt64 = RValue_ToInt64;
  t->RValue_ToInt32 = RValue_ToInt32;
  t->RValue_Hash32 = RValue_Hash32;
  t->RValue_SetIndexed = RValue_SetIndexed;
  t->RValue_GetIndexed = RValue_GetIndexed;
  t->RValue_Copy = RValue_Copy;
  t->RValue_GetKind = RValue_GetKind;
  t->RValue_Release = RValue_Release;
  t->RValue_AssignString = RValue_AssignString;
  t->RValue_MakeRealArrayFrom = RValue_MakeRealArrayFrom;
  t->Script_FindId = Script_FindId;
  t->Script_Perform = Script_Perform;
  t->Function_Find = Function_Find;
  t->Extension_HttpGet = HttpGet;
  t->Extension_HttpPost = HttpPost;
  t->Extension_HttpRequest = HttpRequest;
  t->Sprite_HttpProcess = SpriteHttpProcess;
  t->Http_FreeUserData = HttpFreeUserData;
  t->Sprite_HttpPrepare = SpriteHttpPrepare;
  t->Timing_GetMicroseconds = Timing_GetMicroseconds;
  t->Timing_Sleep = Timing_Sleep;
  t->Extension_MutexCreate = MutexCreate;
  t->Extension_MutexDestroy = MutexDestroy;
  t->Extension_MutexLock = MutexLock;
  t->Extension_MutexUnlock = MutexUnlock;
  t->Async_PostEvent = Async_PostEvent;
  t->Async_PostEventWithBuffer = Async_PostEventWithBuffer;
  // The variadic version that also fills the map, not the runner's plain CreateDsMap, which takes
  // no arguments.
  t->CreateDsMap = Extension_CreateDsMap;
  t->DsMap_AddReal = DsMap_AddReal;
  t->DsMap_AddString = DsMap_AddString;
  t->DsMap_AddInt64 = AddInt64ToMap;
  t->Extension_BufferCopyOut = BufferCopyOut;
  t->Extension_BufferCopyIn = BufferCopyIn;
  t->Buffer_Create = Buffer_Create;
  // This slot and the next hold addresses of live variables, so a library reads and writes the
  // runner's own storage, not a snapshot taken at fill time.
  t->Extension_ReservedWord = &g_ExtensionReservedWord;
  t->Async_NextRequestId = &g_AsyncNextRequestId;
  t->DsList_Create = DsList_Create;
  t->DsMap_AddList = AddListToMap;
  t->DsList_AddMap = AddMapToList;
  t->DsMap_Clear = DsMap_Clear;
  t->DsList_Clear = DsList_Clear;
  t->LoadSave_BundleFileExists = BundleFileExists;
  t->Extension_GetBundlePath = GetBundlePath;
  t->LoadSave_SaveFileExists = SaveFileExists;
  t->Extension_GetSavePath = GetSavePath;
  t->Extension_Base64Encode = Extension_Base64Encode;
  t->DsList_AddInt64 = AddInt64ToList;
  t->Extension_AllowReadDirectory = AllowReadDirectory;
  t->Extension_AllowReadFile = AllowReadFile;
  t->Extension_AllowWriteDirectory = AllowWriteDirectory;
  t->Extension_AllowWriteFile = AllowWriteFile;
  t->RValue_GetKindName = RValue_GetKindName;
  t->DsMap_AddBool = AddBoolToMap;
  t->DsMap_AddValue = AddValueToMap;
  t->DsMap_Destroy = DestroyMap;
  t->Extension_StructCreate = StructCreate;
  t->Extension_StructAddBool = StructAddBool;
  t->Extension_StructAddReal = StructAddReal;
  t->Extension_StructAddInt = StructAddInt;
  t->Extension_StructAddValue = StructAddValue;
  t->Extension_StructAddString = StructAddString;
  t->Extension_IsReadDirectoryAllowed = IsReadDirectoryAllowed;
  t->Extension_IsWriteAllowed = IsWriteAllowed;
  t->Extension_AddReadPath = AddReadPath;
  t->Extension_DirectoryExists = DirectoryExists;
  t->Buffer_Get = Buffer_Get;
  t->Extension_BufferGetPosition = BufferPosition;
  t->Extension_BufferGetData = BufferData;
  t->LoadSave_GetSavePrefix = SavePrefix;
  // Shares its function with Extension_StructAddInt, as both slots take an int; they stay separate
  // because libraries rely on the positions.
  t->Extension_StructAddInt32 = StructAddInt;
  t->Extension_StructAddInt64 = StructAddInt64;
  t->Extension_StructFindMember = StructFindMember;
  t->Extension_StructGetMemberNames = Extension_StructGetMemberNames;
  t->QkGetStruct = Extension_QkGetStruct;
  t->Extension_GetOptionValueByName = Extension_GetOptionValueByName;
  t->Extension_GetOptionString = Extension_GetOptionString;
  t->Extension_GetOptionReal = Extension_GetOptionReal;
  t->Runner_GetOptionFlag16 = OptionFlag16;
  t->Extension_GetArrayLength = Extension_GetArrayLength;
  // Takes the version as text; Extension_GetVersionValue, which fills a script value, does not fit
  // this slot's type.
  t->Extension_GetVersionByName = Extension_GetVersionString;
}
