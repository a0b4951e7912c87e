/*
 * Drives IniFile through parsing, typed reads, edits and storage on disk, and judges most results
 * by the exact rendered text. Input comes either from a string given to an unnamed file or from
 * files placed in the bundle and save areas. Writes and deletes act on the copy in memory, and
 * GetText both renders it and, for a named file with changes, stores it in the save area. The
 * order of write, render and check therefore matters in the disk tests.
 */
#include "runtime/platform/ini_file.h"

#include <gtest/gtest.h>

#include "support/file_areas.h"
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

// The buffer from GetText belongs to the caller, so it is copied and then released through
// MemoryManager. A null result becomes visible text, so it shows up as a mismatch instead of a
// crash. For a named file with changes this call also saves.
std::string Render(IniFile& file) {
  char* text = file.GetText();
  std::string result = text != nullptr ? text : "<null>";
  MemoryManager::Free(text);
  return result;
}

std::string ParseAndRender(const std::string& text) {
  IniFile file;
  // Not fatal, so the text is still rendered and compared when the parse reports failure.
  EXPECT_TRUE(file.InitFromText(text.c_str()));
  return Render(file);
}

struct ParseCase {
  const char* name;
  const char* text;
  const char* rendered;
};

// A key name runs up to the next '=', even across line ends, which is how a bare word takes in the
// following header. With no '=' left, the rest is dropped. Keys under a repeated header are
// discarded rather than merged, until a new section name appears. "k=" followed by a line end
// drops the key, but at the very end of the text it stores an empty value.
TEST(IniParse, Table) {
  const ParseCase cases[] = {
      {"byte-order mark, header, key", "\xEF\xBB\xBF[s]\nk=v\n", "[s]\r\nk=\"v\"\r\n"},
      {"comment after an unquoted value", "[s]\nk = hello ; note\n", "[s]\r\nk=\"hello\"\r\n"},
      {"quoted value, rest of line ignored", "[s]\nk='a b' c\nj=1\n", "[s]\r\nk=\"a b\"\r\nj=\"1\"\r\n"},
      {"'=' then line end: key dropped", "[s]\nk=\nj=2\n", "[s]\r\nj=\"2\"\r\n"},
      {"'=' then comment: key dropped", "[s]\nk= ;c\nj=2\n", "[s]\r\nj=\"2\"\r\n"},
      {"repeated key keeps the first value", "[s]\nk=1\nk=2\n", "[s]\r\nk=\"1\"\r\n"},
      {"repeated header: keys under it dropped", "[s]\na=1\n[t]\nb=2\n[s]\nc=3\na=9\n[u]\nd=4\n",
       "[s]\r\na=\"1\"\r\n[t]\r\nb=\"2\"\r\n[u]\r\nd=\"4\"\r\n"},
      {"word line swallows the next header", "[s]\nword\n[t]\nk=v\n", "[s]\r\nword\n[t]\nk=\"v\"\r\n"},
      {"keys before the first header ignored", "x=1\n[s]\ny=2", "[s]\r\ny=\"2\"\r\n"},
      {"no header at all", "x=1\ny=2\n", ""},
      {"unclosed header", "[s\nk=v\n", ""},
      {"header name up to the next ']' across lines", "[a\nb]\nk=v\n", "[a\nb]\r\nk=\"v\"\r\n"},
      {"comment lines and trailing comments", "; top\n# also\n[s]\n;k=1\nk=2 # tail\n", "[s]\r\nk=\"2\"\r\n"},
      {"unterminated quote ends at the line end", "[s]\nk=\"abc\nj=1\n", "[s]\r\nk=\"abc\"\r\nj=\"1\"\r\n"},
      {"empty value at the end of the text", "[s]\nk=", "[s]\r\nk=\"\"\r\n"},
      {"CR LF line ends", "[s]\r\nk=v\r\nj = w \r\n", "[s]\r\nk=\"v\"\r\nj=\"w\"\r\n"},
      {"empty key name", "[s]\n=v\n", "[s]\r\n=\"v\"\r\n"},
      {"trailing spaces and tabs trimmed", "[s]\nk=a b\t \n", "[s]\r\nk=\"a b\"\r\n"},
      {"quoted value keeps its blanks", "[s]\nk=\" a \"\n", "[s]\r\nk=\" a \"\r\n"},
      {"comment starters trimmed from the name", "[s]\nk# =v\n", "[s]\r\nk=\"v\"\r\n"},
      {"other quote inside a quoted value", "[s]\nk=\"a'b\"\n", "[s]\r\nk=\"a'b\"\r\n"},
      {"key on the header's line", "[s]k=v\n", "[s]\r\nk=\"v\"\r\n"},
      {"section names keep blanks and case", "[My Sec]\nK=1\n[my sec]\nk=2\n",
       "[My Sec]\r\nK=\"1\"\r\n[my sec]\r\nk=\"2\"\r\n"},
      {"empty section", "[a]\n[b]\nk=1\n", "[a]\r\n[b]\r\nk=\"1\"\r\n"},
      {"text without '=' after a header", "[s]\njust words\n", "[s]\r\n"},
      {"short byte-order mark alone", "\xEF\xBB", ""},
      {"empty text", "", ""},
  };
  // The comparison is exact, so it also fixes the order of sections and keys, the quoting and the
  // CR LF ends.
  for (const ParseCase& c : cases) EXPECT_EQ(ParseAndRender(c.text), c.rendered) << c.name;
}

TEST(IniParse, QuoteInsideValueSurvivesAWrite) {
  IniFile file;
  ASSERT_TRUE(file.InitFromText("[s]\nk='say \"hi\"'\n"));
  EXPECT_STREQ(file.ReadString("s", "k", nullptr), "say \"hi\"");
  const std::string text = Render(file);
  // A value that holds double quotes is written in single quotes; otherwise reading it back would
  // end the value at the first inner quote.
  EXPECT_EQ(text, "[s]\r\nk='say \"hi\"'\r\n");
  // Parsing the rendered text and rendering it again must give the same text.
  EXPECT_EQ(ParseAndRender(text), text);
}

TEST(IniRead, Conversions) {
  IniFile file;
  ASSERT_TRUE(file.InitFromText("[n]\nint=42\nneg=-7\nlead=12abc\nword=abc\nreal=3.75\nsmall=0.1\nexp=1e3\n"));
  // Number parsing stops at the first character that does not fit: "12abc" gives 12, and "1e3" is
  // 1 as an integer but 1000 as a float. A present value without digits gives 0, not the default.
  const struct {
    const char* key;
    int as_int;
    float as_float;
  } cases[] = {
      {"int", 42, 42.0f},   {"neg", -7, -7.0f},  {"lead", 12, 12.0f},  {"word", 0, 0.0f},
      {"real", 3, 3.75f},   {"small", 0, 0.1f},  {"exp", 1, 1000.0f},  {"missing", -1, -1.5f},
  };
  for (const auto& c : cases) {
    // The defaults -1 and -1.5 match no stored value, so they can only come from the missing key.
    EXPECT_EQ(file.ReadInt("n", c.key, -1), c.as_int) << c.key;
    EXPECT_EQ(file.ReadFloat("n", c.key, -1.5f), c.as_float) << c.key;
  }
  EXPECT_STREQ(file.ReadString("n", "missing", "dflt"), "dflt");
  EXPECT_STREQ(file.ReadString("nope", "int", "dflt"), "dflt");
  EXPECT_STREQ(file.ReadString("N", "int", "dflt"), "dflt");  // names are case-sensitive
  // A null default comes back as null, which lets a caller tell a missing key from an empty value.
  EXPECT_EQ(file.ReadString("n", "x", nullptr), nullptr);
  EXPECT_EQ(file.FindSection(nullptr), nullptr);
  EXPECT_EQ(file.FindValue("n", nullptr), nullptr);
}

// A read/change/write script: every step's result, then the rendered text.
TEST(IniChange, Table) {
  IniFile file;
  ASSERT_TRUE(file.InitFromText("[b]\ny=1\nx=2\n[a]\nz=3\n"));
  // Loading text does not count as a change.
  EXPECT_FALSE(file.IsDirty());
  enum Op { kWrite, kDeleteKey, kDeleteSection };
  // All steps act on the same file, so each one depends on those before it and the rows cannot be
  // reordered freely.
  const struct {
    Op op;
    const char* section;
    const char* key;
    const char* value;
    bool result;
  } steps[] = {
      {kWrite, "b", "y", "changed", true},      // keeps its place
      {kWrite, "b", "w", "new", true},          // new key: last in b
      {kWrite, "c", "k", "v", true},            // new section: last
      {kDeleteKey, "b", "x", nullptr, true},
      {kWrite, "b", "x", "again", true},        // re-created: after w
      {kDeleteKey, "b", "missing", nullptr, false},
      {kDeleteKey, "missing", "x", nullptr, false},
      {kDeleteSection, "a", nullptr, nullptr, true},
      {kDeleteSection, "a", nullptr, nullptr, false},
      {kWrite, "a", "z", nullptr, true},        // section re-created last; null value stores ""
      {kWrite, nullptr, "k", "v", false},
      {kWrite, "c", nullptr, "v", false},
      {kWrite, "SYSTEM_COMMAND", "anything", "x", true},  // stores nothing
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    const auto& s = steps[i];
    bool result = false;
    switch (s.op) {
      case kWrite:
        result = file.WriteString(s.section, s.key, s.value);
        break;
      case kDeleteKey:
        result = file.DeleteKey(s.section, s.key);
        break;
      case kDeleteSection:
        result = file.DeleteSection(s.section);
        break;
    }
    EXPECT_EQ(result, s.result) << "step " << i;
  }
  EXPECT_TRUE(file.IsDirty());
  // Writes to this section name report success but are taken as commands, so no such section
  // appears.
  EXPECT_EQ(file.FindSection("SYSTEM_COMMAND"), nullptr);
  // Order follows creation, not the alphabet: x was deleted and written again after w, and section
  // a was created again after c.
  EXPECT_EQ(Render(file),
            "[b]\r\ny=\"changed\"\r\nw=\"new\"\r\nx=\"again\"\r\n"
            "[c]\r\nk=\"v\"\r\n"
            "[a]\r\nz=\"\"\r\n");
}

TEST(IniChange, FailedWriteStillMarksChanged) {
  IniFile file;
  ASSERT_TRUE(file.InitFromText("[s]\nk=1\n"));
  EXPECT_FALSE(file.WriteString("s", nullptr, "v"));
  // The flag goes up even though the write was refused, so a dirty file need not differ from its
  // loaded text.
  EXPECT_TRUE(file.IsDirty());
  EXPECT_FALSE(file.DeleteKey(nullptr, "k"));
  EXPECT_FALSE(file.DeleteSection(nullptr));
}

TEST(IniFromText, OnlyForAnUnnamedFile) {
  IniFile unnamed;
  EXPECT_FALSE(unnamed.InitFromText(nullptr));
  IniFile named("never_there_12345.ini", false, false);
  // Refused because the object has a file name, even though no such file was found; the text
  // leaves no section behind.
  EXPECT_FALSE(named.InitFromText("[s]\nk=v\n"));
  EXPECT_EQ(named.FindSection("s"), nullptr);
}

// ---- files in the bundle and the save area --------------------------------------

using IniFiles = FileAreasTest;

TEST_F(IniFiles, SaveAreaBeforeBundleUnlessBundleOnly) {
  Put("bundle", "game.ini", "[s]\nfrom=bundle\n");
  Put("save", "game.ini", "[s]\nfrom=save\n");
  // The two flags go to the constructor in this order. Only bundle_only changes which copy is read
  // here.
  const struct {
    bool load;
    bool bundle_only;
    const char* from;
  } cases[] = {{false, false, "save"}, {true, false, "save"}, {true, true, "bundle"}};
  for (const auto& c : cases) {
    IniFile file("game.ini", c.load, c.bundle_only);
    EXPECT_TRUE(file.Loaded());
    EXPECT_STREQ(file.ReadString("s", "from", ""), c.from) << c.load << c.bundle_only;
    EXPECT_STREQ(file.GetFileName(), "game.ini");
  }
  // With the saved copy gone, the same lookup falls back to the bundle.
  std::filesystem::remove(root_ + "/save/game.ini");
  IniFile file("game.ini", false, false);
  EXPECT_STREQ(file.ReadString("s", "from", ""), "bundle");
}

TEST_F(IniFiles, MissingFileIsEmptyAndTheFirstWriteCreatesIt) {
  IniFile file("new.ini", false, false);
  EXPECT_FALSE(file.Loaded());
  EXPECT_EQ(file.FindSection("s"), nullptr);
  EXPECT_TRUE(file.WriteString("a", "x", "1"));
  EXPECT_FALSE(Exists("save", "new.ini"));  // nothing is written before the text is rendered
  // Rendering is what creates the file on disk, and a successful save clears the changed flag
  // checked below.
  EXPECT_EQ(Render(file), "[a]\r\nx=\"1\"\r\n");
  EXPECT_EQ(Get("save", "new.ini"), "[a]\r\nx=\"1\"\r\n");  // no terminating NUL
  EXPECT_FALSE(file.IsDirty());
  EXPECT_FALSE(Exists("bundle", "new.ini"));
}

TEST_F(IniFiles, WrittenOnlyWhenChanged) {
  Put("bundle", "opts.ini", "[a]\nx=1\n");
  // Opened from the bundle only, yet its changes are still stored in the save area.
  IniFile file("opts.ini", true, true);
  EXPECT_EQ(Render(file), "[a]\r\nx=\"1\"\r\n");
  EXPECT_FALSE(Exists("save", "opts.ini"));
  EXPECT_TRUE(file.WriteString("a", "x", "2"));
  // Called for its side effect of saving; the returned text is not needed.
  Render(file);
  EXPECT_EQ(Get("save", "opts.ini"), "[a]\r\nx=\"2\"\r\n");
  // Removing the saved copy makes an unwanted second write visible, since it would bring the file
  // back.
  std::filesystem::remove(root_ + "/save/opts.ini");
  Render(file);
  EXPECT_FALSE(Exists("save", "opts.ini"));  // unchanged since the last write
}

TEST_F(IniFiles, FlushCommandWritesAtOnce) {
  IniFile file("flush.ini", false, false);
  EXPECT_TRUE(file.WriteString("s", "k", "v"));
  // This exact section, key and value store the file at once, without a call to GetText. The pair
  // is not kept as data.
  EXPECT_TRUE(file.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
  EXPECT_EQ(Get("save", "flush.ini"), "[s]\r\nk=\"v\"\r\n");
  EXPECT_EQ(file.FindSection("SYSTEM_COMMAND"), nullptr);
  EXPECT_FALSE(file.IsDirty());
}

TEST_F(IniFiles, FailedSaveKeepsTheFileMarkedChanged) {
  IniFile file("sub/blocked.ini", false, false);
  // A plain file named "sub" blocks the path, since "sub/blocked.ini" needs a directory there.
  Put("save", "sub", "a plain file where a directory should be");
  EXPECT_TRUE(file.WriteString("s", "k", "v"));
  EXPECT_EQ(Render(file), "[s]\r\nk=\"v\"\r\n");
  // The text is still returned when the save fails, and the flag stays up so that the change is
  // not taken as stored.
  EXPECT_TRUE(file.IsDirty());
}

TEST_F(IniFiles, WriteReadRoundTrip) {
  {
    // The inner scope ends this object before the second one opens, so the values below must come
    // from disk.
    IniFile file("round.ini", false, false);
    file.WriteString("player", "name", "Ada Lovelace");
    // Holds both comment starters and double quotes, so it survives only if quoting protects all
    // of them.
    file.WriteString("player", "motto", "say \"hi\"; # not a comment");
    file.WriteString("player", "score", "1234");
    file.WriteString("audio", "volume", "0.75");
    // This call writes the file; its text is unused but still has to be freed.
    MemoryManager::Free(file.GetText());
  }
  IniFile file("round.ini", false, false);
  ASSERT_TRUE(file.Loaded());
  EXPECT_STREQ(file.ReadString("player", "name", ""), "Ada Lovelace");
  EXPECT_STREQ(file.ReadString("player", "motto", ""), "say \"hi\"; # not a comment");
  EXPECT_EQ(file.ReadInt("player", "score", 0), 1234);
  // 0.75 is exact in binary, so an equality check on floats is sound.
  EXPECT_EQ(file.ReadFloat("audio", "volume", 0.0f), 0.75f);
  EXPECT_FALSE(file.IsDirty());
}

}  // namespace
