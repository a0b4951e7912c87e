/*
 * Queues dialog requests and turns each answer into an event map. Request links a new entry at the
 * head of the pending list and opens its dialog if the list was empty. The dialog layer's answer
 * reaches Finish through Http_WithQueued and ApplyCompletion, which stores the text and marks the
 * entry finished. BuildEventMap, the entry's process callback, then builds the map, unlinks the
 * entry and opens the next dialog.
 */
#include "runtime/input/input_query.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/input/dialog_requests.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr size_t kInputFieldMax = 8193;
constexpr size_t kLoginFieldMax = 1024;

// Newest at the head; the dialog shown is the last entry. Main thread only.
DIALOG_REQ_CONTEXT* s_pending = nullptr;
int32_t s_shownId = -1;

char* CopyText(const char* text) { return text != nullptr ? MemoryManager_strdup(text) : nullptr; }

std::string Cut(const char* text, size_t limit) {
  std::string out = text != nullptr ? text : "";
  if (out.size() > limit) out.resize(limit);
  return out;
}

// Walking the links rather than the entries lets the head be removed like any other. An absent
// request is a no-op, so the destructor can run it again after BuildEventMap has.
void Unlink(const DIALOG_REQ_CONTEXT* request) {
  for (DIALOG_REQ_CONTEXT** link = &s_pending; *link != nullptr; link = &(*link)->nextPending) {
    if (*link == request) {
      *link = request->nextPending;
      return;
    }
  }
}

// The answer as the script reads it: the received bytes, ended at the first 0.
std::string AnswerText(const DIALOG_REQ_CONTEXT* r) {
  if (r->data == nullptr || r->received <= 0) return "";
  const auto* text = reinterpret_cast<const char*>(r->data);
  // For a text answer received counts the terminator: "yes" arrives as 4, and strnlen gives 3.
  return std::string(text, strnlen(text, size_t(r->received)));
}

int32_t BuildEventMap(HTTP_REQ_CONTEXT* entry, void*, int32_t* asyncLoad) {
  auto* r = static_cast<DIALOG_REQ_CONTEXT*>(entry);
  const int32_t map = CreateDsMap();
  DsMap_AddReal(map, "id", r->id);
  switch (r->kind) {
    case kDialogInput:
    case kDialogQuestion: {
      const std::string answer = AnswerText(r);
      DsMap_AddString(map, "result", answer.c_str());
      // Text that does not start with a number gives 0; "12abc" gives 12.
      DsMap_AddReal(map, "value", std::atof(answer.c_str()));
      break;
    }
    case kDialogLogin: {
      const char* data = r->data != nullptr ? reinterpret_cast<const char*>(r->data) : "";
      const size_t userLength = strnlen(data, size_t(r->capacity));
      DsMap_AddString(map, "username", std::string(data, userLength).c_str());
      // For "bob#pw" the data is "bob", 0, "pw", 0 with capacity 7, and 7 > 3 + 1, so the password
      // starts at offset 4. Plain "bob" has capacity 4, which fails the test and gives an empty
      // password.
      const bool hasPassword = r->capacity > 0 && size_t(r->capacity) > userLength + 1;
      DsMap_AddString(map, "password", hasPassword ? data + userLength + 1 : "");
      break;
    }
    default:
      break;
  }
  DsMap_AddReal(map, "status", r->httpStatus);
  *asyncLoad = map;
  // Unlinking comes first, otherwise InputQuery_ShowPending could find this request as the oldest
  // and open it again.
  Unlink(r);
  InputQuery_ShowPending();
  return kAsyncDialogEvent;
}

int32_t Request(DialogKind kind, const char* first, const char* second, const char* defaultText) {
  auto* r = new DIALOG_REQ_CONTEXT(BuildEventMap);
  r->first = CopyText(first);
  r->second = CopyText(second);
  r->defaultText = CopyText(defaultText);
  r->kind = kind;
  const int32_t id = r->id;
  // Read before linking, since the list is not empty afterwards.
  const bool wasEmpty = s_pending == nullptr;
  r->nextPending = s_pending;
  s_pending = r;
  if (wasEmpty) InputQuery_ShowPending();
  return id;
}

// Replaces an earlier answer with a terminated copy of the text. The state is set on the failure
// path too, so a request without memory for its answer still finishes.
void Finish(DIALOG_REQ_CONTEXT* r, int32_t status, const char* text, size_t length, int32_t received) {
  MemoryManager::Free(r->data);
  r->data = static_cast<uint8_t*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
  if (r->data == nullptr) {
    // No room for the answer: the request closes as cancelled.
    r->capacity = r->received = 0;
    r->httpStatus = 0;
  } else {
    std::memcpy(r->data, text, length);
    r->data[length] = '\0';
    r->capacity = int32_t(length + 1);
    r->received = received;
    r->httpStatus = status;
  }
  r->state = kHttpStatusFinished;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(AsyncProcessFn processFn)
    : HTTP_REQ_CONTEXT(nullptr, 0, processFn, nullptr, nullptr, false) {
  reserved = 1;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  // A queue cleared at shutdown takes its requests out of the pending list too.
  Unlink(this);
  MemoryManager::Free(first);
  MemoryManager::Free(second);
  MemoryManager::Free(defaultText);
}

int32_t InputQuery_RequestInput(const char* caption, const char* prompt, const char* defaultText) {
  return Request(kDialogInput, caption, prompt, defaultText != nullptr ? defaultText : "");
}
int32_t InputQuery_RequestQuestion(const char* caption, const char* question) {
  return Request(kDialogQuestion, caption, question, nullptr);
}
int32_t InputQuery_RequestMessage(const char* caption, const char* message) {
  return Request(kDialogMessage, caption, message, nullptr);
}
int32_t InputQuery_RequestLogin(const char* userName, const char* password) {
  return Request(kDialogLogin, userName, password, nullptr);
}

void InputQuery_ShowPending() {
  // New requests join at the head, so the oldest is the tail: requests 5, 6 and 7 are linked 7, 6,
  // 5, and 5 is shown.
  DIALOG_REQ_CONTEXT* oldest = s_pending;
  if (oldest == nullptr) return;
  while (oldest->nextPending != nullptr) oldest = oldest->nextPending;
  s_shownId = oldest->id;
  switch (oldest->kind) {
    case kDialogInput:
      Dialog_StartGetString(oldest->first, oldest->second, Cut(oldest->defaultText, kInputFieldMax).c_str(),
                            oldest->id);
      break;
    case kDialogQuestion:
      Dialog_StartQuestion(oldest->first, oldest->second, oldest->id);
      break;
    case kDialogMessage:
      // Text first, then caption, the reverse of the question call.
      Dialog_StartMessage(oldest->second, oldest->first, oldest->id);
      break;
    default:
      Dialog_StartLogin(Cut(oldest->first, kLoginFieldMax).c_str(), Cut(oldest->second, kLoginFieldMax).c_str(),
                        oldest->id);
      break;
  }
}

int32_t InputQuery_ShownId() { return s_shownId; }

namespace {
struct Completion {
  int32_t status;
  const char* text;
  size_t length;
  int32_t received;
  int32_t loginLength;  // -1: not a login completion
};
void ApplyCompletion(HTTP_REQ_CONTEXT* entry, void* data) {
  auto* c = static_cast<Completion*>(data);
  // The cast gives null for a queued entry of another kind, which is then left alone.
  auto* r = dynamic_cast<DIALOG_REQ_CONTEXT*>(entry);
  if (r == nullptr) return;
  Finish(r, c->status, c->text, c->length, c->received);
  // The name's length, not a search, locates the separator, so a name may itself contain '#'.
  // Writing 0 over it splits the data into the two strings BuildEventMap reads.
  if (c->loginLength > 0 && r->data != nullptr && size_t(c->loginLength) < c->length &&
      r->data[c->loginLength] == '#') {
    r->data[c->loginLength] = '\0';
  }
}
}  // namespace

void InputQuery_Complete(int32_t id, int32_t status, const char* text) {
  const char* t = text != nullptr ? text : "";
  const size_t length = std::strlen(t);
  Completion c{status, t, length, int32_t(length + 1), -1};
  Http_WithQueued(id, ApplyCompletion, &c);
}

void InputQuery_CompleteLogin(int32_t id, int32_t n, const char* text) {
  const char* t = text != nullptr ? text : "";
  const size_t length = std::strlen(t);
  // The status is one more than the name's length, 4 for "bob", and 0 on cancel; received is the
  // bare name length.
  Completion c{n > 0 ? n + 1 : 0, t, length, n, n};
  Http_WithQueued(id, ApplyCompletion, &c);
}
