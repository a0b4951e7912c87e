// The native dialogs as the input dialogs use them: the non-modal dialogs of the
// asynchronous requests, answered into the request queue when they close, and
// the modal question and text input of show_question, get_string and
// get_integer. Main thread only.
#pragma once

#include <string>

// Each records the request `id`, marks it open (kDialogOpen) and opens its
// dialog without blocking (replacing what is open); the dialog completes the
// request when it closes: a text input with its field's text (OK) or empty
// (Cancel); a question with "1" (YES) or empty (NO); a message box with "OK", or
// empty when its window was closed; a login with the user name, '#' and the
// password (OK) or empty (Cancel). Without dialogs nothing opens and the request
// waits.
void Dialog_StartGetString(const char* caption, const char* message, const char* defaultText, int id);
void Dialog_StartQuestion(const char* caption, const char* text, int id);
void Dialog_StartLogin(const char* userName, const char* password, int id);
void Dialog_StartMessage(const char* text, const char* caption, int id);

// The request whose dialog was opened last, and its state: kDialogOpen until
// its dialog closes, then 0.
constexpr int kDialogOpen = 3;
int Dialog_PendingId();
int Dialog_PendingState();

// Non-zero for YES, 0 for NO (and without dialogs).
int Dialog_ShowQuestionModal(const char* caption, const char* text);

// The field's text when the box closes (the default text without dialogs), and
// whether it closed with OK.
struct DialogAnswer {
  bool accepted = false;
  std::string text;
};
DialogAnswer Dialog_GetStringModal(const char* caption, const char* message, const char* defaultText);
