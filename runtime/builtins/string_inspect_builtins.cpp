// String inspection: lengths, searches, extraction and single characters and
// bytes.
#include <cstring>

#include "runtime/builtins/string_builtins.h"
#include "runtime/builtins/text_steps.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

// Measures, searches and cuts UTF-8 text for scripts, working on a pointer and a byte length.
// Text_Arg builds that pair with strlen, so a text ends at its first NUL here. Scripts count
// characters from 1, while the code works in byte offsets: Text_Advance and Text_Next step whole
// characters from the text start, and searches carry a character position alongside the byte
// offset. The byte functions index directly instead. The table at the end binds script names to
// the functions.
TextArg Text_Arg(const RValue* args, int index) {
  const char* s = QkGetString(args, index);
  return TextArg{s, std::strlen(s)};
}

namespace {

// A position argument below 1 counts as 1.
int64_t Position(const RValue* args, int index) {
  const int32_t p = QkGetInt32(args, index);
  // Callers step this minus 1 characters, so 0 and -5 both mean no steps.
  return p < 1 ? 1 : p;
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg t = Text_Arg(args, 0);
  // Continuation bytes are not counted: "aé" is 3 bytes and gives 2.
  Result_SetReal(result, double(Text_CountChars(t.s, t.n)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, double(Text_Arg(args, 0).n));
}

// Forward search from character position `start` (1-based, already counted
// from the text start by the caller's stepping).
double ForwardSearch(const TextArg& sub, const TextArg& s, int64_t start) {
  // Also keeps the unsigned subtraction for the last fitting start from wrapping.
  if (sub.n > s.n) return 0;
  int64_t taken = 0;
  size_t p = Text_Advance(s.s, s.n, 0, start - 1, &taken);
  // The steps really taken count, not those asked for: start 10 in "abc" stops at position 4,
  // where only an empty sub still matches.
  int64_t position = taken + 1;
  const size_t last = s.n - sub.n;
  while (p <= last) {
    if (std::memcmp(s.s + p, sub.s, sub.n) == 0) return double(position);
    if (p >= s.n) break;
    // Whole characters are stepped, so no match is tried inside one. Finding "v" in "naïve" tests
    // bytes 0, 1, 2 and 4, and returns 4.
    p = Text_Next(s.s, s.n, p);
    ++position;
  }
  return 0;
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  Result_SetReal(result, ForwardSearch(sub, s, 1));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  const int32_t start = QkGetInt32(args, 2);
  // A negative start finds nothing, while 0 searches from the first character.
  Result_SetReal(result, start < 0 ? 0 : ForwardSearch(sub, s, start < 1 ? 1 : start));
}

// Backward search from the character at byte p, which has position `position`.
double BackwardSearch(const TextArg& sub, const TextArg& s, size_t p, int64_t position) {
  for (;;) {
    // The comparison stops at the text's end: too close to it never matches.
    if (p + sub.n <= s.n && std::memcmp(s.s + p, sub.s, sub.n) == 0) return double(position);
    // The first character has been tested by now, so the search ends before stepping back past the
    // text start.
    if (p == 0) return 0;
    p = Text_Prev(s.s, p);
    --position;
  }
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  double found = 0;
  // An empty text has no last character to start from and gives 0. An empty sub matches at once,
  // at the last character: 3 for "abc".
  if (sub.n <= s.n && s.n > 0) found = BackwardSearch(sub, s, Text_Prev(s.s, s.n), Text_CountChars(s.s, s.n));
  Result_SetReal(result, found);
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  const int32_t start = QkGetInt32(args, 2);
  double found = 0;
  if (sub.n <= s.n && s.n > 0 && start > 0) {
    int64_t taken = 0;
    size_t p = Text_Advance(s.s, s.n, 0, start - 1, &taken);
    int64_t position = start;
    // The start given is the true position only if the steps ended inside the text. For start 10
    // in "abc", the search begins at byte 2 with position 3.
    if (p >= s.n) {  // beyond the end: the last character
      p = Text_Prev(s.s, s.n);
      position = Text_CountChars(s.s, s.n);
    }
    found = BackwardSearch(sub, s, p, position);
  }
  Result_SetReal(result, found);
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const int64_t index = Position(args, 1);
  const int32_t count = QkGetInt32(args, 2);
  size_t from = s.n;
  size_t to = s.n;
  // A count of 0 or less leaves both ends at the text's end, giving an empty text. For "héllo",
  // index 2 and count 3, the range is bytes 1 to 5, "éll"; a count too large takes the rest.
  if (count > 0) {
    from = Text_Advance(s.s, s.n, 0, index - 1);
    to = Text_Advance(s.s, s.n, from, count);
  }
  Result_SetText(result, s.s + from, to - from);
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const size_t from = Text_Advance(s.s, s.n, 0, Position(args, 1) - 1);
  const size_t to = from < s.n ? Text_Next(s.s, s.n, from) : from;
  Result_SetText(result, s.s + from, to - from);
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const int64_t index = Position(args, 1);
  int64_t taken = 0;
  const size_t p = Text_Advance(s.s, s.n, 0, index - 1, &taken);
  double code = -1;
  if (p < s.n) {
    code = Text_DecodeAt(s.s, s.n, p);
  } else if (taken == index - 1) {
    code = 0;  // just past the last character
  }
  Result_SetReal(result, code);
}

void F_Ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  Result_SetReal(result, Text_DecodeAt(s.s, s.n, 0));
}

void F_Chr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const uint32_t code = uint32_t(QkGetInt32(args, 0));
  char bytes[4];
  // Code 0 gives an empty text rather than one holding a NUL.
  const size_t n = code == 0 ? 0 : Text_Encode(code, bytes);
  Result_SetText(result, bytes, n);
}

void F_AnsiChar(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Only the low 8 bits count, so 321 gives "A". The byte is stored unencoded: 233 gives the
  // single byte E9, where chr gives C3 A9.
  const char byte = char(QkGetInt32(args, 0) & 0xFF);
  Result_SetText(result, &byte, byte == 0 ? 0 : 1);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  int64_t index = QkGetInt32(args, 1);
  double byte = 0;
  if (s.n > 0) {
    // Out-of-range indices clamp to the nearest byte: in "abc", 0 reads 97 and 9 reads 99. An
    // empty text gives 0.
    if (index < 1) index = 1;
    if (size_t(index) > s.n) index = int64_t(s.n);
    byte = uint8_t(s.s[index - 1]);
  }
  Result_SetReal(result, byte);
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const int32_t index = QkGetInt32(args, 1);
  const char byte = char(QkGetInt32(args, 2) & 0xFF);
  TextBuilder copy(s.n + 1);
  copy.Append(s.s, s.n);
  // Unlike string_byte_at, a bad index is an error, not clamped; if Code_Error returns, the result
  // is the unchanged copy.
  if (index < 1 || size_t(index) > s.n) {
    Code_Error("string_set_byte_at : index beyond end of string");
  } else {
    // The copy may now hold a NUL inside: its record keeps the full length.
    if (char* bytes = copy.MutableData()) bytes[index - 1] = byte;
  }
  copy.MoveToResult(result);
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const TextArg prefix = Text_Arg(args, 1);
  Result_SetBool(result, prefix.n <= s.n && std::memcmp(s.s, prefix.s, prefix.n) == 0);
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const TextArg suffix = Text_Arg(args, 1);
  // The length test must come first: it keeps the start of the comparison from falling before the
  // text. An empty suffix always matches.
  Result_SetBool(result, suffix.n <= s.n && std::memcmp(s.s + s.n - suffix.n, suffix.s, suffix.n) == 0);
}

// These functions read their arguments without looking at argc, so each count here must cover the
// highest index read: string_copy reads args[2] and is listed with 3.
const BuiltinRow kRows[] = {
    {"string_length", F_StringLength, 1},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_pos_ext", F_StringPosExt, 3},
    {"string_last_pos", F_StringLastPos, 2},
    {"string_last_pos_ext", F_StringLastPosExt, 3},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"ord", F_Ord, 1},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_starts_with", F_StringStartsWith, 2},
    {"string_ends_with", F_StringEndsWith, 2},
};

}  // namespace

BuiltinGroup String_InspectionBuiltins() { return BuiltinGroup_Of(kRows); }
