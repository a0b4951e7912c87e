/*
 * Runs the UTF-8, integer, power-of-two and CSV helpers over tables of inputs, with invalid,
 * cut-short and boundary values beside ordinary ones, and compares the results exactly. The
 * decoder takes malformed bytes and still yields a number, while the well-formedness check is
 * strict, so the same bytes can pass one and fail the other. Csv_Parse fills a CsvTable from
 * memory, Csv_LoadTable fills one from a named file in the save or bundle area, and Csv_Load gives
 * the index of a grid in the global g_DsGrids. The test that makes grids destroys them before it
 * ends.
 */
#include <gtest/gtest.h>

#include "support/file_areas.h"
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/csv.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/text_helpers.h"
#include "runtime/platform/utf8.h"
#include "runtime/value/ref_string.h"

namespace {

// ---- UTF-8 ----------------------------------------------------------------

struct DecodeCase {
  const char* text;
  int code_point;
  // Bytes the cursor moves. For a cut sequence this is what stood before the NUL: E2 82 gives 2
  // although its lead byte asks for 3.
  int advance;
};

// The invalid rows follow from masking and shifting alone. C3 41 gives (0xC3 & 0x1F) << 6 = 0xC0,
// plus 0x41 & 0x3F = 1, so 0xC1; FF 80 80 keeps the low four bits of the lead, 0xF << 12 = 0xF000.
TEST(Utf8, DecodeTable) {
  const DecodeCase cases[] = {
      {"A", 'A', 1},
      {"\xC3\xA9", 0xE9, 2},               // é
      {"\xE2\x82\xAC", 0x20AC, 3},         // €
      {"\xF0\x9F\x98\x80", 0x1F600, 4},    // emoji
      {"", 0, 0},                          // the terminator is not passed
      // Invalid sequences decode by the lead byte alone, no validation.
      {"\x80\x41", 0x01, 2},               // lone continuation byte, 2-byte form
      {"\xC3\x41", 0xC1, 2},               // bad continuation byte keeps its low bits
      {"\xFF\x80\x80", 0xF000, 3},         // 0xFF is read as a 3-byte lead
      // Cut short by the NUL: replacement character, cursor stops on the NUL.
      {"\xE2\x82", 0xFFFD, 2},
      {"\xF0", 0xFFFD, 1},
      {"\xC3", 0xFFFD, 1},
  };
  for (const DecodeCase& c : cases) {
    const char* cursor = c.text;
    EXPECT_EQ(Utf8_DecodeChar(&cursor), c.code_point) << "text of " << std::strlen(c.text) << " bytes";
    EXPECT_EQ(cursor - c.text, c.advance);
    // The overload that takes the text itself must agree with the one that moves a cursor.
    EXPECT_EQ(Utf8_DecodeChar(c.text), c.code_point);
  }
}

// A loop that decodes until it gets 0 relies on this: the cut sequence is reported once as 0xFFFD,
// the cursor rests on the NUL, and further calls return 0 without passing it.
TEST(Utf8, TruncatedSequenceEndsTheScan) {
  const char* cursor = "a\xE2\x82";
  EXPECT_EQ(Utf8_DecodeChar(&cursor), 'a');
  EXPECT_EQ(Utf8_DecodeChar(&cursor), 0xFFFD);
  EXPECT_EQ(Utf8_DecodeChar(&cursor), 0);
  EXPECT_EQ(Utf8_DecodeChar(&cursor), 0);  // stays on the terminator
}

// The values sit on both sides of each change of length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
// and 0x10000, then the highest code point.
TEST(Utf8, EncodeTableRoundTrips) {
  const struct {
    int code_point;
    const char* bytes;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    // The zeroes end the string for EXPECT_STREQ whether or not the encoder writes a terminator.
    // The longest form takes 4 of the 8 bytes.
    char buffer[8] = {};
    char* cursor = buffer;
    Utf8_EncodeChar(&cursor, c.code_point);
    EXPECT_STREQ(buffer, c.bytes) << std::hex << c.code_point;
    EXPECT_EQ(cursor - buffer, static_cast<long>(std::strlen(c.bytes)));
    EXPECT_EQ(Utf8_DecodeChar(buffer), c.code_point);
  }
}

// Overlong forms are refused because plain bit arithmetic would turn them into ordinary
// characters: C0 AF gives (0 << 6) | 0x2F, which is '/', though no byte of the text equals '/'. C3
// 41 is refused here too, while the decoder reads it as 0xC1.
TEST(Utf8, WellFormedTable) {
  const struct {
    const char* text;
    bool wellFormed;
  } cases[] = {
      {"", true},
      {"plain ASCII/name.txt", true},
      {"caf\xC3\xA9", true},                  // U+00E9
      {"\xC2\x80", true},                     // smallest two-byte
      {"\xE0\xA0\x80", true},                 // smallest three-byte
      {"\xED\x9F\xBF", true},                 // just below the surrogates
      {"\xEF\xBF\xBF", true},                 // U+FFFF
      {"\xF0\x90\x80\x80", true},             // smallest four-byte
      {"\xF4\x8F\xBF\xBF", true},             // U+10FFFF
      {"\xC0\xAE", false},                     // overlong "."
      {"\xC0\xAF", false},                     // overlong "/"
      {"\xC1\x9C", false},                     // overlong "\\"
      {"\xC0\x80", false},                     // overlong NUL
      {"\xE0\x80\xAE", false},                 // three-byte overlong
      {"\xE0\x9F\xBF", false},
      {"\xF0\x80\x80\xAE", false},             // four-byte overlong
      {"\xF0\x8F\xBF\xBF", false},
      {"\xED\xA0\x80", false},                 // a surrogate
      {"\xF4\x90\x80\x80", false},             // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\x80", false},                         // stray continuation byte
      {"a\x80.", false},
      {"\xC3", false},                         // cut short by the end
      {"\xE2\x82", false},
      {"\xF0\x9F\x98", false},
      {"\xC3\x41", false},                     // continuation missing
      {"\xE2\x41\xAC", false},
      {"\xE2\x82\x41", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8_IsWellFormed(c.text), c.wellFormed) << testing::PrintToString(std::string(c.text));
  }
}

TEST(Utf8, Length) {
  EXPECT_EQ(Utf8_Length(""), 0);
  EXPECT_EQ(Utf8_Length("a\xC3\xA9\xE2\x82\xAC"), 3);  // a, é, €
  EXPECT_EQ(Utf8_Length("\xF0\x9F\x98\x80!"), 2);
  // Continuation bytes add nothing to the length, even where the decoder would take a stray one as
  // the lead of a 2-byte form. The length of malformed text is therefore not the number of decode
  // steps.
  EXPECT_EQ(Utf8_Length("\x80\x80"), 0);  // continuation bytes only
}

// Case is ignored in deciding equality but still shows in the value: "A" against "b" gives 65 - 98
// = -33, where lowered letters would give -1. Callers can rely on the sign for order, not on the
// size.
TEST(Utf8, CompareNoCase) {
  EXPECT_EQ(Utf8_CompareNoCase("Hello", "hELLO"), 0);
  EXPECT_EQ(Utf8_CompareNoCase("", ""), 0);
  EXPECT_LT(Utf8_CompareNoCase("abc", "abd"), 0);
  EXPECT_GT(Utf8_CompareNoCase("abd", "ABC"), 0);
  // The difference is taken from the unlowered code points.
  EXPECT_EQ(Utf8_CompareNoCase("A", "b"), 'A' - 'b');
  // The end of the shorter text counts as code point 0, so the result is 'b' - 0 = 98, and its
  // negative with the arguments swapped.
  EXPECT_EQ(Utf8_CompareNoCase("ab", "a"), 'b');
  EXPECT_EQ(Utf8_CompareNoCase("a", "ab"), -'b');
  EXPECT_EQ(Utf8_CompareNoCase("\xE2\x82\xAC", "\xE2\x82\xAC"), 0);
}

TEST(Utf8, CompareNoCaseLimited) {
  EXPECT_EQ(Utf8_CompareNoCaseN("/Home/User/x", "/home/user", 10), 0);
  // The eleventh comparison sets '/' against the end of the second text, so a limit one past the
  // prefix already makes the two differ.
  EXPECT_NE(Utf8_CompareNoCaseN("/Home/User/x", "/home/user", 11), 0);
  EXPECT_EQ(Utf8_CompareNoCaseN("abc", "abd", 2), 0);
  EXPECT_EQ(Utf8_CompareNoCaseN("abc", "xyz", 0), 0);
  // The two code points compared are a and é, three bytes in all; z and y come third and are not
  // reached.
  EXPECT_EQ(Utf8_CompareNoCaseN("a\xC3\xA9z", "A\xC3\xA9y", 2), 0);  // counts code points
}

TEST(Utf8, FindLastOf) {
  const char* path = "dir\\sub/file.txt";
  EXPECT_EQ(Utf8_FindLastOf(path, '/', '\\'), path + 7);
  // Giving the same character twice searches for that one alone, so the later '/' at index 7 is
  // passed over.
  EXPECT_EQ(Utf8_FindLastOf(path, '\\', '\\'), path + 3);
  EXPECT_EQ(Utf8_FindLastOf("name", '/', '\\'), nullptr);
  // Matching is by code point: the byte 0xAF inside U+012F (C4 AF) is not U+00AF.
  const char* text = "a/\xC4\xAF";
  EXPECT_EQ(Utf8_FindLastOf(text, '/', 0xAF), text + 1);
}

// ---- integer to text and powers of two -------------------------------------

TEST(IntToString, Table) {
  // INT32_MIN is the hard case, since its magnitude does not fit in int32_t. In base 2 it is also
  // the longest result: a sign, 32 digits and the NUL make 34 characters, which
  // kIntToStringBufferSize must cover. Bases outside 2 to 36 give an empty string.
  const struct {
    int32_t value;
    int base;
    const char* text;
  } cases[] = {
      {0, 10, "0"},
      {255, 16, "ff"},
      {-255, 16, "-ff"},
      {5, 2, "101"},
      {-5, 2, "-101"},
      {35, 36, "z"},
      {-35, 36, "-z"},
      {123456789, 10, "123456789"},
      {INT32_MAX, 2, "1111111111111111111111111111111"},
      {INT32_MIN, 2, "-10000000000000000000000000000000"},
      {INT32_MIN, 10, "-2147483648"},
      {INT32_MIN, 16, "-80000000"},
      {10, 1, ""},
      {10, 37, ""},
      {10, 0, ""},
      {10, -2, ""},
  };
  for (const auto& c : cases) {
    char buffer[kIntToStringBufferSize];
    // With the buffer full of 'X', a missing terminator or an empty result that was not really
    // written shows up as a mismatch instead of being hidden by leftover zeroes.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_STREQ(Support_IntToString(c.value, buffer, c.base), c.text) << c.value << " base " << c.base;
  }
}

TEST(NextPowerOfTwo, Table) {
  // A power of two stays as it is and other values go up, 65 to 128. Above 0x80000000 the next
  // power would be 2^32, which uint32_t cannot hold, so the result is 0, the same as for an input
  // of 0.
  const struct {
    uint32_t n;
    uint32_t result;
  } cases[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128},
      {0x40000001u, 0x80000000u}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Support_NextPowerOfTwo(c.n), c.result) << c.n;
}

// ---- CSV -------------------------------------------------------------------

using Rows = std::vector<std::vector<std::string>>;

struct CsvCase {
  const char* name;
  std::string text;
  bool parsed;
  // Set by the first row. Later rows may be shorter than this but are cut when longer; 0 goes with
  // a failed parse.
  int columns;
  Rows rows;
};

TEST(Csv, ParseTable) {
  // In the first case the quoted comma is text, each doubled quote gives one quote, and the last
  // quote closes the field: b,"c". The first row has two fields, so the 3 of the second row is
  // dropped.
  const CsvCase cases[] = {
      {"quoted comma and doubled quotes; extra field dropped",
       "a,\"b,\"\"c\"\"\"\n1,2,3\n", true, 2, {{"a", "b,\"c\""}, {"1", "2"}}},
      {"last row without a line end", "x,y\r\nz,w", true, 2, {{"x", "y"}, {"z", "w"}}},
      {"CR LF and blank lines make no rows", "\r\n\r\na\r\n\r\n\nb\r\n", true, 1, {{"a"}, {"b"}}},
      {"only blank lines", "\n\r\n\r\r\n", false, 0, {}},
      {"empty", "", false, 0, {}},
      {"byte-order mark skipped", "\xEF\xBB\xBFk,v\n", true, 2, {{"k", "v"}}},
      {"only a byte-order mark", "\xEF\xBB\xBF", false, 0, {}},
      {"line end inside quotes stays in the field", "\"two\nlines\",b\nc,d\n", true, 2,
       {{"two\nlines", "b"}, {"c", "d"}}},
      {"short row keeps only its fields", "a,b,c\n1\n", true, 3, {{"a", "b", "c"}, {"1"}}},
      {"empty fields", ",,\n", true, 3, {{"", "", ""}}},
      {"quotes in the middle of a field group text", "a\"b,c\"d,e\n", true, 2, {{"ab,cd", "e"}}},
      {"empty quoted field", "\"\",x\n", true, 2, {{"", "x"}}},
      {"unclosed quote runs to the end", "a,\"b\nc\n", true, 2, {{"a", "b\nc\n"}}},
      {"spaces are kept", " a , b \n", true, 2, {{" a ", " b "}}},
  };
  for (const CsvCase& c : cases) {
    // A new table for each case, so the failing cases also show that a parse without rows leaves
    // the table empty.
    CsvTable table;
    EXPECT_EQ(Csv_Parse(c.text.data(), c.text.size(), &table), c.parsed) << c.name;
    EXPECT_EQ(table.columns, c.columns) << c.name;
    EXPECT_EQ(table.rows, c.rows) << c.name;
  }
}

TEST(Csv, UsesLengthNotTerminator) {
  const char text[] = "a,b\nc,d";
  CsvTable table;
  // Four bytes cover "a,b" and its line end; the second row lies beyond the length and must not
  // appear.
  ASSERT_TRUE(Csv_Parse(text, 4, &table));
  EXPECT_EQ(table.rows, (Rows{{"a", "b"}}));
}

using CsvFiles = FileAreasTest;

TEST_F(CsvFiles, SaveAreaBeforeBundle) {
  Put("bundle", "table.csv", "from,bundle\n");
  CsvTable table;
  ASSERT_TRUE(Csv_LoadTable("table.csv", &table));
  EXPECT_EQ(table.rows, (Rows{{"from", "bundle"}}));
  // The literal is split after the byte-order mark because a hex escape takes every hex digit that
  // follows, and the 'f' of "from" would be read as part of \xBF.
  Put("save", "table.csv", "\xEF\xBB\xBF" "from,save\r\nlast,row");
  // The same table is filled again: its earlier row is replaced, not added to.
  ASSERT_TRUE(Csv_LoadTable("table.csv", &table));
  EXPECT_EQ(table.rows, (Rows{{"from", "save"}, {"last", "row"}}));
}

// The text of a grid cell; "<number>" for a cell that still holds its 0.
std::string CellText(const CDS_Grid* grid, int x, int y) {
  const RValue* cell = grid->Cell(x, y);
  // Compares the low 24 bits of kind alone, so bits set in the top byte do not stop a cell from
  // counting as a string.
  if ((cell->kind & 0xFFFFFF) != VALUE_STRING) return "<number>";
  return cell->str != nullptr && cell->str->text != nullptr ? cell->str->text : "";
}

TEST_F(CsvFiles, LoadMakesAGridOfStrings) {
  // Two columns from the first row; the second row's third field is dropped and
  // a short row leaves its missing cell as the grid made it.
  Put("save", "grid.csv", "a,\"b,\"\"c\"\"\"\r\n1,2,3\n\nonly\n");
  // The empty third line makes no row, so four lines of text give a height of 3 and "only" lands
  // in row 2.
  const int index = Csv_Load("grid.csv");
  ASSERT_GE(index, 0);
  const CDS_Grid* grid = g_DsGrids.Get(index);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->width, 2);
  EXPECT_EQ(grid->height, 3);
  EXPECT_EQ(CellText(grid, 0, 0), "a");
  EXPECT_EQ(CellText(grid, 1, 0), "b,\"c\"");
  EXPECT_EQ(CellText(grid, 0, 1), "1");
  EXPECT_EQ(CellText(grid, 1, 1), "2");
  EXPECT_EQ(CellText(grid, 0, 2), "only");
  EXPECT_EQ(CellText(grid, 1, 2), "<number>");
  // Each load makes a grid of its own.
  EXPECT_NE(Csv_Load("grid.csv"), index);
  // The grids of both loads live in a global store, so they would otherwise outlast this test.
  DS_DestroyAll();
}

// A missing file and one of blank lines look alike to the caller: false from Csv_LoadTable and -1
// from Csv_Load. A null name is refused as well.
TEST_F(CsvFiles, MissingOrRowlessFilesGiveNoGrid) {
  CsvTable table;
  EXPECT_FALSE(Csv_LoadTable("missing.csv", &table));
  EXPECT_EQ(Csv_Load("missing.csv"), -1);
  Put("bundle", "blank.csv", "\n\r\n\n");
  EXPECT_FALSE(Csv_LoadTable("blank.csv", &table));
  EXPECT_EQ(Csv_Load("blank.csv"), -1);
  EXPECT_FALSE(Csv_LoadTable(nullptr, &table));
}

}  // namespace
