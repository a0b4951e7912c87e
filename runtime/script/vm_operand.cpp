/*
 * Answers type and opcode queries from the constant tables in vm_opcodes.h, and searches line
 * tables in place, returning pointers into the caller's bytes.
 */
#include "runtime/script/vm_operand.h"

#include <cstring>

#include "runtime/script/vm_opcodes.h"

int VM_OperandSize(int type) { return vm::kWalkerOperandSize[type & 0xF]; }

// Range-checked rather than masked: type 15 gives 0 although its table entry is 4.
int VM_TypeSlotSize(int type) { return type >= 0 && type <= 6 ? vm::kFormatSlotSize[type] : 0; }

const char* VM_TypeSuffix(int type) { return vm::kTypeSuffix[type & 0xF]; }

const char* VM_OpcodeName(uint8_t opcode, uint32_t word) {
  if (opcode == vm::kOpBreak) return vm::BreakNameOf(uint16_t(word));
  const char* name = vm::MnemonicOf(opcode);
  return name != nullptr ? name : "unknown";
}

const uint8_t* VM_FindLineEntry(const uint8_t* table, uint32_t tableBytes, uint32_t offset) {
  if (table == nullptr) return nullptr;
  const uint8_t* found = nullptr;
  for (uint32_t at = 0; at + 8 <= tableBytes; at += 8) {
    uint32_t entryOffset;
    std::memcpy(&entryOffset, table + at, 4);
    // No early exit, so the last match in table order wins: entries at 0, 8, 20 with offset 12
    // yield the second.
    if (entryOffset <= offset) found = table + at;
  }
  return found;
}
