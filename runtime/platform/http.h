// The HTTP back end: libcurl's multi interface, one transfer at a time, polled on
// the main thread once per step. Each request is an entry of the asynchronous
// queue; when it completes, the queue's pass builds its result map and removes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/async_requests.h"

using HttpProcessCallback = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* mapIndex);
using HttpCleanupCallback = void (*)(HTTP_REQ_CONTEXT* request);

// The first size of a request's receive buffer and the step it grows by.
constexpr int32_t kHttpBufferSize = 131072;
// Request states (kHttpStatusFinished, 7, is the completed one).
constexpr int32_t kHttpStateStarted = 1;
constexpr int32_t kHttpStateWaitingWithBody = 8;
constexpr int32_t kHttpStateWaiting = 9;

// One request, linked at the head of the queue when made. Its base holds the
// received bytes (`data`, `received` of `capacity`), the URL, the response code
// and the response-header map. Deleting it (the queue does, after its event or
// when the queue is cleared) cancels its transfer when it is still running or
// waiting.
struct HttpRequestContext : HTTP_REQ_CONTEXT {
  HttpRequestContext(const char* url, HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData);
  ~HttpRequestContext() override;

  std::string method;
  std::string body;               // request body (empty: none)
  std::string responseHeaders;    // every header line received, as received
  std::vector<std::string> headerLines;  // request header lines
  int32_t connectTimeout = 60000;  // milliseconds
  std::string errorText;   // libcurl's message of a failed transfer
  void* transfer = nullptr;  // libcurl easy handle while running
};

// Set by the script HTTP builtins and the sprite URL loaders; enables the
// "Error starting http request" and "Growing http buffer" console lines.
extern bool g_HttpInUse;

// Each returns the new request's id. Connect time-out in milliseconds. A body
// length below 0 takes the body as text (measured); only http:// and https://
// URLs are fetched (others complete with status 0 and an error).
int32_t HTTP_Get(const char* url, HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData,
                 int32_t connectTimeout);
int32_t HTTP_Post(const char* url, const char* body, HttpProcessCallback process, HttpCleanupCallback cleanup,
                  void* userData, int32_t connectTimeout);
int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData, int32_t connectTimeout,
                     int32_t bodyLength);
// Advances the running transfer; completes it and starts the next waiting request.
// Called by the asynchronous-event pass with "HttpMutex" held.
void HTTP_Poll();
// Cancels the running transfer and releases libcurl.
void HTTP_Shutdown();
