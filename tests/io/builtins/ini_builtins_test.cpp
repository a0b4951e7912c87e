// The INI builtins: one open INI, written to the save area when it is closed.
#include "io/io_test_support.h"
#include "runtime/io/builtins/ini_builtins.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/exception.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"
#include "support/file_areas.h"

namespace {

using namespace io_test;

// Drives the INI builtins through Call and compares both the values they return and the exact
// bytes that reach the save area. The open INI is state that outlives a single call, so the
// fixture discards it before and after each test. A test opens an INI by file name or from a
// string, reads or changes it, then closes it. For an INI made from a string, the text returned by
// the close is the result checked; for a changed named file, it is the copy in the save area.
class IniBuiltinsTest : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    EnableRaising();
    // UseWithoutAnOpenIniRaises opens nothing itself, so it depends on this leaving no INI open.
    Ini_Discard();
  }
  void TearDown() override {
    Ini_Discard();
    FileAreasTest::TearDown();
  }
};

TEST_F(IniBuiltinsTest, ReadWriteTable) {
  // One value is quoted, one is a bare number and one is not a number; the quotes are not part of
  // the value read back.
  Call(F_IniOpenFromString, {Str("[game]\nname=\"Orvo\"\nlevel=3\nratio=abc\n")});
  const struct {
    BuiltinFn fn;
    std::vector<RValue> args;
    // Selects which of the next two fields is compared; the other is only a filler.
    uint32_t kind;
    std::string text;  // for strings
    double real;       // for reals
  } cases[] = {
      {F_IniReadString, {Str("game"), Str("name"), Str("none")}, VALUE_STRING, "Orvo", 0},
      {F_IniReadString, {Str("game"), Str("missing"), Real(7)}, VALUE_STRING, "7", 0},
      {F_IniReadString, {Str("game"), Str("missing"), Real(2.5)}, VALUE_STRING, "2.50", 0},
      {F_IniReadString, {Str("nope"), Str("name"), Str("dflt")}, VALUE_STRING, "dflt", 0},
      {F_IniReadReal, {Str("game"), Str("level"), Real(0)}, VALUE_REAL, "", 3},
      {F_IniReadReal, {Str("game"), Str("ratio"), Real(9)}, VALUE_REAL, "", 0},  // not a number: 0
      {F_IniReadReal, {Str("game"), Str("missing"), Real(9)}, VALUE_REAL, "", 9},
      {F_IniKeyExists, {Str("game"), Str("level")}, VALUE_REAL, "", 1},
      {F_IniKeyExists, {Str("game"), Str("missing")}, VALUE_REAL, "", 0},
      {F_IniSectionExists, {Str("game")}, VALUE_REAL, "", 1},
      {F_IniSectionExists, {Str("other")}, VALUE_REAL, "", 0},
  };
  for (const auto& c : cases) {
    Result r = Call(c.fn, c.args);
    // Stops here on a wrong kind, since text() and real() below each suit only one kind.
    ASSERT_EQ(r.kind(), c.kind);
    if (c.kind == VALUE_STRING) {
      EXPECT_EQ(r.text(), c.text);
    } else {
      EXPECT_EQ(r.real(), c.real);
    }
  }
  // A real is stored with six decimals, so 0.1 becomes 0.100000 and 3 becomes 3.000000, while
  // IniWriteString turns the real 12 into plain 12.
  Call(F_IniWriteReal, {Str("game"), Str("speed"), Real(0.1)});
  Call(F_IniWriteReal, {Str("game"), Str("lives"), Real(3)});
  Call(F_IniWriteString, {Str("new"), Str("n"), Real(12)});
  EXPECT_EQ(Call(F_IniReadString, {Str("game"), Str("speed"), Str("")}).text(), "0.100000");
  Call(F_IniKeyDelete, {Str("game"), Str("ratio")});
  // Deleting an absent key or section raises nothing and leaves the text as it was.
  Call(F_IniKeyDelete, {Str("game"), Str("absent")});
  Call(F_IniSectionDelete, {Str("nothing")});
  // Closing rebuilds the text: CRLF line ends, quotes even around the once bare level, and added
  // keys and sections after the existing ones.
  EXPECT_EQ(Call(F_IniClose).text(),
            "[game]\r\nname=\"Orvo\"\r\nlevel=\"3\"\r\nspeed=\"0.100000\"\r\nlives=\"3.000000\"\r\n[new]\r\nn=\"12\"\r\n");
}

TEST_F(IniBuiltinsTest, NamedFilesAreWrittenWhenClosedOrReplaced) {
  Put("bundle", "settings.ini", "[a]\nx=1\n");
  Call(F_IniOpen, {Str("settings.ini")});
  EXPECT_EQ(Call(F_IniReadReal, {Str("a"), Str("x"), Real(0)}).real(), 1);
  // Makes the INI changed; an unchanged one would not be written.
  Call(F_IniWriteString, {Str("a"), Str("y"), Str("two")});
  // Opening another file writes the changed first one (to the save area).
  Call(F_IniOpen, {Str("other.ini")});
  // The whole INI is saved, including x, which was only read.
  EXPECT_EQ(Get("save", "settings.ini"), "[a]\r\nx=\"1\"\r\ny=\"two\"\r\n");
  EXPECT_EQ(Get("bundle", "settings.ini"), "[a]\nx=1\n");
  // An empty name leaves the open INI open.
  Call(F_IniOpen, {Str("")});
  // Had the empty name closed other.ini, this write would raise.
  Call(F_IniWriteString, {Str("s"), Str("k"), Str("v")});
  Call(F_IniClose);
  EXPECT_EQ(Get("save", "other.ini"), "[s]\r\nk=\"v\"\r\n");
  // The save-area copy is now the one read.
  Call(F_IniOpen, {Str("settings.ini")});
  // Only the saved copy has y; the bundle's would give the empty default.
  EXPECT_EQ(Call(F_IniReadString, {Str("a"), Str("y"), Str("")}).text(), "two");
  Call(F_IniClose);
}

TEST_F(IniBuiltinsTest, UnchangedAndStringInisWriteNothing) {
  Call(F_IniOpen, {Str("untouched.ini")});
  EXPECT_EQ(Call(F_IniClose).text(), "");
  EXPECT_FALSE(Exists("save", "untouched.ini"));
  // Empty text still counts as an open INI, so the write below is accepted.
  Call(F_IniOpenFromString, {Str("")});
  Call(F_IniWriteString, {Str("a"), Str("b"), Str("c")});
  EXPECT_EQ(Call(F_IniClose).text(), "[a]\r\nb=\"c\"\r\n");
  EXPECT_EQ(Call(F_IniClose).text(), "");  // nothing open: no error
}

TEST_F(IniBuiltinsTest, FlushCommandWritesAtOnce) {
  Call(F_IniOpen, {Str("flush.ini")});
  Call(F_IniWriteString, {Str("k"), Str("v"), Str("1")});
  // This section, key and value together act as a command: the file is saved while still open, and
  // the section itself is not stored.
  Call(F_IniWriteString, {Str("SYSTEM_COMMAND"), Str("INI_FILE_FLUSH"), Str("NOW")});
  EXPECT_EQ(Get("save", "flush.ini"), "[k]\r\nv=\"1\"\r\n");
  EXPECT_EQ(Call(F_IniSectionExists, {Str("SYSTEM_COMMAND")}).real(), 0);
}

// A toString that throws a script exception (a thrown real: nothing allocated).
void kwl_ini_text_throws(RValue&, CInstance*, CInstance*, int, RValue*) {
  RValue thrown;
  RValue_SetReal(&thrown, 1);
  throw QkKwLException(thrown);
}

// A default whose text form raises takes its text buffer with it.
TEST_F(IniBuiltinsTest, ADefaultThatCannotBeWrittenLeavesNoBufferBehind) {
  // The lookup keeps a repeated run in one process from adding the name twice.
  if (Function_FindBuiltin("ini_text_throws") < 0) Function_Add("ini_text_throws", kwl_ini_text_throws, 0, false);
  QkObjectBase* fallback = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(fallback);
  const GCOwnerScope owner(fallback);
  // Converting the struct to text now runs the throwing function.
  Method_CreateForIndex(fallback->GetOrAddMember("toString"), Function_FindBuiltin("ini_text_throws"));
  Call(F_IniOpenFromString, {Str("[game]\nname=\"Orvo\"\n")});
  auto read = [&] {
    try {
      Call(F_IniReadString, {Str("game"), Str("missing"), Obj(fallback)});
      ADD_FAILURE() << "the default's text did not throw";
    } catch (QkKwLException&) {
    }
  };
  // One read before measuring, so that memory allocated once on first use is not counted as left
  // behind.
  read();
  const int64_t before = MemoryManager::GetBytesInUse();
  // A buffer left behind by each read would add up over eight rounds and break the exact match
  // below.
  for (int i = 0; i < 8; ++i) read();
  EXPECT_EQ(MemoryManager::GetBytesInUse(), before);
}

TEST_F(IniBuiltinsTest, UseWithoutAnOpenIniRaises) {
  // Reads, writes and deletions each have their own message, and a supplied default, such as the 4
  // for IniReadReal, does not prevent the error.
  const struct {
    BuiltinFn fn;
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {F_IniReadString, {Str("a"), Str("b"), Str("c")}, "Trying to read from undefined INI file"},
      {F_IniReadReal, {Str("a"), Str("b"), Real(4)}, "Trying to read from undefined INI file"},
      {F_IniKeyExists, {Str("a"), Str("b")}, "Trying to read from undefined INI file"},
      {F_IniSectionExists, {Str("a")}, "Trying to read from undefined INI file"},
      {F_IniWriteString, {Str("a"), Str("b"), Str("c")}, "Trying to write to undefined INI file"},
      {F_IniWriteReal, {Str("a"), Str("b"), Real(1)}, "Trying to write to undefined INI file"},
      {F_IniKeyDelete, {Str("a"), Str("b")}, "Trying to change undefined INI file"},
      {F_IniSectionDelete, {Str("a")}, "Trying to change undefined INI file"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args = c.args;
    EXPECT_EQ(ErrorOf([&] { Call(c.fn, args); }), c.error);
  }
}

}  // namespace
