// The frame of one run of a compiled function: its entry in the script call
// stack (function name and line, which the runtime's warnings and error reports
// name) and the self and other that the builtin and script calls made from it
// use, as a script's calls use its own self and other.
//
//   RValue* kwl_Script_scr_move_basic(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
//     kwl::Frame frame(__func__, self, other);
//     ...
//
// Calls record the line they are made from, so a report points at the statement
// that failed in the game's source.
#pragma once

#include <cstdint>

#include "runtime/script/call_stack.h"

class CInstance;

namespace kwl {

class Frame {
 public:
  Frame(const char* function, CInstance* self, CInstance* other, int line = __builtin_LINE())
      : m_scope(function, line), m_self(self), m_other(other), m_previous(s_current) {
    s_current = this;
  }
  ~Frame() { s_current = m_previous; }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  CInstance* self() const { return m_self; }
  CInstance* other() const { return m_other; }
  // A with loop visits its instances through the frame that runs it.
  void Rebind(CInstance* self, CInstance* other) {
    m_self = self;
    m_other = other;
  }
  static Frame* Current() { return s_current; }

  // The innermost frame's self and other (null outside compiled code).
  static CInstance* Self() { return s_current != nullptr ? s_current->m_self : nullptr; }
  static CInstance* Other() { return s_current != nullptr ? s_current->m_other : nullptr; }
  // Records the line of the statement about to run in the innermost frame.
  static void At(int line) {
    if (s_current != nullptr) s_current->m_scope.SetLine(line);
  }

 private:
  CompiledFrameScope m_scope;
  CInstance* m_self;
  CInstance* m_other;
  Frame* m_previous;
  // Main thread only, like all game code.
  static inline Frame* s_current = nullptr;
};

}  // namespace kwl
