// String editing: deletion and insertion, case, character filters,
// replacement and counting, hash-to-newline and trimming.
#include <cctype>
#include <climits>
#include <cstring>
#include <cwctype>

#include "runtime/builtins/string_builtins.h"
#include "runtime/builtins/text_steps.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/held_values.h"

namespace {

// Index 1 is the first character and 0 means the same; negative indexes count from the end, so -1
// is the last. An index out of bounds warns and returns the text unchanged, and with an empty text
// every index is out of bounds. Deleting 2 characters at index 2 of "abcde" gives i = 1, n = 2 and
// the result "ade".
void F_StringDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const int64_t index = QkGetInt32(args, 1);
  const int64_t count = QkGetInt32(args, 2);
  const int64_t c = Text_CountChars(s.s, s.n);
  int64_t i = index > 0 ? index - 1 : index;
  if (i < -c || i >= c) {
    Code_Warning("string_delete :: index is not within the string bounds.\n");
    Result_SetText(result, s.s, s.n);
    return;
  }
  if (i < 0) i = i + c < 0 ? 0 : i + c;
  int64_t first = i;
  int64_t n = 0;
  if (count >= 0) {
    n = count < c - i ? count : c - i;
  } else {
    // A negative count deletes backwards, with the character at i as the last one to go. For
    // "abcde", index 4 and count -2: i = 3, n = 2, first = 2, so "cd" goes and "abe" is left. The
    // limit i + 1 stops the run at the start of the text.
    n = -count < i + 1 ? -count : i + 1;
    first = i - n + 1;
  }
  // Up to here positions count characters; these two steps turn them into byte offsets, so that
  // the cut never splits a multi-byte character.
  const size_t from = Text_Advance(s.s, s.n, 0, first);
  const size_t to = Text_Advance(s.s, s.n, from, n);
  TextBuilder out(s.n - (to - from) + 1);
  out.Append(s.s, from);
  out.Append(s.s + to, s.n - to);
  out.MoveToResult(result);
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  const int32_t index = QkGetInt32(args, 2);
  // An index of 1 or less, negative ones included, inserts at the front. Index 3 puts "X" into
  // "abcd" after two characters: "abXcd".
  const size_t at = index <= 1 ? 0 : Text_Advance(s.s, s.n, 0, int64_t(index) - 1);
  TextBuilder out(s.n + sub.n + 1);
  out.Append(s.s, at);
  out.Append(sub.s, sub.n);
  out.Append(s.s + at, s.n - at);
  out.MoveToResult(result);
}

// Case conversion by the C library's wide-character tables (process locale).
void ConvertCase(RValue& result, const RValue* args, bool toLower) {
  const TextArg s = Text_Arg(args, 0);
  TextBuilder out(s.n + 1);
  for (size_t p = 0; p < s.n;) {
    uint32_t c = Text_DecodeAt(s.s, s.n, p);
    const wint_t w = wint_t(c);
    // Only characters of the opposite case are converted; the rest are encoded again with the code
    // point they had.
    if (toLower ? std::iswupper(w) : std::iswlower(w)) c = uint32_t(toLower ? std::towlower(w) : std::towupper(w));
    char bytes[4];
    out.Append(bytes, Text_Encode(c, bytes));
    // The step is measured on the source text, because the converted character may take a
    // different number of bytes.
    p = Text_Next(s.s, s.n, p);
  }
  out.MoveToResult(result);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args) { ConvertCase(result, args, true); }
void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args) { ConvertCase(result, args, false); }

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  const int32_t n = QkGetInt32(args, 1);
  // The product is taken in 64 bits so that it can't wrap before the limit test: 3 bytes repeated
  // 1,000,000,000 times is 3,000,000,000, above INT_MAX, and raises the error. A count of 0 or
  // less gives an empty text.
  const uint64_t total = n > 0 ? uint64_t(s.n) * uint64_t(n) : 0;
  // A record's length is a 32-bit count.
  if (total > uint64_t(INT_MAX)) {
    Code_Error("string_repeat :: result would be longer than %d bytes", INT_MAX);
    return;
  }
  TextBuilder out{size_t(total)};
  // The test of s.n ends the loop at once for an empty text, whose total passes the limit with
  // even the largest count.
  for (int32_t i = 0; i < n && s.n > 0; ++i) out.Append(s.s, s.n);
  out.MoveToResult(result);
}

// Keeps the characters whose first byte passes; multi-byte characters never do.
template <typename Keep>
void Filter(RValue& result, const RValue* args, Keep keep) {
  const TextArg s = Text_Arg(args, 0);
  TextBuilder out(s.n + 1);
  for (size_t p = 0; p < s.n; p = Text_Next(s.s, s.n, p)) {
    const uint8_t b = uint8_t(s.s[p]);
    // The range test comes first, so the locale-dependent isalpha and isalnum are never asked
    // about bytes of 0x80 and above.
    if (b < 0x80 && keep(b)) out.AppendByte(char(b));
  }
  out.MoveToResult(result);
}

bool IsDigitByte(uint8_t b) { return b >= '0' && b <= '9'; }

void F_StringLetters(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Filter(result, args, [](uint8_t b) { return std::isalpha(b) != 0; });
}
void F_StringDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) { Filter(result, args, IsDigitByte); }
void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Filter(result, args, [](uint8_t b) { return std::isalnum(b) != 0; });
}

void Replace(RValue& result, const RValue* args, bool all) {
  const TextArg s = Text_Arg(args, 0);
  const TextArg sub = Text_Arg(args, 1);
  const TextArg with = Text_Arg(args, 2);
  // An empty search text replaces nothing.
  if (sub.n == 0 || s.n < sub.n) {
    Result_SetText(result, s.s, s.n);
    return;
  }
  TextBuilder out(256);
  size_t copied = 0;
  size_t p = 0;
  for (;;) {
    const size_t hit = Text_FindAtCharStart(s.s, s.n, p, sub.s, sub.n);
    if (hit >= s.n) break;
    out.Append(s.s + copied, hit - copied);
    out.Append(with.s, with.n);
    // The search goes on in the source behind the hit, so inserted text is never searched and hits
    // don't overlap: replacing "aa" by "a" throughout "aaa" gives "aa", not "a".
    copied = p = hit + sub.n;
    if (!all) break;
  }
  out.Append(s.s + copied, s.n - copied);
  out.MoveToResult(result);
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, false); }
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int, RValue* args) { Replace(result, args, true); }

void F_StringCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg sub = Text_Arg(args, 0);
  const TextArg s = Text_Arg(args, 1);
  int64_t count = 0;
  // An empty search text counts once per character, so the result is the length of the text in
  // characters.
  if (sub.n == 0) {
    for (size_t p = 0; p < s.n; p = Text_Next(s.s, s.n, p)) ++count;
  } else {
    // Overlapping occurrences count: the next search starts one character on.
    for (size_t p = Text_FindAtCharStart(s.s, s.n, 0, sub.s, sub.n); p < s.n;
         p = Text_FindAtCharStart(s.s, s.n, Text_Next(s.s, s.n, p), sub.s, sub.n)) {
      // "aa" is found twice in "aaa", whereas replacing all would take only one hit there.
      ++count;
    }
  }
  Result_SetReal(result, double(count));
}

// Each '#' becomes a carriage return and line feed, unless a backslash stands right before it:
// "a#b" is split in two lines, while "a\#b" becomes "a#b".
void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TextArg s = Text_Arg(args, 0);
  TextBuilder out(s.n + 1);
  bool escaped = false;
  for (size_t p = 0; p < s.n;) {
    const size_t next = Text_Next(s.s, s.n, p);
    if (s.s[p] == '#') {
      if (escaped) {
        // The backslash was already copied in the previous round, as it was not yet known that a
        // hash would follow.
        out.Truncate(out.Length() - 1);  // the backslash goes, the hash stays
        out.AppendByte('#');
      } else {
        out.Append("\r\n", 2);
      }
    } else {
      out.Append(s.s + p, next - p);
    }
    // Set anew for every character, so only the directly preceding one matters. Backslashes don't
    // escape each other: two of them before a hash leave one backslash and the hash.
    escaped = s.s[p] == '\\';
    p = next;
  }
  out.MoveToResult(result);
}

// ---- Trimming ---------------------------------------------------------------------

bool IsTrimSpace(uint32_t c) {
  // The ranges take in zero-width characters such as U+200B and U+FEFF, so a byte order mark at
  // the start of a text is trimmed as well.
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

struct TrimName {
  const char* name;       // for the element error
  const char* countError;
};

constexpr TrimName kTrimStart{"string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments"};
constexpr TrimName kTrimEnd{"string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments"};
constexpr TrimName kTrimBoth{"string_trim", "string_trim :: function expects either 1 or 2 arguments"};

// The list entries of a trimming call (empty ones left out); false after an error.
bool TrimList(const RValue* args, const TrimName& which, TextArg* entries, int32_t* count, int32_t capacity) {
  ArrayRef* list = QkGetArray(args, 1, false);
  // A null list from a value of array kind passes as an empty list, which trims nothing.
  if (list == nullptr && RValue_Kind(&args[1]) != VALUE_ARRAY) return false;
  *count = 0;
  const int32_t length = list != nullptr ? list->length : 0;
  for (int32_t i = 0; i < length; ++i) {
    const RValue* item = &list->items[i];
    if (RValue_Kind(item) != VALUE_STRING) {
      Code_Error("%s :: argument1 should be an array of strings", which.name);
      return false;
    }
    const char* text = item->str != nullptr && item->str->text != nullptr ? item->str->text : "";
    const size_t n = std::strlen(text);
    // An empty entry would fit everywhere without moving the bounds, and the loops in Trim would
    // never end. The entries point into the array's own strings, so they hold only while those
    // strings do.
    if (n > 0 && *count < capacity) entries[(*count)++] = TextArg{text, n};
  }
  return true;
}

// Narrows the byte range from..to and copies out what is left. One argument trims white space, two
// trim the texts listed in the array. The start is cut first, and the end then works on the
// remainder.
void Trim(RValue& result, int argc, const RValue* args, const TrimName& which, bool start, bool end) {
  if (argc != 1 && argc != 2) {
    Code_ErrorText(which.countError);
    return;
  }
  const TextArg s = Text_Arg(args, 0);
  size_t from = 0;
  size_t to = s.n;
  if (argc == 1) {
    if (start) {
      while (from < to && IsTrimSpace(Text_DecodeAt(s.s, s.n, from))) from = Text_Next(s.s, s.n, from);
    }
    if (end) {
      // Characters are only stepped through forwards, so keep remembers the end of the last one
      // that isn't a space. If there is none, it stays at from and the result is empty.
      size_t keep = from;
      for (size_t p = from; p < to; p = Text_Next(s.s, s.n, p)) {
        if (!IsTrimSpace(Text_DecodeAt(s.s, s.n, p))) keep = Text_Next(s.s, s.n, p);
      }
      to = keep;
    }
  } else {
    const RValue* list = &args[1];
    // The array length is the upper bound for the entries, as empty ones are dropped later.
    const int32_t capacity = RValue_Kind(list) == VALUE_ARRAY && list->arr != nullptr ? list->arr->length : 0;
    ScratchList<TextArg, 16> entries{size_t(capacity)};
    if (!entries.Ready(size_t(capacity))) return;
    int32_t count = 0;
    const bool ok = TrimList(args, which, entries.Data(), &count, capacity);
    // Whole entries, tried in list order, until none fits.
    for (bool again = ok && start; again;) {
      again = false;
      for (int32_t k = 0; k < count; ++k) {
        // The first entry that fits wins, and the search restarts at the head of the list, so
        // order matters: "ababX" trimmed by "ab", "a" leaves "X", but by "a", "ab" it leaves
        // "babX". The length test must come first to keep the comparison inside the range.
        if (entries[k].n <= to - from && std::memcmp(s.s + from, entries[k].s, entries[k].n) == 0) {
          from += entries[k].n;
          again = true;
          break;
        }
      }
    }
    for (bool again = ok && end; again;) {
      again = false;
      for (int32_t k = 0; k < count; ++k) {
        // Measured against from, so bytes cut at the start can't match again: "aba" with "ab" and
        // "ba" trimmed on both sides leaves "a".
        if (entries[k].n <= to - from && std::memcmp(s.s + to - entries[k].n, entries[k].s, entries[k].n) == 0) {
          to -= entries[k].n;
          again = true;
          break;
        }
      }
    }
    // After a list error the result is not written.
    if (!ok) return;
  }
  Result_SetText(result, s.s + from, to - from);
}

void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrimStart, true, false);
}
void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrimEnd, false, true);
}
void F_StringTrim(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrimBoth, true, true);
}

const BuiltinRow kRows[] = {
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
    {"string_trim_start", F_StringTrimStart, 1},
    {"string_trim_end", F_StringTrimEnd, 1},
    {"string_trim", F_StringTrim, 1},
};

}  // namespace

BuiltinGroup String_EditingBuiltins() { return BuiltinGroup_Of(kRows); }
