/*
 * Compiles a watch expression in two stages: a recursive-descent parser writes stack-machine
 * assembly, then the bytecode assembler turns that into code and lists the names it refers to.
 * Those references are grouped by name for later linking, while string operands are replaced by
 * indexes into a table. Each parsed operand leaves one value on the stack, and operators follow
 * their operands: 2+3*4 pushes 2, 3 and 4, then multiplies, then adds.
 */
#include "tools/debugger/watch_compiler.h"

#include <cctype>
#include <cstring>
#include <map>

#include "tools/builder/bytecode_assembler.h"

namespace orvdbg {

namespace {

// Turns the expression into assembly text, one instruction a line.
class Parser {
 public:
  Parser(const std::string& text, const std::set<std::string>& locals) : m_text(text), m_locals(locals) {}

  bool Compile(std::string* assembly, std::string* error) {
    Expression();
    Blank();
    if (m_error.empty() && m_at < m_text.size()) Fail("unexpected '" + m_text.substr(m_at, 1) + "'");
    if (!m_error.empty()) {
      *error = m_error;
      return false;
    }
    *assembly = m_out + "ret.v\n";
    return true;
  }

 private:
  void Fail(const std::string& why) {
    // Parsing runs on after a failure, so only the first reason is kept; later ones would merely
    // be its consequences.
    if (m_error.empty()) m_error = why + " at column " + std::to_string(m_at + 1);
  }
  void Blank() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
  }
  bool Eat(char c) {
    Blank();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  std::string Name() {
    Blank();
    const size_t start = m_at;
    while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_')) ++m_at;
    return m_text.substr(start, m_at - start);
  }

  void Expression() {
    Term();
    // Looping instead of recursing groups from the left: 9-4-3 subtracts 4 before 3 is even
    // pushed, giving 2.
    for (;;) {
      if (Eat('+')) {
        Term();
        m_out += "add.v.v\n";
      } else if (Eat('-')) {
        Term();
        m_out += "sub.v.v\n";
      } else {
        return;
      }
    }
  }
  void Term() {
    Factor();
    for (;;) {
      if (Eat('*')) {
        Factor();
        m_out += "mul.v.v\n";
      } else if (Eat('/')) {
        Factor();
        m_out += "div.v.v\n";
      } else {
        return;
      }
    }
  }
  void Factor() {
    Blank();
    if (m_at >= m_text.size()) return Fail("an operand is missing");
    const char c = m_text[m_at];
    if (Eat('(')) {
      Expression();
      if (!Eat(')')) Fail("')' is missing");
      return;
    }
    // The minus takes a single factor, so -2*3 negates the 2 before multiplying.
    if (Eat('-')) {
      Factor();
      m_out += "neg.v\n";
      return;
    }
    if (c == '"') return String();
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number();
    const std::string name = Name();
    if (name.empty()) return Fail("unexpected '" + std::string(1, c) + "'");
    if (Eat('(')) return Call(name);
    static const std::set<std::string> kScopes = {"self", "other", "global", "local"};
    // Without a dot after it, a scope word falls through and is treated as a bare variable name.
    if (kScopes.count(name) != 0 && Eat('.')) {
      const std::string member = Name();
      if (member.empty()) return Fail("a variable name is missing");
      m_out += "push.v " + name + "." + member + "\n";
      return;
    }
    m_out += "push.v " + std::string(m_locals.count(name) != 0 ? "local." : "self.") + name + "\n";
  }
  void Number() {
    const char* start = m_text.c_str() + m_at;
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    // A lone "." reaches this point, since strtod finds no number in it and consumes nothing.
    if (end == start) return Fail("a number is malformed");
    m_at += size_t(end - start);
    char text[64];
    // Seventeen significant digits bring the same double back when the assembler reads the text.
    // The value is then converted to a variant, which the arithmetic instructions here work on.
    std::snprintf(text, sizeof text, "%.17g", v);
    m_out += std::string("push.d ") + text + "\nconv.d.v\n";
  }
  void String() {
    std::string text;
    ++m_at;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      // A backslash makes the next character literal, whatever it is: \" gives a quote and \n
      // gives the letter n.
      if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) ++m_at;
      text += m_text[m_at++];
    }
    if (m_at >= m_text.size()) return Fail("a string is not closed");
    ++m_at;
    std::string quoted;
    for (char ch : text) {
      // The text was unescaped above, so quotes and backslashes are escaped again for the
      // assembler's own string syntax.
      if (ch == '"' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
    m_out += "push.s \"" + quoted + "\"\nconv.s.v\n";
  }
  void Call(const std::string& function) {
    // Arguments are pushed last first: compile each, then put them in order.
    std::vector<std::string> arguments;
    if (!Eat(')')) {
      do {
        // Code made so far is set aside so that m_out collects just this argument. Nested calls
        // work because each level keeps its own copy.
        const std::string before = m_out;
        m_out.clear();
        Expression();
        arguments.push_back(m_out);
        m_out = before;
      } while (Eat(','));
      if (!Eat(')')) return Fail("')' is missing");
    }
    // For f(1, 2) this emits the push of 2, then of 1, then "call.i f 2", where the last 2 is the
    // argument count.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) m_out += *it;
    m_out += "call.i " + function + " " + std::to_string(arguments.size()) + "\n";
  }

  // Both references point at the caller's objects, which must outlive the parser.
  const std::string& m_text;
  const std::set<std::string>& m_locals;
  size_t m_at = 0;
  std::string m_out;
  std::string m_error;
};

void AddLink(std::vector<CompiledWatch::Link>& links, const std::string& name, uint32_t offset) {
  for (CompiledWatch::Link& link : links) {
    if (link.name == name) {
      link.offsets.push_back(offset);
      return;
    }
  }
  links.push_back({name, {offset}});
}

}  // namespace

bool CompileWatch(const std::string& expression, const std::set<std::string>& locals, CompiledWatch* out,
                  std::string* error) {
  std::string assembly;
  Parser parser(expression, locals);
  if (!parser.Compile(&assembly, error)) return false;
  orvbuild::Assembly a;
  // *out is reset only after parsing and assembling have succeeded, so a failed compile leaves the
  // caller's previous result as it was.
  if (!orvbuild::AssembleBytecode(assembly, &a, error)) return false;
  *out = CompiledWatch{};
  out->code = a.code;
  // Variables are linked by their instruction word, which lies 4 bytes before the operand the
  // assembler reports; functions keep the operand's own offset.
  for (const orvbuild::BytecodeReference& r : a.variables) AddLink(out->variables, r.name, r.offset - 4);
  for (const orvbuild::BytecodeReference& r : a.functions) AddLink(out->functions, r.name, r.offset);
  for (const orvbuild::BytecodeReference& r : a.strings) {
    uint32_t index = 0;
    while (index < out->strings.size() && out->strings[index] != r.name) ++index;
    // Equal strings share an entry: "a" + "a" stores one string, writes index 0 into both operands
    // and records two offsets.
    if (index == out->strings.size()) out->strings.push_back(r.name);
    std::memcpy(out->code.data() + r.offset, &index, 4);
    out->stringOffsets.push_back(r.offset);
  }
  return true;
}

}  // namespace orvdbg
