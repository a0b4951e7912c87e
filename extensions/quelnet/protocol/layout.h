// Compiled form of one layout of the message tables (see message_table.h for the
// language) and its compiler.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/codec.h"

namespace quelnet::layout {

struct Node;
using Seq = std::vector<Node>;

struct Case {
  std::vector<int64_t> labels;
  bool any = false;  // "*": every value not named by another case
  Seq seq;
};

struct Node {
  enum class Op : uint8_t { Field, Switch, Choice };
  Op op = Op::Field;
  FieldType type = FieldType::U8;
  int slot = -1;                  // Field: where its value is kept for a switch; Switch: what it reads
  std::vector<Case> cases;        // Switch
  std::vector<Seq> alternatives;  // Choice, tried in order
};

constexpr int kMaxSlots = 8;

struct Layout {
  Seq seq;
  int slots = 0;
};

// Compiles a layout text; false with a message naming the fault.
bool Compile(const char* text, Layout* out, std::string* error);

// The case of a switch for a value; null when no case takes it.
const Case* FindCase(const Node& node, int64_t value);

}  // namespace quelnet::layout
