#include "runtime/input/dialog_requests.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/input/input_query.h"
#include "runtime/platform/dialog.h"

namespace {

// The fields' texts, edited in place by the dialog: one dialog is open at a time.
constexpr size_t kInputCapacity = 8194;
constexpr size_t kLoginCapacity = 1025;
char s_input[kInputCapacity];
char s_userName[kLoginCapacity];
char s_password[kLoginCapacity];

void Fill(char* field, size_t capacity, const char* text) {
  const size_t n = text != nullptr ? std::min(std::strlen(text), capacity - 1) : 0;
  if (n > 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

int s_pendingId = -1;
int s_pendingState = 0;

int IdOf(void* user) { return int(reinterpret_cast<intptr_t>(user)); }
void* UserOf(int id) { return reinterpret_cast<void*>(intptr_t(id)); }

void* Open(int id) {
  s_pendingId = id;
  s_pendingState = kDialogOpen;
  return UserOf(id);
}

// A dialog closing ends its request's open state (a later dialog may have
// replaced it already).
int Closed(void* user) {
  const int id = IdOf(user);
  if (id == s_pendingId) s_pendingState = 0;
  return id;
}

void InputClosed(void* user, int32_t result) {
  InputQuery_Complete(Closed(user), result != 0 ? 1 : 0, result != 0 ? s_input : "");
}

void QuestionClosed(void* user, int32_t result) {
  InputQuery_Complete(Closed(user), result != 0 ? 1 : 0, result != 0 ? "1" : "");
}

// A message box answers only when closed with OK: one closed by its window's
// close button never completes, and the requests behind it stay pending.
void MessageClosed(void* user, int32_t result) {
  const int id = Closed(user);
  if (result != 0) InputQuery_Complete(id, 1, "OK");
}

void LoginClosed(void* user, int32_t result) {
  const int id = Closed(user);
  if (result == 0) {
    InputQuery_Complete(id, 0, "");
    return;
  }
  const size_t n = std::strlen(s_userName);
  std::string answer(s_userName);
  answer += '#';
  // The whole answer fits the 1024 bytes of a login's text.
  const size_t room = n < 1023 ? 1023 - n : 0;
  answer.append(s_password, std::min(std::strlen(s_password), room));
  InputQuery_CompleteLogin(id, int32_t(n), answer.c_str());
}

void KeepAnswer(void* user, int32_t result) { *static_cast<int32_t*>(user) = result; }

}  // namespace

void Dialog_StartGetString(const char* caption, const char* message, const char* defaultText, int id) {
  Fill(s_input, kInputCapacity, defaultText);
  Dialog_ShowInput(caption, message, s_input, kInputCapacity, InputClosed, Open(id), false);
}

void Dialog_StartQuestion(const char* caption, const char* text, int id) {
  Dialog_ShowQuestion(caption, text, QuestionClosed, Open(id), false);
}

void Dialog_StartMessage(const char* text, const char* caption, int id) {
  Dialog_ShowMessage(caption, text, MessageClosed, Open(id), false);
}

void Dialog_StartLogin(const char* userName, const char* password, int id) {
  Fill(s_userName, kLoginCapacity, userName);
  Fill(s_password, kLoginCapacity, password);
  Dialog_ShowLogin(s_userName, kLoginCapacity, s_password, kLoginCapacity, LoginClosed, Open(id));
}

int Dialog_PendingId() { return s_pendingId; }
int Dialog_PendingState() { return s_pendingState; }

int Dialog_ShowQuestionModal(const char* caption, const char* text) {
  int32_t answer = 0;
  Dialog_ShowQuestion(caption, text, KeepAnswer, &answer, true);
  return answer;
}

DialogAnswer Dialog_GetStringModal(const char* caption, const char* message, const char* defaultText) {
  // Its own field: an open asynchronous input keeps its text underneath.
  static char field[kInputCapacity];
  Fill(field, kInputCapacity, defaultText != nullptr ? defaultText : "");
  int32_t closedBy = 0;
  Dialog_ShowInput(caption, message, field, kInputCapacity, KeepAnswer, &closedBy, true);
  return DialogAnswer{closedBy != 0, field};
}
