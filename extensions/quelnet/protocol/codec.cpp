/*
 * Matches messages against compiled table layouts in both directions: Decode walks bytes into
 * fields, Encode walks values into bytes. Both first find the row through an index keyed by
 * direction, channel and id, built once on first use. Decoder and Encoder share one scheme: a
 * recursive walk over a sequence of nodes, where a choice tries its alternatives in order, each
 * together with what follows it, and undoes a failed attempt before the next. Slots carry numbers
 * from earlier fields to later switches. A walk succeeds only when its input is used up exactly.
 */
#include "extensions/quelnet/protocol/codec.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "extensions/quelnet/protocol/frame.h"
#include "extensions/quelnet/protocol/layout.h"

namespace quelnet {
namespace {

using layout::Case;
using layout::Layout;
using layout::Node;
using layout::Seq;

struct CompiledRow {
  const MessageRow* row = nullptr;
  Layout layout;
};

struct Tables {
  std::vector<CompiledRow> rows;
  std::array<const CompiledRow*, 2 * 2 * 256> index{};
  std::string error;

  // Gives each direction and channel pair its own block of 256 ids. With direction value 1,
  // channel value 0 and id 7 the key is (1 * 2 + 0) * 256 + 7 = 519; the array's 1024 entries
  // suffice while both enums stay at 0 and 1.
  static size_t Key(Direction d, Channel c, uint8_t id) { return (size_t(d) * 2 + size_t(c)) * 256 + id; }
};

const Tables& CompiledTables() {
  static const Tables* tables = [] {
    auto* t = new Tables;
    std::span<const MessageRow> rows = MessageRows();
    // Sized once before the loop because the index keeps pointers into this vector; growing it
    // later would leave them dangling.
    t->rows.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      const MessageRow& r = rows[i];
      CompiledRow& c = t->rows[i];
      c.row = &r;
      std::string error;
      if (!layout::Compile(r.layout, &c.layout, &error)) {
        if (t->error.empty()) t->error = "message " + std::to_string(r.id) + " (" + r.name + "): " + error;
        // A row that does not compile gets no index entry, so lookups pass it over; the error text
        // keeps the first fault found.
        continue;
      }
      const CompiledRow*& slot = t->index[Tables::Key(r.direction, r.channel, r.id)];
      if (slot != nullptr && t->error.empty()) t->error = "message " + std::to_string(r.id) + " listed twice";
      slot = &c;
    }
    return t;
  }();
  return *tables;
}

// Accepts only well-formed sequences and builds the code point to check its range. E2 82 AC gives
// 0x20AC, which is above the three-byte minimum 0x800 and passes; C0 80 gives 0, below the
// two-byte minimum 0x80, and is refused as overlong. Surrogates and values past 0x10FFFF are
// refused too. Empty text is valid.
bool ValidUtf8(const uint8_t* p, size_t n) {
  size_t i = 0;
  while (i < n) {
    uint8_t c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // never reads past it.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool IsSigned(FieldType t) { return t == FieldType::S8 || t == FieldType::S16 || t == FieldType::S32; }

// A continuation: what must still match after the current sequence ends.
struct Cont {
  const Seq* seq;
  size_t index;
  // Points into the stack frame of an enclosing Match or Emit call, which outlives the nested call
  // that uses it.
  const Cont* next;
};

// ---- decoding ------------------------------------------------------------------------

class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size, std::vector<Field>* fields) : m_data(data), m_size(size), m_fields(fields) {}

  bool Match(const Seq& seq, size_t i, const Cont* k, size_t pos) {
    // The end of a nested sequence resumes the enclosing one through the continuation. With no
    // continuation left the layout is finished, and leftover bytes make the match fail.
    if (i == seq.size()) return k != nullptr ? Match(*k->seq, k->index, k->next, pos) : pos == m_size;
    const Node& node = seq[i];
    switch (node.op) {
      case Node::Op::Field: {
        size_t next;
        Value v;
        if (!Read(node.type, pos, &next, &v)) return false;
        // Remembers the number for a later Switch node; a real or text value has i = 0, so it
        // stores 0.
        if (node.slot >= 0) m_slots[node.slot] = v.i;
        if (m_fields != nullptr) m_fields->push_back(Field{node.type, uint16_t(pos), std::move(v)});
        return Match(seq, i + 1, k, next);
      }
      case Node::Op::Switch: {
        const Case* c = layout::FindCase(node, m_slots[node.slot]);
        if (c == nullptr) return false;
        // The case's sequence is matched first and then the rest of this one, as a single match,
        // so a failure in either part reaches the nearest enclosing choice.
        Cont rest{&seq, i + 1, k};
        return Match(c->seq, 0, &rest, pos);
      }
      case Node::Op::Choice: {
        // An alternative counts as matching only if everything after it matches as well. One that
        // fits by itself but leaves, say, two bytes unread at the end is therefore given up, and
        // the next is tried from the same position with the fields and slots as they were here.
        // Order matters: the first full match wins.
        size_t kept = m_fields != nullptr ? m_fields->size() : 0;
        std::array<int64_t, layout::kMaxSlots> slots = m_slots;
        for (const Seq& alt : node.alternatives) {
          Cont rest{&seq, i + 1, k};
          if (Match(alt, 0, &rest, pos)) return true;
          if (m_fields != nullptr) m_fields->resize(kept);
          m_slots = slots;
        }
        return false;
      }
    }
    return false;
  }

 private:
  bool Read(FieldType type, size_t pos, size_t* next, Value* v) {
    const uint8_t* p = m_data + pos;
    // Cannot wrap: matching starts within the message, and each read that succeeds moves the
    // position no further than its end.
    size_t left = m_size - pos;
    switch (type) {
      case FieldType::Str: {
        const void* nul = std::memchr(p, 0, left);
        if (nul == nullptr) return false;
        size_t n = size_t(static_cast<const uint8_t*>(nul) - p);
        if (!ValidUtf8(p, n)) return false;
        *v = Value(std::string(reinterpret_cast<const char*>(p), n));
        *next = pos + n + 1;
        return true;
      }
      case FieldType::Bytes: {
        // The first test keeps the count byte readable and left - 1 from wrapping. A count of 3
        // needs left to be at least 4.
        if (left < 1 || left - 1 < p[0]) return false;
        *v = Value(std::string(reinterpret_cast<const char*>(p + 1), p[0]));
        *next = pos + 1 + p[0];
        return true;
      }
      default:
        break;
    }
    size_t n = FieldSize(type);
    if (left < n) return false;
    uint64_t raw = ReadLE(p, n);
    switch (type) {
      case FieldType::Bool:
        if (raw > 1) return false;
        *v = Value(int64_t(raw));
        break;
      // Narrowing to the signed type of the field's width extends the sign: the byte 0xFF becomes
      // -1, not 255.
      case FieldType::S8: *v = Value(int64_t(int8_t(raw))); break;
      case FieldType::S16: *v = Value(int64_t(int16_t(raw))); break;
      case FieldType::S32: *v = Value(int64_t(int32_t(raw))); break;
      case FieldType::F16: *v = Value(double(HalfToFloat(uint16_t(raw)))); break;
      case FieldType::F32: *v = Value(double(BitsFloat(uint32_t(raw)))); break;
      case FieldType::F64: *v = Value(BitsDouble(raw)); break;
      default: *v = Value(int64_t(raw)); break;
    }
    *next = pos + n;
    return true;
  }

  const uint8_t* m_data;
  size_t m_size;
  std::vector<Field>* m_fields;
  std::array<int64_t, layout::kMaxSlots> m_slots{};
};

// ---- encoding ------------------------------------------------------------------------

int64_t ToInteger(const Value& v) {
  if (v.kind == Value::Kind::Int) return v.i;
  // Converting a double outside the int64_t range is undefined in C++, so NaN, infinities and
  // magnitudes from 9.2e18, just under 2^63, become 0.
  if (!std::isfinite(v.d) || std::fabs(v.d) >= 9.2e18) return 0;
  return int64_t(std::trunc(v.d));
}

class Encoder {
 public:
  Encoder(std::span<const Value> values, Bytes& out) : m_values(values), m_out(out) {}

  bool Emit(const Seq& seq, size_t i, const Cont* k, size_t vi) {
    // Values left over at the end fail the layout, just as unread bytes do when decoding; running
    // out of values early fails in the Field case.
    if (i == seq.size()) return k != nullptr ? Emit(*k->seq, k->index, k->next, vi) : vi == m_values.size();
    const Node& node = seq[i];
    switch (node.op) {
      case Node::Op::Field: {
        if (vi >= m_values.size()) return false;
        // Write appends nothing when it fails, but a later node may still fail after this field is
        // written. Each Field step then cuts off its own bytes, so a choice gets the output back
        // as it was and has only the slots to restore.
        size_t mark = m_out.size();
        int64_t written = 0;
        if (!Write(node.type, m_values[vi], &written)) return false;
        if (node.slot >= 0) m_slots[node.slot] = written;
        if (Emit(seq, i + 1, k, vi + 1)) return true;
        m_out.resize(mark);
        return false;
      }
      case Node::Op::Switch: {
        const Case* c = layout::FindCase(node, m_slots[node.slot]);
        if (c == nullptr) return false;
        Cont rest{&seq, i + 1, k};
        return Emit(c->seq, 0, &rest, vi);
      }
      case Node::Op::Choice: {
        std::array<int64_t, layout::kMaxSlots> slots = m_slots;
        for (const Seq& alt : node.alternatives) {
          Cont rest{&seq, i + 1, k};
          if (Emit(alt, 0, &rest, vi)) return true;
          m_slots = slots;
        }
        return false;
      }
    }
    return false;
  }

 private:
  bool Write(FieldType type, const Value& v, int64_t* written) {
    if (type == FieldType::Str || type == FieldType::Bytes) {
      if (v.kind != Value::Kind::Text) return false;
      const auto* p = reinterpret_cast<const uint8_t*>(v.s.data());
      if (type == FieldType::Bytes) {
        if (v.s.size() > 255) return false;
        m_out.push_back(uint8_t(v.s.size()));
        m_out.insert(m_out.end(), p, p + v.s.size());
      } else {
        if (std::memchr(p, 0, v.s.size()) != nullptr || !ValidUtf8(p, v.s.size())) return false;
        m_out.insert(m_out.end(), p, p + v.s.size());
        m_out.push_back(0);
      }
      return true;
    }
    if (v.kind == Value::Kind::Text) return false;
    switch (type) {
      // Real fields return with written still 0, the same slot value the decoder keeps for them.
      case FieldType::F16: AppendLE(m_out, FloatToHalf(float(v.number())), 2); return true;
      case FieldType::F32: AppendLE(m_out, FloatBits(float(v.number())), 4); return true;
      case FieldType::F64: AppendLE(m_out, DoubleBits(v.number()), 8); return true;
      case FieldType::Bool: *written = v.number() > 0.5 ? 1 : 0; break;
      default: *written = ToInteger(v); break;
    }
    size_t n = FieldSize(type);
    AppendLE(m_out, uint64_t(*written), n);
    // What a reader of this field will see, so a switch agrees with the receiver.
    if (n < 8) {
      // The mask keeps the bytes that were sent, and a set top bit in a signed type makes the
      // number negative. 300 in a U8 becomes 44; 200 in an S8 becomes 200 - 256 = -56. Eight-byte
      // fields skip this, since shifting a 64-bit value by 64 is undefined.
      uint64_t low = uint64_t(*written) & ((uint64_t(1) << (8 * n)) - 1);
      *written = IsSigned(type) && (low >> (8 * n - 1)) ? int64_t(low) - (int64_t(1) << (8 * n)) : int64_t(low);
    }
    return true;
  }

  std::span<const Value> m_values;
  Bytes& m_out;
  std::array<int64_t, layout::kMaxSlots> m_slots{};
};

}  // namespace

size_t FieldSize(FieldType type) {
  switch (type) {
    case FieldType::U8: case FieldType::S8: case FieldType::Bool: return 1;
    case FieldType::U16: case FieldType::S16: case FieldType::F16: return 2;
    case FieldType::U32: case FieldType::S32: case FieldType::F32: return 4;
    case FieldType::F64: case FieldType::U64: return 8;
    case FieldType::Str: case FieldType::Bytes: return 0;
  }
  return 0;
}

const char* DecodeErrorName(DecodeError error) {
  switch (error) {
    case DecodeError::None: return "ok";
    case DecodeError::Size: return "size";
    case DecodeError::UnknownId: return "unknown id";
    case DecodeError::Flag: return "flag";
    case DecodeError::Layout: return "layout";
  }
  return "?";
}

const MessageRow* FindRow(Direction direction, Channel channel, uint8_t id) {
  const CompiledRow* c = CompiledTables().index[Tables::Key(direction, channel, id)];
  return c != nullptr ? c->row : nullptr;
}

std::string CheckTables() { return CompiledTables().error; }

DecodeError Decode(Direction direction, Channel channel, const uint8_t* data, size_t size, Message* out) {
  // Comes first because the id and flag are read from data[1] and data[0] below. After this, Size,
  // UnknownId and Flag errors return with `out` untouched.
  if (size < kMinMessage || size > kMaxMessage) return DecodeError::Size;
  const CompiledRow* c = CompiledTables().index[Tables::Key(direction, channel, data[1])];
  if (c == nullptr) return DecodeError::UnknownId;
  uint8_t flag = data[0];
  FlagRule rule = c->row->flag;
  if (flag > 1 || (rule == FlagRule::Zero && flag != 0) || (rule == FlagRule::One && flag != 1))
    return DecodeError::Flag;
  std::vector<Field>* fields = nullptr;
  if (out != nullptr) {
    out->direction = direction;
    out->channel = channel;
    out->flag = flag;
    out->id = data[1];
    out->row = c->row;
    out->fields.clear();
    fields = &out->fields;
  }
  Decoder decoder(data, size, fields);
  if (!decoder.Match(c->layout.seq, 0, nullptr, kMinMessage)) {
    // Drops fields read before the mismatch, so a caller never sees a partial list; the header
    // members stay filled in.
    if (fields != nullptr) fields->clear();
    return DecodeError::Layout;
  }
  return DecodeError::None;
}

bool Encode(Direction direction, Channel channel, uint8_t id, std::span<const Value> values, Bytes& out,
            int flag) {
  const CompiledRow* c = CompiledTables().index[Tables::Key(direction, channel, id)];
  if (c == nullptr) return false;
  // `out` may already hold earlier messages, so the length limit counts from here and a failure
  // cuts back to here.
  size_t start = out.size();
  out.push_back(uint8_t(flag >= 0 ? flag : (c->row->flag == FlagRule::One ? 1 : 0)));
  out.push_back(id);
  Encoder encoder(values, out);
  if (!encoder.Emit(c->layout.seq, 0, nullptr, 0) || out.size() - start > kMaxMessage) {
    out.resize(start);
    return false;
  }
  return true;
}

}  // namespace quelnet
