/*
 * Runs HTTP requests through libcurl one at a time, without a thread of its own. The public
 * functions wrap their arguments in a request object, which either starts at once or joins a
 * queue. Each HTTP_Poll call then moves the running transfer forward, and libcurl hands the
 * received bytes to the callbacks during that call. When a transfer ends, its result is stored in
 * the request and the next waiting one starts. Nothing progresses unless HTTP_Poll is called
 * repeatedly, and nothing here locks the shared queue and running pointer.
 */
#include "runtime/platform/http.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "runtime/platform/console.h"
#include "runtime/platform/curl_library.h"
#include "runtime/platform/memory_manager.h"

// Here it only gates the buffer growth message and the start failure messages; it does not affect
// the transfers.
bool g_HttpInUse = false;

namespace {

// True once global_init has succeeded. While it is false, each Start tries the load again, so a
// failure is not remembered.
bool s_CurlReady = false;
CURLM* s_Multi = nullptr;
// The one request whose transfer is in s_Multi. It is null when idle and also after a
// cancellation, when requests may still be waiting.
HttpRequestContext* s_Running = nullptr;
// Requests not started yet, oldest first.
std::deque<HttpRequestContext*>* s_Waiting = nullptr;

std::deque<HttpRequestContext*>& Waiting() {
  if (s_Waiting == nullptr) s_Waiting = new std::deque<HttpRequestContext*>();
  return *s_Waiting;
}

// Appends a block of the body to the request's buffer. Returning 0 for a non-empty block makes
// libcurl abort the transfer with a write error, which HTTP_Poll then reports with status 0.
size_t Receive(char* bytes, size_t size, size_t count, void* user) {
  auto* request = static_cast<HttpRequestContext*>(user);
  const size_t n = size * count;
  const size_t used = size_t(request->received);
  // The >= keeps at least one byte of the buffer unused after the copy: with 1000 bytes used, 500
  // arriving and a capacity of 1500, the buffer grows although the data would just fit.
  if (used + n >= size_t(request->capacity)) {
    // Responses are capped at 2 GiB: the sizes scripts see are 32-bit.
    if (used + n + size_t(kHttpBufferSize) > size_t(INT32_MAX)) return 0;
    const size_t grown = used + n + size_t(kHttpBufferSize);
    auto* bigger = static_cast<uint8_t*>(MemoryManager::Alloc(grown, __FILE__, __LINE__, false));
    if (bigger == nullptr) return 0;
    if (g_HttpInUse) g_Console->Output("Growing http buffer to %d bytes\n", int(grown));
    if (used > 0) std::memcpy(bigger, request->data, used);
    MemoryManager::Free(request->data);
    request->data = bigger;
    request->capacity = int32_t(grown);
  }
  std::memcpy(request->data + used, bytes, n);
  request->received += int32_t(n);
  return n;
}

// The bytes are not null-terminated, so they are appended by length. The text is collected raw and
// parsed only in Complete.
size_t ReceiveHeader(char* bytes, size_t size, size_t count, void* user) {
  auto* request = static_cast<HttpRequestContext*>(user);
  const size_t n = size * count;
  request->responseHeaders.append(bytes, n);
  return n;
}

// Takes the handle out of the multi handle before destroying it, the order libcurl requires. It
// does not free the header list, so code that ends a started transfer goes through FreeTransfer.
void EndTransfer(HttpRequestContext* request) {
  auto* easy = static_cast<CURL*>(request->transfer);
  if (easy == nullptr) return;
  if (s_Multi != nullptr) g_Curl.multi_remove_handle(s_Multi, easy);
  g_Curl.easy_cleanup(easy);
  request->transfer = nullptr;
}

// Final step for both finished and failed requests. A code of 0 means that no usable HTTP status
// exists, so hasResponse becomes false while the state is still finished.
void Complete(HttpRequestContext* request, int32_t code) {
  request->state = kHttpStatusFinished;
  request->hasResponse = code != 0;
  request->httpStatus = code;
  request->ParseResponseHeaders(request->responseHeaders.data());
}

// What libcurl keeps from our buffer: the error text is read once the transfer ends.
char s_ErrorText[CURL_ERROR_SIZE];

// Either leaves the request as s_Running or completes it immediately with status 0. Callers must
// therefore check s_Running afterwards instead of assuming that a transfer is under way.
void Start(HttpRequestContext* request) {
  if (!s_CurlReady) {
    std::string error;
    if (Curl_Load(&error)) {
      s_CurlReady = g_Curl.global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    } else {
      g_Console->Output("HTTP is unavailable: %s\n", error.c_str());
    }
  }
  if (s_CurlReady && s_Multi == nullptr) s_Multi = g_Curl.multi_init();
  CURL* easy = s_Multi != nullptr ? g_Curl.easy_init() : nullptr;
  if (easy == nullptr) {
    if (g_HttpInUse) g_Console->Output("Error starting http request\n");
    request->errorText = "the transfer could not be started";
    Complete(request, 0);
    g_Console->Output("done 1\n");
    return;
  }
  // The buffer is shared by successive transfers, so text from an earlier failure must not show up
  // as the error of this one.
  s_ErrorText[0] = 0;
  g_Curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, s_ErrorText);
  g_Curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  g_Curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request->connectTimeout));
  // A server that stops sending for as long as the connect time-out is given up
  // on, so one stalled transfer cannot hold back every later request.
  g_Curl.easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // Milliseconds are rounded up to whole seconds: 1500 gives (1500 + 999) / 1000 = 2. The minimum
  // of 1 matters because 0 would switch the stall check off.
  g_Curl.easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (request->connectTimeout + 999) / 1000)));
  // Scripts and extensions may name any URL: only web transfers are made.
  g_Curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  g_Curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  g_Curl.easy_setopt(easy, CURLOPT_URL, request->url != nullptr ? request->url : "");
  g_Curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, Receive);
  g_Curl.easy_setopt(easy, CURLOPT_WRITEDATA, request);
  g_Curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, ReceiveHeader);
  g_Curl.easy_setopt(easy, CURLOPT_HEADERDATA, request);
  g_Curl.easy_setopt(easy, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  if (!request->body.empty()) {
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once. Otherwise
    // libcurl would measure the body as a string and cut it at the first zero byte.
    g_Curl.easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request->body.size()));
    g_Curl.easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request->body.data());
  }
  // Setting a body makes libcurl choose POST; this replaces the verb with the caller's, so a body
  // can also go out with another method. An empty method becomes GET.
  g_Curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request->method.empty() ? "GET" : request->method.c_str());
  curl_slist* headers = nullptr;
  for (const std::string& line : request->headerLines) headers = g_Curl.slist_append(headers, line.c_str());
  if (headers != nullptr) g_Curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // The list must outlive the transfer: it is freed with the handle's private data.
  g_Curl.easy_setopt(easy, CURLOPT_PRIVATE, headers);
  request->transfer = easy;
  if (g_Curl.multi_add_handle(s_Multi, easy) != CURLM_OK) {
    g_Curl.easy_cleanup(easy);
    g_Curl.slist_free_all(headers);
    request->transfer = nullptr;
    if (g_HttpInUse) g_Console->Output("Error starting http request\n");
    request->errorText = "the transfer could not be started";
    Complete(request, 0);
    return;
  }
  request->state = kHttpStateStarted;
  s_Running = request;
}

// Reads the header list from the handle first, because the handle is gone after EndTransfer, and
// frees the list last, because the transfer uses it until then. A request without a transfer is
// left alone.
void FreeTransfer(HttpRequestContext* request) {
  auto* easy = static_cast<CURL*>(request->transfer);
  if (easy == nullptr) return;
  char* headers = nullptr;
  g_Curl.easy_getinfo(easy, CURLINFO_PRIVATE, &headers);
  EndTransfer(request);
  g_Curl.slist_free_all(reinterpret_cast<curl_slist*>(headers));
}

void StartNextWaiting() {
  // Loops because Start can fail and leave s_Running null: if the first of two waiting requests
  // fails, it is completed with an error and the second is tried in the same call.
  while (s_Running == nullptr && !Waiting().empty()) {
    HttpRequestContext* next = Waiting().front();
    Waiting().pop_front();
    Start(next);
  }
}

void Enqueue(HttpRequestContext* request) {
  // An idle transfer slot is not enough: after a cancellation older requests may still be queued,
  // and a new one must not overtake them.
  if (s_Running == nullptr && Waiting().empty()) {
    Start(request);
    return;
  }
  request->state = request->body.empty() ? kHttpStateWaiting : kHttpStateWaitingWithBody;
  Waiting().push_back(request);
}

int32_t StartRequest(const char* url, const char* method, HttpProcessCallback process, HttpCleanupCallback cleanup,
                     void* userData, int32_t connectTimeout, std::string body, const char* headerText) {
  auto* request = new HttpRequestContext(url, process, cleanup, userData);
  request->method = method != nullptr ? method : "";
  request->connectTimeout = connectTimeout;
  request->body = std::move(body);
  if (headerText != nullptr) {
    const std::string text = headerText;
    size_t start = 0;
    // Splits at either CR or LF and drops empty pieces. For "A: 1\r\nB: 2" the first line ends at
    // 4, the search from 5 finds the LF at once and adds nothing, and the search from 6 runs to
    // the end and adds "B: 2".
    while (start <= text.size()) {
      size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      if (end > start) request->headerLines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // Enqueue may already complete the request when it cannot be started, so the returned id can
  // belong to a finished request.
  const int32_t id = request->id;
  Enqueue(request);
  return id;
}

}  // namespace

HttpRequestContext::HttpRequestContext(const char* requestUrl, HttpProcessCallback process, HttpCleanupCallback cleanupFn,
                                       void* user)
    : HTTP_REQ_CONTEXT(requestUrl != nullptr ? requestUrl : "", kHttpBufferSize, process, cleanupFn, user, false) {
  state = kHttpStateWaiting;
}

HttpRequestContext::~HttpRequestContext() {
  // A request deleted before it completed is cancelled: the next one starts at
  // the next poll.
  if (s_Running == this) {
    FreeTransfer(this);
    s_Running = nullptr;
  }
  // Removes the pointer from the queue so that StartNextWaiting never starts a deleted request.
  // Testing s_Waiting directly avoids creating a queue just to search it.
  if (s_Waiting != nullptr) {
    s_Waiting->erase(std::remove(s_Waiting->begin(), s_Waiting->end(), this), s_Waiting->end());
  }
}

int32_t HTTP_Get(const char* url, HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData,
                 int32_t connectTimeout) {
  return StartRequest(url, "GET", process, cleanup, userData, connectTimeout, std::string(), nullptr);
}

// The body is taken as a null-terminated string; data containing zero bytes has to go through
// HTTP_Request with a length.
int32_t HTTP_Post(const char* url, const char* body, HttpProcessCallback process, HttpCleanupCallback cleanup,
                  void* userData, int32_t connectTimeout) {
  return StartRequest(url, "POST", process, cleanup, userData, connectTimeout,
                      std::string(body != nullptr ? body : ""), nullptr);
}

int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     HttpProcessCallback process, HttpCleanupCallback cleanup, void* userData, int32_t connectTimeout,
                     int32_t bodyLength) {
  std::string bytes;
  if (body != nullptr) {
    // A negative length means that the body is null-terminated text; otherwise exactly bodyLength
    // bytes are copied, zero bytes included.
    if (bodyLength < 0) {
      bytes = static_cast<const char*>(body);
    } else {
      bytes.assign(static_cast<const char*>(body), size_t(bodyLength));
    }
  }
  return StartRequest(url, method, process, cleanup, userData, connectTimeout, std::move(bytes), headers);
}

// Does one non-blocking step and returns while the transfer is still active. On completion, the
// result and status code are read before FreeTransfer destroys the handle they come from.
void HTTP_Poll() {
  if (s_Running == nullptr) {
    // The running request was cancelled: go on with the next one.
    StartNextWaiting();
    if (s_Running == nullptr) return;
  }
  int still = 0;
  g_Curl.multi_perform(s_Multi, &still);
  if (still > 0) return;
  HttpRequestContext* request = s_Running;
  auto* easy = static_cast<CURL*>(request->transfer);
  CURLcode outcome = CURLE_OK;
  int left = 0;
  while (CURLMsg* message = g_Curl.multi_info_read(s_Multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) outcome = message->data.result;
  }
  long code = 0;
  g_Curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  if (outcome != CURLE_OK) {
    request->errorText = s_ErrorText[0] != 0 ? s_ErrorText : g_Curl.easy_strerror(outcome);
    // A transfer cut short has no trustworthy answer.
    code = 0;
    g_Console->Output("Http Error: %s\n", request->errorText.c_str());
  }
  FreeTransfer(request);
  // Must be cleared before StartNextWaiting, whose loop does nothing while a request is running.
  s_Running = nullptr;
  Complete(request, int32_t(code));
  StartNextWaiting();
  if (s_Running == nullptr) {
    g_Console->Output("done 1\n");
    // The multi handle is kept while queued requests follow one another and released once none is
    // left; the next Start creates a new one.
    g_Curl.multi_cleanup(s_Multi);
    s_Multi = nullptr;
  }
}

// Tears down from the inside out: the transfer while s_Multi still exists, then the multi handle,
// then the library. The interrupted request is neither completed nor deleted here. Clearing
// s_CurlReady lets a later Start initialise libcurl again.
void HTTP_Shutdown() {
  if (!s_CurlReady) return;
  g_Console->Output("done 1\n");
  if (s_Running != nullptr) {
    FreeTransfer(s_Running);
    s_Running = nullptr;
  }
  if (s_Multi != nullptr) g_Curl.multi_cleanup(s_Multi);
  s_Multi = nullptr;
  g_Curl.global_cleanup();
  s_CurlReady = false;
}
