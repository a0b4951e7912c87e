// The profiler's entry points as the script runtime and the run loop reach
// them: a flag tested before every section (the whole cost while the profiler
// is idle) and the open and close operations the profiler installs.
#pragma once

#include <cstdint>

// Sections are being recorded this frame.
extern bool g_ProfilerActive;
// Installed by the profiler; null until then.
extern void (*g_ProfilerPushHook)(int32_t kind, int32_t index);
extern void (*g_ProfilerPopHook)();

enum ProfileKind : int32_t { kProfileBuiltin = 0, kProfileCode = 1, kProfileEngine = 6 };

// Engine sections (kind 6).
enum ProfileEngineSection : int32_t {
  kProfHandleCollision = 0,
  kProfHandleStep = 4,
  kProfHandleInstanceMovement = 5,
  kProfHandleAlarm = 8,
  kProfHandleMouse = 9,
  kProfParticleUpdate = 11,
  kProfDrawRoom = 12,
  kProfRoomSpeedSync = 20,
  kProfDoAStep = 21,
  kProfStartFrame = 25,
  kProfEndFrame = 26,
};

// Opens a section for a scope when the profiler is recording; closes it on
// the way out, exceptions included.
class ProfileScope {
 public:
  ProfileScope(int32_t kind, int32_t index) : m_open(g_ProfilerActive && g_ProfilerPushHook != nullptr) {
    if (m_open) g_ProfilerPushHook(kind, index);
  }
  ~ProfileScope() {
    // A pause in between leaves the section open; the next frame empties the stack.
    if (m_open && g_ProfilerActive) g_ProfilerPopHook();
  }
  ProfileScope(const ProfileScope&) = delete;
  ProfileScope& operator=(const ProfileScope&) = delete;

 private:
  bool m_open;
};
