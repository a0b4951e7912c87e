// The native dialogs as the input dialogs use them: the non-modal dialogs of the
// asynchronous requests, answered into the request queue when they close, and
// the modal question and text input of show_question, get_string and
// get_integer. Main thread only.
#pragma once

#include <string>

// Each opens its dialog for the request `id` (replacing what is open) and
// completes the request when it closes: a text input with its field's text (OK)
// or empty (Cancel); a question with "1" (YES) or empty (NO); a message box with
// "OK", or empty when its window was closed; a login with the user name, '#'
// and the password (OK) or empty (Cancel). Without dialogs nothing opens and
// the request waits.
void Dialog_InputAsync(int id, const char* caption, const char* prompt, const char* defaultText);
void Dialog_QuestionAsync(int id, const char* caption, const char* question);
void Dialog_MessageAsync(int id, const char* caption, const char* message);
void Dialog_LoginAsync(int id, const char* userName, const char* password);

// 1 for YES, 0 for NO (and without dialogs).
int Dialog_QuestionModal(const char* caption, const char* text);
// The field's text when the box closes (the default text without dialogs).
std::string Dialog_InputModal(const char* caption, const char* prompt, const char* defaultText);
