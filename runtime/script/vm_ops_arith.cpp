// Arithmetic, bitwise, negation, comparison and conversion opcodes. Operands are
// located by their static types (the top item is the first type); a value
// operand is resolved to its dynamic type first. Every error is raised before an
// operand is released, so an exception leaves the stack as the verifier knows it.
#include <cinttypes>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_numbers.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/value/string_parse.h"
#include "runtime/value/value_operators.h"

using namespace vm;

namespace {

// Dynamic operand types. Only a pointer is an "illegal pointer" in arithmetic; a
// struct is compared and converted as one but is no arithmetic operand at all.
enum class N : uint8_t { Double, Int, Long, Bool, String, Pointer, Struct, Undefined, Null, Array, Unset, Bad };

// One operand or result, detached from the stack. The field that counts depends on kind: d for
// Double, l for Int, Long and Bool, s for String, ptr for the address kinds. A loaded Num borrows
// its string from the stack item, so it must not be read after that item is consumed; in a result,
// s is a reference that Store hands to the result item.
struct Num {
  N kind = N::Bad;
  double d = 0;
  int64_t l = 0;
  RefString* s = nullptr;
  const void* ptr = nullptr;
};

// A null record and a record with null text both read as the empty string, so callers can use
// strlen and strcmp without a test.
const char* TextOf(const RefString* s) { return s != nullptr && s->text != nullptr ? s->text : ""; }

// A bool held in a value becomes Double here, since its payload is a real; N::Bool comes from Load
// for a static bool item. The two therefore behave differently further on, for example in
// Compute's logical branch and in the Xor check.
Num FromValue(const RValue* v, bool refAsInt) {
  Num n;
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      n.kind = N::Double;
      n.d = v->real;
      break;
    case VALUE_STRING:
      n.kind = N::String;
      n.s = v->str;
      break;
    case VALUE_INT32:
      n.kind = N::Int;
      n.l = v->i32;
      break;
    case VALUE_INT64:
      n.kind = N::Long;
      n.l = v->i64;
      break;
    case VALUE_REF:
      // A reference is a number for comparison and conversion, taken from the low 32 bits and
      // sign-extended, so low bits 0xFFFFFFFF read as -1. For arithmetic it stays Bad and is
      // reported as malformed.
      if (refAsInt) {
        n.kind = N::Int;
        n.l = int32_t(uint32_t(v->bits));
      }
      break;
    case VALUE_ARRAY:
      n.kind = N::Array;
      n.ptr = v->arr;
      break;
    case VALUE_PTR:
      n.kind = N::Pointer;
      n.ptr = v->ptr;
      break;
    case VALUE_OBJECT:
      n.kind = N::Struct;
      n.ptr = v->obj;
      break;
    case VALUE_UNDEFINED:
      n.kind = N::Undefined;
      break;
    case VALUE_NULL:
      n.kind = N::Null;
      break;
    case VALUE_UNSET:
      n.kind = N::Unset;
      break;
    // Kinds not listed keep N::Bad, which the handlers report as a malformed variable.
    default:
      break;
  }
  return n;
}

// Reads an item without taking a reference or changing the stack. Static types fix the kind, and a
// value item passes through FromValue for its dynamic kind.
Num Load(uint8_t type, const uint8_t* p, bool refAsInt = false) {
  Num n;
  switch (type) {
    case kTypeDouble:
      n.kind = N::Double;
      n.d = Item_Get<double>(p);
      break;
    case kTypeFloat:
      n.kind = N::Double;
      n.d = Item_Get<float>(p);
      break;
    case kTypeInt:
    // A short is read as a full int32 item, so both types share one path.
    case kTypeShort:
      n.kind = N::Int;
      n.l = Item_Get<int32_t>(p);
      break;
    case kTypeLong:
      n.kind = N::Long;
      n.l = Item_Get<int64_t>(p);
      break;
    case kTypeBool:
      n.kind = N::Bool;
      // Reduced to 0 or 1, so an item holding 5 equals one holding 1 and adds as 1.
      n.l = Item_Get<int32_t>(p) != 0 ? 1 : 0;
      break;
    case kTypeString:
    case kTypeDebugString:
      n.kind = N::String;
      n.s = Item_String(p);
      break;
    case kTypeVar:
      return FromValue(reinterpret_cast<const RValue*>(p), refAsInt);
    default:
      break;
  }
  return n;
}

// Releases what an operand item owns once the instruction is done with it.
void Consume(uint8_t type, uint8_t* p) {
  // Values and the two string types are the ones that can own something; for other types there is
  // nothing to release.
  if (type == kTypeVar) {
    RValue_Free(Item_Value(p));
  } else if (type == kTypeString || type == kTypeDebugString) {
    if (RefString* s = Item_String(p)) RefString_Release(s);
  }
}

// Int, Long and Bool all live in l, so one cast serves them. An int64 beyond 2 to the 53rd may
// lose its low digits here.
double AsDouble(const Num& n) { return n.kind == N::Double ? n.d : double(n.l); }

// The local value is not freed, so its reference passes to the caller, who must store or release
// it.
RefString* NewString(const char* text) {
  RValue made;
  RValue_SetString(&made, text);
  return made.str;
}

// A string read as a number; a text that is no number is reported and reads as 0.
bool TextReal(const char* text, double* out) {
  // The flag lets StringOperand turn a failed parse into a fatal error, while string conversions
  // in VM_DoConv ignore it and go on with 0.
  if (String_ParseReal(text, out)) return true;
  Code_Error("unable to convert string \"%s\" to float", text);
  *out = 0;
  return false;
}
bool TextInt64(const char* text, int64_t* out) {
  if (String_ParseInt64(text, out)) return true;
  Code_Error("unable to convert string \"%s\" to int64", text);
  *out = 0;
  return false;
}

// The two operand items of a binary instruction, the top one first, and the
// end of the lower one (where the result's item ends).
struct Operands {
  // The declaration order matters, because belowAt is computed from topType and end from belowAt
  // and belowType. Example: an int (8 bytes) at 96 over a value (16 bytes) gives belowAt 104 and
  // end 120; a value result then starts at 104 and a bool result at 112.
  uint8_t topType, belowType;
  uint8_t *topAt, *belowAt, *end;
  Operands(uint32_t word, uint8_t* sp)
      : topType(FirstType(word)),
        belowType(SecondType(word)),
        topAt(sp),
        belowAt(sp + kSlotSize[topType]),
        end(belowAt + kSlotSize[belowType]) {}
  // Must run after the last read of a borrowed string and before the result is written, because
  // the result slot overlaps the operands.
  void Release() const {
    Consume(topType, topAt);
    Consume(belowType, belowAt);
  }
};

// Writes a result by the static result type; a value result takes the kind of
// the dynamic result.
void Store(uint8_t type, const Num& r, uint8_t* p) {
  // The static type picks the slot format and the kind of r picks the source field. The old
  // content is overwritten without being freed, so operands must be released first.
  switch (type) {
    case kTypeDouble:
      Item_Set<double>(p, r.kind == N::String ? 0.0 : AsDouble(r));
      break;
    case kTypeFloat:
      Item_Set<float>(p, float(r.kind == N::String ? 0.0 : AsDouble(r)));
      break;
    case kTypeInt:
    case kTypeShort:
      // An integer result keeps its low 32 bits; a real one goes through VM_ToInt32.
      Item_Set<int32_t>(p, r.kind == N::Double ? VM_ToInt32(r.d) : int32_t(r.l));
      break;
    case kTypeLong:
      Item_Set<int64_t>(p, r.kind == N::Double ? VM_ToInt64(r.d) : r.l);
      break;
    case kTypeBool:
      // Any nonzero real counts as true here, even 0.3. VM_DoConv applies its own 0.5 threshold
      // earlier and passes a finished Bool.
      Item_Set<int32_t>(p, (r.kind == N::Double ? r.d != 0.0 : r.l != 0) ? 1 : 0);
      break;
    case kTypeString:
      // A string slot must hold a string record even when the result is a number, so such a result
      // becomes a new empty string. Otherwise the reference in r.s moves into the item.
      Item_Set<RefString*>(p, r.kind == N::String ? r.s : NewString(""));
      break;
    case kTypeVar: {
      RValue* v = Item_Value(p);
      // Clearing the whole payload first keeps leftovers of the old operand out of the half that a
      // 32-bit store does not write.
      v->bits = 0;
      v->flags = 0;
      switch (r.kind) {
        case N::Int:
          v->i32 = int32_t(r.l);
          v->kind = VALUE_INT32;
          break;
        case N::Long:
          v->i64 = r.l;
          v->kind = VALUE_INT64;
          break;
        case N::Bool:
          // A bool in a value is kept as the real 1.0 or 0.0, which is the form FromValue reads
          // back.
          v->real = r.l != 0 ? 1.0 : 0.0;
          v->kind = VALUE_BOOL;
          break;
        case N::String:
          v->str = r.s;
          v->kind = VALUE_STRING;
          break;
        default:
          v->real = r.d;
          v->kind = VALUE_REAL;
          break;
      }
      break;
    }
    default:
      break;
  }
}

// ---- Arithmetic ------------------------------------------------------------------------------

struct Arith {
  // Constant description of one operation, shared by CheckOperand, ParsedString and Compute so
  // that one code path can serve them all and still report under its own name.
  uint8_t op;
  const char* name;       // "DoAdd"
  const char* typeError;  // the execution error of a pair it does not compute
};

const Arith kAdd{kOpAdd, "DoAdd", "DoAdd :: Execution Error"};
const Arith kSub{kOpSub, "DoSub", "DoSub:: Execution Error"};
const Arith kMul{kOpMul, "DoMul", "DoMul :: Execution Error"};
const Arith kDiv{kOpDiv, "DoDiv", "DoDiv :: Execution Error"};
const Arith kRem{kOpRem, "DoRem", "DoRem :: Execution Error"};
const Arith kMod{kOpMod, "DoMod", "DoMod :: Execution Error"};
const Arith kAnd{kOpAnd, "DoAnd", "DoAnd :: Execution Error"};
const Arith kOr{kOpOr, "DoOr", "DoOr :: Execution Error"};
const Arith kXor{kOpXor, "DoXor", "DoXor :: Execution Error"};
const Arith kShl{kOpShl, "DoShl", "DoShl :: Execution Error"};
const Arith kShr{kOpShr, "DoShr", "DoShr :: Execution Error"};

// Structs, null, unset and bad kinds all fall to the malformed text, whose wording differs for a
// multiply.
const char* OperandError(N kind, bool mul) {
  switch (kind) {
    case N::Array:
      return "illegal array use";
    case N::Pointer:
      return "illegal pointer use";
    case N::Undefined:
      return "undefined value";
    default:
      return mul ? "Variable is malformed" : "Malformed variable";
  }
}

// Strings pass this test because whether a string fits depends on the operation and the other
// operand, which Compute decides.
bool IsOperand(N kind) { return kind == N::Double || kind == N::Int || kind == N::Long || kind == N::Bool || kind == N::String; }

// A value operand of a kind no arithmetic takes: its error (position 1 = top).
bool CheckOperand(const Arith& a, const Num& n, int position, VMExec* ctx) {
  if (IsOperand(n.kind)) return true;
  const char* what = OperandError(n.kind, a.op == kOpMul);
  if (a.op == kOpMul) {
    // A multiply gives the bare text: an array yields "illegal array use", where an add with the
    // array on top yields "DoAdd :1: illegal array use".
    Code_FatalError(ctx, "%s", what);
  } else if (a.op == kOpShl && position == 1) {
    // Applies to the shift count alone; a bad left operand of the same shift gets the general form
    // with its position.
    Code_FatalError(ctx, "DoShl :: %s", what);
  } else {
    Code_FatalError(ctx, "%s :%d: %s", a.name, position, what);
  }
  // Reached when the fatal error returns instead of throwing; RunArith then stores a default
  // result.
  return false;
}

// The number a string operand reads as; a text that is no number is a runtime
// error naming the handler (when errors are swallowed, the number is 0).
double StringOperand(const RefString* s, VMExec* ctx, const char* handler, const char* where) {
  double d = 0;
  if (!TextReal(TextOf(s), &d)) {
    Code_FatalError(ctx, "%s %s Execution Engine - Cannot operate on string type", handler, where);
  }
  return d;
}

// A string item read as a number (as above) and released.
double TakeStringOperand(uint8_t* p, VMExec* ctx, const char* handler) {
  // The text is parsed, and any error raised, before the release. The caller then overwrites the
  // slot with its numeric result.
  RefString* s = Item_String(p);
  const double d = StringOperand(s, ctx, handler, "::");
  if (s != nullptr) RefString_Release(s);
  return d;
}

// A string operand of the handlers that read it as a number.
Num ParsedString(const Arith& a, const Num& n, int position, VMExec* ctx) {
  Num r;
  r.kind = N::Double;
  // The top operand of Div and Rem is reported with ":1:"; every other case uses the plain "::".
  r.d = StringOperand(n.s, ctx, a.name, (a.op == kOpDiv || a.op == kOpRem) && position == 1 ? ":1:" : "::");
  return r;
}

// Builds an integer result. For N::Int the value wraps to 32 bits and is sign-extended again, so
// 2147483648 becomes -2147483648. Integer code can thus rely on l being in int32 range whenever
// the kind is Int.
Num Int(int64_t v, N kind) {
  Num r;
  r.kind = kind;
  r.l = kind == N::Int ? int64_t(int32_t(uint32_t(v))) : v;
  return r;
}
Num Real(double d) {
  Num r;
  r.kind = N::Double;
  r.d = d;
  return r;
}
Num Text(const char* text) {
  Num r;
  r.kind = N::String;
  r.s = NewString(text);
  return r;
}

// below OP top on the dynamic pair.
Num Compute(const Arith& a, Num below, Num top, uint32_t word, VMExec* ctx) {
  // Both kinds have passed CheckOperand. The operands are copies that may be converted below,
  // their strings stay borrowed, and a string result is a newly made record, so releasing the
  // operands later cannot harm it. String cases of Add and Mul come first because they do not
  // parse both sides as reals.
  if (a.op == kOpAdd && (below.kind == N::String || top.kind == N::String)) {
    if (below.kind == N::String && top.kind == N::String) {
      const char* x = TextOf(below.s);
      const char* y = TextOf(top.s);
      size_t total = 0;
      char* joined = Memory_JoinTexts(x, std::strlen(x), y, std::strlen(y), &total);
      // A join that yields no buffer gives an empty string rather than a null record.
      if (joined == nullptr) return Text("");
      RValue made;
      RValue_AdoptString(&made, joined, total);
      Num r;
      r.kind = N::String;
      r.s = made.str;
      return r;
    }
    // Order matters for a mixed add: "5" below 1 is refused, while 1 below "5" goes on and gives
    // 6.
    if (below.kind == N::String) {
      Code_FatalError(ctx, "%s", a.typeError);
      return Real(0);
    }
    // A number plus a string: the string is read as a number of the other's kind.
    if (below.kind == N::Double) {
      double d = 0;
      TextReal(TextOf(top.s), &d);
      // The text's number passes through int32 before the addition, so 1.5 plus "2.25" is 3.5 and
      // not 3.75.
      return Real(below.d + double(VM_ToInt32(d)));
    }
    int64_t v = 0;
    TextInt64(TextOf(top.s), &v);
    // Added as unsigned, because signed overflow is undefined in C++ and a wrapped sum is wanted.
    if (below.kind == N::Long) return Int(int64_t(uint64_t(below.l) + uint64_t(v)), N::Long);
    // Int and Bool both end here with an int32 sum, so a true item plus "5" gives 6.
    return Int(int64_t(uint32_t(below.l) + uint32_t(v)), N::Int);
  }
  if (a.op == kOpMul && (below.kind == N::String || top.kind == N::String)) {
    // Repetition needs the count below and the text on top. An int64 count is refused, as are two
    // strings; int32, bool and real counts go on.
    if (top.kind != N::String || below.kind == N::String || below.kind == N::Long) {
      Code_FatalError(ctx, "%s", a.typeError);
      return Text("");
    }
    // 3 below "ab" gives "ababab"; a real count is brought to int32 first.
    const int32_t count = below.kind == N::Double ? VM_ToInt32(below.d) : int32_t(below.l);
    const char* text = TextOf(top.s);
    size_t total = 0;
    char* joined = Memory_RepeatText(text, std::strlen(text), count, &total);
    if (joined == nullptr) return Text("");
    Num r;
    r.kind = N::String;
    RValue made;
    RValue_AdoptString(&made, joined, total);
    r.s = made.str;
    return r;
  }
  // Add and Mul with a string have returned by now. The other operations read a string as a real,
  // which makes the whole operation real: "6" divided by 4 is 1.5.
  if (below.kind == N::String) below = ParsedString(a, below, 2, ctx);
  if (top.kind == N::String) top = ParsedString(a, top, 1, ctx);

  const bool logical = a.op == kOpAnd || a.op == kOpOr || a.op == kOpXor;
  // Two static bools give a bool by truth. Any other pair goes on to the bitwise code, so a true
  // item and the int 3 give the int 1 under And.
  if (logical && below.kind == N::Bool && top.kind == N::Bool) {
    const bool x = below.l != 0;
    const bool y = top.l != 0;
    Num r;
    r.kind = N::Bool;
    r.l = a.op == kOpAnd ? (x && y) : a.op == kOpOr ? (x || y) : (x != y);
    return r;
  }
  // Xor refuses a bool item against a real, while And and Or accept the pair and work on its bits.
  if (a.op == kOpXor && ((below.kind == N::Bool && top.kind == N::Double) || (top.kind == N::Bool && below.kind == N::Double))) {
    Code_FatalError(ctx, "%s", a.typeError);
    return Real(0);
  }
  // Past the logical case a bool is plain int 0 or 1, so true plus true is 2.
  if (below.kind == N::Bool) below.kind = N::Int;
  if (top.kind == N::Bool) top.kind = N::Int;

  const bool real = below.kind == N::Double || top.kind == N::Double;
  // The wider kind wins: Double over Long over Int. It sets the result kind and also the width
  // used for division and shifts.
  const N wide = real ? N::Double : (below.kind == N::Long || top.kind == N::Long) ? N::Long : N::Int;
  const double x = AsDouble(below);
  const double y = AsDouble(top);
  // For a Double operand l is 0, so i and j are meaningful as a pair just where real is false.
  const int64_t i = below.l;
  const int64_t j = top.l;
  switch (a.op) {
    case kOpAdd:
      // Integers are added unsigned so overflow wraps, and Int then cuts to the result's width:
      // 2147483647 plus 1 gives -2147483648 for two int32 operands.
      return real ? Real(x + y) : Int(int64_t(uint64_t(i) + uint64_t(j)), wide);
    case kOpSub:
      return real ? Real(x - y) : Int(int64_t(uint64_t(i) - uint64_t(j)), wide);
    case kOpMul:
      return real ? Real(x * y) : Int(int64_t(uint64_t(i) * uint64_t(j)), wide);
    case kOpDiv:
      // Real division has no zero check: 1.0 by 0.0 follows floating-point rules and gives
      // infinity. Integer division must be checked, since it would be undefined.
      if (real) return Real(x / y);
      if (j == 0) {
        Code_FatalError(ctx, "DoDiv :: Divide by zero");
        return Int(0, wide);
      }
      return Int(VM_DivideInt(i, j, wide == N::Int), wide);
    case kOpRem:
      if (real) {
        // The integer-division operator: at 32 bits when an int32 meets a real.
        if (below.kind == N::Int && top.kind == N::Double) {
          // The divisor is converted before the zero test, so 7 by 2.25 divides by 2 and gives
          // 3.0, while 7 by 0.25 has a divisor of 0 and is reported.
          const int32_t d = VM_ToInt32(y);
          if (d == 0) {
            Code_FatalError(ctx, "DoRem :: Divide by zero");
            return Real(0);
          }
          return Real(double(VM_DivideInt(i, d, true)));
        }
        // The remaining real pairs, including a real below an int32, divide at 64 bits; the
        // quotient is returned as a real.
        const int64_t d = VM_ToInt64(y);
        if (d == 0) {
          Code_FatalError(ctx, "DoRem :: Divide by zero");
          return Real(0);
        }
        return Real(double(VM_DivideInt(VM_ToInt64(x), d, false)));
      }
      if (j == 0) {
        Code_FatalError(ctx, "DoRem :: Divide by zero");
        return Int(0, wide);
      }
      // On integers this is the same quotient as in kOpDiv; the remainder is computed under
      // kOpMod.
      return Int(VM_DivideInt(i, j, wide == N::Int), wide);
    case kOpMod:
      if (real) {
        // Real divisors closer to zero than 1e-10 count as zero, whereas the integer path below
        // tests for exactly 0.
        if (std::fabs(y) < 1e-10) {
          Code_FatalError(ctx, "DoMod :: Divide by zero");
          return Real(0);
        }
        // fmod keeps the sign of the left operand: -7.0 by 3.0 gives -1.0.
        return Real(std::fmod(x, y));
      }
      if (j == 0) {
        Code_FatalError(ctx, "DoMod :: Divide by zero");
        return Int(0, wide);
      }
      return Int(VM_RemainderInt(i, j, wide == N::Int), wide);
    case kOpAnd:
    case kOpOr:
    case kOpXor: {
      // Reals are combined as int64 patterns and turned back, so 6.0 And 3.0 is 2.0.
      const int64_t p = real ? VM_ToInt64(x) : i;
      const int64_t q = real ? VM_ToInt64(y) : j;
      const int64_t v = a.op == kOpAnd ? (p & q) : a.op == kOpOr ? (p | q) : (p ^ q);
      return real ? Real(double(v)) : Int(v, wide);
    }
    case kOpShl:
    case kOpShr: {
      const bool left = a.op == kOpShl;
      // This instruction bit asks for the sign bit to be cleared after a right shift; left shifts
      // ignore it.
      const bool mask = (word & 0x8000) != 0 && !left;
      if (below.kind == N::Int && top.kind == N::Double) {
        // The count is cut to five bits, so 33 shifts by 1 and a count can never reach the
        // operand's width, which would be undefined.
        const int n = int(VM_ToInt64(y) & 31);
        // The right shift copies the sign, and the mask then clears just the top bit: -8 by 1
        // gives -4, or 2147483644 with the mask.
        const int32_t v = left ? int32_t(uint32_t(i) << n) : int32_t(i) >> n;
        return Real(double(mask ? (v & 0x7FFFFFFF) : v));
      }
      if (real) {
        // All other real pairs shift at 64 bits, so the count keeps six bits: 65 shifts by 1.
        const int n = int(VM_ToInt64(y) & 63);
        const int64_t base = VM_ToInt64(x);
        // A left shift reads back signed; only a right shift's pattern reads unsigned.
        if (left) return Real(double(int64_t(uint64_t(base) << n)));
        // Without the mask a negative pattern reads as a huge positive number: -8.0 shifted by 1
        // gives about 1.8e19, not -4.
        uint64_t v = uint64_t(base >> n);
        if (mask) v &= 0x7FFFFFFFFFFFFFFFull;
        return Real(double(v));
      }
      if (wide == N::Int) {
        const int n = int(j & 31);
        int32_t v = left ? int32_t(uint32_t(i) << n) : int32_t(i) >> n;
        if (mask) v &= 0x7FFFFFFF;
        return Int(v, N::Int);
      }
      // An int64 on either side selects this path, so an int32 shifted by an int64 count also
      // gives an int64.
      const int n = int(j & 63);
      int64_t v = left ? int64_t(uint64_t(i) << n) : i >> n;
      if (mask) v &= 0x7FFFFFFFFFFFFFFFll;
      return Int(v, N::Long);
    }
    default:
      Code_FatalError(ctx, "%s", a.typeError);
      return Real(0);
  }
}

// A double, an int32 or a value holding a real (which owns nothing): its number.
bool PlainNumber(uint8_t type, const uint8_t* p, double* out) {
  // Feeds the fast paths. False sends the instruction to the general path, as for an int32, bool
  // or string held in a value.
  switch (type) {
    case kTypeDouble:
      *out = Item_Get<double>(p);
      return true;
    case kTypeInt:
      *out = Item_Get<int32_t>(p);
      return true;
    case kTypeVar:
      // The raw kind must match exactly; a value bool is turned away although it too holds a real.
      if (reinterpret_cast<const RValue*>(p)->kind != VALUE_REAL) return false;
      *out = reinterpret_cast<const RValue*>(p)->real;
      return true;
    default:
      return false;
  }
}

// The commonest case in the handler itself: a real value below a real, an
// int32 or a real value, the result a real value (what RunArith gives them);
// null when the case is another.
template <uint8_t Op>
[[gnu::always_inline]] inline uint8_t* RealArith(uint32_t word, uint8_t* sp) {
  const uint8_t topType = FirstType(word);
  // The slot may be viewed as a value just when its static type says so, hence this test before
  // the kind is read.
  if (SecondType(word) != kTypeVar) return nullptr;
  uint8_t* belowAt = sp + kSlotSize[topType];
  RValue* below = Item_Value(belowAt);
  double y;
  // Nothing has been written up to here, so after a null return RunArith can start over on an
  // untouched stack.
  if (below->kind != VALUE_REAL || !PlainNumber(topType, sp, &y)) return nullptr;
  const double x = below->real;
  // The result replaces the lower operand in place. Its kind is already VALUE_REAL, and neither
  // operand owns anything, so no release is needed.
  below->real = Op == kOpAdd ? x + y : Op == kOpSub ? x - y : x * y;
  below->flags = 0;
  return belowAt;
}

// General path of the binary operations: load both operands, check them, compute, release, store.
// The return value is the new stack top.
[[gnu::noinline]] uint8_t* RunArith(const Arith& a, uint32_t word, uint8_t* sp, VMExec* ctx) {
  const Operands o(word, sp);
  const auto [topType, belowType, topAt, belowAt, end] = o;
  // A real value and a real, an int32 or a real value: the commonest case
  // skips the general path (the result is a real value).
  double y;
  if (belowType == kTypeVar && (a.op == kOpAdd || a.op == kOpSub || a.op == kOpMul) &&
      Item_Value(belowAt)->kind == VALUE_REAL && PlainNumber(topType, topAt, &y)) {
    const double x = Item_Value(belowAt)->real;
    RValue* out = Item_Value(end - 16);
    out->real = a.op == kOpAdd ? x + y : a.op == kOpSub ? x - y : x * y;
    out->flags = 0;
    out->kind = VALUE_REAL;
    return end - 16;
  }
  // The result slot depends on static types alone, whatever the values hold at run time, so the
  // stack layout stays predictable.
  const uint8_t resultType = VM_ArithmeticResult(a.op, topType, belowType);
  Num top = Load(topType, topAt);
  Num below = Load(belowType, belowAt);
  Num r;
  // The lower operand is checked first, so when both are bad the error names position 2.
  if (CheckOperand(a, below, 2, ctx) && CheckOperand(a, top, 1, ctx)) {
    r = Compute(a, below, top, word, ctx);
  } else {
    // After an error that returned, a result fitting the static type is still stored, so the stack
    // keeps its expected shape.
    r = resultType == kTypeString ? Text("") : Real(0);
  }
  // The order is compute, release, store: the computation reads the operand strings, and the store
  // overwrites their slots.
  o.Release();
  uint8_t* out = end - kSlotSize[resultType];
  Store(resultType, r, out);
  return out;
}

}  // namespace

// Tries the in-place real case first and falls back to RunArith, which handles every type pair.
// Sub and Mul do the same.
uint8_t* VM_DoAdd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) {
  if (uint8_t* r = RealArith<kOpAdd>(w, sp)) return r;
  return RunArith(kAdd, w, sp, c);
}
uint8_t* VM_DoSub(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) {
  if (uint8_t* r = RealArith<kOpSub>(w, sp)) return r;
  return RunArith(kSub, w, sp, c);
}
uint8_t* VM_DoMul(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) {
  if (uint8_t* r = RealArith<kOpMul>(w, sp)) return r;
  return RunArith(kMul, w, sp, c);
}
// Div and the operations after it have no inline shortcut; RunArith does all their work.
uint8_t* VM_DoDiv(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kDiv, w, sp, c); }
uint8_t* VM_DoRem(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kRem, w, sp, c); }
uint8_t* VM_DoMod(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kMod, w, sp, c); }
uint8_t* VM_DoAnd(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kAnd, w, sp, c); }
uint8_t* VM_DoOr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kOr, w, sp, c); }
uint8_t* VM_DoXor(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kXor, w, sp, c); }
uint8_t* VM_DoShl(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kShl, w, sp, c); }
uint8_t* VM_DoShr(uint32_t w, uint8_t* sp, const uint8_t*, VMExec* c) { return RunArith(kShr, w, sp, c); }

// ---- Negation and complement --------------------------------------------------------------

uint8_t* VM_DoNeg(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  // Negation works in place and returns sp unchanged, so each result must fit the slot of its
  // operand.
  const uint8_t type = FirstType(word);
  switch (type) {
    case kTypeDouble:
      Item_Set<double>(sp, -Item_Get<double>(sp));
      return sp;
    case kTypeFloat:
      Item_Set<float>(sp, -Item_Get<float>(sp));
      return sp;
    case kTypeInt:
    case kTypeBool:
      // Subtracting from unsigned zero avoids signed overflow, so -2147483648 stays as it is. A
      // true bool item becomes -1.
      Item_Set<int32_t>(sp, int32_t(0u - uint32_t(Item_Get<int32_t>(sp))));
      return sp;
    case kTypeLong:
      Item_Set<int64_t>(sp, int64_t(0ull - uint64_t(Item_Get<int64_t>(sp))));
      return sp;
    case kTypeString:
      // The string is released and its slot reused for a double, so "2.5" becomes -2.5.
      Item_Set<double>(sp, -TakeStringOperand(sp, ctx, "DoNeg"));
      return sp;
    default:
      break;
  }
  RValue* v = Item_Value(sp);
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      // The sign flips in place: a bool stays a bool.
      v->real = -v->real;
      return sp;
    case VALUE_INT32:
      v->i32 = int32_t(0u - uint32_t(v->i32));
      return sp;
    case VALUE_INT64:
      v->i64 = int64_t(0ull - uint64_t(v->i64));
      return sp;
    case VALUE_STRING: {
      // The text is read before the value is freed, and an error raised here leaves the value
      // intact.
      const double d = StringOperand(v->str, ctx, "DoNeg", "::");
      RValue_Free(v);
      RValue_SetReal(v, -d);
      return sp;
    }
    case VALUE_ARRAY:
      // If an error in this group returns, the operand stays in its slot unchanged and still owns
      // what it held.
      Code_FatalError(ctx, "DoNeg :1: illegal array use");
      return sp;
    case VALUE_PTR:
      Code_FatalError(ctx, "DoNeg :1: illegal pointer use");
      return sp;
    case VALUE_UNDEFINED:
      Code_FatalError(ctx, "DoNeg :1: undefined value");
      return sp;
    case VALUE_REF:
      Code_FatalError(ctx, "DoNeg :1: illegal reference use");
      return sp;
    default:
      Code_FatalError(ctx, "DoNeg :1: Malformed variable");
      return sp;
  }
}

uint8_t* VM_DoNot(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  const uint8_t type = FirstType(word);
  switch (type) {
    case kTypeDouble:
      // A real is complemented as an int64 and turned back: 5.0 gives -6.0. A float item goes
      // through int32 instead.
      Item_Set<double>(sp, double(~VM_ToInt64(Item_Get<double>(sp))));
      return sp;
    case kTypeFloat:
      Item_Set<float>(sp, float(~VM_ToInt32(double(Item_Get<float>(sp)))));
      return sp;
    case kTypeInt:
      Item_Set<int32_t>(sp, ~Item_Get<int32_t>(sp));
      return sp;
    case kTypeLong:
      Item_Set<int64_t>(sp, ~Item_Get<int64_t>(sp));
      return sp;
    case kTypeBool:
      // A static bool is negated logically, so any nonzero item gives 0.
      Item_Set<int32_t>(sp, Item_Get<int32_t>(sp) == 0 ? 1 : 0);
      return sp;
    case kTypeString:
      Item_Set<double>(sp, double(~VM_ToInt64(TakeStringOperand(sp, ctx, "DoNot"))));
      return sp;
    default:
      break;
  }
  RValue* v = Item_Value(sp);
  switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      // A bool inside a value is complemented as a number and becomes a real: true gives -2.0,
      // unlike the static bool above.
      RValue_SetReal(v, double(~VM_ToInt64(v->real)));
      return sp;
    case VALUE_INT32:
      v->i32 = ~v->i32;
      return sp;
    case VALUE_INT64:
      v->i64 = ~v->i64;
      return sp;
    case VALUE_STRING: {
      const double d = StringOperand(v->str, ctx, "DoNot", "::");
      RValue_Free(v);
      RValue_SetReal(v, double(~VM_ToInt64(d)));
      return sp;
    }
    case VALUE_ARRAY:
      Code_FatalError(ctx, "DoNot :: illegal array use");
      return sp;
    default:
      Code_FatalError(ctx, "DoNot :: Malformed variable");
      return sp;
  }
}

// ---- Comparison ------------------------------------------------------------------------------

namespace {

// Tests the difference left minus right against the global tolerance. With a tolerance of 0.01, a
// difference of 0.005 counts as equal, less-equal and greater-equal, but neither less nor greater.
bool Holds(int kind, double d) {
  const double eps = g_MathEpsilon;
  switch (kind) {
    case kCmpLess: return d < -eps;
    case kCmpLessEqual: return d <= eps;
    case kCmpEqual: return d >= -eps && d <= eps;
    case kCmpNotEqual: return d > eps || d < -eps;
    case kCmpGreaterEqual: return d >= -eps;
    // Greater is the default, so a kind outside the listed ones is treated as greater as well.
    default: return d > eps;
  }
}

// Exact counterpart of Holds for integers, strings and addresses; order is negative, zero or
// positive as the left side sorts before, with or after the right.
bool HoldsOrder(int kind, int order) {
  switch (kind) {
    case kCmpLess: return order < 0;
    case kCmpLessEqual: return order <= 0;
    case kCmpEqual: return order == 0;
    case kCmpNotEqual: return order != 0;
    case kCmpGreaterEqual: return order >= 0;
    default: return order > 0;
  }
}

bool IsNumber(N k) { return k == N::Double || k == N::Int || k == N::Long || k == N::Bool; }
// Compared by address: pointers and structs, and arrays where they are allowed.
bool IsAddress(N k) { return k == N::Pointer || k == N::Struct || k == N::Array; }

bool CompareReals(int kind, double x, double y) {
  double d = x - y;
  // Two infinities of the same sign subtract to NaN; setting the difference to 0 makes them
  // compare as equal.
  if (std::isnan(d) && std::isinf(x) && std::isinf(y)) d = 0;
  // With a NaN operand, not-equal holds and every other comparison is false.
  if (std::isnan(d)) return kind == kCmpNotEqual;
  return Holds(kind, d);
}

bool CompareNumbers(int kind, const Num& a, const Num& b) {
  // Two integer kinds compare exactly in 64 bits, so large int64 values that differ by 1 stay
  // distinct. One real operand switches the pair to the tolerant comparison.
  if ((a.kind == N::Long || a.kind == N::Int || a.kind == N::Bool) &&
      (b.kind == N::Long || b.kind == N::Int || b.kind == N::Bool)) {
    return HoldsOrder(kind, a.l < b.l ? -1 : a.l > b.l ? 1 : 0);
  }
  return CompareReals(kind, AsDouble(a), AsDouble(b));
}

// A double item or a value holding a real (which owns nothing): its number.
bool RealItem(uint8_t type, const uint8_t* p, double* out) {
  // Unlike PlainNumber this accepts a bool held in a value and refuses a static int, which
  // GeneralSet compares instead.
  if (type == kTypeDouble) {
    *out = Item_Get<double>(p);
    return true;
  }
  if (type != kTypeVar) return false;
  const RValue* v = reinterpret_cast<const RValue*>(p);
  if (RValue_Kind(v) != VALUE_REAL && RValue_Kind(v) != VALUE_BOOL) return false;
  *out = v->real;
  return true;
}

// A string against a number (stringBelow: the string is the left side).
bool CompareStringNumber(int kind, const Num& s, const Num& n, bool stringBelow) {
  const char* text = TextOf(s.s);
  Num parsed;
  bool ok = false;
  // The number's kind decides how the text is read: an integer wants int64 text, a real or bool
  // wants a real.
  if (n.kind == N::Int || n.kind == N::Long) {
    parsed.kind = N::Long;
    ok = String_ParseInt64(text, &parsed.l);
  } else {
    parsed.kind = N::Double;
    ok = String_ParseReal(text, &parsed.d);
    // Numeric text is tried first, so "1" equals a true item; the words true and false are
    // accepted in any letter case.
    if (!ok && n.kind == N::Bool) {
      if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) {
        parsed.d = strcasecmp(text, "true") == 0 ? 1.0 : 0.0;
        ok = true;
      }
    }
  }
  if (!ok) {
    // Text that is no number simply differs from the number, without an error. An ordering has no
    // such answer, so it is reported and yields false.
    if (kind == kCmpEqual) return false;
    if (kind == kCmpNotEqual) return true;
    if (n.kind == N::Bool) {
      Code_Error("unable to convert string \"%s\" to bool", text);
    } else if (n.kind == N::Double) {
      Code_Error("unable to convert string \"%s\" to float", text);
    } else {
      Code_Error("unable to convert string \"%s\" to int64", text);
    }
    return false;
  }
  // The sides must keep their places, or less and greater would swap: "5" below 7 is less, 7 below
  // "5" is not.
  return stringBelow ? CompareNumbers(kind, parsed, n) : CompareNumbers(kind, n, parsed);
}

}  // namespace

namespace {

// Handles every pair the two-real shortcut declines. The lower item is the left side (a), the top
// one the right (b), and the chain of tests runs from errors to numbers, strings, addresses and at
// last mixed kinds.
[[gnu::noinline]] uint8_t* GeneralSet(uint32_t word, uint8_t* sp, VMExec* ctx) {
  const Operands o(word, sp);
  const auto [topType, belowType, topAt, belowAt, operandsEnd] = o;
  uint8_t* end = operandsEnd;
  // Bits 8 to 11 of the instruction word select the comparison.
  const int kind = (word >> 8) & 0xF;
  // References are loaded as int32 here, so they compare as numbers instead of failing.
  const Num b = Load(topType, topAt, true);
  const Num a = Load(belowType, belowAt, true);
  bool result = false;
  // null has no comparison of its own: only undefined compares as undefined.
  if (a.kind == N::Bad || a.kind == N::Unset || a.kind == N::Null) {
    Code_FatalError(ctx, "DoSet :2: Malformed variable");
  } else if (b.kind == N::Bad || b.kind == N::Unset || b.kind == N::Null) {
    Code_FatalError(ctx, "DoSet :1: Malformed variable");
  } else if (IsNumber(a.kind) && IsNumber(b.kind)) {
    result = CompareNumbers(kind, a, b);
  } else if (a.kind == N::String && IsNumber(b.kind)) {
    result = CompareStringNumber(kind, a, b, true);
  } else if (IsNumber(a.kind) && b.kind == N::String) {
    result = CompareStringNumber(kind, b, a, false);
  } else if (a.kind == N::String && b.kind == N::String) {
    const char* x = TextOf(a.s);
    const char* y = TextOf(b.s);
    if (kind == kCmpEqual || kind == kCmpNotEqual) {
      const bool same = std::strlen(x) == std::strlen(y) && std::strcmp(x, y) == 0;
      result = kind == kCmpEqual ? same : !same;
    } else {
      // Strings sort by bytes and not by numeric value, so "10" comes before "9".
      result = HoldsOrder(kind, std::strcmp(x, y));
    }
  } else if ((a.kind == N::Array || b.kind == N::Array) && kind != kCmpEqual && kind != kCmpNotEqual) {
    // Arrays may be tested for equality, by address, but an ordering with an array on either side
    // is an error.
    Code_FatalError(ctx, "illegal array use");
  } else if (IsAddress(a.kind) && IsAddress(b.kind)) {
    // Compared as integers, since C++ does not define an order between unrelated pointers.
    const uintptr_t x = reinterpret_cast<uintptr_t>(a.ptr);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b.ptr);
    result = HoldsOrder(kind, x < y ? -1 : x > y ? 1 : 0);
  } else if (a.kind == N::Undefined && b.kind == N::Undefined) {
    // Two undefined values count as equal, so less-equal and greater-equal hold too.
    result = HoldsOrder(kind, 0);
  } else {
    // Kinds with no common ground, such as a string and undefined, are just unequal.
    result = kind == kCmpNotEqual;
  }
  // Waits until the strings and addresses have been compared, because a and b borrow from these
  // items.
  o.Release();
  // A bool result takes 8 bytes and ends where the lower operand ended.
  end -= 8;
  Item_Set<int32_t>(end, result ? 1 : 0);
  return end;
}

}  // namespace

uint8_t* VM_DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  // Two reals, the commonest comparison, skip the general loading.
  const uint8_t topType = FirstType(word), belowType = SecondType(word);
  uint8_t* belowAt = sp + kSlotSize[topType];
  double x, y;
  if (RealItem(belowType, belowAt, &x) && RealItem(topType, sp, &y)) {
    // Reals own nothing, so no release is needed. Two values at 96 and 112 end at 128, which puts
    // the result at 120, inside the lower operand; x and y were read beforehand.
    uint8_t* end = belowAt + kSlotSize[belowType] - 8;
    Item_Set<int32_t>(end, CompareReals((word >> 8) & 0xF, x, y) ? 1 : 0);
    return end;
  }
  return GeneralSet(word, sp, ctx);
}

// ---- Conversion ------------------------------------------------------------------------------

namespace {

RefString* Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
RefString* Formatted(const char* format, ...) {
  // Ample for a decimal int64 or a %g number; vsnprintf would cut a longer text rather than
  // overrun.
  char text[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return NewString(text);
}

// A value item as a string item: a string is shared, anything else written out.
RefString* ValueText(const RValue* v) {
  if (RValue_Kind(v) == VALUE_STRING && v->str != nullptr) {
    // The extra reference belongs to the new string item. VM_DoConv frees the value afterwards,
    // which drops the value's own reference and leaves the text alive.
    ++v->str->refcount;
    return v->str;
  }
  TextFormBuffer b(64);
  if (b.text == nullptr) return NewString("");
  b.Append(v);
  return NewString(b.text);
}

bool ValueTruth(const RValue* v) {
  // In a value, the word true in any letter case is the one true text, so "1" is false here,
  // although a static string "1" converts to true in VM_DoConv.
  if (RValue_Kind(v) == VALUE_STRING) return v->str != nullptr && v->str->text != nullptr && strcasecmp(v->str->text, "true") == 0;
  if (RValue_Kind(v) == VALUE_UNDEFINED || RValue_Kind(v) == VALUE_NULL) return false;
  return RValue_ToBool(v);
}

}  // namespace

uint8_t* VM_DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExec* ctx) {
  const uint8_t from = FirstType(word);
  const uint8_t to = SecondType(word);
  uint8_t* end = sp + kSlotSize[from];
  // Both slots end at the same address, so a wider result starts lower: an int at 96 ends at 104,
  // and its value result starts at 88. Source and result overlap, so the source must be fully read
  // before anything is written.
  uint8_t* out = end - kSlotSize[to];
  Num n;
  RValue* value = from == kTypeVar ? Item_Value(sp) : nullptr;

  if (value != nullptr) {
    // Value sources: text and truth take the value as it is.
    if (to == kTypeString) {
      // The text is taken before the value is freed, since it may be the very record the value
      // holds.
      RefString* text = ValueText(value);
      RValue_Free(value);
      Item_Set<RefString*>(out, text);
      return out;
    }
    if (to == kTypeBool) {
      const bool truth = ValueTruth(value);
      RValue_Free(value);
      Item_Set<int32_t>(out, truth ? 1 : 0);
      return out;
    }
    if (to == kTypeVar) {
      // Value to value is refused, and the stack is left as it was.
      Code_FatalError(ctx, "DoConv :: Execution Error");
      return sp;
    }
    n = FromValue(value, true);
    switch (n.kind) {
      case N::Array:
        Code_FatalError(ctx, "DoConv :1: illegal array use");
        break;
      case N::Unset:
        Code_FatalError(ctx, "DoConv :1: Could not find variable");
        break;
      case N::Undefined:
      case N::Null:
        Code_FatalError(ctx, "DoConv :1: illegal undefined/null use");
        break;
      case N::Bad:
        Code_FatalError(ctx, "DoConv :1: Malformed variable");
        break;
      default:
        break;
    }
    // From here on a struct converts by its address, just like a pointer.
    if (n.kind == N::Struct) n.kind = N::Pointer;
    // If one of the errors above returned, the conversion goes on with the real 0, so a result of
    // the target type is still stored.
    if (!IsNumber(n.kind) && n.kind != N::String && n.kind != N::Pointer) n = Real(0);
  } else {
    n = Load(from, sp);
    if (from == kTypeFloat) n.d = double(Item_Get<float>(sp));
  }

  // The source as each target kind.
  Num r;
  bool pointer = n.kind == N::Pointer;
  const uint64_t address = reinterpret_cast<uintptr_t>(n.ptr);
  if (n.kind == N::String) {
    const char* text = TextOf(n.s);
    switch (to) {
      case kTypeDouble:
      case kTypeFloat:
        r = Real(0);
        TextReal(text, &r.d);
        break;
      case kTypeInt:
      case kTypeLong:
        r.kind = to == kTypeInt ? N::Int : N::Long;
        TextInt64(text, &r.l);
        // The text is read at 64 bits and then cut, so "4294967297" gives the int 1.
        if (to == kTypeInt) r.l = int32_t(uint32_t(r.l));
        break;
      case kTypeBool: {
        r.kind = N::Bool;
        double d = 0;
        if (String_ParseReal(text, &d)) {
          // The threshold is strict: "0.5" is false, "0.75" is true, and so is "1".
          r.l = d > 0.5;
        } else if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) {
          r.l = strcasecmp(text, "true") == 0;
        } else {
          Code_Error("unable to convert string \"%s\" to bool", text);
          r.l = 0;
        }
        break;
      }
      default:  // string, value: the record moves
        r.kind = N::String;
        r.s = n.s;
        if (value == nullptr) {
          // The source's reference moves into the result, so this returns early; the Consume at
          // the end would release the string just stored.
          Store(to, r, out);
          return out;
        }
        ++n.s->refcount;
        break;
    }
  } else if (to == kTypeString) {
    r.kind = N::String;
    if (pointer) {
      r.s = Formatted("%lld", static_cast<long long>(address));
    } else if (n.kind == N::Double) {
      // %g keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
      r.s = Formatted("%g", n.d);
    } else if (n.kind == N::Bool) {
      r.s = NewString(n.l != 0 ? "true" : "false");
    } else if (n.kind == N::Long) {
      r.s = Formatted("%lld", static_cast<long long>(n.l));
    } else {
      r.s = Formatted("%d", int32_t(n.l));
    }
  } else if (pointer) {
    switch (to) {
      case kTypeLong:
        // An address is refused for a static int64, though a value target below receives it as
        // one. If the error returns, 0 is stored.
        Code_FatalError(ctx, "DoConv :: Execution Error");
        r = Int(0, N::Long);
        break;
      case kTypeInt:
        // Just the low 32 bits of the address fit, so different addresses can give the same int.
        r = Int(int64_t(uint32_t(address)), N::Int);
        break;
      case kTypeBool:
        r.kind = N::Bool;
        r.l = address != 0;
        break;
      case kTypeVar:
        r = Int(int64_t(address), N::Long);
        break;
      default:
        r = Real(double(address));
        break;
    }
  } else {
    const bool real = n.kind == N::Double;
    switch (to) {
      case kTypeDouble:
        // A float source is truncated to int32 first.
        r = Real(from == kTypeFloat ? double(VM_ToInt32(n.d)) : AsDouble(n));
        break;
      case kTypeFloat:
        r = Real(double(float(AsDouble(n))));
        break;
      case kTypeInt:
        // An int64 source wraps to its low 32 bits: 4294967298 gives 2.
        r = Int(real ? VM_ToInt32(n.d) : n.l, N::Int);
        break;
      case kTypeLong:
        r = Int(real ? VM_ToInt64(n.d) : n.l, N::Long);
        break;
      case kTypeBool:
        r.kind = N::Bool;
        // Three rules of truth: a real must exceed 0.5, a bool must be nonzero, and an integer
        // must be positive, so -1 is false.
        r.l = real ? (n.d > 0.5) : n.kind == N::Bool ? (n.l != 0) : (n.l > 0);
        break;
      default:  // value
        // An int64 or bool keeps its kind inside the value, while an int32 becomes a real: 5 is
        // stored as 5.0.
        if (n.kind == N::Long) {
          r = Int(n.l, N::Long);
        } else if (n.kind == N::Bool) {
          r.kind = N::Bool;
          r.l = n.l;
        } else {
          r = Real(AsDouble(n));
        }
        break;
    }
  }
  // r no longer depends on the source by now, so the source can be released, and must be before
  // Store overwrites its slot.
  Consume(from, sp);
  Store(to, r, out);
  return out;
}

uint8_t* VM_DoConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMExec*) {
  // Read first, because the new value slot covers the old item. With both types fixed, the
  // instruction word is not consulted.
  const int32_t v = Item_Get<int32_t>(sp);
  // The value is 8 bytes wider than the int and ends at the same address, so an int at 96 becomes
  // a value at 88, holding a real as VM_DoConv would make it.
  sp -= 8;
  RValue_SetReal(Item_Value(sp), double(v));
  return sp;
}
