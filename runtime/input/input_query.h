// Asynchronous dialogs: each request waits in the asynchronous request queue and
// in a pending list at once. One dialog is shown at a time, the oldest first;
// when it closes its answer completes the request, and the next step's pump runs
// the "Dialog" event (Other event 63) with a map of the answer, which also shows
// the next pending dialog.
#pragma once

#include <cstdint>

#include "runtime/platform/async_requests.h"

constexpr int32_t kAsyncDialogEvent = 63;

enum DialogKind : int32_t { kDialogInput = 0, kDialogQuestion = 1, kDialogMessage = 2, kDialogLogin = 3 };

// A dialog request: the queue owns it; the pending list only links it. The
// answer's text goes to the base's data (capacity and received as the dialog
// layer gives them), its status to the base's HTTP status.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  explicit DIALOG_REQ_CONTEXT(AsyncProcessFn process);
  ~DIALOG_REQ_CONTEXT() override;
  DIALOG_REQ_CONTEXT* nextPending = nullptr;
  char* first = nullptr;        // caption; the user name of a login
  char* second = nullptr;       // prompt, question or message; the password of a login
  char* defaultText = nullptr;  // default answer of a text input
  int32_t kind = kDialogInput;
};

// Each returns the request id and shows the dialog at once when nothing else is pending.
int32_t InputQuery_RequestInput(const char* caption, const char* prompt, const char* defaultText);
int32_t InputQuery_RequestQuestion(const char* caption, const char* question);
int32_t InputQuery_RequestMessage(const char* caption, const char* message);
int32_t InputQuery_RequestLogin(const char* userName, const char* password);

// Opens the dialog of the oldest pending request (nothing when none is pending).
void InputQuery_ShowPending();
// The id of the request whose dialog was opened last, -1 before any.
int32_t InputQuery_ShownId();

// The dialog layer's answers. A completion for an id no longer queued is ignored.
void InputQuery_Complete(int32_t id, int32_t status, const char* text);
// text is the user name, '#' and the password; n the user name's length (0: cancelled).
void InputQuery_CompleteLogin(int32_t id, int32_t n, const char* text);
