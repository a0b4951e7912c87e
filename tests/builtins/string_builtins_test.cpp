// String builtins: inspection, editing, formatting, splitting and joining,
// by code point, with invalid UTF-8 never read past its end.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/builtins/string_builtins.h"
#include "runtime/sprite/sprite.h"

using namespace builtin_test;

namespace {

// Every char_at of a text built from the parts (the parts keep any NUL-free bytes).
std::string Join(std::initializer_list<const char*> parts) {
  // The parts come as separate literals because a hex escape takes every hex digit after it:
  // "\x80" followed by "b" in one literal would be read as the single escape \x80b. Each part is
  // appended up to its NUL.
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

// Arguments written as text for the tables: numbers stay numbers.
struct Arg {
  // Says which of the three fields below counts; the other two stay at their defaults.
  enum Kind { Number, Text, TextList } kind;
  double number = 0;
  std::string text;
  std::vector<std::string> list;
  Arg(double d) : kind(Number), number(d) {}
  // Needed beside the double constructor: a literal 0 converts equally well to double and to const
  // char*, so without an exact int match rows such as {"abc", 0} would not compile.
  Arg(int d) : kind(Number), number(d) {}
  Arg(const char* t) : kind(Text), text(t) {}
  Arg(std::string t) : kind(Text), text(std::move(t)) {}
  // An inner brace list in a table row lands here, so {"a"} is an array of one text and not the
  // text "a". Arg has no default constructor, so an empty {} also arrives here and gives an empty
  // array.
  Arg(std::initializer_list<const char*> l) : kind(TextList) {
    for (const char* s : l) list.emplace_back(s);
  }
  RValue Make() const {
    switch (kind) {
      case Number: return Real(number);
      case Text: {
        RValue v;
        // The value gets a defined kind before Result_SetText is handed it, since a plain local
        // RValue may hold anything.
        RValue_SetUndefined(&v);
        Result_SetText(v, text.data(), text.size());
        return v;
      }
      default: {
        std::vector<RValue> items;
        // Entries pass as C strings, unlike the Text case above, which passes a length. A list
        // entry must therefore hold no NUL byte.
        for (const std::string& s : list) items.push_back(Str(s.c_str()));
        return Arr(items);
      }
    }
  }
};

// Keeps the order of the row, so the entry at index i becomes argument i of the call.
std::vector<RValue> Args(const std::vector<Arg>& args) {
  std::vector<RValue> values;
  for (const Arg& a : args) values.push_back(a.Make());
  return values;
}

struct TextCase {
  const char* name;
  std::vector<Arg> args;
  std::string expected;
};

// The expected number is compared exactly, with no tolerance, so rows should hold only results a
// double represents exactly.
struct NumberCase {
  const char* name;
  std::vector<Arg> args;
  double expected;
};

// The whole message has to match, down to spacing: string_trim_start has no space before its
// colons when the argument count is wrong, while string_trim has one.
struct ErrorCase {
  const char* name;
  std::vector<Arg> args;
  const char* message;
};

class StringBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // The case-mapping rows go past ASCII (À to à, é to É). Only LC_CTYPE is changed, so the
    // decimal point in the formatting tests is unaffected. The setting holds for the whole process
    // and is not put back.
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
};

TEST_F(StringBuiltins, InspectionByCodePoint) {
  // Positions count from 1 and 0 means not found. A search start is itself included: "b" in "abcb"
  // is found at 2 from start 2, but at 4 from start 3. One past the end, string_ord_at gives 0,
  // and beyond that -1, while string_byte_at clamps to the nearest byte. string_count counts
  // overlapping matches, so "aa" occurs 3 times in "aaaa".
  const NumberCase cases[] = {
      {"string_length", {"héllo"}, 5},
      {"string_byte_length", {"héllo"}, 6},
      {"string_length", {12.5}, 5},  // measured as the text 12.50
      {"string_length", {3}, 1},
      {"string_pos", {"", "abc"}, 1},
      {"string_pos", {"abcd", "abc"}, 0},
      {"string_pos", {"l", "héllo"}, 3},
      {"string_pos_ext", {"b", "abcb", 3}, 4},
      {"string_pos_ext", {"b", "abcb", 2}, 2},
      {"string_pos_ext", {"b", "abcb", -1}, 0},
      {"string_pos_ext", {"b", "abcb", 0}, 2},
      {"string_last_pos", {"b", "abcb"}, 4},
      {"string_last_pos", {"é", "éaé"}, 3},
      {"string_last_pos_ext", {"c", "abc", 10}, 3},
      {"string_last_pos_ext", {"a", "abc", 0}, 0},
      {"string_last_pos_ext", {"b", "abcb", 3}, 2},
      {"string_last_pos", {"", ""}, 0},
      {"string_last_pos", {"bc", "abcb"}, 2},
      {"string_ord_at", {"abc", 4}, 0},
      {"string_ord_at", {"abc", 5}, -1},
      {"string_ord_at", {"aé", 2}, 233},
      {"string_ord_at", {"abc", -3}, 97},
      {"ord", {""}, 0},
      {"ord", {"€"}, 0x20AC},
      {"string_byte_at", {"xyz", 10}, 122},
      {"string_byte_at", {"xyz", 0}, 120},
      {"string_byte_at", {"", 1}, 0},
      {"string_count", {"aa", "aaaa"}, 3},
      {"string_count", {"", "abc"}, 3},
      {"string_count", {"é", "éaéé"}, 3},
  };
  for (const NumberCase& c : cases) {
    Held r = Call(c.name, Args(c.args));
    // A bool keeps its value in real too, as the string_starts_with checks show, so only the kind
    // tells a number from a bool.
    EXPECT_EQ(RValue_Kind(r.get()), VALUE_REAL) << c.name;
    // The row number comes from the address of c, so the loop variable has to stay a reference; a
    // copy would lie outside the array.
    EXPECT_EQ(r.v.real, c.expected) << c.name << " case " << (&c - cases);
  }
}

TEST_F(StringBuiltins, ExtractionAndEditing) {
  // In string_delete a negative position counts from the end and a negative count deletes
  // backwards, ending at the position: 3 with -2 removes characters 3 and 2 of "abcdef", leaving
  // "adef". string_replace_all does not overlap, unlike string_count: "aaa" becomes "b" plus the
  // leftover "a". Trimming repeats over the whole list, and an empty entry in it has no effect.
  const TextCase cases[] = {
      {"string_char_at", {"héllo", 2}, "é"},
      {"string_char_at", {"abc", 0}, "a"},
      {"string_char_at", {"abc", 4}, ""},
      {"string_copy", {"abcdef", 0, 2}, "ab"},
      {"string_copy", {"abcdef", 5, 10}, "ef"},
      {"string_copy", {"abc", 2, -1}, ""},
      {"string_copy", {"héllo", 2, 3}, "éll"},
      {"string_copy", {"abc", 9, 2}, ""},
      {"chr", {233}, "\xC3\xA9"},
      {"chr", {0x1F600}, "\xF0\x9F\x98\x80"},
      {"chr", {0}, ""},
      {"ansi_char", {233}, "\xE9"},
      {"ansi_char", {256}, ""},
      {"string_delete", {"abcdef", 0, 2}, "cdef"},
      {"string_delete", {"abcdef", 1, 2}, "cdef"},
      {"string_delete", {"abcdef", -1, 1}, "abcde"},
      {"string_delete", {"abcdef", 3, -2}, "adef"},
      {"string_delete", {"héllo", 2, 1}, "hllo"},
      {"string_insert", {"X", "abc", 0}, "Xabc"},
      {"string_insert", {"X", "abc", 9}, "abcX"},
      {"string_insert", {"X", "héllo", 3}, "héXllo"},
      {"string_lower", {"ÀBC"}, "àbc"},
      {"string_upper", {"héllo"}, "HÉLLO"},
      {"string_repeat", {"ab", 3}, "ababab"},
      {"string_repeat", {"ab", -2}, ""},
      {"string_letters", {"añb1"}, "ab"},
      {"string_digits", {"a1b2é3"}, "123"},
      {"string_lettersdigits", {"a-1"}, "a1"},
      {"string_replace_all", {"aaa", "aa", "b"}, "ba"},
      {"string_replace", {"abab", "b", ""}, "aab"},
      {"string_replace_all", {"ééé", "é", "e"}, "eee"},
      {"string_replace_all", {"abc", "", "x"}, "abc"},
      {"string_replace_all", {"ab", "abc", "x"}, "ab"},
      {"string_hash_to_newline", {"a#b\\#c"}, "a\r\nb#c"},
      {"string_trim", {"  x \xE3\x80\x80"}, "x"},
      {"string_trim", {" \t\n"}, ""},
      {"string_trim_start", {"\xC2\xA0 x "}, "x "},
      {"string_trim_end", {" x\xE2\x80\xA8"}, " x"},
      {"string_trim_start", {"--x", {"-"}}, "x"},
      {"string_trim_end", {"x.,.,", {".", ","}}, "x"},
      {"string_trim", {"abxba", {"", "a", "b"}}, "x"},
      {"string_set_byte_at", {"abc", 2, 65}, "aAc"},
  };
  for (const TextCase& c : cases) {
    Held r = Call(c.name, Args(c.args));
    EXPECT_EQ(Text(r), c.expected) << c.name << " case " << (&c - cases);
  }
  Held starts = Call("string_starts_with", Args({"abc", "ab"}));
  Held emptyEnd = Call("string_ends_with", Args({"abc", ""}));
  Held longer = Call("string_starts_with", Args({"a", "ab"}));
  EXPECT_EQ(starts.v.kind, VALUE_BOOL);
  EXPECT_EQ(starts.v.real, 1.0);
  EXPECT_EQ(emptyEnd.v.real, 1.0);
  EXPECT_EQ(longer.v.real, 0.0);
}

TEST_F(StringBuiltins, DeleteOutsideTheTextWarnsAndKeepsIt) {
  // Declared before the call so that the warning printed during it is captured.
  CaptureConsole console;
  Held r = Call("string_delete", Args({"abc", 5, 1}));
  EXPECT_EQ(Text(r), "abc");
  EXPECT_NE(console.text.find("string_delete :: index is not within the string bounds."), std::string::npos);
}

// Texts cut short inside a character, and stray continuation bytes: every
// builtin stays inside the text (the sanitizer build checks) and answers by
// the lead-byte stepping rule.
TEST_F(StringBuiltins, InvalidUtf8IsNeverReadPastItsEnd) {
  const std::string cut = Join({"a", "\xF0\x9F"});  // a four-byte lead with two bytes left
  const std::string stray = Join({"\x80", "b"});
  // Missing bytes count as zero when a cut character is decoded. string_upper shows it: F0 9F
  // decodes to 0x1F000, which is written back as the full F0 9F 80 80, two bytes longer than the
  // input. Builtins that only copy bytes keep the cut form.
  const TextCase texts[] = {
      {"string_char_at", {cut, 2}, "\xF0\x9F"},
      {"string_copy", {cut, 2, 5}, "\xF0\x9F"},
      {"string_upper", {cut}, "A\xF0\x9F\x80\x80"},
      {"string_delete", {cut, 2, 1}, "a"},
      {"string_insert", {"X", cut, 3}, cut + "X"},
      {"string_char_at", {stray, 1}, stray},  // 0x80 steps as a two-byte character
      {"string_replace_all", {cut, "\x9F", "z"}, cut},  // not at a character start
  };
  for (const TextCase& c : texts) {
    Held r = Call(c.name, Args(c.args));
    EXPECT_EQ(Text(r), c.expected) << c.name << " case " << (&c - texts);
  }
  // The cut text counts as 2 characters, so position 3 is one past the end and gives 0. The stray
  // text counts as one, because 0x80 takes the "b" along as its second byte.
  const NumberCase numbers[] = {
      {"string_length", {cut}, 2},
      {"string_ord_at", {cut, 2}, double(0x1F << 12)},
      {"string_ord_at", {cut, 3}, 0},
      {"string_pos", {"\x9F", cut}, 0},
      {"string_last_pos", {"a", cut}, 1},
      {"string_count", {"", stray}, 1},
  };
  for (const NumberCase& c : numbers) {
    Held r = Call(c.name, Args(c.args));
    EXPECT_EQ(r.v.real, c.expected) << c.name << " case " << (&c - numbers);
  }
}

TEST_F(StringBuiltins, ErrorTexts) {
  // Most messages number arguments from 0, so "argument 1" is the second one, but the type error
  // of string_pos_ext numbers from 1 and calls the third one 3. The string_repeat row asks for 2 *
  // 2000000000 = 4000000000 bytes, past the limit it names.
  const ErrorCase cases[] = {
      {"string_set_byte_at", {"abc", 0, 65}, "string_set_byte_at : index beyond end of string"},
      {"string_set_byte_at", {"abc", 4, 65}, "string_set_byte_at : index beyond end of string"},
      {"string_trim", {"x", {"a"}, 1}, "string_trim :: function expects either 1 or 2 arguments"},
      {"string_trim_start", {}, "string_trim_start:: function expects either 1 or 2 arguments"},
      {"string_trim_end", {"x", 5}, "string_trim_end :: argument 1 is not an array"},
      {"string_ext", {5, {"a"}}, "string_ext :: argument 0 is not a string"},
      {"string_ext", {"{0}", 5}, "string_ext :: argument 1 is not an array"},
      {"string_split_ext", {"a", 5}, "string_split_ext :: argument 1 is not an array"},
      {"string_split", {"a"}, "string_split() - wrong number of arguments"},
      {"string_split_ext", {"a"}, "string_split_ext() - wrong number of arguments"},
      {"string_foreach", {"a"}, "string_foreach() - wrong number of arguments"},
      {"string_join_ext", {",", 5}, "string_join_ext :: argument 1 is not an array"},
      {"string_concat", {}, "string_concat :: needs at least 1 argument to operate on"},
      {"string_concat_ext", {5}, "string_concat_ext :: argument 0 is not an array"},
      {"string_repeat", {"ab", 2000000000}, "string_repeat :: result would be longer than 2147483647 bytes"},
      {"string_pos_ext", {"a", "b", "x"}, "string_pos_ext argument 3 incorrect type (string) expecting a Number (QkGI32)"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.name, Args(c.args)), c.message) << c.name << " case " << (&c - cases);
  }
  // A list entry that is not a string.
  std::vector<RValue> args = {Str("x"), Arr({Str("a"), Real(1)})};
  // The array is built by hand because an Arg list can hold only texts. args is moved from and
  // must not be used after this.
  EXPECT_EQ(ErrorOf("string_trim_start", std::move(args)), "string_trim_start :: argument1 should be an array of strings");
}

TEST_F(StringBuiltins, FormattingWithPlaceholders) {
  // In string, doubled braces stand for single ones, so "{{0}}" gives "{0}"; @@string@@ fills the
  // inner placeholder and gives "{5}". With one argument nothing is replaced, and a first argument
  // that is not text ignores the rest. The string_format width covers the places before the point:
  // 4 and 2 give 4 + 2 + 1 = 7 columns, so 3.14 gets three spaces. Negative sizes act as 0.
  const TextCase cases[] = {
      {"string", {"{0} and {1}", 1, "b"}, "1 and b"},
      {"string", {"{1}{0}", "x", "y"}, "yx"},
      {"string", {"{2}", 1}, "{2}"},
      {"string", {"{{0}}", 5}, "{0}"},
      {"string", {"a{{b", 1}, "a{b"},
      {"string", {"}", 1}, "}"},
      {"@@string@@", {"{{0}}", 5}, "{5}"},
      {"@@string@@", {"a{{b", 1}, "a{{b"},
      {"string", {"{0}"}, "{0}"},
      {"string", {"{{"}, "{{"},
      {"string", {3}, "3"},
      {"string", {2.5}, "2.50"},
      {"string", {1.0 / 3}, "0.33"},
      {"string", {-0.0}, "0"},
      {"string", {1e20}, "100000000000000000000.00"},
      {"string", {5, "x"}, "5"},
      {"string_ext", {"{0}-{1}", {"a", "b"}}, "a-b"},
      {"string_format", {3.14159, 4, 2}, "   3.14"},
      {"string_format", {12, 0, 0}, "12"},
      {"string_format", {-1.5, 3, 1}, " -1.5"},
      {"string_format", {2.5, -3, -1}, "2"},
      {"string_format", {"abc", 9, 9}, "abc"},
      {"string_join", {"-", 1, "b", 2.5}, "1-b-2.50"},
      {"string_join", {","}, ""},
      {"string_join_ext", {",", {"a", "b", "c"}, -1, -2}, "c,b"},
      {"string_join_ext", {",", {"a", "b", "c"}}, "a,b,c"},
      {"string_concat", {"a", 1, "b"}, "a1b"},
      {"string_concat_ext", {{"a", "b", "c"}, 1}, "bc"},
      {"string_concat_ext", {{}, 0}, ""},
  };
  for (const TextCase& c : cases) {
    Held r = Call(c.name, Args(c.args));
    EXPECT_EQ(Text(r), c.expected) << c.name << " case " << (&c - cases);
  }
  // A lone string is returned as the same record.
  Held one(Str("same"));
  // Passing a copy keeps one alive until the comparison, which looks at the str fields themselves
  // and so would fail for an equal text in a new record.
  Held back = Call("string", {one.Copy()});
  EXPECT_EQ(back.v.str, one.v.str);
}

// The text keeps its first 255 bytes: however wide the field or however many
// decimals a script asks for, that is the text the whole printout begins with.
TEST_F(StringBuiltins, FormatSizesBeyondTheTextGiveTheTextsBeginning) {
  // What the C library prints for the sizes as asked, cut at 255 bytes.
  auto printed = [](double x, int w, int d) {
    // The field is the places before the point, the point and the decimals, so 3 and 2000 give
    // 2004. Without decimals there is no point to count.
    const int width = d > 0 ? w + d + 1 : w;
    // With a null buffer of size 0, snprintf writes nothing and returns the length needed without
    // the NUL, hence the + 1 in the next allocation.
    const int n = std::snprintf(nullptr, 0, "%*.*f", width, d, x);
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%*.*f", width, d, x);
    text.resize(std::min<size_t>(size_t(n), 255));
    return text;
  };
  // tiny is the smallest positive double and needs exactly 1074 decimals; nine is the largest
  // double below 1.
  const double tiny = std::ldexp(1.0, -1074), nine = 0.9999999999999999;
  const double values[] = {1, -2.5, 1.0 / 3, tiny, -tiny, nine, 1e308, -1.7976931348623157e308, HUGE_VAL, std::nan("")};
  // Every pair makes a field wider than 255, the narrowest being 560, so the cut applies to each
  // value, even to infinity and NaN, which print no decimals and are only padded.
  const struct {
    int w, d;
  } sizes[] = {{0, 1074}, {0, 1101}, {0, 1500}, {3, 2000}, {560, 0}, {570, 0}, {1100, 3}, {600, 700}, {2000, 2000}};
  for (const double x : values) {
    for (const auto& size : sizes) {
      Held r = Call("string_format", Args({x, size.w, size.d}));
      EXPECT_EQ(Text(r), printed(x, size.w, size.d)) << x << " " << size.w << " " << size.d;
    }
  }
  // Sizes no printout could take: the same beginnings.
  struct Case {
    // These expectations are spelled out because printed would overflow int in w + d + 1 and need
    // gigabytes. Each is 255 bytes: "1." and 253 zeros, or "-1." and 252. For tiny, decimals past
    // 1074 are all zeros, so the 1074 printout begins the same way.
    double x, w, d;
    std::string expected;
  } huge[] = {
      {1, 0, 2000000000, "1." + std::string(253, '0')},
      {-1, 0, 2147483647, "-1." + std::string(252, '0')},
      {1, 2000000000, 0, std::string(255, ' ')},
      {1, 2000000000, 2000000000, std::string(255, ' ')},
      {HUGE_VAL, 0, 2000000000, std::string(255, ' ')},
      {tiny, 0, 2000000000, printed(tiny, 0, 1074)},
  };
  for (const Case& c : huge) {
    Held r = Call("string_format", Args({c.x, c.w, c.d}));
    EXPECT_EQ(Text(r), c.expected) << c.x << " " << c.w << " " << c.d;
  }
}

TEST_F(StringBuiltins, RangeOutsideTheArrayWarnsAndGivesUndefined) {
  CaptureConsole console;
  Held r = Call("string_concat_ext", Args({{"a"}, 3}));
  // An empty array with start 0 gives an empty text in the formatting table; here start 3 is past
  // the single item, and the result is undefined instead.
  EXPECT_EQ(RValue_Kind(r.get()), VALUE_UNDEFINED);
  EXPECT_NE(console.text.find("string_concat_ext :: index is not within the array bounds."), std::string::npos);
}

TEST_F(StringBuiltins, Splitting) {
  struct SplitCase {
    const char* name;
    std::vector<Arg> args;
    const char* items;
  };
  // The optional arguments are a flag that drops empty pieces and a limit on the splits: limit 1
  // cuts "a,b,c" into "a" and "b,c". string_split_ext tries delimiters in list order and not by
  // length, so {";", ";;"} cuts "a;;b" twice and leaves an empty piece.
  const SplitCase cases[] = {
      {"string_split", {"a,,b,", ","}, "a,,b,"},
      {"string_split", {"a,b,c", ",", 0, 1}, "a,b|c"},
      {"string_split", {"abc", ""}, "abc"},
      {"string_split", {",a", ",", 1}, "a"},
      {"string_split", {"a::b", "::"}, "a,b"},
      {"string_split", {"aéb", "é"}, "a,b"},
      {"string_split_ext", {"a;b,c", {",", ";"}}, "a,b,c"},
      {"string_split_ext", {"a;;b", {";", ";;"}}, "a,,b"},
  };
  for (const SplitCase& c : cases) {
    Held r = Call(c.name, Args(c.args));
    std::string items = Items(r);
    // "|" marks a piece that holds the delimiter itself.
    std::string expected = c.items;
    for (char& ch : expected) {
      if (ch == '|') ch = ',';
    }
    EXPECT_EQ(items, expected) << c.name << " case " << (&c - cases);
  }
  Held removed = Call("string_split", Args({"a,,b,", ",", 1}));
  EXPECT_EQ(Items(removed), "a,b");
  Held limited = Call("string_split", Args({"a,b,c", ",", 0, 1}));
  // The joined form "a,b,c" looks the same for two pieces as for three, so the length is checked
  // as well. It is an ASSERT because the next line reads items[1].
  ASSERT_EQ(limited.v.arr->length, 2);
  EXPECT_EQ(Text(&limited.v.arr->items[1]), "b,c");
  // No delimiter: the first argument itself, not its text.
  Held whole = Call("string_split", {Real(7), Str("")});
  ASSERT_EQ(whole.v.arr->length, 1);
  EXPECT_EQ(whole.v.arr->items[0].kind, VALUE_REAL);
}

// The recording builtin the foreach test calls back.
std::string g_Visits;
void RecordVisit(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  // A position of -1 records that the callback got only the character.
  g_Visits += "(" + Text(&args[0]) + "," + std::to_string(argc > 1 ? Real_ToInt32(args[1].real) : -1) + ")";
}

TEST_F(StringBuiltins, ForeachWalksCharactersEitherWay) {
  // A negative index means the name is not registered yet. The check keeps a repeated run in the
  // same process from adding it twice.
  if (Function_FindBuiltin("test_record_visit") < 0) Function_Add("test_record_visit", RecordVisit, 2, false);
  // Held as a double so that it goes through Arg as a number, the way a script passes a function
  // index.
  const double callback = Function_FindBuiltin("test_record_visit");
  struct ForeachCase {
    std::vector<Arg> range;
    const char* visits;
  };
  // The range is a start and a count. A start of -1 is the last character and a count of -3 walks
  // backwards, yet the reported positions still count from the front. A count past the end stops
  // there, and start 0 acts as 1.
  const ForeachCase cases[] = {
      {{}, "(h,1)(é,2)(y,3)"},
      {{-1, -3}, "(y,3)(é,2)(h,1)"},
      {{2, 5}, "(é,2)(y,3)"},
      {{0, 1}, "(h,1)"},
  };
  for (const ForeachCase& c : cases) {
    // The visits pile up in a global, so each case has to start from an empty record.
    g_Visits.clear();
    std::vector<Arg> args = {"héy", callback};
    args.insert(args.end(), c.range.begin(), c.range.end());
    Call("string_foreach", Args(args));
    EXPECT_EQ(g_Visits, c.visits) << "case " << (&c - cases);
  }
  CaptureConsole console;
  g_Visits.clear();
  // With no characters there is nothing to visit: the callback is not run and a warning is
  // printed.
  Call("string_foreach", Args({"", callback}));
  EXPECT_EQ(g_Visits, "");
  EXPECT_NE(console.text.find("string_foreach :: index is not within the string bounds."), std::string::npos);
  EXPECT_EQ(ErrorOf("string_foreach", Args({"abc", "nope"})),
            "string_foreach :: argument 1 is neither a method or a function");
}

TEST_F(StringBuiltins, HandleParse) {
  CSprite sprite;
  Sprite_Put(3, &sprite, "spr_three", false);
  Held byIndex = Call("handle_parse", Args({"ref sprite 3"}));
  Held byName = Call("handle_parse", Args({"ref sprite spr_three"}));
  Held missingSprite = Call("handle_parse", Args({"ref sprite 9"}));
  Held instance = Call("handle_parse", Args({"ref instance 5"}));
  Held unknown = Call("handle_parse", Args({"ref nosuchtype 1"}));
  Held noPrefix = Call("handle_parse", Args({"sprite 3"}));
  // A reference packs two 32-bit halves: the type above, the index below. The index is read as
  // signed, so a low half of FFFFFFFF comes out as -1.
  auto refOf = [](const Held& h) { return std::pair{int32_t(uint64_t(h.v.i64) >> 32), int32_t(uint32_t(h.v.bits))}; };
  EXPECT_EQ(byIndex.v.kind, VALUE_REF);
  EXPECT_EQ(refOf(byIndex), (std::pair{0x01000001, 3}));
  EXPECT_EQ(refOf(byName), (std::pair{0x01000001, 3}));
  // A known type still gives a reference when its target does not exist, with a negative index: -1
  // for a sprite, -4 for an instance. Only an unknown type or a missing "ref" prefix gives
  // undefined.
  EXPECT_EQ(refOf(missingSprite), (std::pair{0x01000001, -1}));
  EXPECT_EQ(refOf(instance), (std::pair{0x04000001, -4}));
  EXPECT_EQ(RValue_Kind(unknown.get()), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(noPrefix.get()), VALUE_UNDEFINED);
  // Sprite slot 3 was set from the address of a local, so this has to run before sprite goes out
  // of scope. The checks above are EXPECTs, which do not return early on failure, so this line is
  // still reached.
  Sprite_Init();
}

}  // namespace
