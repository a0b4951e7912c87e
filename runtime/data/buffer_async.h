// Asynchronous buffer saves and loads. Each request gets an id; its work runs in
// the asynchronous request pass of the run loop, and its result arrives as the
// "Save-Load" event (Other 72) with a map holding "id", "status" and "error".
// Between buffer_async_group_begin and buffer_async_group_end requests collect
// into one group whose files live in a save-area folder named after it; single
// requests use the folder "default".
//
// Saves copy their bytes when asked, so later changes to the buffer do not
// reach the file; each file replaces the old one whole (a failed save leaves
// it). A buffer with loads in flight cannot be deleted by buffer_delete.
#pragma once

#include <cstdint>

#include "runtime/platform/async_requests.h"

constexpr int32_t kEventSaveLoad = 72;

// One file of a request.
struct AsyncFileNode {
  AsyncFileNode* next;
  int32_t buffer;
  char* name;      // owned copy
  uint8_t* data;   // owned copy of the bytes to save; null for loads
  int32_t length;  // bytes to save, or for loads the count to copy (-1 all)
  int32_t offset;  // source offset (saves) or destination offset (loads)
  void* userData;
  bool skip;
};

// Linked at the head of the request queue when made; the pump's progress call
// (Buffer_AsyncWork) does its files.
struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  explicit ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFn process);
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;
  AsyncFileNode* nodes = nullptr;
  char* groupName = nullptr;
  bool isSave = false;
  int32_t fileStatus = 1;  // 0 once any file failed
  int32_t error = 0;
  bool group = false;
  bool noFolder = false;
  int32_t userValue = 0;
};

using AsyncResultCallback = int32_t (*)(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* asyncLoad);

// Request id, or -1 when the request joined an open group or failed (errors:
// "mixing async save and loads in the same group", "Illegal Buffer Index %d").
int32_t Buffer_SaveAsync(int32_t index, const char* name, int32_t offset, int32_t size, AsyncResultCallback callback,
                         void* userData, int32_t userValue, bool joinGroup, const char* groupName);
int32_t Buffer_LoadAsync(int32_t index, const char* name, int32_t offset, int32_t size, AsyncResultCallback callback,
                         void* userData, int32_t userValue, bool joinGroup, const char* groupName);
bool Buffer_InAsyncGroup();
int32_t Buffer_QueueAsyncRequest(bool isSave, AsyncFileNode* nodes, const char* groupName, bool groupFlag,
                                 AsyncResultCallback callback, int32_t userValue, bool clearGroupLists);
// The whole request's file work (the poll callback).
void Buffer_AsyncWork(HTTP_REQ_CONTEXT* context);
// The default result: use counts dropped, the event map made; returns 72.
int32_t Buffer_AsyncProcess(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

// The group builtins' bodies. Begin raises for a second group or a name with
// blanks or slashes; End gives the group's request id or -1.
void Buffer_AsyncGroupBegin(const char* name);
int32_t Buffer_AsyncGroupEnd();
// args[0] the option name, args[1] its value: 1 or 0 as each option says;
// unknown options print a console line.
int32_t Buffer_AsyncGroupOption(const RValue* args);
// Forgets the open group, pending files and options (shutdown, tests).
void Buffer_AsyncReset();
