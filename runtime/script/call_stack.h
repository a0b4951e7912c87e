// The light call stack that compiled script functions keep so that error reports
// can say where an error happened. Each compiled function pushes a frame living
// in its own storage on entry and pops it on every exit (exceptions included).
#pragma once

#include <cstdint>

struct CompiledFrame {
  CompiledFrame* previous;  // the caller's frame, or null
  const char* name;         // the function's table name (a literal of the compiled code)
  int32_t line;             // line of the statement being run; negative: no line
};

// The head (innermost frame). Compiled code owns it and hands its address to
// the runtime at link time; until then the runtime's own head is used.
extern CompiledFrame** g_CompiledStackHead;
void CallStack_SetHead(CompiledFrame** head);

inline CompiledFrame* CallStack_Top() { return *g_CompiledStackHead; }
inline void CallStack_Push(CompiledFrame* frame, const char* name, int32_t line) {
  frame->previous = *g_CompiledStackHead;
  frame->name = name;
  frame->line = line;
  *g_CompiledStackHead = frame;
}
inline void CallStack_Pop(CompiledFrame* frame) { *g_CompiledStackHead = frame->previous; }

// Push on construction, pop on destruction: the prologue and epilogue of a
// compiled function (the pop also runs while an exception unwinds).
class CompiledFrameScope {
 public:
  CompiledFrameScope(const char* name, int32_t line) { CallStack_Push(&m_frame, name, line); }
  ~CompiledFrameScope() { CallStack_Pop(&m_frame); }
  CompiledFrameScope(const CompiledFrameScope&) = delete;
  CompiledFrameScope& operator=(const CompiledFrameScope&) = delete;
  void SetLine(int32_t line) { m_frame.line = line; }

 private:
  CompiledFrame m_frame;
};

// The report entries, innermost first: "%s (line %d)", or the bare name when
// the line is negative. Each entry is a Memory_StrDup copy; *count receives the
// number. The array itself comes from the memory manager (null when empty).
char** CallStack_GetEntries(int32_t* count);
// The call-stack text of error objects' "callstack" members: empty in this system.
const char* VM_GetCallstackText();
