#include "runtime/debug/debugger_feed.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/debug/debug_console_hook.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/platform/console.h"
#include "runtime/platform/debug_frame_figures.h"

namespace {

constexpr int32_t kMaxEvents = 4096;
constexpr size_t kFrameRateSamples = 128;
constexpr size_t kConsoleTextMax = 32766;

struct DebugEvent {
  int32_t kind;
  std::string text;
};

struct Feed {
  std::vector<DebugEvent> events;
  bool eventsOverflowed = false;
  std::vector<float> frameRates;  // reserved on first use, at most 128
  std::string consoleText;
};

Feed s_feed;
std::mutex s_consoleMutex;  // guards the console text
void CaptureConsoleText(const char* text) {
  if (Debug_IsConnected() && text != nullptr) Debug_AppendConsoleText(text);
}

// The game's course, as the run loop names it.
constexpr const char* kGameEventTexts[] = {"Room switch from ", "Save game", "Load game", "Game restarted"};

}  // namespace

void Debug_AddEvent(int32_t kind, const char* format, ...) {
  if (int32_t(s_feed.events.size()) >= kMaxEvents) {
    s_feed.eventsOverflowed = true;
    return;
  }
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[sizeof text - 1] = '\0';
  if (s_feed.events.capacity() == 0) s_feed.events.reserve(64);
  s_feed.events.push_back(DebugEvent{kind, text});
}

void Debug_PostText(int kind, const char* text) { Debug_AddEvent(kind, "%s", text != nullptr ? text : ""); }

int Debug_EventKindOf(const char* text) {
  if (text == nullptr) return kDebugEventMessage;
  for (const char* game : kGameEventTexts) {
    if (std::strncmp(text, game, std::strlen(game)) == 0) return kDebugEventGame;
  }
  return kDebugEventMessage;
}

int32_t Debug_EventCount() { return int32_t(s_feed.events.size()); }
int32_t Debug_EventKind(int32_t index) { return s_feed.events[size_t(index)].kind; }
const char* Debug_EventText(int32_t index) { return s_feed.events[size_t(index)].text.c_str(); }
bool Debug_EventsOverflowed() { return s_feed.eventsOverflowed; }
void Debug_ClearEvents() {
  s_feed.events.clear();
  s_feed.eventsOverflowed = false;
}

void Debug_SampleFrameRate() {
  if (s_feed.frameRates.capacity() == 0) s_feed.frameRates.reserve(kFrameRateSamples);
  if (s_feed.frameRates.size() >= kFrameRateSamples) return;
  // The real frame rate of the last ended frame, as fps_real reads it.
  s_feed.frameRates.push_back(OverlayFrameRate);
}

int32_t Debug_FrameRateSamples(float* out, int32_t capacity) {
  const int32_t count = std::min(int32_t(s_feed.frameRates.size()), capacity);
  for (int32_t i = 0; i < count; ++i) out[i] = s_feed.frameRates[size_t(i)];
  return count;
}
void Debug_ClearFrameRateSamples() { s_feed.frameRates.clear(); }

void Debug_AppendConsoleText(const char* text) {
  const size_t length = std::strlen(text);
  const std::lock_guard<std::mutex> lock(s_consoleMutex);
  if (s_feed.consoleText.size() + length > kConsoleTextMax) return;
  s_feed.consoleText.append(text, length);
}

std::string Debug_ConsoleText() {
  const std::lock_guard<std::mutex> lock(s_consoleMutex);
  return s_feed.consoleText;
}

void Debug_ClearConsoleText() {
  const std::lock_guard<std::mutex> lock(s_consoleMutex);
  s_feed.consoleText.clear();
}

std::string Debug_TakeConsoleText() {
  const std::lock_guard<std::mutex> lock(s_consoleMutex);
  std::string text;
  text.swap(s_feed.consoleText);
  return text;
}

void Debug_HookConsole() { DebugConsole_Listen(CaptureConsoleText); }

void Debug_ResetFeed() {
  Feed none;
  const std::lock_guard<std::mutex> lock(s_consoleMutex);
  std::swap(s_feed, none);
}
