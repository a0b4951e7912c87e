/*
 * Decodes bytecode into text one instruction at a time. VM_DisassembleLine builds the line and
 * reports where the next instruction starts, VM_Disassemble prints it, and VM_DisassembleAll feeds
 * that offset back in until the buffer ends. Names come from the function, variable and string
 * tables, so those must be loaded for a readable dump.
 */
#include "runtime/script/vm_disassemble.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_operand.h"

using namespace vm;

namespace {

// Copies instead of casting, since an 8-byte operand may follow the 4-byte word at an address not
// aligned for it.
template <class T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void PadTo(std::string* text, size_t column) {
  if (text->size() < column) text->append(column - text->size(), ' ');
}

}  // namespace

std::string VM_DisassembleLine(const uint8_t* code, int32_t size, int32_t offset, int32_t* next) {
  char buffer[512];
  // The word is read whole before any bounds check, so the caller must ensure offset + 4 <= size.
  const uint32_t word = Read<uint32_t>(code + offset);
  const uint8_t op = OpcodeOf(word);
  int32_t length = int32_t(InstructionSize(word));
  // An instruction cut off by the end of the code shows only the bytes that exist.
  if (offset + length > size) length = size - offset;
  std::snprintf(buffer, sizeof buffer, "[%08x] %08x : ", uint32_t(offset), word);
  std::string line = buffer;

  std::string bytes;
  for (int32_t k = 0; k < length; ++k) {
    std::snprintf(buffer, sizeof buffer, "%02x", code[offset + k]);
    bytes += buffer;
  }
  // A word with an 8-byte operand is 12 bytes, or 24 hex digits, which still leaves one space.
  PadTo(&bytes, 25);
  line += bytes;

  std::string mnemonic = VM_OpcodeName(op, word);
  size_t width = mnemonic.size();
  const bool branch = IsBranchShape(op);
  // Branches and breaks get no type suffix.
  if (op != kOpBreak && !branch) {
    mnemonic += VM_TypeSuffix(FirstType(word));
    width += 2;
    if (IsTwoType(op)) {
      mnemonic += VM_TypeSuffix(SecondType(word));
      width += 2;
    }
  }
  line += mnemonic;
  // Each suffix counts as two columns: a four-letter mnemonic with two suffixes has width 8 and
  // gets 2 spaces.
  if (width < 10) line.append(10 - width, ' ');

  const uint8_t* operand = code + offset + 4;
  // Of the break sub-codes only pushref carries an operand.
  const bool present = HasOperand(word) && offset + 4 + int32_t(kOperandSize[FirstType(word)]) <= size &&
                       (op != kOpBreak || uint16_t(word) == kBreakPushRef);
  // The value sits in the low 16 bits of the word, so no operand is read.
  if (op == kOpPushImmediate) {
    std::snprintf(buffer, sizeof buffer, "%d", Low16(word));
    line += buffer;
  } else if (present) {
    switch (FirstType(word)) {
      case kTypeDouble:
        std::snprintf(buffer, sizeof buffer, "%f", Read<double>(operand));
        break;
      case kTypeFloat:
        std::snprintf(buffer, sizeof buffer, "%f", double(Read<float>(operand)));
        break;
      case kTypeInt: {
        const int32_t v = Read<int32_t>(operand);
        // A call operand above 99999, or one without a registry entry, is printed as a plain
        // number.
        const BuiltinFunction* entry = op == kOpCall && v <= 99999 ? Function_GetEntry(v) : nullptr;
        if (entry != nullptr) {
          std::snprintf(buffer, sizeof buffer, "%s", entry->name);
        } else {
          std::snprintf(buffer, sizeof buffer, "%d", v);
        }
        break;
      }
      case kTypeLong:
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(Read<int64_t>(operand)));
        break;
      case kTypeBool:
        std::snprintf(buffer, sizeof buffer, "%s", Read<uint32_t>(operand) != 0 ? "true" : "false");
        break;
      case kTypeVar: {
        const uint32_t ref = Read<uint32_t>(operand);
        if ((ref & kRefTypeInWord) != 0) {
          std::snprintf(buffer, sizeof buffer, "$%s$", Variable_GetName(int32_t(ref & kRefIdMask)));
        } else {
          std::snprintf(buffer, sizeof buffer, "$unknown$");
        }
        break;
      }
      case kTypeString:
      case kTypeDebugString: {
        const int32_t index = Read<int32_t>(operand);
        // Debugger strings are bounds-checked here against the installed count; a null text prints
        // as an empty pair of quotes.
        const char* text = FirstType(word) == kTypeString                          ? GameData_GetString(index)
                           : index >= 0 && index < g_VMDebugStringCount ? g_VMDebugStrings[index]
                                                                        : nullptr;
        std::snprintf(buffer, sizeof buffer, "\"%s\"", text != nullptr ? text : "");
        break;
      }
      default:
        std::snprintf(buffer, sizeof buffer, "%d", Low16(word));
        break;
    }
    line += buffer;
  } else if (FirstType(word) == kTypeShort && HasOperand(word) && !branch && op != kOpBreak) {
    std::snprintf(buffer, sizeof buffer, "%d", Low16(word));
    line += buffer;
  } else if (branch) {
    // The distance counts 4-byte words from the branch itself: at offset 0x40, a distance of -4
    // gives 0x30.
    std::snprintf(buffer, sizeof buffer, "0x%08x", uint32_t(offset + 4 * BranchWords(word)));
    line += buffer;
  }
  line += "\n";
  // The step is never zero or negative, so a walk over the code always ends.
  if (next != nullptr) *next = offset + (length > 0 ? length : 4);
  return line;
}

int32_t VM_Disassemble(const uint8_t* code, int32_t size, int32_t offset, tagIConsole* console) {
  int32_t next = offset + 4;
  const std::string line = VM_DisassembleLine(code, size, offset, &next);
  if (console != nullptr) console->Output("%s", line.c_str());
  return next;
}

void VM_DisassembleAll(const VMBuffer* buffer, tagIConsole* console) {
  if (buffer == nullptr || buffer->m_code == nullptr) return;
  // A tail shorter than one word is skipped, which keeps the read of the instruction word inside
  // the buffer.
  for (int32_t at = 0; at + 4 <= buffer->m_size;) at = VM_Disassemble(buffer->m_code, buffer->m_size, at, console);
}
