// Bytecode as text, one line per instruction:
//   "[offset] word : bytes (padded to 25) mnemonic+suffixes (padded to 10) operand\n"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class VMBuffer;
class tagIConsole;

// Writes the instruction at offset of code (size bytes) to the console and
// returns the offset of the next one.
int32_t VM_Disassemble(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console);
void VM_DisassembleAll(const VMBuffer* buffer, tagIConsole* console);
// The line of one instruction (what VM_Disassemble writes).
std::string VM_DisassembleLine(const uint8_t* code, int32_t size, int32_t offset, int32_t* next);
