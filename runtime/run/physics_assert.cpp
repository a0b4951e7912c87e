#include "runtime/run/physics_assert.h"

#include <cstdio>

#include "runtime/script/code_error.h"

void Run_PhysicsAssertion(const wchar_t* message) {
  if (message == nullptr) message = L"";
  char text[1024];
  if (std::snprintf(text, sizeof text, "%ls", message) < 0) {
    // A character the locale cannot write: the message as plain ASCII instead.
    size_t n = 0;
    for (; message[n] != L'\0' && n + 1 < sizeof text; ++n) {
      text[n] = message[n] > 0 && message[n] < 0x80 ? char(message[n]) : '?';
    }
    text[n] = '\0';
  }
  Code_ErrorText(text);
}

void Run_PhysicsAssertionIgnored(const wchar_t*) {}
