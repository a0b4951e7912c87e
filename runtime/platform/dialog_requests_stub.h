// The window object's non-modal dialogs for asynchronous input requests, and the
// modal question and text-input boxes. Stub until the native dialogs land: no
// dialog window is drawn, so an asynchronous request stays pending, a modal
// question answers no and a modal text input answers its default text.
#pragma once

#include <string>

void Dialog_InputAsync(int id, const char* caption, const char* prompt, const char* defaultText);
void Dialog_QuestionAsync(int id, const char* caption, const char* question);
void Dialog_MessageAsync(int id, const char* caption, const char* message);
void Dialog_LoginAsync(int id, const char* userName, const char* password);

// 1 for yes, 0 for no.
int Dialog_QuestionModal(const char* caption, const char* text);
// The field's text when the box closes.
std::string Dialog_InputModal(const char* caption, const char* prompt, const char* defaultText);
