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

int IdOf(void* user) { return int(reinterpret_cast<intptr_t>(user)); }
void* UserOf(int id) { return reinterpret_cast<void*>(intptr_t(id)); }

void InputClosed(void* user, int32_t result) {
  InputQuery_Complete(IdOf(user), result == 1 ? 1 : 0, result == 1 ? s_input : "");
}

void QuestionClosed(void* user, int32_t result) {
  InputQuery_Complete(IdOf(user), result == 1 ? 1 : 0, result == 1 ? "1" : "");
}

// A box closed by its window's close button answers too (status 0): the
// requests behind it would otherwise never be shown.
void MessageClosed(void* user, int32_t result) {
  InputQuery_Complete(IdOf(user), result == 1 ? 1 : 0, result == 1 ? "OK" : "");
}

void LoginClosed(void* user, int32_t result) {
  if (result != 1) {
    InputQuery_Complete(IdOf(user), 0, "");
    return;
  }
  const size_t n = std::strlen(s_userName);
  std::string answer(s_userName);
  answer += '#';
  // The whole answer fits the 1024 bytes of a login's text.
  const size_t room = n < 1023 ? 1023 - n : 0;
  answer.append(s_password, std::min(std::strlen(s_password), room));
  InputQuery_CompleteLogin(IdOf(user), int32_t(n), answer.c_str());
}

void KeepAnswer(void* user, int32_t result) { *static_cast<int32_t*>(user) = result; }

}  // namespace

void Dialog_InputAsync(int id, const char* caption, const char* prompt, const char* defaultText) {
  Fill(s_input, kInputCapacity, defaultText);
  Dialog_ShowInput(caption, prompt, s_input, kInputCapacity, InputClosed, UserOf(id), false);
}

void Dialog_QuestionAsync(int id, const char* caption, const char* question) {
  Dialog_ShowQuestion(caption, question, QuestionClosed, UserOf(id), false);
}

void Dialog_MessageAsync(int id, const char* caption, const char* message) {
  Dialog_ShowMessage(caption, message, MessageClosed, UserOf(id), false);
}

void Dialog_LoginAsync(int id, const char* userName, const char* password) {
  Fill(s_userName, kLoginCapacity, userName);
  Fill(s_password, kLoginCapacity, password);
  Dialog_ShowLogin(s_userName, kLoginCapacity, s_password, kLoginCapacity, LoginClosed, UserOf(id));
}

int Dialog_QuestionModal(const char* caption, const char* text) {
  int32_t answer = 0;
  Dialog_ShowQuestion(caption, text, KeepAnswer, &answer, true);
  return answer == 1 ? 1 : 0;
}

std::string Dialog_InputModal(const char* caption, const char* prompt, const char* defaultText) {
  // Its own field: an open asynchronous input keeps its text underneath.
  static char field[kInputCapacity];
  Fill(field, kInputCapacity, defaultText);
  int32_t closedBy = 0;
  Dialog_ShowInput(caption, prompt, field, kInputCapacity, KeepAnswer, &closedBy, true);
  return field;
}
