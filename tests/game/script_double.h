// Stand-ins for game scripts in scene tests: a row of the script table runs a
// test's function for the life of the double, and the row's own code (or the
// not-built stub) again afterwards. Net messages are recorded by a double of
// the packet scripts: each message is read back, byte by byte, when it is sent.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/kwl/kwl.h"
#include "runtime/script/code_link.h"
#include "runtime/script/script_table.h"

namespace gametest {

class ScriptDouble {
 public:
  ScriptDouble(const char* row, CompiledScriptFn function) {
    const int32_t index = Script_FindIndex(row);
    CScript* script = index >= 0 ? Script_Get(index) : nullptr;
    if (script == nullptr || script->m_row == nullptr) {
      ADD_FAILURE() << "no script row " << row;
      return;
    }
    m_row = script->m_row;
    m_saved = m_row->function;
    m_row->function = reinterpret_cast<CompiledFn>(function);
  }
  ~ScriptDouble() {
    if (m_row != nullptr) m_row->function = m_saved;
  }
  ScriptDouble(const ScriptDouble&) = delete;
  ScriptDouble& operator=(const ScriptDouble&) = delete;

 private:
  ScriptTableRow* m_row = nullptr;
  CompiledFn m_saved = nullptr;
};

// What the game sent to the match server over the reliable channel, and the
// order of the calls that a test watches (hurts, win checks, messages).
struct NetRecord {
  std::vector<std::vector<int>> messages;  // each: the bytes, flag and id first
  std::vector<std::string> calls;
};
NetRecord& Recorded();

// Records messages built with the packet script and sent by the send script.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();

 private:
  ScriptDouble m_packet, m_send;
};

// A little-endian u16 as the two bytes of a message.
inline std::vector<int> U16(int v) { return {v & 0xFF, (v >> 8) & 0xFF}; }

}  // namespace gametest
