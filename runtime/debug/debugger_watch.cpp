#include "runtime/debug/debugger_watch.h"

#include <cstring>

#include "runtime/debug/debugger_values.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/timing.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_frame.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/variable_ids.h"

namespace {

constexpr const char* kUnableToEvaluate = "Unable to evaluate";
constexpr uint32_t kVariableIdBits = 0x07FFFFFFu;
// A push of a type-7 string (its operand the index in the watch's strings).
constexpr uint32_t kPushDebugString = 0xC0070000u;
// Room for the locals a watch declares when no frame lends it its own.
constexpr int32_t kWatchLocals = 8;
// A watch that runs longer than this (a loop that never ends, say) is given up.
constexpr int64_t kWatchMicroseconds = 1000000;

CInstance* s_watchInstance = nullptr;
int64_t s_watchDeadline = 0;

// Thrown through the interpreter to give a watch up.
struct WatchTimedOut {};

void CheckWatchTime() {
  if (Timing_GetMicroseconds() > s_watchDeadline) throw WatchTimedOut{};
}

// The self and other of a watch run while no script runs: kept for the run.
CInstance* WatchInstance() {
  if (s_watchInstance == nullptr) {
    s_watchInstance = new CInstance(0, 0, 0, 0, false);
    GCRootContainer_Add(s_watchInstance);
  }
  return s_watchInstance;
}

// A word of the code at a byte offset; false when it does not lie inside.
bool PatchWord(std::vector<uint8_t>& code, int64_t offset, uint32_t keepMask, uint32_t value) {
  if (offset < 0 || offset + 4 > int64_t(code.size())) return false;
  uint32_t word;
  std::memcpy(&word, code.data() + offset, 4);
  word = (word & keepMask) | (value & ~keepMask);
  std::memcpy(code.data() + offset, &word, 4);
  return true;
}

// The debugger's state around a run of its own code: no stepping, no
// breakpoints and no servicing of the link from inside it; the debug loop runs
// it, watching the time it takes.
class OwnRunScope {
 public:
  explicit OwnRunScope(const std::vector<std::string>& strings)
      : m_step(g_VMStepRequest),
        m_breakpoint(g_VMBreakpointHook),
        m_service(g_VMDebuggerServiceHook),
        m_attached(g_VMDebuggerAttached) {
    g_VMStepRequest.kind = kVMStepNone;
    g_VMBreakpointHook = nullptr;
    g_VMDebuggerServiceHook = CheckWatchTime;
    g_VMDebuggerAttached = true;
    s_watchDeadline = Timing_GetMicroseconds() + kWatchMicroseconds;
    m_texts.reserve(strings.size());
    for (const std::string& s : strings) m_texts.push_back(s.c_str());
    g_VMDebugStrings = m_texts.data();
    g_VMDebugStringCount = int32_t(m_texts.size());
  }
  ~OwnRunScope() {
    g_VMDebugStrings = nullptr;
    g_VMDebugStringCount = 0;
    g_VMDebuggerAttached = m_attached;
    g_VMDebuggerServiceHook = m_service;
    g_VMBreakpointHook = m_breakpoint;
    g_VMStepRequest = m_step;
  }
  OwnRunScope(const OwnRunScope&) = delete;
  OwnRunScope& operator=(const OwnRunScope&) = delete;

 private:
  VMStepRequest m_step;
  VMBreakpointHook m_breakpoint;
  void (*m_service)();
  bool m_attached;
  std::vector<const char*> m_texts;
};

}  // namespace

bool Debug_EvaluateCode(const uint8_t* code, int32_t size, const std::vector<std::string>& strings, RValue* result) {
  RValue_SetUndefined(result);
  if (code == nullptr || size <= 0) return false;
  auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), kDebugLinkMemoryTag, __LINE__, false));
  if (block == nullptr) return false;
  std::memcpy(block, code, size_t(size));
  CCode* unit = Code_NewBytecodeUnit("watch", new VMBuffer(block, size, kWatchLocals, 0, true), 0);

  VMExec* frame = VM_CurrentFrame();
  CInstance* self = frame != nullptr ? frame->self : WatchInstance();
  CInstance* other = frame != nullptr ? frame->other : WatchInstance();
  QkObjectBase* locals = frame != nullptr ? frame->locals : nullptr;
  const int argc = frame != nullptr ? frame->argc : 0;
  RValue* args = frame != nullptr ? frame->args : nullptr;

  const CodeErrorSwallowScope quiet;
  const OwnRunScope own(strings);
  g_CodeErrorFlag = false;
  bool ran = true;
  try {
    VM_Execute(unit, self, other, result, locals, argc, args);
  } catch (...) {
    ran = false;
  }
  const bool ok = ran && !g_CodeErrorFlag;
  delete unit;
  if (!ok) {
    RValue_Free(result);
    RValue_SetUndefined(result);
  }
  return ok;
}

void Debug_EvaluateWatches(DebugOut& out, DebugRequest& request) {
  Debug_AnswerEach(out, request, request.U32(), [&] {
    const uint32_t id = request.U32();
    request.String();  // the watch's text: the debugger's own bookkeeping
    std::vector<uint8_t> code = request.Bytes(request.U32());
    bool linkable = true;
    for (uint32_t names = request.U32(), n = 0; n < names && !request.AtEnd(); ++n) {
      const std::string name = request.String();
      for (uint32_t refs = request.U32(), r = 0; r < refs && !request.AtEnd(); ++r) {
        const int32_t scope = request.S32();
        const int64_t offset = request.U32();
        const int32_t variable = Variable_FindIdByScope(name.c_str(), scope);
        if (variable < 0 || !PatchWord(code, offset + 4, ~kVariableIdBits, uint32_t(variable))) linkable = false;
      }
    }
    for (uint32_t names = request.U32(), n = 0; n < names && !request.AtEnd(); ++n) {
      const std::string name = request.String();
      int32_t function = -1;
      Function_Find(name.c_str(), &function);
      for (uint32_t refs = request.U32(), r = 0; r < refs && !request.AtEnd(); ++r) {
        if (!PatchWord(code, request.U32(), 0, uint32_t(function))) linkable = false;
      }
    }
    std::vector<std::string> strings;
    for (uint32_t n = request.U32(), k = 0; k < n && !request.AtEnd(); ++k) strings.push_back(request.String());
    for (uint32_t n = request.U32(), k = 0; k < n && !request.AtEnd(); ++k) {
      if (!PatchWord(code, int64_t(request.U32()) - 4, 0, kPushDebugString)) linkable = false;
    }

    RValue result;
    RValue_SetUndefined(&result);
    if (!linkable || !Debug_EvaluateCode(code.data(), int32_t(code.size()), strings, &result)) {
      RValue_Free(&result);
      RValue_SetString(&result, kUnableToEvaluate);
    }
    out.U32(id);
    Debug_WriteValue(&result, out);
    RValue_Free(&result);
  });
}

void Debug_FreeWatchInstance() {
  if (s_watchInstance != nullptr) GCRootContainer_Remove(s_watchInstance);
  s_watchInstance = nullptr;
}
