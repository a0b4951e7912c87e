// The log window's text: one buffer for the process, guarded by
// "g_ImGuiTextMutex" (the console prints from any thread), kept within
// OverlayLogMaxBytes by dropping whole lines from its front.
#include "runtime/debug/overlay/windows/log_text_buffer.h"
#include "runtime/debug/overlay/windows/log_window.h"

namespace {

std::string& Text() {
  static std::string* text = new std::string();
  return *text;
}

// Past the line break at `at` ("\r\n" and "\n\r" are one break).
const char* SkipBreak(const char* at, const char* end) {
  const char first = *at++;
  if (at < end && (*at == '\r' || *at == '\n') && *at != first) ++at;
  return at;
}

// Drops whole lines from the front until the text fits: up to the first line
// that starts beyond the cut point; nothing when no line does.
void Trim(std::string& text) {
  const int32_t length = int32_t(text.size());
  if (length <= OverlayLogMaxBytes) return;
  const char* start = text.data();
  const char* end = start + text.size();
  const char* cut = start + (length - OverlayLogMaxBytes);
  const char* line = start;
  while (line <= cut) {
    const char* c = line;
    while (c < end && *c != '\n' && *c != '\r') ++c;
    if (c >= end) return;
    line = SkipBreak(c, end);
  }
  text.erase(0, size_t(line - start));
}

}  // namespace

Mutex& LogText_Mutex() {
  static Mutex* mutex = new Mutex("g_ImGuiTextMutex");
  return *mutex;
}

std::string& LogText_Buffer() { return Text(); }

void KwLogWindow_AppendText(const char* text) {
  if (text == nullptr) return;
  MutexGuard guard(LogText_Mutex());
  Text() += text;
  Trim(Text());
}

std::string KwLogWindow_Text() {
  MutexGuard guard(LogText_Mutex());
  return Text();
}

void KwLogWindow_ClearText() {
  MutexGuard guard(LogText_Mutex());
  Text().clear();
}
