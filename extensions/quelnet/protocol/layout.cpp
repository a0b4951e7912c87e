/*
 * Turns a layout text into a tree of nodes by recursive descent, and picks the case of a switch
 * node for a value. Compile resets the output and runs one Parser over the text; ParseSeq and
 * ParseSwitch call each other for nested groups and share one cursor, one name map and one error
 * text. A switch finds its value through a slot number, which is handed out when the deciding
 * field is parsed, so that field must come first in the text.
 */
#include "extensions/quelnet/protocol/layout.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace quelnet::layout {
namespace {

struct TypeName {
  const char* name;
  FieldType type;
};
constexpr TypeName kTypeNames[] = {
    {"u8", FieldType::U8},   {"s8", FieldType::S8},   {"u16", FieldType::U16},   {"s16", FieldType::S16},
    {"u32", FieldType::U32}, {"s32", FieldType::S32}, {"f16", FieldType::F16},   {"f32", FieldType::F32},
    {"f64", FieldType::F64}, {"bool", FieldType::Bool}, {"str", FieldType::Str}, {"u64", FieldType::U64},
    {"bytes", FieldType::Bytes},
};

// Case labels are integers matched by equality, so floats, strings and byte runs cannot choose a
// case.
bool Switchable(FieldType t) {
  return t != FieldType::F16 && t != FieldType::F32 && t != FieldType::F64 && t != FieldType::Str &&
         t != FieldType::Bytes;
}

class Parser {
 public:
  Parser(const char* text, Layout* out) : m_p(text), m_out(out) {}

  bool Run(std::string* error) {
    // ParseSeq also stops at a closing character, so a stray "}" at the top level is caught here
    // as unexpected text.
    bool ok = ParseSeq(m_out->seq) && (Skip(), *m_p == 0 || Fail("unexpected text"));
    if (!ok) *error = m_error;
    return ok;
  }

 private:
  void Skip() {
    while (*m_p == ' ') ++m_p;
  }
  bool Fail(const char* what) {
    // The first failure wins: callers further out may call Fail again while unwinding, and the
    // innermost message with its position is kept.
    if (m_error.empty()) m_error = std::string(what) + " at \"" + m_p + "\"";
    return false;
  }
  bool Eat(char c) {
    Skip();
    if (*m_p != c) return false;
    ++m_p;
    return true;
  }
  std::string Word() {
    Skip();
    const char* start = m_p;
    while (std::isalnum(static_cast<unsigned char>(*m_p)) || *m_p == '_') ++m_p;
    return std::string(start, m_p);
  }

  // Fields up to (not including) one of the characters that close a group.
  bool ParseSeq(Seq& seq) {
    for (;;) {
      Skip();
      char c = *m_p;
      // The closer stays unread; the caller that opened the group checks that it is the right one.
      if (c == 0 || c == '}' || c == ';' || c == ']' || c == ')' || c == '|') return true;
      if (Eat('[')) {
        Node choice;
        choice.op = Node::Op::Choice;
        // Alternative 0 stays empty and stands for the absent fields, alternative 1 holds them:
        // "[u16]" becomes a choice of nothing or a u16.
        choice.alternatives.emplace_back();
        choice.alternatives.emplace_back();
        if (!ParseSeq(choice.alternatives[1]) || !Eat(']')) return Fail("expected ]");
        seq.push_back(std::move(choice));
        continue;
      }
      if (Eat('(')) {
        Node choice;
        choice.op = Node::Op::Choice;
        do {
          choice.alternatives.emplace_back();
          if (!ParseSeq(choice.alternatives.back())) return false;
        } while (Eat('|'));
        if (!Eat(')')) return Fail("expected )");
        seq.push_back(std::move(choice));
        continue;
      }
      std::string word = Word();
      if (word.empty()) return Fail("expected a field");
      const TypeName* type = nullptr;
      for (const TypeName& t : kTypeNames)
        if (word == t.name) type = &t;
      if (type == nullptr) {
        // A switch on a field named earlier.
        auto named = m_names.find(word);
        if (named == m_names.end()) return Fail("unknown type or field name");
        if (!ParseSwitch(seq, named->second)) return false;
        continue;
      }
      Node field;
      field.type = type->type;
      if (Eat(':')) {
        std::string name = Word();
        if (name.empty() || m_names.count(name) != 0) return Fail("expected a new field name");
        if (!Switchable(field.type)) return Fail("only integer and bool fields can be named");
        field.slot = NewSlot();
        if (field.slot < 0) return false;
        m_names[name] = field.slot;
      }
      Skip();
      bool switch_here = *m_p == '{';
      // An unnamed field that is switched on directly, as in "u8{1: u16}", still needs a slot to
      // keep its value; other unnamed fields stay at -1.
      if (switch_here && field.slot < 0) {
        if (!Switchable(field.type)) return Fail("only integer and bool fields can choose cases");
        field.slot = NewSlot();
        if (field.slot < 0) return false;
      }
      int slot = field.slot;
      // The field goes in ahead of its switch node, so that a walk in order meets the value before
      // the choice that depends on it.
      seq.push_back(std::move(field));
      if (switch_here && !ParseSwitch(seq, slot)) return false;
    }
  }

  bool ParseSwitch(Seq& seq, int slot) {
    if (!Eat('{')) return Fail("expected {");
    Node sw;
    sw.op = Node::Op::Switch;
    sw.slot = slot;
    // Each ";" must be followed by another case, so "{1: u8;}" fails with "expected a case value",
    // while a case with no fields, as in "{1: ; 2: u8}", is accepted.
    do {
      Case c;
      Skip();
      if (Eat('*')) {
        c.any = true;
      } else {
        do {
          Skip();
          char* end = nullptr;
          long long v = std::strtoll(m_p, &end, 10);
          if (end == m_p) return Fail("expected a case value");
          m_p = end;
          c.labels.push_back(v);
        } while (Eat(','));
      }
      if (!Eat(':')) return Fail("expected :");
      if (!ParseSeq(c.seq)) return false;
      sw.cases.push_back(std::move(c));
    } while (Eat(';'));
    if (!Eat('}')) return Fail("expected }");
    seq.push_back(std::move(sw));
    return true;
  }

  int NewSlot() {
    // Slots are numbered 0 to 7 across the whole layout, nested groups included, and are not
    // reused between alternatives.
    if (m_out->slots >= kMaxSlots) {
      Fail("too many named fields");
      return -1;
    }
    return m_out->slots++;
  }

  const char* m_p;
  Layout* m_out;
  std::map<std::string, int> m_names;
  std::string m_error;
};

}  // namespace

// On failure the output may hold a partly built tree; the error text is written only then.
bool Compile(const char* text, Layout* out, std::string* error) {
  *out = Layout{};
  return Parser(text, out).Run(error);
}

const Case* FindCase(const Node& node, int64_t value) {
  const Case* fallback = nullptr;
  for (const Case& c : node.cases) {
    // The search goes on after "*", so a label wins wherever it stands: with "*: u8; 3: u16" the
    // value 3 selects the u16.
    if (c.any) fallback = &c;
    for (int64_t label : c.labels)
      if (label == value) return &c;
  }
  return fallback;
}

}  // namespace quelnet::layout
