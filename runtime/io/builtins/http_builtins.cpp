/*
 * Starts HTTP requests for scripts and, when one completes, turns its data into a result map for
 * the asynchronous event. A builtin checks the URL, hands a callback with its user data to the
 * HTTP layer and returns the request id, or -1 when it refuses. The callback later delivers the
 * bytes as text, as a file or into a buffer, and passes the map back through mapIndex. User data
 * links the two halves: a heap string for a file path, or a buffer index backed by a raised use
 * count.
 */
#include "runtime/io/builtins/http_builtins.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/builtin_families.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/console.h"
#include "runtime/platform/http.h"
#include "runtime/platform/mutex.h"
#include "runtime/platform/replace_file.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/object_event.h"

namespace {

constexpr int32_t kDefaultConnectTimeout = 60000;
constexpr int32_t kMaxConnectTimeout = 600000;
// Read when a request is started, so a change affects later requests and not those already
// running.
int32_t s_ConnectTimeout = kDefaultConnectTimeout;

// Exact, case-sensitive: "HTTP://" is refused like any other scheme.
bool IsWebUrl(const char* url) {
  // The counts 7 and 8 are the prefix lengths, so whatever follows the scheme is left unchecked
  // here.
  return url != nullptr && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// The map every form shares; "result" is added by the caller.
int32_t NewResultMap(const HttpRequestContext* request) {
  // The request's header map is stored by its index as a plain real, not as a nested map.
  const int32_t map = CreateDsMap();
  DsMap_AddReal(map, "id", request->id);
  DsMap_AddString(map, "url", request->url);
  DsMap_AddReal(map, "http_status", request->httpStatus);
  DsMap_AddReal(map, "response_headers", request->headerMap);
  return map;
}

int32_t Http_ProcessTextResult(HTTP_REQ_CONTEXT* entry, void*, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  // The received count caps the scan for a zero byte, so the body itself needs no terminator.
  const auto* bytes = reinterpret_cast<const char*>(request->data);
  // The text ends at the first zero byte.
  const std::string text(bytes, strnlen(bytes, size_t(request->received)));
  const int32_t map = NewResultMap(request);
  DsMap_AddString(map, "result", text.c_str());
  // The status tells whether there was a response at all; an HTTP error code such as 404 shows in
  // "http_status" instead.
  DsMap_AddReal(map, "status", request->hasResponse ? 0 : -1);
  *mapIndex = map;
  return OTHER_ASYNC_HTTP;
}

int32_t Http_ProcessFileResult(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  // This is the string F_HttpGetFile allocated; the callback owns it from here on.
  auto* path = static_cast<std::string*>(userData);
  // As every save: a failed write keeps the old file and leaves no part of the new.
  const bool written = File_ReplaceWhole(path->c_str(), request->data, size_t(request->received));
  const int32_t map = NewResultMap(request);
  DsMap_AddString(map, "result", path->c_str());
  // Here the status reports the file write, not the response: 0 when the file was replaced, -1
  // when it was not.
  DsMap_AddReal(map, "status", written ? 0 : -1);
  // Deleted only after the map entry has used the path; clearing the entry keeps it from pointing
  // at freed memory.
  delete path;
  entry->userData = nullptr;
  *mapIndex = map;
  return OTHER_ASYNC_HTTP;
}

int32_t Http_ProcessBufferResult(HTTP_REQ_CONTEXT* entry, void* userData, int32_t* mapIndex) {
  const auto* request = static_cast<const HttpRequestContext*>(entry);
  // The user data is the buffer index itself packed into a pointer, so there is nothing to free,
  // and a buffer deleted meanwhile shows up as a failed lookup.
  const auto index = int32_t(reinterpret_cast<intptr_t>(userData));
  int32_t position = 0;
  {
    // The lookup, the copy and the use count change happen under one lock, which is released
    // before the map is built.
    MutexGuard lock(*g_pBufferMutex);
    // Deleted meanwhile (buffer_delete refuses a buffer in use, the engine may not): nothing to fill.
    if (IBuffer* buffer = Buffer_Get(index)) {
      const int32_t end = IBuffer_CopyFromMemory(buffer, request->data, request->received,
                                                 IBuffer_Position(buffer), true, false);
      // The response is written from the buffer's current position, which then moves to the end of
      // the data. A negative end means the copy failed, and the position stays.
      if (end >= 0) buffer->position = end;
      position = IBuffer_Position(buffer);
      // Pairs with the increment in F_HttpRequest; without it the buffer would count as in use for
      // good.
      if (--buffer->useCount < 0) g_Console->Output("Decrementing buffer ref count to less than zero\n");
    }
  }
  const int32_t map = NewResultMap(request);
  DsMap_AddReal(map, "result", position);
  DsMap_AddReal(map, "contentLength", request->received);
  DsMap_AddReal(map, "sizeDownloaded", request->received);
  DsMap_AddReal(map, "status", request->hasResponse ? 0 : -1);
  *mapIndex = map;
  return OTHER_ASYNC_HTTP;
}

void SetId(RValue& result, int32_t id) {
  RValue_Free(&result);
  RValue_SetReal(&result, id);
}

bool ValidBuffer(int32_t index) { return Buffer_Get(index) != nullptr; }

// The header lines of a ds_map of name/value pairs; a Content-Length entry also
// bounds the body length.
std::string HeaderText(int32_t mapIndex, int32_t* bodyLength) {
  // An unknown map index gives empty text, so the request goes out without extra headers.
  std::string text;
  DsLock lock;
  const CDS_Map* map = DS_GetMap(mapIndex);
  if (map == nullptr) return text;
  // A separate first pass, because the final length must be known before any Content-Length line
  // is written, wherever that key comes in the map.
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    if (RValue_Kind(key) != VALUE_STRING) continue;
    if (strcasecmp(QkGetString(key, 0), "Content-Length") != 0) continue;
    const DsMapNode* node = map->Find(key);
    // A negative bodyLength means no bound yet, so the header's number is taken as it is. With 100
    // used bytes and a header of 40 the result is 40; with a header of 500 it stays 100.
    const int32_t length = std::atoi(QkGetString(&node->value, 0));
    *bodyLength = *bodyLength < 0 ? length : std::min(*bodyLength, length);
  }
  for (const RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
    const DsMapNode* node = map->Find(key);
    const std::string name = QkGetString(key, 0);
    text += name;
    text += ": ";
    if (RValue_Kind(key) == VALUE_STRING && name == "Content-Length") {
      // The agreed length is written in place of the script's number, so the header matches the
      // body bytes sent from a buffer.
      text += std::to_string(*bodyLength);
    } else {
      text += QkGetString(&node->value, 0);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace

int32_t Http_ConnectTimeout() { return s_ConnectTimeout; }

void F_HttpGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_HttpInUse = true;
  const char* url = QkGetString(args, 0);
  // Set before the URL check, so a refused URL leaves -1 as the answer.
  SetId(result, -1);
  if (!IsWebUrl(url)) return;
  SetId(result, HTTP_Get(url, Http_ProcessTextResult, nullptr, nullptr, s_ConnectTimeout));
}

void F_HttpPostString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_HttpInUse = true;
  const std::string url = QkGetString(args, 0);
  const char* body = QkGetString(args, 1);
  SetId(result, -1);
  if (!IsWebUrl(url.c_str())) return;
  SetId(result, HTTP_Post(url.c_str(), body, Http_ProcessTextResult, nullptr, nullptr, s_ConnectTimeout));
}

void F_HttpGetFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_HttpInUse = true;
  const std::string url = QkGetString(args, 0);
  const char* name = QkGetString(args, 1);
  SetId(result, -1);
  if (!IsWebUrl(url.c_str())) return;
  // A refused name (a ".." component, too long) starts no request.
  std::string path = File_SavePath(name);
  if (path.empty()) return;
  // The folders are made before the request starts, since the callback only writes the file.
  File_CreatePathDirectories(path);
  // The path must outlive this call, so it goes on the heap; Http_ProcessFileResult deletes it.
  auto* destination = new std::string(std::move(path));
  SetId(result, HTTP_Get(url.c_str(), Http_ProcessFileResult, nullptr, destination, s_ConnectTimeout));
}

void F_HttpRequest(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  g_HttpInUse = true;
  const std::string url = QkGetString(args, 0);
  const std::string method = QkGetString(args, 1);
  SetId(result, -1);
  // Argument 3 selects one of four forms: a non-empty string is sent as text, a filled buffer is
  // sent as bytes, an empty buffer receives the response, and no buffer means no body.
  const bool textBody = RValue_Kind(&args[3]) == VALUE_STRING && QkGetString(args, 3)[0] != 0;
  int32_t bodyLength = -1;
  IBuffer* buffer = nullptr;
  int32_t bufferIndex = -1;
  if (!textBody) {
    bufferIndex = QkGetRefChecked(args, 3, kRefTagBuffer, ValidBuffer, true, true);
    buffer = Buffer_Get(bufferIndex);
    // An empty buffer leaves bodyLength at -1, because it is a destination and has nothing to
    // send.
    if (buffer != nullptr && IBuffer_UsedSize(buffer) != 0) bodyLength = IBuffer_UsedSize(buffer);
  }
  // May lower bodyLength, so it has to run before the length is clamped below.
  const std::string headers = HeaderText(QkGetInt32(args, 2), &bodyLength);
  if (!IsWebUrl(url.c_str())) return;
  int32_t id = -1;
  if (textBody) {
    id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), QkGetString(args, 3), Http_ProcessTextResult, nullptr,
                      nullptr, s_ConnectTimeout, -1);
  } else if (buffer == nullptr) {
    id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, Http_ProcessTextResult, nullptr, nullptr,
                      s_ConnectTimeout, -1);
  } else if (IBuffer_UsedSize(buffer) != 0) {
    // Never past the buffer's used bytes, whatever a header claimed.
    const int32_t length = std::clamp(bodyLength, 0, IBuffer_UsedSize(buffer));
    id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), IBuffer_Data(buffer), Http_ProcessTextResult, nullptr,
                      nullptr, s_ConnectTimeout, length);
  } else {
    // An empty buffer receives the response; it stays in use until then.
    ++buffer->useCount;
    id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, Http_ProcessBufferResult, nullptr,
                      reinterpret_cast<void*>(intptr_t(bufferIndex)), s_ConnectTimeout, -1);
  }
  SetId(result, id);
}

// Answers with empty text in all cases; the setter below ignores its argument.
void F_HttpGetRequestCrossorigin(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&result);
  RValue_SetString(&result, "");
}

void F_HttpSetRequestCrossorigin(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_HttpGetConnectTimeout(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Free(&result);
  // The fields are filled directly so that the script gets a 32-bit integer and not a real.
  result.i32 = s_ConnectTimeout;
  result.flags = 0;
  result.kind = VALUE_INT32;
}

void F_HttpSetConnectTimeout(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Out-of-range values are pulled in, not refused: 0 becomes 1 and 700000 becomes 600000.
  s_ConnectTimeout = std::clamp(QkGetInt32(args, 0), 1, kMaxConnectTimeout);
}
