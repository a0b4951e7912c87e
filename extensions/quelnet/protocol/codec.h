// Checks, decodes and encodes game messages against the message tables. Nothing
// here knows an id: every rule comes from the table rows.
//
//   quelnet::Message m;
//   if (quelnet::Decode(Direction::ToServer, Channel::Reliable, data, size, &m) == DecodeError::None)
//     uint16_t nid = uint16_t(m.fields[0].value.i);
//   quelnet::Bytes out;
//   quelnet::Encode(Direction::ToClient, Channel::Reliable, msg::kAdmission, {true, 7}, out);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "extensions/quelnet/protocol/wire.h"

namespace quelnet {

// The engine's buffer value types, plus a counted run of bytes.
enum class FieldType : uint8_t { U8, S8, U16, S16, U32, S32, F16, F32, F64, Bool, Str, U64, Bytes };

// A field value: integers (u64 keeps its bit pattern), reals, or text (also the
// payload of a counted byte run).
struct Value {
  enum class Kind : uint8_t { Int, Real, Text };
  Kind kind = Kind::Int;
  int64_t i = 0;
  double d = 0;
  std::string s;

  Value() = default;
  Value(int v) : i(v) {}
  Value(unsigned v) : i(v) {}
  Value(int64_t v) : i(v) {}
  Value(uint64_t v) : i(int64_t(v)) {}
  Value(bool v) : i(v ? 1 : 0) {}
  Value(double v) : kind(Kind::Real), d(v) {}
  Value(const char* v) : kind(Kind::Text), s(v) {}
  Value(std::string v) : kind(Kind::Text), s(std::move(v)) {}

  // The number a field holds, whichever numeric kind.
  double number() const { return kind == Kind::Real ? d : double(i); }
};

struct Field {
  FieldType type;
  uint16_t offset;  // of the field's first byte in the message
  Value value;
};

struct Message {
  Direction direction = Direction::ToServer;
  Channel channel = Channel::Reliable;
  uint8_t flag = 0;
  uint8_t id = 0;
  const MessageRow* row = nullptr;
  std::vector<Field> fields;
};

enum class DecodeError : uint8_t {
  None,
  Size,        // shorter than flag and id, or longer than 256 bytes
  UnknownId,   // no row for this direction, channel and id
  Flag,        // the flag byte breaks the row's rule
  Layout,      // the bytes do not match the row's fields (length, bool, text, count, case)
};
const char* DecodeErrorName(DecodeError error);

// Checks one whole message and, when `out` is given, fills in its fields.
DecodeError Decode(Direction direction, Channel channel, const uint8_t* data, size_t size, Message* out);

// Appends the message (flag, id, fields) to `out`. The flag is the row's (1 for rule
// One, else 0) unless given. False, with `out` unchanged, when there is no such row,
// the values do not fit its layout, or the message would pass 256 bytes. Integer
// fields keep the low bytes of the value truncated toward zero, as the engine's
// buffer writes do; bools are 1 above 0.5.
bool Encode(Direction direction, Channel channel, uint8_t id, std::span<const Value> values, Bytes& out,
            int flag = -1);
inline bool Encode(Direction direction, Channel channel, uint8_t id, std::initializer_list<Value> values,
                   Bytes& out, int flag = -1) {
  return Encode(direction, channel, id, std::span<const Value>(values.begin(), values.size()), out, flag);
}

// The row for a direction, channel and id; null when there is none.
const MessageRow* FindRow(Direction direction, Channel channel, uint8_t id);

// Checks that every layout of the table compiles; the text of the first fault, or
// empty. The tables are compiled on first use; a fault there is a programming error.
std::string CheckTables();

// Byte size of a fixed-size field type (0 for text and byte runs).
size_t FieldSize(FieldType type);

}  // namespace quelnet
