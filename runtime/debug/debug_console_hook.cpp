#include "runtime/debug/debug_console_hook.h"

#include <array>
#include <atomic>

namespace {

// The overlay's log and the debugger's feed; consoles print from any thread,
// so the list only grows, slot by slot.
std::array<std::atomic<ConsoleLogHook>, 4> s_listeners{};
std::atomic<ConsoleLogHook> s_previous{nullptr};
// A hook put in after ours that hands the text back to ours would loop.
thread_local bool t_inHook = false;

void Hook(const char* text) {
  if (t_inHook) return;
  t_inHook = true;
  struct Leave {
    ~Leave() { t_inHook = false; }
  } leave;
  if (ConsoleLogHook previous = s_previous.load()) previous(text);
  for (const auto& slot : s_listeners)
    if (ConsoleLogHook listener = slot.load()) listener(text);
}

}  // namespace

void DebugConsole_Listen(ConsoleLogHook listener) {
  for (auto& slot : s_listeners) {
    ConsoleLogHook there = slot.load();
    if (there == listener) break;
    if (there == nullptr) {
      slot.store(listener);
      break;
    }
  }
  if (g_ConsoleLogHook == Hook) return;
  s_previous.store(g_ConsoleLogHook);
  g_ConsoleLogHook = Hook;
}
