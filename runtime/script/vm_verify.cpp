// The bytecode verifier: an abstract run over item types. From an entry offset
// it follows every path, keeping the type of each stack item, and refuses code
// that would jump outside the unit or into an operand, pop an empty stack or an
// item of the wrong kind, grow one function's stack beyond its bound, use an
// opcode or type combination that does not exist, or reach the end of the code
// in the middle of an instruction. Where two paths meet, their stacks must be
// the same. What the walk learns (the shape at each instruction, the try
// statements) is kept only when the whole entry passes.
#include <cstdarg>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_prepared.h"

using namespace vm;

namespace {


// Constants known for the top two items (straight-line code only): what the
// arguments of the try hook must be.
struct Known {
  // Slot 0 describes the top item and slot 1 the one below it; a value means something only while
  // its valid flag is set.
  bool valid[2] = {false, false};
  int64_t value[2] = {0, 0};
  // The old top moves to slot 1 and the old slot 1 is forgotten. An item of unknown value must be
  // pushed too, or an older constant would be taken for the top.
  void Push(bool known, int64_t v) {
    valid[1] = valid[0];
    value[1] = value[0];
    valid[0] = known;
    value[0] = v;
  }
  void Clear() { valid[0] = valid[1] = false; }
};

// An instruction index and the stack it would be entered with. The index may equal p->count, which
// stands for the end of the code.
struct Successor {
  int32_t instruction;
  int32_t shape;
};

// The state of one verification. shapes, sites and stackTargetWiths are private to the walk, and
// VMVerify_Entry copies them into p at its end.
struct Walk {
  VMPrepared* p;
  int32_t tryHook;
  char* error;
  size_t errorSize;
  std::vector<int32_t> shapes;
  std::vector<VMTrySite> sites;
  std::vector<int32_t> stackTargetWiths;
  uint32_t maxDepth = 0;
  bool failed = false;
};

bool Fail(Walk& w, uint32_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The first error wins: once failed is set, later calls leave the text as it is, so a caller may
// add its own general message after a more exact one. The result is false in every case, which
// lets callers write `return Fail(...)`.
bool Fail(Walk& w, uint32_t offset, const char* format, ...) {
  if (w.failed) return false;
  w.failed = true;
  char what[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  if (w.error != nullptr && w.errorSize > 0) std::snprintf(w.error, w.errorSize, "%s at [%08x]", what, offset);
  return false;
}

// A pushenv whose target is the value below a constant -9: committed by an
// earlier entry, or found by this walk.
bool IsStackTargetWith(const Walk& w, int32_t i) {
  return VMPrepared_IsStackTargetWith(w.p, i) ||
         std::find(w.stackTargetWiths.begin(), w.stackTargetWiths.end(), i) != w.stackTargetWiths.end();
}

bool KnownStackTarget(const Known& known) { return known.valid[0] && known.value[0] == kStackTop; }

// Any scalar stands in for any other here, so an int item satisfies a wanted bool. A debug string
// is pushed as a plain string (ItemOf), so that is the item to look for.
bool Matches(uint8_t item, uint8_t wanted) {
  if (item == wanted) return true;
  if (wanted == kTypeDebugString) return item == kTypeString;
  return Item_IsScalar(item) && Item_IsScalar(wanted);
}

// The item type a data type pushes.
uint8_t ItemOf(uint8_t type) { return type == kTypeDebugString ? uint8_t(kTypeString) : type; }

bool IsValueType(uint8_t t) { return t <= kTypeString || t == kTypeDebugString; }

// The stack words an item takes; a with record and an empty stack's marker
// are not value formats and take none.
uint32_t SlotWords(uint8_t item) { return item < std::size(kFormatSlotSize) ? kFormatSlotSize[item] / 4u : 0u; }

}  // namespace

// Both the order of the tests and the operator matter. For int and string, add gives int, multiply
// gives string and subtract gives double. A value item on either side decides the result before
// the string rules are reached.
uint8_t VM_ArithmeticResult(uint8_t op, uint8_t top, uint8_t below) {
  if (!IsValueType(top) || !IsValueType(below) || top == kTypeFloat || below == kTypeFloat) return kNoItemType;
  if (top == kTypeDebugString) top = kTypeString;
  if (below == kTypeDebugString) below = kTypeString;
  if (top == kTypeVar || below == kTypeVar) return kTypeVar;
  const bool logical = op == kOpAnd || op == kOpOr || op == kOpXor;
  if (top == kTypeString || below == kTypeString) {
    if (op == kOpAdd) {
      if (top == kTypeString && below == kTypeString) return kTypeString;
      // The string takes the number's type.
      const uint8_t number = top == kTypeString ? below : top;
      // A bool does not survive addition: string plus bool is int, while string plus long stays
      // long.
      return number == kTypeBool ? uint8_t(kTypeInt) : number;
    }
    if (op == kOpMul) return kTypeString;
    // For the remaining operators a string counts as a double, so two strings subtracted also give
    // a double.
    if (top == kTypeString) top = kTypeDouble;
    if (below == kTypeString) below = kTypeDouble;
  }
  // Two bools stay bool only under and, or and xor; bool plus bool is int. Below this line the
  // widest type wins: double, then long, then int.
  if (top == kTypeBool && below == kTypeBool) return logical ? uint8_t(kTypeBool) : uint8_t(kTypeInt);
  if (top == kTypeBool) top = kTypeInt;
  if (below == kTypeBool) below = kTypeInt;
  if (top == kTypeDouble || below == kTypeDouble) return kTypeDouble;
  if (top == kTypeLong || below == kTypeLong) return kTypeLong;
  return kTypeInt;
}

namespace {

// A cursor on the shared shape nodes. A stack is named by the id of its top node, so popping moves
// to the parent node and changes nothing that other paths hold; the id can be stored and compared
// as a plain integer.
class Shape {
 public:
  Shape(Walk& w, uint32_t offset, int32_t shape) : m_w(w), m_offset(offset), m_shape(shape) {}
  int32_t id() const { return m_shape; }
  uint8_t Top() const { return VMShape_Top(m_w.p, m_shape); }
  bool Empty() const { return m_shape == kShapeEmpty; }
  bool Pop(uint8_t wanted, const char* what) {
    if (m_shape == kShapeEmpty) return Fail(m_w, m_offset, "stack underflow (%s)", what);
    if (!Matches(Top(), wanted)) return Fail(m_w, m_offset, "stack item of the wrong type (%s)", what);
    m_shape = VMShape_Pop(m_w.p, m_shape);
    return true;
  }
  // kTypeInt stands for every scalar here, because Matches lets scalars replace each other.
  bool PopScalar(const char* what) { return Pop(kTypeInt, what); }
  // The cursor moves only when both the node and the depth bound are fine. The bound is on the
  // summed item sizes that VMShape_Depth gives, not on the number of items.
  bool Push(uint8_t type) {
    const int32_t pushed = VMShape_Push(m_w.p, m_shape, type);
    if (pushed < 0) return Fail(m_w, m_offset, "out of memory while verifying");
    if (VMShape_Depth(m_w.p, pushed) > kMaxFunctionDepth) return Fail(m_w, m_offset, "stack overflow");
    m_shape = pushed;
    return true;
  }
  // The item types of the top n items, top first.
  bool Peek(int n, std::vector<uint8_t>* out, const char* what) {
    // Walks a copy of the id, so the stack itself stays as it was; the caller checks the types and
    // then calls Drop.
    out->clear();
    int32_t s = m_shape;
    for (int k = 0; k < n; ++k) {
      if (s == kShapeEmpty) return Fail(m_w, m_offset, "stack underflow (%s)", what);
      out->push_back(VMShape_Top(m_w.p, s));
      s = VMShape_Pop(m_w.p, s);
    }
    return true;
  }
  // Does not look at types. Callers that ignore the result have already shown, by Peek or Empty,
  // that the items are there.
  bool Drop(int n, const char* what) {
    for (int k = 0; k < n; ++k) {
      if (m_shape == kShapeEmpty) return Fail(m_w, m_offset, "stack underflow (%s)", what);
      m_shape = VMShape_Pop(m_w.p, m_shape);
    }
    return true;
  }

 private:
  Walk& m_w;
  uint32_t m_offset;
  int32_t m_shape;
};

// The pops of a variable reference (after the value of a pop): the array index,
// the instance type when it is not in the word, the targets of -9 and -10.
bool PopReference(Shape& s, uint32_t word, uint32_t ref) {
  // The index is on top, so it is popped first. It is left out only when the word says there is
  // none and the reference is not for writing.
  const bool index = (ref & kRefNoIndex) == 0 || (ref & kRefForWrite) != 0;
  if (index && !s.PopScalar("array index")) return false;
  // With the instance type on the stack its value is unknown here, so the special targets below
  // apply only to a type held in the word.
  if ((ref & kRefTypeInWord) == 0) return s.PopScalar("instance type");
  int32_t type = Low16(word);
  // The offset moves an instance id out of the range of the special types: even -32768 becomes
  // 67232, which can equal neither -9 nor -10.
  if ((ref & kRefInstanceId) != 0) type += 100000;
  if (type == kStackTop) return s.Pop(kTypeVar, "target");
  if (type == kKeyed) return s.Pop(kTypeVar, "key") && s.Pop(kTypeVar, "container");
  return true;
}

// Copies the four bytes after the instruction word; memcpy asks for no alignment of the code
// buffer.
uint32_t OperandWord(const VMPrepared* p, uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, p->code + offset + 4, 4);
  return v;
}

// Turns a byte offset into an instruction index and queues it with its stack. endAllowed tells
// whether the position just past the last instruction counts as a target: branches may go there,
// catch and finally positions may not.
bool Target(Walk& w, uint32_t offset, int64_t target, int32_t shape, std::vector<Successor>* out, bool endAllowed) {
  const int32_t i = VMPrepared_InstructionAt(w.p, target);
  if (i < 0 || (!endAllowed && i == w.p->count)) return Fail(w, offset, "jump outside the unit or into an operand");
  out->push_back({i, shape});
  return true;
}

// One instruction: its successors with their shapes. `known` follows the
// constants of straight-line code.
bool Step(Walk& w, int32_t i, int32_t in, Known* known, std::vector<Successor>* out) {
  // The word is read from p->code and not from p->ops, whose swap words are rewritten below, so
  // stepping the same instruction again meets the same input.
  VMPrepared* p = w.p;
  out->clear();
  const uint32_t offset = p->offsets[i];
  uint32_t word;
  std::memcpy(&word, p->code + offset, 4);
  const uint8_t op = OpcodeOf(word);
  const uint8_t t1 = FirstType(word);
  const uint8_t t2 = SecondType(word);
  if (MnemonicOf(op) == nullptr) return Fail(w, offset, "unknown opcode %02x", op);
  // Added in 64 bits, so that an offset near the upper limit cannot wrap and pass.
  if (uint64_t(offset) + InstructionSize(word) > uint64_t(p->size)) return Fail(w, offset, "instruction runs past the end");
  const int32_t next = i + 1;
  // The distance counts 4-byte words from the branch instruction itself: at offset 0x20 a distance
  // of -3 leads to 0x14.
  const int64_t branch = int64_t(offset) + 4 * int64_t(BranchWords(word));
  Shape s(w, offset, in);
  // Constants are forgotten by default. Only the cases that put `before` back keep them, so a new
  // opcode that leaves this alone loses knowledge but cannot keep a stale constant.
  Known before = *known;
  known->Clear();
  std::vector<uint8_t> items;

  switch (op) {
    case kOpPush: {
      if (t1 == kTypeVar) {
        // The index, type or target items come off before the result goes on, so an array read
        // with its index and type on the stack turns two items into one.
        if (!PopReference(s, word, OperandWord(p, offset)) || !s.Push(kTypeVar)) return false;
        break;
      }
      if (!(t1 <= kTypeBool || t1 == kTypeString || t1 == kTypeDebugString || t1 == kTypeShort)) {
        return Fail(w, offset, "push of an unknown type");
      }
      if (!s.Push(ItemOf(t1))) return false;
      *known = before;
      if (t1 == kTypeInt) {
        known->Push(true, int32_t(OperandWord(p, offset)));
      } else if (t1 == kTypeShort) {
        known->Push(true, Low16(word));
      } else if (t1 == kTypeLong) {
        int64_t v;
        std::memcpy(&v, p->code + offset + 4, 8);
        known->Push(true, v);
      } else if (t1 == kTypeDouble) {
        double d;
        std::memcpy(&d, p->code + offset + 4, 8);
        // The range test comes first because casting a double that does not fit into int64_t is
        // undefined; a NaN fails it as well. 3.0 is known as 3, while 2.5 is unknown.
        const bool whole = d > -1e15 && d < 1e15 && d == double(int64_t(d));
        known->Push(whole, whole ? int64_t(d) : 0);
      } else {
        known->Push(false, 0);
      }
      break;
    }
    case kOpPushNoOperand:
      // Without an operand only the immediate form has something to push.
      if (t1 != kTypeShort) return Fail(w, offset, "push without its operand");
      if (!s.Push(kTypeShort)) return false;
      *known = before;
      known->Push(true, Low16(word));
      break;
    case kOpPushLocal:
    case kOpPushGlobal:
    case kOpPushBuiltin:
      if (t1 != kTypeVar) return Fail(w, offset, "variable push of a non-value type");
      // These forms take no reference items from the stack; they only add one value.
      if (!s.Push(kTypeVar)) return false;
      break;
    case kOpPushImmediate:
      if (!s.Push(kTypeInt)) return false;
      *known = before;
      known->Push(true, Low16(word));
      break;
    case kOpPop:
    case kOpPopNoOperand: {
      if (t1 == kTypeShort) {
        // Swap form: the top item goes below the next k words; then m words are
        // dropped. The counts are 4-byte words of the format's slot sizes; the
        // prepared word gets them in the interpreter's 8-byte words.
        if (t2 > kTypeString) return Fail(w, offset, "swap of an unknown type");
        // Each count is a signed byte, so 0x80 and above read as negative and are refused; 127 is
        // the largest.
        const int k = int8_t(word & 0xFF);
        const int m = int8_t((word >> 8) & 0xFF);
        if (k < 0 || m < 0) return Fail(w, offset, "swap with a negative count");
        if (s.Empty() || !Matches(s.Top(), t2)) return Fail(w, offset, "swap of an item of the wrong type");
        const uint8_t moved = s.Top();
        s.Drop(1, "swap");
        std::vector<uint8_t> above;
        uint32_t words = 0;
        uint32_t kept = 0;
        while (words < uint32_t(k)) {
          if (s.Empty()) return Fail(w, offset, "stack underflow (swap)");
          // A with record counts as zero words in SlotWords, so without this test the loop would
          // pass over it unnoticed.
          if (s.Top() == kItemWith) return Fail(w, offset, "swap across a with record");
          above.push_back(s.Top());
          words += SlotWords(s.Top());
          kept += Item_Size(s.Top());
          s.Drop(1, "swap");
        }
        // The loop stops at or beyond k. Beyond means that the count ends inside an item.
        if (words != uint32_t(k)) return Fail(w, offset, "swap splits an item");
        if (!s.Push(moved)) return false;
        // `above` was filled from the top down, so it is pushed back in reverse and keeps its
        // order over the moved item.
        for (auto it = above.rbegin(); it != above.rend(); ++it) {
          if (!s.Push(*it)) return false;
        }
        words = 0;
        uint32_t dropped = 0;
        while (words < uint32_t(m)) {
          // Only scalars may be dropped here; a string or a value item is refused.
          if (s.Empty() || !Item_IsScalar(s.Top())) return Fail(w, offset, "swap drops a value it does not own");
          words += SlotWords(s.Top());
          dropped += Item_Size(s.Top());
          s.Drop(1, "swap");
        }
        if (words != uint32_t(m)) return Fail(w, offset, "swap splits an item");
        // The upper half of the word stays; the low byte gets the size of the items moved over and
        // the next byte the size dropped. Items of 16 and 8 bytes above give 24 / 8 = 3.
        p->ops[i].word = (word & 0xFFFF0000u) | (kept / 8) | ((dropped / 8) << 8);
        break;
      }
      // The opcode without an operand exists only in the swap form, since a store needs the
      // operand for its reference.
      if (op != kOpPop || (t1 != kTypeVar && t1 != kTypeInt)) return Fail(w, offset, "malformed pop");
      const bool noValue = t2 == kTypeDelete || t2 == kTypeUnset;
      if (noValue && t1 != kTypeVar) return Fail(w, offset, "malformed pop");
      if (!noValue) {
        if (!(t2 <= kTypeString) || t2 == kTypeFloat) return Fail(w, offset, "pop of an unknown type");
        // The value lies above the items of the reference, so it must go before PopReference runs.
        if (!s.Pop(t2, "value")) return false;
      }
      if (!PopReference(s, word, OperandWord(p, offset))) return false;
      // The delete form leaves whether it deleted.
      if (t2 == kTypeDelete && !s.Push(kTypeVar)) return false;
      break;
    }
    case kOpDup: {
      const int32_t c = Low16(word);
      // The sign bit of the low half chooses the form: clear copies items, set reorders them.
      if (c >= 0) {
        // The field holds the count less one, so 1 copies two items: from A B (top first) the
        // stack becomes A B A B.
        const int n = (c & 0x7FFF) + 1;
        if (!(t1 <= kTypeString || t1 == kTypeShort)) return Fail(w, offset, "dup of an unknown type");
        if (!s.Peek(n, &items, "dup")) return false;
        for (uint8_t item : items) {
          if (!Matches(item, t1)) return Fail(w, offset, "dup of an item of the wrong type");
        }
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
          if (!s.Push(*it)) return false;
        }
        break;
      }
      // a is bits 0 to 10 and b is bits 11 to 14. 0x8801 gives a = 1 and b = 1, which exchanges
      // the top two items.
      const int a = c & 0x7FF;
      const int b = (c >> 11) & 0xF;
      const uint8_t kind = t1 == kTypeInt ? uint8_t(kTypeInt) : (t1 == kTypeVar || t1 == kTypeShort) ? uint8_t(kTypeVar) : kNoItemType;
      if (kind == kNoItemType) return Fail(w, offset, "dup swap of an unknown type");
      if (!s.Peek(a + b, &items, "dup swap")) return false;
      for (uint8_t item : items) {
        if (!Matches(item, kind)) return Fail(w, offset, "dup swap of an item of the wrong type");
      }
      s.Drop(a + b, "dup swap");
      // items: top first. A value swap sinks the top a items below the next b;
      // the type-15 form raises the a items below the top b to the top.
      std::vector<uint8_t> order;  // top first, after the move
      // With a = 2, b = 1 and items X Y Z, top first, this form gives Y Z X and the other gives Z
      // X Y.
      if (t1 == kTypeShort) {
        for (int k = b; k < a + b; ++k) order.push_back(items[size_t(k)]);
        for (int k = 0; k < b; ++k) order.push_back(items[size_t(k)]);
      } else {
        for (int k = a; k < a + b; ++k) order.push_back(items[size_t(k)]);
        for (int k = 0; k < a; ++k) order.push_back(items[size_t(k)]);
      }
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!s.Push(*it)) return false;
      }
      break;
    }
    case kOpConv: {
      const bool source = t1 <= kTypeString || t1 == kTypeDebugString;
      const bool target = t2 <= kTypeString;
      if (!source || !target) return Fail(w, offset, "conversion between unknown types");
      if (!s.Pop(t1, "conversion") || !s.Push(ItemOf(t2))) return false;
      // A number converted keeps its value for the constants.
      *known = before;
      // Constants must outlive a conversion to a value, because the arguments of a call have to be
      // value items, and the try hook is recognised by constants among them. Slot 1 is untouched,
      // as the item below does not change.
      if (!(t2 == kTypeVar || Item_IsScalar(t2))) known->valid[0] = false;
      break;
    }
    case kOpMul:
    case kOpDiv:
    case kOpRem:
    case kOpMod:
    case kOpAdd:
    case kOpSub:
    case kOpAnd:
    case kOpOr:
    case kOpXor:
    case kOpShl:
    case kOpShr: {
      // The first type is the top item, the right operand; the second type is the item below, the
      // left operand.
      const uint8_t result = VM_ArithmeticResult(op, t1, t2);
      if (result == kNoItemType) return Fail(w, offset, "arithmetic on an unknown type pair");
      if (!s.Pop(t1, "right operand") || !s.Pop(t2, "left operand") || !s.Push(result)) return false;
      break;
    }
    case kOpNeg:
    case kOpNot:
      // One operand: the second type field is not read.
      if (!(t1 <= kTypeString)) return Fail(w, offset, "negation of an unknown type");
      // A string operand yields a double; every other accepted type keeps its type.
      if (!s.Pop(t1, "operand") || !s.Push(t1 == kTypeString ? uint8_t(kTypeDouble) : t1)) return false;
      break;
    case kOpSet: {
      const int kind = (word >> 8) & 0xF;
      if (kind < kCmpLess || kind > kCmpGreater) return Fail(w, offset, "unknown comparison");
      if (!IsValueType(t1) || !IsValueType(t2)) return Fail(w, offset, "comparison of an unknown type");
      if (!s.Pop(t1, "right operand") || !s.Pop(t2, "left operand") || !s.Push(kTypeBool)) return false;
      break;
    }
    case kOpBranch:
      // Returning here skips the fall-through added at the end, so the next instruction is not
      // reached from an unconditional branch.
      return Target(w, offset, branch, s.id(), out, true);
    case kOpBranchTrue:
    case kOpBranchFalse:
      if (!s.PopScalar("condition")) return false;
      // The two paths are entered with the same stack, from which the condition is already gone.
      return Target(w, offset, branch, s.id(), out, true) && Target(w, offset, int64_t(offset) + 4, s.id(), out, true);
    case kOpCall: {
      if (t1 != kTypeInt) return Fail(w, offset, "call with a function index of the wrong type");
      const int argc = int(word & 0xFFFF);
      const int32_t function = int32_t(OperandWord(p, offset));
      if (function == 499999 && argc < 1) return Fail(w, offset, "indirect script call without its index");
      // These are the constants as they stood before the call: slot 0 is the last item pushed.
      const Known args = before;
      if (!s.Peek(argc, &items, "call arguments")) return false;
      for (uint8_t item : items) {
        if (item != kTypeVar) return Fail(w, offset, "call argument that is not a value");
      }
      s.Drop(argc, "call");
      // The stack with the arguments gone and no result yet. A finally block is entered with it; a
      // catch block gets one value more.
      const int32_t level = s.id();
      if (!s.Push(kTypeVar)) return false;
      if (function == w.tryHook && w.tryHook >= 0 && argc == 2) {
        // Both positions are needed now, because the handlers are reached by no branch and would
        // otherwise not be walked.
        if (!args.valid[0] || !args.valid[1]) return Fail(w, offset, "try statement whose positions are not constants");
        const int64_t catchAt = args.value[0];
        const int64_t finallyAt = args.value[1];
        std::vector<Successor> extra;
        // -1 means that the statement has no such block.
        if (catchAt != -1) {
          const int32_t withValue = VMShape_Push(p, level, kTypeVar);
          // If Target refuses the position, its message has been stored already and stays; the one
          // below appears only when the node could not be made.
          if (withValue < 0 || !Target(w, offset, catchAt, withValue, &extra, false)) {
            return Fail(w, offset, "try statement with a bad catch position");
          }
        }
        if (finallyAt != -1 && !Target(w, offset, finallyAt, level, &extra, false)) {
          return Fail(w, offset, "try statement with a bad finally position");
        }
        // An instruction is stepped once in a walk, as its recorded shape stops later arrivals, so
        // a statement gives one site.
        w.sites.push_back({i, int32_t(catchAt), int32_t(finallyAt)});
        out->insert(out->end(), extra.begin(), extra.end());
      }
      break;
    }
    case kOpCallValue: {
      if (t1 != kTypeVar) return Fail(w, offset, "value call of the wrong type");
      const int argc = int(word & 0xFFFF);
      // Two further values are taken besides the arguments: with argc = 3, five items go and one
      // result comes back.
      if (!s.Peek(argc + 2, &items, "call arguments")) return false;
      for (uint8_t item : items) {
        if (item != kTypeVar) return Fail(w, offset, "call argument that is not a value");
      }
      s.Drop(argc + 2, "call");
      if (!s.Push(kTypeVar)) return false;
      break;
    }
    case kOpPushEnv:
      if ((word & kPushEnvValueTarget) != 0) {
        if (!s.Pop(kTypeVar, "with target")) return false;
      } else if (!s.PopScalar("with target")) {
        return false;
      } else if (IsStackTargetWith(w, i) || KnownStackTarget(before)) {
        // The target is the value below the constant -9: the interpreter takes it
        // only where every path pushes that constant right before.
        if (!s.Pop(kTypeVar, "with target value")) return false;
        // Noted in the walk and not in p; the arrival check in VMVerify_Entry then applies to
        // every later path to this instruction.
        if (!IsStackTargetWith(w, i)) w.stackTargetWiths.push_back(i);
      }
      // The record is on the stack on both paths, since the kOpPopEnv at the end of a block
      // expects it on top.
      if (!s.Push(kItemWith)) return false;
      return Target(w, offset, branch, s.id(), out, true) && Target(w, offset, int64_t(offset) + 4, s.id(), out, true);
    case kOpPopEnv: {
      if (s.Top() != kItemWith) return Fail(w, offset, "end of a with block without its record");
      const int32_t kept = s.id();
      s.Drop(1, "with");
      // The break form does not loop: it drops the record and falls through to the next
      // instruction.
      if (((word >> 16) & 0xFF) == kPopEnvBreakMark) break;
      // Looping back keeps the record for the next round, while leaving the block goes on without
      // it.
      return Target(w, offset, branch, kept, out, true) && Target(w, offset, int64_t(offset) + 4, s.id(), out, true);
    }
    case kOpRet:
      // The kTypeShort form returns without taking a value from the stack.
      if (t1 != kTypeShort) {
        if (!IsValueType(t1)) return Fail(w, offset, "return of an unknown type");
        if (!s.Pop(t1, "returned value")) return false;
      }
      if (!s.Empty()) return Fail(w, offset, "return leaves items on the stack");
      // `out` is empty, which ends this path in VMVerify_Entry.
      return true;
    case kOpExit:
      if (!s.Empty()) return Fail(w, offset, "exit leaves items on the stack");
      return true;
    case kOpPopz:
      if (!(t1 <= kTypeString || t1 == kTypeDebugString || t1 == kTypeShort)) return Fail(w, offset, "popz of an unknown type");
      if (!s.Pop(t1, "popz")) return false;
      break;
    case kOpBreak:
      switch (uint16_t(word)) {
        case kBreakPushRef:
          if (!HasOperand(word) || kOperandSize[t1] != 4) return Fail(w, offset, "pushref without its operand");
          if (!s.Push(kTypeVar)) return false;
          break;
        case kBreakIsNullish:
          // The tested value stays, and the answer is pushed above it.
          if (s.Top() != kTypeVar) return Fail(w, offset, "isnullish without a value");
          if (!s.Push(kTypeBool)) return false;
          break;
        case kBreakIsStaticOk:
          if (!s.Push(kTypeBool)) return false;
          break;
        case kBreakSetOwner:
          if (!s.PopScalar("owner")) return false;
          break;
        case kBreakPushAC:
        case kBreakPushAF:
          if (!s.PopScalar("index")) return false;
          // Only the index is popped. The value item left on top serves the walk as the result,
          // because its type is the same.
          if (s.Top() != kTypeVar) return Fail(w, offset, "array access without its container");
          break;
        case kBreakPopAF:
          if (!s.PopScalar("index") || !s.Pop(kTypeVar, "element") || !s.Pop(kTypeVar, "value")) return false;
          break;
        case kBreakCheckIndex:
          if (s.Empty() || !Item_IsScalar(s.Top())) return Fail(w, offset, "index check without an index");
          break;
        default:
          break;  // restorearef, savearef, setstatic, breakpoints; others are refused when run
      }
      break;
    default:
      return Fail(w, offset, "unknown opcode %02x", op);
  }
  if (s.id() >= 0 && VMShape_Depth(p, s.id()) > w.maxDepth) w.maxDepth = VMShape_Depth(p, s.id());
  // The fall-through goes in front of any handler entries: VMVerify_Entry follows element 0 with
  // the known constants, and VMVerify_ShapeAfter returns its shape.
  out->insert(out->begin(), Successor{next, s.id()});
  return true;
}

}  // namespace

// Equal stacks get equal ids: a pair of parent and type is looked up first and a node is made only
// when there is none. The checks where paths meet rely on this when they compare two integers.
// Returns -1 when memory runs out.
int32_t VMShape_Push(VMPrepared* p, int32_t shape, uint8_t type) {
  // The cast to 32 bits keeps a negative parent id from filling the upper half of the key. Parent
  // 5 with type 2 gives 0x502.
  const uint64_t key = (uint64_t(uint32_t(shape)) << 8) | type;
  const uint32_t hash = uint32_t((key * 0x9E3779B97F4A7C15ull) >> 33) | 1u;
  if (p->nodeMap == nullptr) p->nodeMap = RuntimeHashMap_Create(64, nullptr);
  if (p->nodeMap == nullptr) return -1;
  // The test is on the slot and not on its value, because id 0 is stored as a null pointer.
  if (RuntimeHashSlot* found = RuntimeHashMap_Find(p->nodeMap, key, hash)) return int32_t(intptr_t(found->value));
  if (p->nodeCount == p->nodeCapacity) {
    // Grows 16, 32, 64 and so on. Nodes refer to each other by index, so moving the array breaks
    // no link.
    const int32_t capacity = p->nodeCapacity < 16 ? 16 : p->nodeCapacity * 2;
    auto* nodes = static_cast<VMShapeNode*>(
        MemoryManager::ReAlloc(p->nodes, sizeof(VMShapeNode) * size_t(capacity), __FILE__, __LINE__, false));
    if (nodes == nullptr) return -1;
    p->nodes = nodes;
    p->nodeCapacity = capacity;
  }
  const int32_t id = p->nodeCount++;
  // Depth is the parent's depth plus this item's size, so reading it needs no walk down the stack.
  p->nodes[id] = VMShapeNode{type, shape, VMShape_Depth(p, shape) + Item_Size(type)};
  RuntimeHashMap_Insert(p->nodeMap, key, hash, reinterpret_cast<void*>(intptr_t(id)));
  return id;
}

// Follows all paths from one entry with a work list. Instructions recorded by earlier entries are
// not walked again; a path that reaches one must bring the same stack.
bool VMVerify_Entry(VMPrepared* p, int32_t startOffset, char* error, size_t errorSize) {
  Walk w{p, Function_FindBuiltin("@@try_hook@@"), error, errorSize, {}, {}, {}, 0, false};
  // One element more than there are instructions: the last holds the stack at the end of the code.
  w.shapes.assign(p->shapes, p->shapes + p->count + 1);
  const int32_t start = VMPrepared_InstructionAt(p, startOffset);
  if (start < 0) return Fail(w, uint32_t(startOffset), "entry outside the unit or inside an instruction");

  std::vector<Successor> work{{start, kShapeEmpty}};
  std::vector<Successor> successors;
  while (!work.empty()) {
    Successor at = work.back();
    work.pop_back();
    // A path taken from the list starts with no constants, since it arrives by a jump.
    Known known;
    // Straight-line code is walked in one go so that constants carry forward.
    for (;;) {
      if (at.instruction == p->count) {
        // The end has no instruction to step, so the stacks of paths that arrive there are
        // compared here.
        if (w.shapes[size_t(at.instruction)] != kShapeNone && w.shapes[size_t(at.instruction)] != at.shape) {
          return Fail(w, uint32_t(p->size), "paths reach the end with different stacks");
        }
        w.shapes[size_t(at.instruction)] = at.shape;
        break;
      }
      int32_t& recorded = w.shapes[size_t(at.instruction)];
      if (recorded != kShapeNone) {
        if (recorded != at.shape) return Fail(w, p->offsets[at.instruction], "paths meet with different stacks");
        // The item types alone cannot show this: a stack with another scalar on top has an equal
        // shape when the types agree, yet the interpreter would take the item below as the target.
        // A jump straight to the with is refused too, as it brings no constants.
        if (IsStackTargetWith(w, at.instruction) && !KnownStackTarget(known)) {
          return Fail(w, p->offsets[at.instruction], "with target -9 that is not a constant on every path");
        }
        break;
      }
      // Recorded before the step, so a loop that comes back here meets the check above and ends.
      recorded = at.shape;
      if (!Step(w, at.instruction, at.shape, &known, &successors)) return false;
      if (successors.empty()) break;
      // The other successors wait in the list; the first is followed at once and inherits `known`.
      for (size_t k = 1; k < successors.size(); ++k) work.push_back(successors[k]);
      at = successors[0];
    }
  }
  // Passed: keep what was learnt.
  std::copy(w.shapes.begin(), w.shapes.end(), p->shapes);
  // The bound covers all entries verified so far, so it can only grow.
  if (w.maxDepth > p->maxDepth) p->maxDepth = w.maxDepth;
  if (!w.sites.empty()) {
    auto* sites = static_cast<VMTrySite*>(MemoryManager::ReAlloc(
        p->trySites, sizeof(VMTrySite) * size_t(p->trySiteCount + int32_t(w.sites.size())), __FILE__, __LINE__, false));
    if (sites == nullptr) return Fail(w, uint32_t(startOffset), "out of memory while verifying");
    p->trySites = sites;
    for (const VMTrySite& site : w.sites) p->trySites[p->trySiteCount++] = site;
  }
  if (!w.stackTargetWiths.empty()) {
    auto* withs = static_cast<int32_t*>(MemoryManager::ReAlloc(
        p->stackTargetWiths, sizeof(int32_t) * size_t(p->stackTargetWithCount + int32_t(w.stackTargetWiths.size())),
        __FILE__, __LINE__, false));
    if (withs == nullptr) return Fail(w, uint32_t(startOffset), "out of memory while verifying");
    p->stackTargetWiths = withs;
    for (int32_t i : w.stackTargetWiths) p->stackTargetWiths[p->stackTargetWithCount++] = i;
  }
  return true;
}

// Steps a single instruction again from its recorded stack, with a throwaway Walk that reports no
// error. An index out of range, an instruction not yet reached, a failed step and an instruction
// without successors all give kShapeEmpty, the same answer as a stack that is really empty.
int32_t VMVerify_ShapeAfter(VMPrepared* p, int32_t i) {
  if (i < 0 || i >= p->count || p->shapes[i] == kShapeNone) return kShapeEmpty;
  Walk w{p, Function_FindBuiltin("@@try_hook@@"), nullptr, 0, {}, {}, {}, 0, false};
  // No constants are known here; a with on -9 is still recognised, from the list kept in p.
  Known known;
  std::vector<Successor> successors;
  if (!Step(w, i, p->shapes[i], &known, &successors) || successors.empty()) return kShapeEmpty;
  return successors[0].shape;
}

bool VMPrepared_IsStackTargetWith(const VMPrepared* p, int32_t instruction) {
  for (int32_t k = 0; k < p->stackTargetWithCount; ++k) {
    if (p->stackTargetWiths[k] == instruction) return true;
  }
  return false;
}

// Returns null when the instruction is no recorded try statement. The pointer goes into
// p->trySites, which a later VMVerify_Entry may reallocate, so it should not be held across one.
const VMTrySite* VMPrepared_FindTrySite(const VMPrepared* p, int32_t instruction) {
  for (int32_t k = 0; k < p->trySiteCount; ++k) {
    if (p->trySites[k].instruction == instruction) return &p->trySites[k];
  }
  return nullptr;
}
