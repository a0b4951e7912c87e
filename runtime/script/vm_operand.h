// Data-type and opcode tables of the bytecode for the rest of the runtime: the
// load-time walkers, the disassembler and error reports.
#pragma once

#include <cstdint>

// Inline operand bytes of a 4-bit data type as the load-time walkers count them:
// 8, 4, 4, 8, 4, 4, 4 for types 0-6, 0 from type 7 on.
int VM_OperandSize(int type);
// The slot sizes of the bytecode format, which the swap form of pop counts in
// 4-byte words: 8, 4, 4, 8, 4, 16, 8 for types 0-6; 0 for the others. (The
// interpreter's own stack keeps every scalar in 8 bytes, a value in 16.)
int VM_TypeSlotSize(int type);
// ".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds", ".~", ".u", ".e"; "" otherwise.
const char* VM_TypeSuffix(int type);
// The mnemonic of an opcode byte; for 0xFF the name of the word's sub-code;
// "unknown" for a byte that is no instruction.
const char* VM_OpcodeName(uint8_t opcode, uint32_t word);
// The last 8-byte entry of a line table whose first u32 (a code byte offset) is
// not above offset; null for a null table or one without a whole entry.
const uint8_t* VM_FindLineEntry(const uint8_t* table, uint32_t tableBytes, uint32_t offset);
