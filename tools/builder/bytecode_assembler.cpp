/*
 * Turns assembly text into bytecode words in three steps. AssembleBytecode passes each line to an
 * Assembler, which appends words to the output's code and notes label positions, label uses and
 * the names of variables, functions and strings. Once the last line is in, Finish patches the
 * label uses, so a branch may point forward. Named operands remain incomplete until the caller
 * runs ResolveBytecode, which asks three callbacks for ids and writes them at the recorded
 * offsets. These steps rely on byte offsets into the code, so nothing may be inserted or removed
 * between them.
 */
#include "tools/builder/bytecode_assembler.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "runtime/script/vm_opcodes.h"

namespace orvbuild {

namespace {

using namespace vm;

// A use of a label whose position may not be known yet; Finish looks the label up and patches the
// word at `at`. `line` is kept so that an unknown label is reported where it was used.
struct Fixup {
  uint32_t at;        // byte offset of the word to patch
  uint32_t wordAt;    // the instruction's own offset (branches count from it)
  std::string label;
  bool branch;        // a branch field (else a whole 32-bit offset)
  int line;
};

// Assembles one text into a caller-owned Assembly, which must outlive it. After Line or Finish
// returns false the output holds a partial result, because words may be emitted before an operand
// is found to be bad.
class Assembler {
 public:
  explicit Assembler(Assembly* out) : m_out(out) {}

  bool Line(const std::string& raw, int line);
  bool Finish();
  const std::string& Error() const { return m_error; }

 private:
  // Returns false so that callers can write `return Fail(...)`. A later call replaces the message
  // of an earlier one.
  bool Fail(const std::string& reason) {
    m_error = "line " + std::to_string(m_line) + ": " + reason;
    return false;
  }
  // Byte offset of the next word to be emitted. Instructions are made of whole 32-bit words, so it
  // is a multiple of 4.
  uint32_t Here() const { return uint32_t(m_out->code.size()); }
  // Low byte first. Finish and ResolveBytecode read and write the same words with memcpy in host
  // order, so the two agree on a little-endian host.
  void Emit32(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out->code.push_back(uint8_t(v >> (8 * i)));
  }
  void Emit64(uint64_t v) {
    Emit32(uint32_t(v));
    Emit32(uint32_t(v >> 32));
  }
  bool Number(const std::string& token, int64_t* out);
  bool Value32(const std::string& token, uint32_t wordAt, int32_t* out);  // a number or @label
  bool Reference(const std::string& token, uint32_t* word, uint32_t* ref, std::string* name);
  bool Typed(const std::string& mnemonic, const std::vector<std::string>& args);
  bool Special(const std::string& mnemonic, const std::vector<std::string>& args, bool* handled);
  // Emits the call word and then a zero operand. Here() is taken between the two, so the recorded
  // offset is that of the operand, where ResolveBytecode writes the function's id.
  void Call(const std::string& function, int argc) {
    Emit32(Word(kOpCall, kTypeInt, 0, uint16_t(argc)));
    m_out->functions.push_back({function, Here()});
    Emit32(0);
  }
  void PushConstant(int32_t v) {
    Emit32(Word(kOpPush, kTypeInt, 0, 0));
    Emit32(uint32_t(v));
    Emit32(Word(kOpConv, kTypeInt, kTypeVar, 0));
  }

  Assembly* m_out;
  // Label name to the byte offset of the word that follows it.
  std::map<std::string, uint32_t> m_labels;
  std::vector<Fixup> m_fixups;
  std::string m_error;
  // The source line that Fail names and that new fixups remember.
  int m_line = 0;
};

// Splits a line at spaces, tabs and commas; a ';' outside quotes ends it. A string token keeps a
// quote at both ends, which is how push later tells text from a number. In a string, \n and \t
// become control characters and any other escaped character stands for itself, so \" gives a
// quote. No token is ever empty, so callers may read its first character.
std::vector<std::string> Tokens(const std::string& text, std::string* error) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
      ++i;
      continue;
    }
    if (text[i] == ';') break;
    std::string token;
    if (text[i] == '"') {
      token += '"';
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        if (c == '\\' && i < text.size()) {
          const char e = text[i++];
          token += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          continue;
        }
        if (c == '"') {
          closed = true;
          break;
        }
        token += c;
      }
      if (!closed) *error = "unterminated string";
      token += '"';
    } else {
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ',' && text[i] != ';') token += text[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The position in the table is the type code itself, so the order must match the kType constants.
// "e" is a second spelling for kTypeShort; an unknown suffix gives -1.
int TypeOfSuffix(const std::string& s) {
  static const char* kSuffixes[] = {"d", "f", "i", "l", "b", "v", "s", "ds", "~", "u"};
  for (int t = 0; t < 10; ++t) {
    if (s == kSuffixes[t]) return t;
  }
  return s == "e" ? kTypeShort : -1;
}

// Base 0 lets the prefix decide: 0x10 is 16 and 010 is 8. The whole token must be used up, so 12x
// is refused, and out is then left untouched.
bool Assembler::Number(const std::string& token, int64_t* out) {
  if (token.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(token.c_str(), &end, 0);
  if (end == nullptr || *end != '\0') return false;
  *out = v;
  return true;
}

// For @label the value is 0 for now and a fixup is recorded at `at`, so the caller must emit this
// operand at exactly that offset. A plain number is cut to its low 32 bits.
bool Assembler::Value32(const std::string& token, uint32_t at, int32_t* out) {
  if (!token.empty() && token[0] == '@') {
    m_fixups.push_back({at, at, token.substr(1), false, m_line});
    *out = 0;
    return true;
  }
  int64_t v = 0;
  if (!Number(token, &v)) return Fail("expected a number or @label, found '" + token + "'");
  *out = int32_t(v);
  return true;
}

// <instance>.<name>[flags]: the instance type into the word, the flags into ref.
bool Assembler::Reference(const std::string& token, uint32_t* word, uint32_t* ref, std::string* name) {
  // The instance type is ORed into the low 16 bits of the word, so the caller must pass them as
  // zero and emit the word only after this call.
  std::string text = token;
  std::string flags;
  bool hasFlags = false;
  const size_t open = text.find('[');
  if (open != std::string::npos) {
    if (text.back() != ']') return Fail("bad variable flags in '" + token + "'");
    flags = text.substr(open + 1, text.size() - open - 2);
    text = text.substr(0, open);
    hasFlags = true;
  }
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return Fail("variable reference without its instance: '" + token + "'");
  const std::string instance = text.substr(0, dot);
  *name = text.substr(dot + 1);
  if (name->empty()) return Fail("variable reference without a name: '" + token + "'");
  static const std::map<std::string, int> kInstances = {
      {"self", kSelf},       {"other", kOther},       {"all", kAll},          {"noone", kNoone},
      {"global", kGlobal},   {"builtin", kBuiltin},   {"local", kLocal},      {"localself", kLocalOrSelf},
      {"stacktop", kStackTop}, {"keyed", kKeyed},     {"enclosing", kEnclosingArgument},
      {"unset", kUnsetTarget}, {"arg", kArgument},    {"static", kStatic}};
  *ref = 0;
  // No brackets means no index, [] an indexed read, [w] an indexed write and [wg] a write without
  // index. So self.x gets kRefNoIndex while self.x[] gets no flag here.
  if (!hasFlags) {
    *ref |= kRefNoIndex;
  } else if (flags == "w") {
    *ref |= kRefForWrite;
  } else if (flags == "wg") {
    *ref |= kRefForWrite | kRefNoIndex;
  } else if (!flags.empty()) {
    return Fail("unknown variable flags '" + flags + "'");
  }
  int64_t number = 0;
  // "stack" names no type: the word stays as it is and kRefTypeInWord stays clear.
  if (instance == "stack") return true;
  *ref |= kRefTypeInWord;
  auto named = kInstances.find(instance);
  if (named != kInstances.end()) {
    *word |= uint16_t(int16_t(named->second));
  } else if (Number(instance, &number)) {
    // Instance ids start at 100000 and are stored less that base to fit 16 bits: 100005 becomes 5
    // with kRefInstanceId set. The highest id that passes the range check is 132767.
    if (number >= 100000) {
      *ref |= kRefInstanceId;
      number -= 100000;
    }
    if (number < -32768 || number > 32767) return Fail("instance number out of range: '" + instance + "'");
    *word |= uint16_t(int16_t(number));
  } else {
    return Fail("unknown instance '" + instance + "'");
  }
  return true;
}

// Takes the mnemonics that don't follow the name-plus-type-suffix pattern of Typed. `handled` goes
// false only when the mnemonic is not one of these; on an error it stays true and the result is
// false, so Line must test the result first.
bool Assembler::Special(const std::string& m, const std::vector<std::string>& args, bool* handled) {
  *handled = true;
  static const std::map<std::string, uint16_t> kBreaks = {
      {"isnullish", kBreakIsNullish}, {"restorearef", kBreakRestoreARef}, {"savearef", kBreakSaveARef},
      {"setstatic", kBreakSetStatic}, {"isstaticok", kBreakIsStaticOk},   {"setowner", kBreakSetOwner},
      {"pushac", kBreakPushAC},       {"popaf", kBreakPopAF},             {"pushaf", kBreakPushAF},
      {"chkindex", kBreakCheckIndex}};
  // These need no operand: the sub-code sits in the low half of a single word.
  auto b = kBreaks.find(m);
  if (b != kBreaks.end()) {
    Emit32(Word(kOpBreak, kTypeShort, 0, b->second));
    return true;
  }
  if (m == "break") {
    int64_t code = 0;
    if (args.size() != 1 || !Number(args[0], &code)) return Fail("break needs its sub-code");
    Emit32(Word(kOpBreak, kTypeShort, 0, uint16_t(code)));
    return true;
  }
  if (m == "pushref") {
    Emit32(Word(kOpBreak, kTypeInt, 0, kBreakPushRef));
    // The script form names its target, so the operand is left zero and recorded as a function
    // reference; ResolveBytecode recognises the pushref word before it and marks the id as a
    // script.
    if (args.size() == 2 && args[0] == "script") {
      m_out->functions.push_back({args[1], Here()});
      Emit32(0);
      return true;
    }
    int64_t type = 0, index = 0;
    if (args.size() != 2 || !Number(args[0], &type) || !Number(args[1], &index)) return Fail("pushref needs a type and an index");
    // The type fills the top byte and the index the low 24 bits: `pushref 2 7` gives 0x02000007.
    Emit32(uint32_t(type) << 24 | (uint32_t(index) & 0xFFFFFF));
    return true;
  }
  if (m == ".word") {
    int64_t v = 0;
    if (args.size() != 1 || !Number(args[0], &v)) return Fail(".word needs a number");
    Emit32(uint32_t(v));
    return true;
  }
  if (m == "try") {
    if (args.size() != 2) return Fail("try needs a catch and a finally position (-1 for none)");
    int32_t positions[2];
    for (int k = 0; k < 2; ++k) {
      // Finally first: the hook's arguments are pushed last to first.
      const std::string& arg = args[size_t(1 - k)];
      Emit32(Word(kOpPush, kTypeInt, 0, 0));
      std::string position = arg;
      // A bare name counts as a label, so `try c, f` equals `try @c, @f`. Only -1 passes through
      // as a number, meaning none.
      if (!position.empty() && position[0] != '@' && position != "-1") position = "@" + position;
      // Here() is the offset of the operand emitted on the next line, so the fixup lands on it.
      // Emitting anything in between would make Finish patch the wrong word.
      if (!Value32(position, Here(), &positions[k])) return false;
      Emit32(uint32_t(positions[k]));
      Emit32(Word(kOpConv, kTypeInt, kTypeVar, 0));
    }
    Call("@@try_hook@@", 2);
    // The hook's result is dropped so that the stack is level again.
    Emit32(Word(kOpPopz, kTypeVar, 0, 0));
    return true;
  }
  if (m == "untry" || m == "endfinally") {
    Call(m == "untry" ? "@@try_unhook@@" : "@@finish_finally@@", 0);
    Emit32(Word(kOpPopz, kTypeVar, 0, 0));
    return true;
  }
  if (m == "catch") {
    if (args.size() != 1) return Fail("catch needs the variable to take the value");
    uint32_t word = Word(kOpPop, kTypeVar, kTypeVar, 0);
    uint32_t ref = 0;
    std::string name;
    // Must run before the word is emitted, since it adds the instance type to it. The variable is
    // then recorded at the offset of the ref word, not of the instruction.
    if (!Reference(args[0], &word, &ref, &name)) return false;
    Emit32(word);
    m_out->variables.push_back({name, Here()});
    Emit32(ref);
    Call("@@finish_catch@@", 0);
    Emit32(Word(kOpPopz, kTypeVar, 0, 0));
    return true;
  }
  *handled = false;
  return true;
}

// Handles an instruction made of a name and type suffixes, looked up in kOpcodes. Line calls it
// last, after directives, special forms and branches have been ruled out.
bool Assembler::Typed(const std::string& mnemonic, const std::vector<std::string>& args) {
  // The mnemonic is the longest known name whose remaining parts are exactly the
  // type suffixes its shape takes.
  std::vector<std::string> parts;
  std::stringstream split(mnemonic);
  for (std::string part; std::getline(split, part, '.');) parts.push_back(part);
  // For a.b.c this tries the name a.b.c, then a.b with suffix c, then a with suffixes b and c. A
  // part that is no type suffix rules out only the split being tried.
  for (size_t k = parts.size(); k >= 1; --k) {
    std::string name = parts[0];
    for (size_t j = 1; j < k; ++j) name += "." + parts[j];
    std::vector<int> types;
    bool known = true;
    for (size_t j = k; j < parts.size(); ++j) {
      const int t = TypeOfSuffix(parts[j]);
      if (t < 0) known = false;
      types.push_back(t);
    }
    if (!known) continue;
    for (const OpcodeInfo& info : kOpcodes) {
      if (name != info.mnemonic) continue;
      uint8_t op = info.opcode;
      if (op == kOpCallValue) continue;  // "call" picks its form by type below
      // The suffix count must match the opcode's shape, or the search moves on to the next row.
      // Neg and not are also accepted with a single type, which then serves as the second one too.
      const size_t wanted = IsBranchShape(op) ? 0 : IsTwoType(op) ? 2 : 1;
      const bool oneOperand = op == kOpNeg || op == kOpNot;
      if (types.size() != wanted && !(oneOperand && types.size() == 1)) continue;
      if (IsBranchShape(op) || op == kOpBreak) continue;  // handled elsewhere
      const uint8_t t1 = types.empty() ? 0 : uint8_t(types[0]);
      const uint8_t t2 = types.size() > 1 ? uint8_t(types[1]) : t1;
      // Both call forms share a mnemonic; the variable type selects the one that takes no function
      // name.
      if (op == kOpCall && t1 == kTypeVar) op = kOpCallValue;
      uint32_t word = Word(op, t1, IsTwoType(op) ? t2 : 0, 0);
      const uint32_t at = Here();
      // Checks the operand count and reports a mismatch. In conditions it must come first, so that
      // args[0] is not read when there are no operands.
      auto need = [&](size_t n) { return args.size() == n ? true : Fail(std::string(info.mnemonic) + ": wrong number of operands"); };
      switch (op) {
        case kOpPush: {
          if (!need(1)) return false;
          if (t1 == kTypeVar) {
            uint32_t ref = 0;
            std::string var;
            if (!Reference(args[0], &word, &ref, &var)) return false;
            Emit32(word);
            m_out->variables.push_back({var, Here()});
            Emit32(ref);
            return true;
          }
          // A 16-bit literal lives in the low half of the instruction word and no operand word
          // follows. Larger values are cut: 70000 is stored as 4464.
          if (t1 == kTypeShort) {
            int64_t v = 0;
            if (!Number(args[0], &v)) return Fail("push.e needs a number");
            Emit32(word | uint16_t(int16_t(v)));
            return true;
          }
          // From here on the value follows in words of its own, so the instruction goes out first
          // and Here() then gives the operand's offset.
          Emit32(word);
          int64_t v = 0;
          switch (t1) {
            case kTypeDouble:
            case kTypeFloat: {
              char* end = nullptr;
              const double d = std::strtod(args[0].c_str(), &end);
              if (end == nullptr || *end != '\0') return Fail("expected a number, found '" + args[0] + "'");
              if (t1 == kTypeDouble) {
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                Emit64(bits);
              } else {
                // The text is parsed as a double and narrowed, so the operand takes one word
                // instead of two.
                const float f = float(d);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                Emit32(bits);
              }
              return true;
            }
            case kTypeInt: {
              int32_t value = 0;
              // With @label the pushed value is the label's byte offset in the code, filled in by
              // Finish, not a relative distance as in a branch.
              if (!Value32(args[0], Here(), &value)) return false;
              Emit32(uint32_t(value));
              return true;
            }
            case kTypeLong:
              if (!Number(args[0], &v)) return Fail("expected a number, found '" + args[0] + "'");
              Emit64(uint64_t(v));
              return true;
            case kTypeBool:
              Emit32(args[0] == "true" || args[0] == "1" ? 1u : 0u);
              return true;
            case kTypeString:
            case kTypeDebugString:
              if (args[0].size() >= 2 && args[0].front() == '"') {
                // The outer quotes kept by Tokens are removed here. The operand stays zero until
                // ResolveBytecode writes the string's id.
                m_out->strings.push_back({args[0].substr(1, args[0].size() - 2), Here()});
                Emit32(0);
                return true;
              }
              // #12 writes 12 as the operand directly; nothing is recorded, so ResolveBytecode
              // leaves it alone.
              if (args[0][0] == '#' && Number(args[0].substr(1), &v)) {
                Emit32(uint32_t(v));
                return true;
              }
              return Fail("expected a string, found '" + args[0] + "'");
            default:
              return Fail("push of a type without a value");
          }
        }
        case kOpPushNoOperand:
        case kOpPushImmediate: {
          int64_t v = 0;
          if (!need(1) || !Number(args[0], &v)) return Fail("expected a 16-bit number");
          Emit32(word | uint16_t(int16_t(v)));
          return true;
        }
        case kOpPushLocal:
        case kOpPushGlobal:
        case kOpPushBuiltin:
        case kOpPop: {
          // A pop of the short type is a swap and has no variable. Its two counts go in the low
          // two bytes, each cut to 8 bits: `2 1` gives 0x0102 in the low half.
          if (op == kOpPop && t1 == kTypeShort) {
            int64_t k2 = 0, m2 = 0;
            if (!need(2) || !Number(args[0], &k2) || !Number(args[1], &m2)) return Fail("swap needs two word counts");
            Emit32(word | uint32_t(uint8_t(int8_t(k2))) | uint32_t(uint8_t(int8_t(m2))) << 8);
            return true;
          }
          if (!need(1)) return false;
          uint32_t ref = 0;
          std::string var;
          if (!Reference(args[0], &word, &ref, &var)) return false;
          Emit32(word);
          m_out->variables.push_back({var, Here()});
          Emit32(ref);
          return true;
        }
        case kOpPopNoOperand: {
          int64_t k2 = 0, m2 = 0;
          if (!need(2) || !Number(args[0], &k2) || !Number(args[1], &m2)) return Fail("swap needs two word counts");
          Emit32(word | uint32_t(uint8_t(int8_t(k2))) | uint32_t(uint8_t(int8_t(m2))) << 8);
          return true;
        }
        case kOpDup: {
          int64_t a = 0, b = 0;
          // Bit 15 marks the swap form, with the second count in bits 11 to 14 and the first in
          // the low 11 bits: `swap 2 3` gives 0x9802 in the low half.
          if (args.size() == 3 && args[0] == "swap" && Number(args[1], &a) && Number(args[2], &b)) {
            Emit32(word | 0x8000u | uint32_t(b & 0xF) << 11 | uint32_t(a & 0x7FF));
            return true;
          }
          if (!need(1) || !Number(args[0], &a)) return Fail("dup needs its count");
          // The count is limited to 15 bits so that it can't set bit 15 and turn into the swap
          // form.
          Emit32(word | uint32_t(a & 0x7FFF));
          return true;
        }
        case kOpSet: {
          static const std::map<std::string, int> kKinds = {{"lt", kCmpLess},         {"le", kCmpLessEqual},
                                                            {"eq", kCmpEqual},        {"ne", kCmpNotEqual},
                                                            {"ge", kCmpGreaterEqual}, {"gt", kCmpGreater}};
          auto kind = args.size() == 1 ? kKinds.find(args[0]) : kKinds.end();
          if (kind == kKinds.end()) return Fail("set needs lt, le, eq, ne, ge or gt");
          // The comparison goes in from bit 8 up, leaving the low byte zero.
          Emit32(word | uint32_t(kind->second) << 8);
          return true;
        }
        case kOpCall: {
          int64_t argc = 0;
          if (!need(2) || !Number(args[1], &argc)) return Fail("call needs a function and an argument count");
          word |= uint16_t(argc);
          Emit32(word);
          int64_t index = 0;
          // #index is written as it stands; a name is recorded for ResolveBytecode with a zero
          // operand. The argument count is already in the low half of the call word.
          if (args[0][0] == '#' && Number(args[0].substr(1), &index)) {
            Emit32(uint32_t(index));
          } else {
            m_out->functions.push_back({args[0], Here()});
            Emit32(0);
          }
          return true;
        }
        case kOpCallValue: {
          int64_t argc = 0;
          if (!need(1) || !Number(args[0], &argc)) return Fail("call.v needs an argument count");
          Emit32(word | uint16_t(argc));
          return true;
        }
        default:
          if (!args.empty()) return Fail(std::string(info.mnemonic) + " takes no operand");
          (void)at;
          Emit32(word);
          return true;
      }
    }
  }
  return Fail("unknown instruction '" + mnemonic + "'");
}

// Assembles one source line: first any labels, then a directive or an instruction. A blank line,
// or one with only labels or a comment, succeeds and emits nothing.
bool Assembler::Line(const std::string& raw, int line) {
  m_line = line;
  std::string error;
  std::vector<std::string> tokens = Tokens(raw, &error);
  if (!error.empty()) return Fail(error);
  // Several labels may stand before one instruction and then share its offset. A label after the
  // last instruction marks the end of the code.
  while (!tokens.empty() && tokens[0].size() > 1 && tokens[0].back() == ':') {
    const std::string label = tokens[0].substr(0, tokens[0].size() - 1);
    if (m_labels.count(label)) return Fail("label '" + label + "' defined twice");
    m_labels[label] = Here();
    tokens.erase(tokens.begin());
  }
  if (tokens.empty()) return true;
  const std::string m = tokens[0];
  std::vector<std::string> args(tokens.begin() + 1, tokens.end());
  // Sets a property of the whole text and emits no code, so it may stand on any line; if repeated,
  // the last one counts.
  if (m == ".locals" || m == ".args" || m == ".flags") {
    int64_t v = 0;
    if (args.size() != 1 || !Number(args[0], &v) || v < 0) return Fail(m + " needs a count");
    (m == ".locals" ? m_out->locals : m == ".args" ? m_out->args : m_out->flags) = int32_t(v);
    return true;
  }
  if (m == ".line") {
    int64_t v = 0;
    if (args.size() != 1 || !Number(args[0], &v) || v < 0 || v > INT32_MAX) return Fail(".line needs a line number");
    // A second line at one offset replaces the first: no instruction lies between them.
    if (!m_out->lines.empty() && m_out->lines.back().first == Here()) m_out->lines.pop_back();
    // Code only grows and equal offsets are replaced, so the entries stay in strictly ascending
    // offset order.
    m_out->lines.emplace_back(Here(), int32_t(v));
    return true;
  }
  bool handled = false;
  if (!Special(m, args, &handled)) return false;
  if (handled) return true;
  // Branch-class instructions.
  const uint32_t at = Here();
  // Emits a branch word without its distance and leaves a fixup. Finish overwrites the low 23
  // bits, so only bits of `extra` from bit 23 up survive.
  auto branch = [&](uint8_t op, const std::string& label, uint32_t extra) {
    Emit32(uint32_t(op) << 24 | extra);
    m_fixups.push_back({at, at, label, true, m_line});
    return true;
  };
  if (m == "b" || m == "bt" || m == "bf") {
    if (args.size() != 1) return Fail(m + " needs a label");
    return branch(m == "b" ? kOpBranch : m == "bt" ? kOpBranchTrue : kOpBranchFalse, args[0], 0);
  }
  if (m == "pushenv") {
    if (args.size() == 2 && args[0] == "value") return branch(kOpPushEnv, args[1], kPushEnvValueTarget);
    if (args.size() != 1) return Fail("pushenv needs the label of its popenv");
    return branch(kOpPushEnv, args[0], 0);
  }
  if (m == "popenv") {
    // This form has no target: a mark takes the place of the distance and no fixup is made, so
    // Finish doesn't touch it.
    if (args.size() == 1 && args[0] == "break") {
      Emit32(uint32_t(kOpPopEnv) << 24 | kPopEnvBreakMark << 16);
      return true;
    }
    if (args.size() != 1) return Fail("popenv needs the label of the body");
    return branch(kOpPopEnv, args[0], 0);
  }
  return Typed(m, args);
}

// Patches the recorded label uses. It must run after the last line, when every label is known.
bool Assembler::Finish() {
  for (const Fixup& f : m_fixups) {
    auto found = m_labels.find(f.label);
    if (found == m_labels.end()) {
      // Moves the reported position back to the line that used the label; otherwise the message
      // would name the last line read.
      m_line = f.line;
      return Fail("unknown label '" + f.label + "'");
    }
    uint32_t word;
    std::memcpy(&word, m_out->code.data() + f.at, 4);
    if (f.branch) {
      // Distance in words, counted from the branch itself. A branch at 8 to a label at 20 stores
      // 3; one back to 0 is -2, stored as 0x7FFFFE. The mask keeps the opcode and bit 23.
      const int64_t words = (int64_t(found->second) - int64_t(f.wordAt)) / 4;
      word = (word & 0xFF800000u) | (uint32_t(words) & 0x7FFFFF);
    } else {
      // A push operand is replaced whole by the label's byte offset.
      word = found->second;
    }
    std::memcpy(m_out->code.data() + f.at, &word, 4);
  }
  return true;
}

}  // namespace

// Stops at the first error and reports it with its line, counted from 1. The output is cleared
// first, so old content is lost even on failure; on success `error` is not written.
bool AssembleBytecode(const std::string& text, Assembly* out, std::string* error) {
  *out = Assembly{};
  Assembler a(out);
  std::stringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!a.Line(line, ++number)) {
      *error = a.Error();
      return false;
    }
  }
  if (!a.Finish()) {
    *error = a.Error();
    return false;
  }
  return true;
}

// Fills in the ids of named operands in place, without changing the code's size. The callbacks run
// once per reference, so a name used three times is asked for three times and should get the same
// id each time.
void ResolveBytecode(Assembly* assembly, const std::function<int32_t(const std::string&)>& variable,
                     const std::function<int32_t(const std::string&)>& function,
                     const std::function<int32_t(const std::string&)>& string) {
  auto read = [&](uint32_t at) {
    uint32_t v;
    std::memcpy(&v, assembly->code.data() + at, 4);
    return v;
  };
  auto write = [&](uint32_t at, uint32_t v) { std::memcpy(assembly->code.data() + at, &v, 4); };
  for (const BytecodeReference& r : assembly->variables) {
    // Only the id bits are replaced; the flags that Reference put in the word must survive.
    write(r.offset, (read(r.offset) & ~kRefIdMask) | (uint32_t(variable(r.name)) & kRefIdMask));
  }
  for (const BytecodeReference& r : assembly->functions) {
    // The word before the operand tells a pushref from a call. For a pushref, id 7 is written as
    // 0x05000007; for a call it stays 7.
    uint32_t id = uint32_t(function(r.name));
    // As the loader does: a pushref of a function names a script.
    if (r.offset >= 4 && (read(r.offset - 4) & 0xFF00FFFFu) == 0xFF00FFF5u) id |= 0x5000000u;
    write(r.offset, id);
  }
  // A string operand holds nothing but its id, so the whole word is overwritten.
  for (const BytecodeReference& r : assembly->strings) write(r.offset, uint32_t(string(r.name)));
}

}  // namespace orvbuild
