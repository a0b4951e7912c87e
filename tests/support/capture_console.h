// Test helper: collects what the engine prints through the main console while an
// instance is alive.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/platform/console.h"

class CaptureConsole : public tagIConsole {
 public:
  CaptureConsole() : m_previous(g_Console) { g_Console = this; }
  ~CaptureConsole() override { g_Console = m_previous; }
  CaptureConsole(const CaptureConsole&) = delete;
  CaptureConsole& operator=(const CaptureConsole&) = delete;

  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text += buffer;
    calls.emplace_back(buffer);
  }

  std::string text;
  std::vector<std::string> calls;  // one entry per Output call

 private:
  tagIConsole* m_previous;
};
