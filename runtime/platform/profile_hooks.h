// The profiler's entry points as every area below it reaches them (script
// calls, instance geometry, the run loop, drawing): a flag tested before every
// section (the whole cost while the profiler is idle) and the open and close
// operations the profiler installs.
#pragma once

#include <cstdint>

// Sections are being recorded this frame.
extern bool g_ProfilerActive;
// Installed by the profiler; null until then.
extern void (*g_ProfilerPushHook)(int32_t kind, int32_t index);
extern void (*g_ProfilerPopHook)();

enum ProfileKind : int32_t { kProfileBuiltin = 0, kProfileCode = 1, kProfileEngine = 6 };

// Engine sections (kind 6); 14, 17, 18, 19, 22, 23 and 24 are never opened.
enum ProfileEngineSection : int32_t {
  kProfHandleCollision = 0,
  kProfCollisionInstance = 1,
  kProfComputeBoundingBox = 2,
  kProfPreciseCollision = 3,
  kProfHandleStep = 4,
  kProfHandleInstanceMovement = 5,
  kProfPhysicsWorldUpdate = 6,
  kProfUpdateActiveLists = 7,
  kProfHandleAlarm = 8,
  kProfHandleMouse = 9,
  kProfHandleOther = 10,
  kProfParticleUpdate = 11,
  kProfDrawRoom = 12,
  kProfDrawTheRoom = 13,
  kProfSpriteDraw = 15,
  kProfSpriteDrawSimple = 16,
  kProfRoomSpeedSync = 20,
  kProfDoAStep = 21,
  kProfStartFrame = 25,
  kProfEndFrame = 26,
};

// A section that a call opens and its return closes (script calls inside the
// interpreter, which return elsewhere than they were made).
inline void Profiler_OpenSection(int32_t kind, int32_t index) {
  if (g_ProfilerActive && g_ProfilerPushHook != nullptr) g_ProfilerPushHook(kind, index);
}
inline void Profiler_CloseSection() {
  if (g_ProfilerActive && g_ProfilerPopHook != nullptr) g_ProfilerPopHook();
}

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
