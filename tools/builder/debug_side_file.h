// The debug side file written beside a data file ("<name>.qkdebug"): the line
// tables of the bytecode that carries `.line` directives, in a DBGI chunk
// (u32 count n, n u32 entry numbers by code index, u32 count m, m u32 file
// offsets of the entries; each entry u32 word count, then {byte offset, line}
// pairs).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "tools/builder/bytecode_assembler.h"

namespace orvbuild {

// Empty when no code has a line table.
std::vector<uint8_t> WriteDebugSideFile(const std::map<int, Assembly>& assembled, int codeCount);

}  // namespace orvbuild
