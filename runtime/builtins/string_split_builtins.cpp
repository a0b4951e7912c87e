// Splitting texts into arrays, joining and concatenating value texts, and
// calling a function for each character.
#include <cstring>
#include <vector>

#include "runtime/builtins/array_range.h"
#include "runtime/builtins/string_builtins.h"
#include "runtime/builtins/text_steps.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/held_values.h"
#include "runtime/value/method_value.h"

namespace {

// Cuts texts into arrays, joins values into one text and calls a script function for each
// character. The splitters first collect pieces as byte ranges, with the end exclusive, and only
// then build the array of strings. The joining functions append to a single TextBuilder and move
// it into the result; the two that take an array share AppendRange, and when it fails they return
// without setting a result. string_foreach works out all its character offsets before it makes the
// first call.
struct Piece {
  size_t from;
  size_t to;
};

// Fills the result with the pieces, last first, so the array is sized once.
void PiecesToArray(RValue& result, const char* s, const std::vector<Piece>& pieces) {
  ArrayRef* array = Array_NewValue(&result, int32_t(pieces.size()));
  if (array == nullptr) return;
  // The decrement inside the test lets an unsigned index run down to 0 and stop; with no pieces
  // the body never runs.
  for (size_t i = pieces.size(); i-- > 0;) {
    RValue piece;
    RValue_SetUndefined(&piece);
    Result_SetText(piece, s + pieces[i].from, pieces[i].to - pieces[i].from);
    array->items[i] = piece;  // the slot held the real 0: nothing to release
  }
}

// The one-element array holding the first argument itself.
void WholeValueArray(RValue& result, const RValue* value) {
  ArrayRef* array = Array_NewValue(&result, 1);
  if (array != nullptr) ArrayRef_StoreCopy(array, 0, value);
}

// The defaults apply when a script leaves the options out: empty pieces are kept and the limit is
// the largest 32-bit integer.
struct SplitOptions {
  bool removeEmpty = false;
  double maxSplits = 2147483647.0;
};

SplitOptions ReadSplitOptions(int argc, const RValue* args) {
  SplitOptions o;
  if (argc > 2) o.removeEmpty = QkGetBool(args, 2);
  // The limit stays a real and is compared with a real counter, so 1.5 allows two splits.
  if (argc > 3) o.maxSplits = QkGetReal(args, 3);
  return o;
}

// Splits s at the delimiters (tried in order at each character start).
void Split(RValue& result, const TextArg& s, const std::vector<TextArg>& delimiters, const SplitOptions& o) {
  std::vector<Piece> pieces;
  // r is the byte where the current piece begins, p the byte being tested.
  size_t r = 0;
  double splits = 0;
  size_t p = 0;
  while (splits < o.maxSplits && p < s.n) {
    const TextArg* match = nullptr;
    bool anyFits = false;
    for (const TextArg& d : delimiters) {
      // Keeps the comparison below inside the text.
      if (d.n > s.n - p) continue;
      anyFits = true;
      if (std::memcmp(s.s + p, d.s, d.n) == 0) {
        // The first match in list order wins, not the longest: "a--b" with "-" before "--" gives
        // "a", "", "b", but with "--" first it gives "a", "b".
        match = &d;
        break;
      }
    }
    // The rest only gets shorter, so once no delimiter fits, none can match later.
    if (!anyFits) break;
    if (match == nullptr) {
      p = Text_Next(s.s, s.n, p);
      continue;
    }
    // A dropped empty piece still uses up a split: ",,a,b" with removeEmpty and a limit of 2 gives
    // the single piece "a,b".
    if (!(o.removeEmpty && p == r)) pieces.push_back({r, p});
    splits += 1;
    r = p = p + match->n;
  }
  // The tail is a piece too, so "a," ends with an empty one, and an empty text gives one empty
  // piece, or none with removeEmpty.
  if (!(o.removeEmpty && r == s.n)) pieces.push_back({r, s.n});
  PiecesToArray(result, s.s, pieces);
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const TextArg delimiter = Text_Arg(args, 1);
  const SplitOptions o = ReadSplitOptions(argc, args);
  // With nothing to split by, the argument is stored as the value it is, without being turned into
  // text first.
  if (o.maxSplits <= 0 || delimiter.n == 0) {
    WholeValueArray(result, &args[0]);
    return;
  }
  // One delimiter: skip straight to its candidates.
  std::vector<Piece> pieces;
  size_t r = 0;
  double splits = 0;
  // r never passes s.n, because a match always fits in the text, so the subtraction cannot wrap.
  // "a,b,c" with a limit of 1 gives "a" and then the tail "b,c".
  while (splits < o.maxSplits && s.n - r >= delimiter.n) {
    const size_t p = Text_FindAtCharStart(s.s, s.n, r, delimiter.s, delimiter.n);
    // The search returns s.n for no match; a real match starts earlier, as the delimiter is not
    // empty.
    if (p >= s.n) break;
    if (!(o.removeEmpty && p == r)) pieces.push_back({r, p});
    splits += 1;
    r = p + delimiter.n;
  }
  if (!(o.removeEmpty && r == s.n)) pieces.push_back({r, s.n});
  PiecesToArray(result, s.s, pieces);
}

void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
    // The result is made an empty array before the error is raised, so it is already set if
    // Code_Error returns.
    Array_NewValue(&result, 0);
    Code_Error("string_split_ext :: argument 1 is not an array");
    return;
  }
  const TextArg s = Text_Arg(args, 0);
  const SplitOptions o = ReadSplitOptions(argc, args);
  std::vector<TextArg> delimiters;
  const ArrayRef* list = args[1].arr;
  for (int32_t i = 0; list != nullptr && i < list->length; ++i) {
    const TextArg d = Text_Arg(list->items, i);
    // An empty delimiter would match at every position without moving Split forward.
    if (d.n > 0) delimiters.push_back(d);
  }
  if (o.maxSplits <= 0 || delimiters.empty()) {
    WholeValueArray(result, &args[0]);
    return;
  }
  Split(result, s, delimiters, o);
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TextBuilder out;
  // With fewer than two arguments there is no value to join, and the result is an empty text.
  if (argc >= 2) {
    const TextArg delimiter = Text_Arg(args, 0);
    for (int i = 1; i < argc; ++i) {
      if (i > 1) out.Append(delimiter.s, delimiter.n);
      out.AppendValueText(&args[i]);
    }
  }
  out.MoveToResult(result);
}

// Appends the texts of a range of the array; false after the range warning.
bool AppendRange(TextBuilder* out, const char* name, int argc, RValue* args, int arrayIndex,
                 const TextArg* delimiter) {
  // Reads the array without checking its kind, so callers must do that first.
  const ArrayRef* array = args[arrayIndex].arr;
  const int32_t length = array != nullptr ? array->length : 0;
  // Offset and count follow the array argument: args[2] and args[3] for string_join_ext, args[1]
  // and args[2] for string_concat_ext. Left out, they cover the whole array.
  const double offset = argc > arrayIndex + 1 ? QkGetReal(args, arrayIndex + 1) : 0.0;
  const double count = argc > arrayIndex + 2 ? QkGetReal(args, arrayIndex + 2) : double(length);
  ArrayRange range;
  if (!ArrayRange_Compute(length, offset, count, name, &range)) return false;
  for (int32_t i = 0; i < range.count; ++i) {
    if (i > 0 && delimiter != nullptr) out->Append(delimiter->s, delimiter->n);
    out->AppendValueText(&array->items[ArrayRange_At(range, i)]);
  }
  return true;
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  TextBuilder out;
  if (argc >= 2) {
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
      Code_Error("string_join_ext :: argument 1 is not an array");
      return;
    }
    const TextArg delimiter = Text_Arg(args, 0);
    if (!AppendRange(&out, "string_join_ext", argc, args, 1, &delimiter)) return;
  }
  out.MoveToResult(result);
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Code_Error("string_concat :: needs at least 1 argument to operate on");
    return;
  }
  // A lone string is shared as it is; a lone value of another kind still goes through the builder
  // to become text.
  if (argc == 1 && RValue_Kind(&args[0]) == VALUE_STRING) {
    RValue_Assign(&result, &args[0]);
    return;
  }
  TextBuilder out;
  for (int i = 0; i < argc; ++i) out.AppendValueText(&args[i]);
  out.MoveToResult(result);
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_ARRAY) {
    Code_Error("string_concat_ext :: argument 0 is not an array");
    return;
  }
  TextBuilder out;
  if (!AppendRange(&out, "string_concat_ext", argc, args, 0, nullptr)) return;
  out.MoveToResult(result);
}

void F_StringForeach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  const RValue* callback = QkGetCallable(args, 1, self, other);
  if (callback == nullptr) return;
  const TextArg s = Text_Arg(args, 0);
  const int64_t c = Text_CountChars(s.s, s.n);
  int64_t offset = argc > 2 ? QkGetInt32(args, 2) : 1;
  const int64_t length = argc > 3 ? QkGetInt32(args, 3) : c;
  // Positive offsets count from 1 and negative ones from the end, so 0 and 1 both mean the first
  // character and -1 the last.
  if (offset > 0) --offset;
  // An empty text always ends here, so the code below has at least one character. With 3
  // characters, -3 to 3 are accepted.
  if (offset < -c || offset >= c) {
    Code_Warning("string_foreach :: index is not within the string bounds.\n");
    return;
  }
  const int64_t start = offset >= 0 ? (offset < c - 1 ? offset : c - 1) : (offset + c > 0 ? offset + c : 0);
  const bool forwards = length >= 0;
  // A negative length walks backwards, and the count is cut to the characters available that way,
  // including the start. For 5 characters, offset -1 and length -2, start is 4 and positions 5 and
  // 4 are visited.
  const int64_t visits = forwards ? (length < c - start ? length : c - start) : (-length < start + 1 ? -length : start + 1);
  // Byte offsets of the visited characters, in visiting order.
  std::vector<size_t> starts;
  starts.reserve(size_t(visits));
  size_t p = Text_Advance(s.s, s.n, 0, start);
  if (forwards) {
    for (int64_t i = 0; i < visits && p < s.n; ++i, p = Text_Next(s.s, s.n, p)) starts.push_back(p);
  } else {
    for (int64_t i = 0; i < visits; ++i) {
      starts.push_back(p);
      p = Text_Prev(s.s, p);
    }
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t at = starts[i];
    // The character, its position and the call's answer.
    HeldValues<3> call;
    Result_SetText(call[0], s.s + at, Text_Next(s.s, s.n, at) - at);
    // The position is 1-based within the whole text, whichever way the walk goes.
    RValue_SetReal(&call[1], double(forwards ? start + int64_t(i) + 1 : start - int64_t(i) + 1));
    Method_Call(self, other, &call[2], callback, 2, call.Values());
  }
}

// The rows without Builtin_AtLeast test argc themselves before reading arguments; the wrapped
// functions read args[0] and args[1] untested and rely on the wrapper's 2.
const BuiltinRow kRows[] = {
    {"string_split", Builtin_AtLeast<F_StringSplit, 2>, -1},
    {"string_split_ext", Builtin_AtLeast<F_StringSplitExt, 2>, -1},
    {"string_join", F_StringJoin, -1},
    {"string_join_ext", F_StringJoinExt, -1},
    {"string_concat", F_StringConcat, -1},
    {"string_concat_ext", F_StringConcatExt, -1},
    {"string_foreach", Builtin_AtLeast<F_StringForeach, 2>, -1},
};

}  // namespace

BuiltinGroup String_SplitJoinBuiltins() { return BuiltinGroup_Of(kRows); }
