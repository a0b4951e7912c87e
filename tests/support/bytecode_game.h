// Test helper: a game whose script 0 runs a compiled unit and whose scripts
// 1, 2, ... run bytecode units given as assembly text, for the tests where
// compiled and interpreted scripts meet.
#pragma once

#include <initializer_list>

#include "tools/builder/builder.h"

namespace testsupport {

struct BytecodeUnit {
  const char* code;      // the unit's name
  const char* assembly;  // its instructions
  const char* script = nullptr;  // the script's name, when it is not the unit's
};

// The compiled unit `compiled` first, then each bytecode unit, each its own script.
inline orvbuild::GameFileBuilder CompiledAndBytecodeGame(const char* compiled,
                                                         std::initializer_list<BytecodeUnit> units) {
  orvbuild::GameFileBuilder b;
  b.add_code(compiled);
  for (const BytecodeUnit& u : units) b.add_bytecode(u.code, u.assembly);
  b.add_script(0, compiled, 0);
  int index = 1;
  for (const BytecodeUnit& u : units) {
    b.add_script(index, u.script != nullptr ? u.script : u.code, index);
    ++index;
  }
  return b;
}

}  // namespace testsupport
