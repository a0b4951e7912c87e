// The bytecode format: instruction words, opcode bytes and their shapes, data
// types with their operand and stack sizes, and the sub-codes of `break`. Header
// only, with no runtime dependencies, so that the data-file tools assemble with
// the very tables the interpreter decodes with.
//
// Instruction word (little-endian, 4-byte aligned):
//   bits 31-24  opcode byte (low 5 bits: handler slot; bit 30: an inline operand
//               follows, its size given by the first type)
//   bits 23-20  second data type (two-type instructions)
//   bits 19-16  first data type
//   bits 15-0   instruction-specific (instance type, immediate, argument count,
//               comparison kind in 11-8, dup counts, break sub-code)
// Branch class (bits 31, 29 set): bits 22-0 are a signed word offset from the
// branch's own byte offset.
#pragma once

#include <cstdint>

namespace vm {

enum Type : uint8_t {
  kTypeDouble = 0,
  kTypeFloat = 1,
  kTypeInt = 2,
  kTypeLong = 3,
  kTypeBool = 4,
  kTypeVar = 5,
  kTypeString = 6,
  kTypeDebugString = 7,
  kTypeDelete = 8,  // pop: no value, the target is deleted
  kTypeUnset = 9,   // pop: no value, the target becomes unset
  kTypeShort = 15,  // immediate in bits 15-0; selects the special forms of pop, ret and dup
};

enum Opcode : uint8_t {
  kOpPush = 0xC0,
  kOpPushNoOperand = 0x80,
  kOpPushLocal = 0xC1,
  kOpPushGlobal = 0xC2,
  kOpPushBuiltin = 0xC3,
  kOpPushImmediate = 0x84,
  kOpPop = 0x45,
  kOpPopNoOperand = 0x05,
  kOpDup = 0x86,
  kOpConv = 0x07,
  kOpMul = 0x08,
  kOpDiv = 0x09,
  kOpRem = 0x0A,
  kOpMod = 0x0B,
  kOpAdd = 0x0C,
  kOpSub = 0x0D,
  kOpAnd = 0x0E,
  kOpOr = 0x0F,
  kOpXor = 0x10,
  kOpNeg = 0x11,
  kOpNot = 0x12,
  kOpShl = 0x13,
  kOpShr = 0x14,
  kOpSet = 0x15,
  kOpBranch = 0xB6,
  kOpBranchTrue = 0xB7,
  kOpBranchFalse = 0xB8,
  kOpCall = 0xD9,
  kOpCallValue = 0x99,
  kOpPushEnv = 0xBA,
  kOpPopEnv = 0xBB,
  kOpRet = 0x9C,
  kOpExit = 0x9D,
  kOpPopz = 0x9E,
  kOpBreak = 0xFF,
};

// `break` sub-codes (bits 15-0).
enum BreakCode : uint16_t {
  kBreakpoint = 0,
  kBreakPushRef = 0xFFF5,
  kBreakIsNullish = 0xFFF6,
  kBreakRestoreARef = 0xFFF7,
  kBreakSaveARef = 0xFFF8,
  kBreakSetStatic = 0xFFF9,
  kBreakIsStaticOk = 0xFFFA,
  kBreakSetOwner = 0xFFFB,
  kBreakPushAC = 0xFFFC,
  kBreakPopAF = 0xFFFD,
  kBreakPushAF = 0xFFFE,
  kBreakCheckIndex = 0xFFFF,
};

// `set` comparison kinds (bits 11-8).
enum Compare : uint8_t { kCmpLess = 1, kCmpLessEqual, kCmpEqual, kCmpNotEqual, kCmpGreaterEqual, kCmpGreater };

// `popenv` bits 23-16 of the early-leave form.
constexpr uint32_t kPopEnvBreakMark = 0xF0;
// `pushenv` bit 23: the target is the value on top of the stack.
constexpr uint32_t kPushEnvValueTarget = 0x800000;
// The debugger's breakpoint word (a break of sub-code 0).
constexpr uint32_t kBreakWord = 0xFFFF0000u;

// Variable reference word (operand of variable pushes and pops).
constexpr uint32_t kRefIdMask = 0x07FFFFFF;        // bits 26-0 (bit 27 is left over by the load-time patch)
constexpr uint32_t kRefForWrite = 1u << 28;
constexpr uint32_t kRefTypeInWord = 1u << 29;      // instance type in bits 15-0 of the instruction
constexpr uint32_t kRefInstanceId = 1u << 30;      // the instance type is an instance id - 100000
constexpr uint32_t kRefNoIndex = 1u << 31;         // no array index was pushed (unless bit 28 is set too)

// Special instance types.
enum InstanceType : int32_t {
  kSelf = -1,
  kOther = -2,
  kAll = -3,
  kNoone = -4,
  kGlobal = -5,
  kBuiltin = -6,
  kLocal = -7,
  kLocalOrSelf = -8,
  kStackTop = -9,
  kKeyed = -10,
  kEnclosingArgument = -13,
  kUnsetTarget = -14,
  kArgument = -15,
  kStatic = -16,
};

inline constexpr uint32_t Word(uint8_t opcode, uint8_t first, uint8_t second, uint16_t low) {
  return uint32_t(opcode) << 24 | uint32_t(second & 0xF) << 20 | uint32_t(first & 0xF) << 16 | low;
}
inline constexpr uint8_t OpcodeOf(uint32_t word) { return uint8_t(word >> 24); }
inline constexpr uint8_t FirstType(uint32_t word) { return uint8_t((word >> 16) & 0xF); }
inline constexpr uint8_t SecondType(uint32_t word) { return uint8_t((word >> 20) & 0xF); }
inline constexpr int32_t Low16(uint32_t word) { return int16_t(uint16_t(word)); }
inline constexpr bool HasOperand(uint32_t word) { return (word & 0x40000000u) != 0; }
inline constexpr bool IsTwoType(uint8_t opcode) { return (opcode & 0x80) == 0; }
// Bits 7 and 5 set: a branch (break, all bits set, is not one).
inline constexpr bool IsBranchShape(uint8_t opcode) { return (opcode & 0xA0) == 0xA0 && opcode != 0xFF; }
// The signed word offset of a branch-class word.
inline constexpr int32_t BranchWords(uint32_t word) { return int32_t(word << 9) >> 9; }

// Inline operand bytes by first type as the interpreter counts them.
inline constexpr uint8_t kOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
// The same as the load-time walkers count them: a debugger text index is 0.
inline constexpr uint8_t kWalkerOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Bytes of a stack item by type. Every item is 8-byte aligned, so 4-byte values
// take a whole 8-byte slot; a value item is a 16-byte RValue.
inline constexpr uint8_t kSlotSize[16] = {8, 8, 8, 8, 8, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 8};
// The slot sizes the bytecode's swap counts are written in (4-byte words): the
// interpreter keeps every scalar in 8 bytes, so the verifier turns a swap's
// counts into its own slots.
inline constexpr uint8_t kFormatSlotSize[16] = {8, 4, 4, 8, 4, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 4};
inline constexpr const char* kTypeSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                                ".~", ".u", "",   "",   "",   "",   "",   ".e"};

inline constexpr uint32_t InstructionSize(uint32_t word) {
  return HasOperand(word) ? 4 + kOperandSize[FirstType(word)] : 4;
}

// One row per opcode byte that exists; anything else is not an instruction.
struct OpcodeInfo {
  uint8_t opcode;
  const char* mnemonic;
};
inline constexpr OpcodeInfo kOpcodes[] = {
    {kOpPush, "push"},          {kOpPushNoOperand, "pushv"}, {kOpPushLocal, "push.l"},   {kOpPushGlobal, "push.g"},
    {kOpPushBuiltin, "push.b"}, {kOpPushImmediate, "push.i"}, {kOpPop, "pop"},           {kOpPopNoOperand, "popv"},
    {kOpDup, "dup"},            {kOpConv, "conv"},           {kOpMul, "mul"},            {kOpDiv, "div"},
    {kOpRem, "rem"},            {kOpMod, "mod"},             {kOpAdd, "add"},            {kOpSub, "sub"},
    {kOpAnd, "and"},            {kOpOr, "or"},               {kOpXor, "xor"},            {kOpNeg, "neg"},
    {kOpNot, "not"},            {kOpShl, "shl"},             {kOpShr, "shr"},            {kOpSet, "set"},
    {kOpBranch, "b"},           {kOpBranchTrue, "bt"},       {kOpBranchFalse, "bf"},     {kOpCall, "call"},
    {kOpCallValue, "call"},    {kOpPushEnv, "pushenv"},     {kOpPopEnv, "popenv"},      {kOpRet, "ret"},
    {kOpExit, "exit"},          {kOpPopz, "popz"},           {kOpBreak, "break"},
};

inline constexpr const char* MnemonicOf(uint8_t opcode) {
  for (const OpcodeInfo& info : kOpcodes) {
    if (info.opcode == opcode) return info.mnemonic;
  }
  return nullptr;
}

struct BreakInfo {
  uint16_t code;
  const char* name;
};
inline constexpr BreakInfo kBreakCodes[] = {
    {kBreakPushRef, "pushref"},      {kBreakIsNullish, "isnullish"}, {kBreakRestoreARef, "restorearef"},
    {kBreakSaveARef, "savearef"},    {kBreakSetStatic, "setstatic"}, {kBreakIsStaticOk, "isstaticok"},
    {kBreakSetOwner, "setowner"},    {kBreakPushAC, "pushac"},       {kBreakPopAF, "popaf"},
    {kBreakPushAF, "pushaf"},        {kBreakCheckIndex, "chkindex"},
};

inline constexpr const char* BreakNameOf(uint16_t code) {
  for (const BreakInfo& info : kBreakCodes) {
    if (info.code == code) return info.name;
  }
  return "break";
}

// pushref operand: bits 31-24 the reference type, 23-0 the index.
inline constexpr int64_t PushRefValue(uint32_t operand) {
  const uint32_t type = operand >> 24;
  const uint32_t tag = type == 0x0E ? 0x04000001u : type == 0x0F ? 0x04000004u : 0x01000000u + type;
  return int64_t(uint64_t(tag) << 32 | (operand & 0xFFFFFF));
}

}  // namespace vm
