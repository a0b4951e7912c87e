// The file builtins: where names may lead, text and binary files by handle,
// whole files, directories, file finding and file-name strings.
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>

#include "io/io_test_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/allowed_paths.h"
#include "runtime/input/loadsave_file.h"
#include "runtime/platform/async_queue.h"
#include "runtime/platform/async_requests.h"
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "support/capture_console.h"
#include "support/file_areas.h"

namespace {

using namespace io_test;
namespace fs = std::filesystem;

// The save area lower-cases the names it places.
std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Open handles and the file search outlive a single builtin call, so each test starts with both
// cleared. Tests that expect exact handle numbers, such as the first one being 1, depend on that.
class FileBuiltinsTest : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    EnableRaising();
    File_ClearTables();
    FileFind_Reset();
  }
  void TearDown() override {
    // Closing can still save open binary files into the save area, so it has to run before the
    // base class takes down its areas.
    File_CloseAll();
    File_ClearTables();
    // A grant made by one test must not widen where the next one may write.
    LoadSave_ClearAllowedPaths();
    FileAreasTest::TearDown();
  }

  // Gives the negative handle when the name is refused, otherwise the result of the close. That is
  // 1 when the file was saved and 0 when saving failed, so a result of 0 or more says only that
  // the name was accepted.
  double WriteText(const std::string& name, const std::string& text) {
    const double handle = Call(F_FileTextOpenWrite, {Str(name.c_str())}).real();
    if (handle < 0) return handle;
    Call(F_FileTextWriteString, {Real(handle), Str(text.c_str())});
    return Call(F_FileTextClose, {Real(handle)}).real();
  }
  std::string ReadLine(const std::string& name) {
    const double handle = Call(F_FileTextOpenRead, {Str(name.c_str())}).real();
    // A marker that differs from the empty string, which is what an empty first line would give.
    if (handle < 0) return "<refused>";
    std::string line = Call(F_FileTextReadString, {Real(handle)}).text();
    Call(F_FileTextClose, {Real(handle)});
    return line;
  }
};

TEST_F(FileBuiltinsTest, NamesStayInTheSaveAreaAndGrantedPaths) {
  // This directory really exists, so a writer that took the absolute name literally would succeed
  // there and be noticed by the last check.
  const std::string outside = root_ + "/outside";
  fs::create_directories(outside);
  const std::string granted = root_ + "/granted/";
  fs::create_directories(granted);
  LoadSave_AddAllowedPath(kAllowedPathsWrite, granted.c_str(), true);
  const struct {
    std::string name;
    bool opens;
    std::string landsAt;  // under root_, "" when nothing may be written
  } cases[] = {
      {"plain.txt", true, "save/plain.txt"},
      {"Sub/Dir/Name.TXT", true, "save/sub/dir/name.txt"},
      {"../escape.txt", false, ""},
      {"sub/../../escape.txt", false, ""},
      {"..\\escape.txt", false, ""},
      // An absolute name outside both roots is placed inside the save area.
      {outside + "/abs.txt", true, "save/" + Lower(outside.substr(1)) + "/abs.txt"},
      {granted + "given.txt", true, "granted/given.txt"},
      {granted + "../climb.txt", false, ""},
  };
  for (const auto& c : cases) {
    const double closed = WriteText(c.name, "data");
    EXPECT_EQ(closed >= 0, c.opens) << c.name;
    if (!c.landsAt.empty()) {
      // With an empty area name the path is taken from root_, so one column can name files in the
      // save area and in the granted directory alike. For an outside directory /tmp/T/outside the
      // row expects save/tmp/t/outside/abs.txt: the leading slash goes and the directories are
      // lower-cased.
      EXPECT_EQ(Get("", c.landsAt), "data") << c.name;
    }
  }
  // Both "../escape.txt" and "sub/../../escape.txt" would resolve to this place from the save
  // area, and the climb out of the granted directory would end in root_ as well.
  EXPECT_FALSE(fs::exists(root_ + "/escape.txt"));
  EXPECT_FALSE(fs::exists(root_ + "/climb.txt"));
  EXPECT_FALSE(fs::exists(outside + "/abs.txt"));
}

// A game whose folder holds the save area (as a home directory below the
// game's folder does): what the text and binary writers save lands where the
// readers look, not nested once more below the save area.
TEST_F(FileBuiltinsTest, WritersLandWhereReadersLookWhenTheGameFolderHoldsTheSaveArea) {
  const std::string area = root_ + "/home/.config/OrvAccept//";
  fs::create_directories(area);
  LoadSave_SetSaveArea(area.c_str());
  // Makes root_ the game's folder, which puts the save area set just above inside it. A path
  // already in the save area then also lies below the game's folder.
  LoadSave_SetWorkingDirectoryFromPath((root_ + "/Game.unx").c_str());
  EXPECT_GE(WriteText("t.csv", "a,b"), 0);
  const double bin = Call(F_FileBinOpen, {Str("Data.BIN"), Real(1)}).real();
  // Valid handles start at 1. The test stops here on a refusal because the calls below need an
  // open file.
  ASSERT_GE(bin, 1);
  Call(F_FileBinWriteByte, {Real(bin), Real(65)});
  Call(F_FileBinClose, {Real(bin)});
  const struct {
    const char* name;
    const char* file;
    const char* text;
  } cases[] = {{"t.csv", "t.csv", "a,b"}, {"Data.BIN", "data.bin", "A"}};
  for (const auto& c : cases) {
    // The second row is looked up in lower case on disk, while the builtin below is asked with the
    // name as the game wrote it. Both have to reach the same file.
    EXPECT_EQ(Get("", std::string("home/.config/OrvAccept//") + c.file), c.text) << c.name;
    EXPECT_EQ(Call(F_FileExists, {Str(c.name)}).real(), 1) << c.name;
  }
  EXPECT_EQ(ReadLine("t.csv"), "a,b");
  // Nesting the path a second time would have created a "home" directory inside the save area.
  EXPECT_FALSE(fs::exists(area + "home"));
  // Puts the working directory back so that later tests do not run with this game's folder.
  LoadSave_SetWorkingDirectoryFromPath(nullptr);
}

TEST_F(FileBuiltinsTest, RefusedNamesChangeNothingOutside) {
  Put("bundle", "shipped.txt", "x");
  // The file sits in root_, the parent of both areas, so "../victim.txt" would reach it if the
  // climb were allowed.
  std::ofstream(root_ + "/victim.txt") << "keep";
  EXPECT_EQ(Call(F_FileExists, {Str("../victim.txt")}).real(), 0);
  EXPECT_EQ(Call(F_FileDelete, {Str("../victim.txt")}).real(), 0);
  // A refused copy answers -1, but a refused delete, rename or directory creation answers 0.
  EXPECT_EQ(Call(F_FileCopy, {Str("shipped.txt"), Str("../victim.txt")}).real(), -1);
  EXPECT_EQ(Call(F_FileRename, {Str("shipped.txt"), Str("../victim.txt")}).real(), 0);
  EXPECT_EQ(Call(F_DirectoryCreate, {Str("../newdir")}).real(), 0);
  // ".." would name root_ with everything in it and "" the save area itself. Neither may be
  // removed, which the directory check below confirms.
  Call(F_DirectoryDestroy, {Str("..")});
  Call(F_DirectoryDestroy, {Str("")});
  // Mode 2 both loads and writes, so accepting this name would expose the file as well as endanger
  // it.
  EXPECT_EQ(Call(F_FileBinOpen, {Str("../victim.txt"), Real(2)}).real(), -1);
  EXPECT_EQ(Get("", "victim.txt"), "keep");
  EXPECT_FALSE(fs::exists(root_ + "/newdir"));
  EXPECT_TRUE(fs::is_directory(root_ + "/save"));
  EXPECT_TRUE(Exists("bundle", "shipped.txt"));
}

TEST_F(FileBuiltinsTest, TextReadingWalksStringsAndLineEnds) {
  Put("save", "lines.txt", "ab\r\ncd");
  const double h = Call(F_FileTextOpenRead, {Str("lines.txt")}).real();
  ASSERT_GE(h, 1);
  // Reading a string stops in front of the line end and leaves it unread. That is why eoln answers
  // 1 next and readln still finds the "\r\n".
  EXPECT_EQ(Call(F_FileTextReadString, {Real(h)}).text(), "ab");
  EXPECT_EQ(Call(F_FileTextEoln, {Real(h)}).real(), 1);
  EXPECT_EQ(Call(F_FileTextReadln, {Real(h)}).text(), "\r\n");
  EXPECT_EQ(Call(F_FileTextEoln, {Real(h)}).real(), 0);
  EXPECT_EQ(Call(F_FileTextReadString, {Real(h)}).text(), "cd");
  EXPECT_EQ(Call(F_FileTextEoln, {Real(h)}).real(), 1);  // the end of a last line without a line end
  EXPECT_EQ(Call(F_FileTextEof, {Real(h)}).real(), 1);
  // At the end of the text readln gives an empty string and does not raise.
  EXPECT_EQ(Call(F_FileTextReadln, {Real(h)}).text(), "");
  EXPECT_EQ(Call(F_FileTextClose, {Real(h)}).real(), 0);  // read-only: nothing saved
}

TEST_F(FileBuiltinsTest, TextReadingTable) {
  const struct {
    // The row with the FF byte is written as two adjacent literals because a hex escape takes
    // every hex digit that follows: "\xFFb" would be read as one escape and lose the letter b.
    const char* contents;
    bool fromString;
    const char* first;  // the first read_string
    // Leading spaces are skipped and the number ends at the first character that cannot belong to
    // it: "  -12.5e1 rest" gives -12.5 times 10, which is -125.
    double real;        // then read_real over a fresh handle
  } cases[] = {
      {"\xEF\xBB\xBFhi", false, "hi", 0},               // the byte-order mark is skipped in files
      {"\xEF\xBB\xBFhi", true, "\xEF\xBB\xBFhi", 0},    // but not in texts opened from strings
      {"a\xFF" "b\n", false, "ab", 0},                   // bytes of value 255 are dropped
      {"  -12.5e1 rest", false, "  -12.5e1 rest", -125},
      {"\r", false, "", 0},
      {"x", false, "x", 0},                              // no number: 0
  };
  for (const auto& c : cases) {
    Put("save", "t.txt", c.contents);
    // Opens the row's text anew from the file or from the string. It is called twice per row
    // because read_string moves the position, and read_real has to start from the beginning.
    auto open = [&] {
      return c.fromString ? Call(F_FileTextOpenFromString, {Str(c.contents)}).real()
                          : Call(F_FileTextOpenRead, {Str("t.txt")}).real();
    };
    double h = open();
    ASSERT_GE(h, 1) << c.contents;
    EXPECT_EQ(Call(F_FileTextReadString, {Real(h)}).text(), c.first) << c.contents;
    Call(F_FileTextClose, {Real(h)});
    h = open();
    EXPECT_EQ(Call(F_FileTextReadReal, {Real(h)}).real(), c.real) << c.contents;
    Call(F_FileTextClose, {Real(h)});
  }
}

TEST_F(FileBuiltinsTest, TextWritingUsesCrLfAndFixedNumberForms) {
  const double h = Call(F_FileTextOpenWrite, {Str("out.txt")}).real();
  // A lone "\n" becomes "\r\n", while an existing "\r\n" is kept and not widened to "\r\r\n".
  Call(F_FileTextWriteString, {Real(h), Str("a\nb\r\n")});
  // Six significant digits and a trailing space are written, so 1234567 is stored as "1.23457e+06
  // " and does not read back exactly.
  Call(F_FileTextWriteReal, {Real(h), Real(1234567)});
  Call(F_FileTextWriteln, {Real(h)});
  Call(F_FileTextWriteString, {Real(h), Str("")});
  // Nothing reaches the disk before the close.
  EXPECT_FALSE(Exists("save", "out.txt"));
  EXPECT_EQ(Call(F_FileTextClose, {Real(h)}).real(), 1);
  EXPECT_EQ(Get("save", "out.txt"), "a\r\nb\r\n1.23457e+06 \r\n");
}

TEST_F(FileBuiltinsTest, AppendingKeepsTheOldTextAndCopiesShippedFiles) {
  Put("save", "log.txt", "one\r\n");
  Put("bundle", "shipped.txt", "base\r\n");
  // The three names cover a file in the save area, one only in the bundle and one that exists
  // nowhere. Appending opens all of them, and the last starts out empty.
  for (const char* name : {"log.txt", "shipped.txt", "new.txt"}) {
    const double h = Call(F_FileTextOpenAppend, {Str(name)}).real();
    ASSERT_GE(h, 1) << name;
    Call(F_FileTextWriteString, {Real(h), Str("more\n")});
    EXPECT_EQ(Call(F_FileTextClose, {Real(h)}).real(), 1) << name;
  }
  EXPECT_EQ(Get("save", "log.txt"), "one\r\nmore\r\n");
  EXPECT_EQ(Get("save", "shipped.txt"), "base\r\nmore\r\n");
  // The shipped text was copied into the save area before the append, so the bundle keeps its own
  // version.
  EXPECT_EQ(Get("bundle", "shipped.txt"), "base\r\n");
  EXPECT_EQ(Get("save", "new.txt"), "more\r\n");
}

TEST_F(FileBuiltinsTest, TextHandleMisuseRaises) {
  // These two opens take handles 1 and 2 of the cleared table. Handles 9 and 12 in the rows below
  // are therefore free slots, while 0 and 32 lie outside the usable range.
  const double reading = Call(F_FileTextOpenFromString, {Str("x")}).real();
  const double writing = Call(F_FileTextOpenWrite, {Str("w.txt")}).real();
  const struct {
    std::function<void()> call;
    const char* error;
  } cases[] = {
      {[&] { Call(F_FileTextReadString, {Real(writing)}); }, "File is not opened for reading."},
      {[&] { Call(F_FileTextEof, {Real(9)}); }, "File is not opened for reading."},
      {[&] { Call(F_FileTextWriteString, {Real(reading), Str("a")}); }, "File not opened for writing."},
      {[&] { Call(F_FileTextWriteln, {Real(0)}); }, "File not opened for writing."},
      {[&] { Call(F_FileTextClose, {Real(32)}); }, "Trying to close text file that has not been opened."},
      {[&] { Call(F_FileTextClose, {Real(12)}); }, ""},  // a free slot closes silently
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error);
  // A failed open does not raise. It answers -1 and prints its reason, so the console has to be
  // captured before the calls.
  CaptureConsole console;
  EXPECT_EQ(Call(F_FileTextOpenFromString, {Real(3)}).real(), -1);
  EXPECT_EQ(Call(F_FileTextOpenRead, {Str("absent.txt")}).real(), -1);
  EXPECT_NE(console.text.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
  EXPECT_NE(console.text.find("ERROR!!! :: Failed to open file: absent.txt\n"), std::string::npos);
}

TEST_F(FileBuiltinsTest, BinaryHandlesRunOutAtThirtyOne) {
  for (int i = 1; i <= 31; ++i) {
    // Slots are handed out from 1 upwards, so the handle equals the loop counter.
    EXPECT_EQ(Call(F_FileBinOpen, {Str(("b" + std::to_string(i)).c_str()), Real(1)}).real(), i);
  }
  double full = 0;
  EXPECT_EQ(ErrorOf([&] { full = Call(F_FileBinOpen, {Str("b32"), Real(1)}).real(); }),
            "Cannot open another file (maximum exceeded).");
  EXPECT_EQ(Call(F_FileBinClose, {Real(5)}).real(), 1);
  // The lowest free slot is reused, here the one just closed, so a stale handle may come to name
  // another file.
  EXPECT_EQ(Call(F_FileBinOpen, {Str("again"), Real(1)}).real(), 5);
  // The text table is separate: its handles start at 1 again.
  EXPECT_EQ(Call(F_FileTextOpenFromString, {Str("t")}).real(), 1);
}

TEST_F(FileBuiltinsTest, BinaryFilesReadWriteSeekAndRewrite) {
  Put("bundle", "data.bin", std::string("\x01\x02\xFF", 3));
  // Mode 0 only reads, and the file is found in the bundle because the save area has no copy.
  const double r = Call(F_FileBinOpen, {Str("data.bin"), Real(0)}).real();
  ASSERT_GE(r, 1);
  EXPECT_EQ(Call(F_FileBinSize, {Real(r)}).real(), 3);
  EXPECT_EQ(Call(F_FileBinReadByte, {Real(r)}).real(), 1);
  Call(F_FileBinSeek, {Real(r), Real(2)});
  EXPECT_EQ(Call(F_FileBinPosition, {Real(r)}).real(), 2);
  // Bytes come back unsigned, so FF reads as 255. Unlike in text files, this value is not dropped.
  EXPECT_EQ(Call(F_FileBinReadByte, {Real(r)}).real(), 255);
  // The position now equals the size of 3. Reading there raises an error instead of returning a
  // marker value.
  EXPECT_EQ(ErrorOf([&] { Call(F_FileBinReadByte, {Real(r)}); }), "Error reading byte.");
  Call(F_FileBinWriteByte, {Real(r), Real(7)});  // read mode: ignored
  EXPECT_EQ(Call(F_FileBinSize, {Real(r)}).real(), 3);
  // Closing answers 0 because a file opened for reading has nothing to save.
  EXPECT_EQ(Call(F_FileBinClose, {Real(r)}).real(), 0);

  // Mode 2 loads the bytes and stays writable; the write goes to the save area.
  const double rw = Call(F_FileBinOpen, {Str("data.bin"), Real(2)}).real();
  // Seeking to 3, the size of the file, makes the next write append a byte instead of replacing
  // one.
  Call(F_FileBinSeek, {Real(rw), Real(3)});
  // 0x1234 is stored as 0x34.
  Call(F_FileBinWriteByte, {Real(rw), Real(0x1234)});  // the low 8 bits
  EXPECT_EQ(Call(F_FileBinClose, {Real(rw)}).real(), 1);
  EXPECT_EQ(Get("bundle", "data.bin"), std::string("\x01\x02\xFF", 3));

  const double w = Call(F_FileBinOpen, {Str("fresh.bin"), Real(1)}).real();
  Call(F_FileBinWriteByte, {Real(w), Real(9)});
  // Rewriting empties the file, so the 9 written before is gone and only the 65, an "A", is saved.
  Call(F_FileBinRewrite, {Real(w)});
  Call(F_FileBinWriteByte, {Real(w), Real(65)});
  EXPECT_EQ(ErrorOf([&] { Call(F_FileBinReadByte, {Real(w)}); }), "Error reading byte.");
  Call(F_FileBinClose, {Real(w)});
  EXPECT_EQ(Get("save", "fresh.bin"), "A");

  // The handle w was closed just above. For binary files a freed slot raises in every one of these
  // calls, whereas closing a free text slot is silent.
  const struct {
    BuiltinFn fn;
    const char* error;
  } misuse[] = {{F_FileBinClose, "Trying to close unopened file."},
                {F_FileBinRewrite, "Trying to rewrite unopened file."},
                {F_FileBinSize, "File is not opened."},
                {F_FileBinPosition, "File is not opened."}};
  for (const auto& m : misuse) EXPECT_EQ(ErrorOf([&] { Call(m.fn, {Real(w)}); }), m.error);
}

TEST_F(FileBuiltinsTest, AWriteFarPastTheEndIsRefusedAndTheFileStaysSmall) {
  const double w = Call(F_FileBinOpen, {Str("far.bin"), Real(1)}).real();
  Call(F_FileBinWriteByte, {Real(w), Real(1)});
  // The first position is the largest signed 32-bit value, the second the bound itself. One byte
  // written at the bound would make the file one byte too long, so it is the nearest position that
  // must fail.
  for (double at : {2147483647.0, double(kLoadSaveFileMaxBytes)}) {
    Call(F_FileBinSeek, {Real(w), Real(at)});
    EXPECT_EQ(ErrorOf([&] { Call(F_FileBinWriteByte, {Real(w), Real(2)}); }),
              "Error writing byte: the file would pass 256 MB.")
        << at;
    // Neither the seek nor the refused write has grown the file.
    EXPECT_EQ(Call(F_FileBinSize, {Real(w)}).real(), 1);
  }
  EXPECT_EQ(Call(F_FileBinClose, {Real(w)}).real(), 1);
  EXPECT_EQ(Get("save", "far.bin"), "\x01");
  // The last byte below the bound can still be written, and bytes inside a file
  // can be rewritten.
  auto* file = new LoadSaveFile;  // not writable: nothing is saved at its close
  // A byte written at index bound - 1 brings the size to exactly the bound, which is still
  // allowed. The data really grows to that size, so this step needs 256 MB of memory.
  LoadSave_FSeek(file, int64_t(kLoadSaveFileMaxBytes) - 1, 0);
  EXPECT_EQ(LoadSave_FWrite("x", 1, 1, file), 1u);
  EXPECT_EQ(file->data.size(), kLoadSaveFileMaxBytes);
  // The position is now at the bound, and the write is refused as a whole with 0 items written.
  EXPECT_EQ(LoadSave_FWrite("yz", 1, 2, file), 0u);
  LoadSave_FSeek(file, 5, 0);
  // The bytes at 5 and 6 already exist, so the size does not change and the bound is not touched.
  EXPECT_EQ(LoadSave_FWrite("yz", 1, 2, file), 2u);
  LoadSave_FClose(file);
  // Text writes report the same bound.
  const double t = Call(F_FileTextOpenWrite, {Str("far.txt")}).real();
  // The handle is used as an index into g_TextFiles below, so a refused open with -1 must end the
  // test first.
  ASSERT_GE(t, 1);
  // The position is set directly in the table, which spares writing 256 MB of text to get there.
  g_TextFiles[int(t)].file->position = kLoadSaveFileMaxBytes;
  EXPECT_EQ(ErrorOf([&] { Call(F_FileTextWriteString, {Real(t), Str("more")}); }),
            "Error writing text: the file would pass 256 MB.");
  Call(F_FileTextClose, {Real(t)});
}

TEST_F(FileBuiltinsTest, BinaryFilesStillOpenAreSavedAtShutdown) {
  const double w = Call(F_FileBinOpen, {Str("late.bin"), Real(1)}).real();
  Call(F_FileBinWriteByte, {Real(w), Real(66)});
  const double t = Call(F_FileTextOpenWrite, {Str("late.txt")}).real();
  Call(F_FileTextWriteString, {Real(t), Str("lost")});
  // TearDown calls this again, so it must also cope with having nothing left to close.
  File_CloseAll();
  EXPECT_EQ(Get("save", "late.bin"), "B");
  EXPECT_FALSE(Exists("save", "late.txt"));  // text files are saved only by their close
}

// The game that ends takes its queued asynchronous requests with it: none answers
// into the next game of the process.
TEST_F(FileBuiltinsTest, RequestsStillQueuedGoWithTheGame) {
  // Requests left by earlier tests would spoil the count of 2.
  Http_ClearQueue();
  Async_PostEvent(CreateDsMap(), 72);
  Async_PostEvent(CreateDsMap(), 62);
  // Confirms that the queue was filled. Without this, the count of 0 after closing would prove
  // nothing.
  ASSERT_EQ(Http_QueueCount(), 2);
  File_CloseAll();
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(FileBuiltinsTest, AFailedWriteLeavesTheOldFileWhole) {
  Put("save", "keep.txt", "old contents");
  // Opening for writing does not empty the existing file. The new text is kept in memory until the
  // close.
  const double h = Call(F_FileTextOpenWrite, {Str("keep.txt")}).real();
  Call(F_FileTextWriteString, {Real(h), Str("new contents that never arrive")});
  // The replacement is written beside the file first; make that impossible.
  fs::create_directory(root_ + "/save/keep.txt.tmp" + std::to_string(::getpid()));
  // A directory now occupies the name of the temporary file, which is the target name followed by
  // ".tmp" and the process id. The writer cannot create its file there, and the close answers 0.
  // The name used here has to match the one the writer builds, or the save would succeed.
  EXPECT_EQ(Call(F_FileTextClose, {Real(h)}).real(), 0);
  EXPECT_EQ(Get("save", "keep.txt"), "old contents");

  // A copy over it that fails keeps it too.
  Put("bundle", "source.txt", "copied");
  CaptureConsole console;
  // The directory is still in place, so the copy fails at its destination while its source is
  // readable.
  EXPECT_EQ(Call(F_FileCopy, {Str("source.txt"), Str("keep.txt")}).real(), -1);
  EXPECT_EQ(Get("save", "keep.txt"), "old contents");
  EXPECT_NE(console.text.find("Unable to open destination file keep.txt\n"), std::string::npos);
}

TEST_F(FileBuiltinsTest, WholeFilesTable) {
  Put("bundle", "shipped.txt", "s");
  Put("save", "saved.txt", "v");
  fs::create_directories(root_ + "/save/folder");
  EXPECT_EQ(Call(F_FileExists, {Str("shipped.txt")}).real(), 1);
  EXPECT_EQ(Call(F_FileExists, {Str("saved.txt")}).real(), 1);
  EXPECT_EQ(Call(F_FileExists, {Str("folder")}).real(), 0);  // a directory is not a file
  EXPECT_EQ(Call(F_FileExists, {Str("absent")}).real(), 0);

  // Kept as a Result because the kind of the value is checked as well as its number.
  Result deleted = Call(F_FileDelete, {Str("shipped.txt")});
  EXPECT_EQ(deleted.kind(), VALUE_BOOL);
  EXPECT_EQ(deleted.real(), 0);  // bundle files are never deleted
  EXPECT_TRUE(Exists("bundle", "shipped.txt"));
  // Renaming would remove the file from the bundle, so it is refused just like deleting. Copying
  // from the bundle, below, is allowed.
  EXPECT_EQ(Call(F_FileRename, {Str("shipped.txt"), Str("moved.txt")}).real(), 0);

  // Success is 0 here and failure -1, whereas rename and delete answer 1 for success and 0 for
  // failure. The missing "copies" directory is made on the way.
  EXPECT_EQ(Call(F_FileCopy, {Str("shipped.txt"), Str("copies/one.txt")}).real(), 0);
  EXPECT_EQ(Get("save", "copies/one.txt"), "s");
  EXPECT_EQ(Call(F_FileCopy, {Str("absent"), Str("x.txt")}).real(), -1);
  // The destination's directories are made before the source is opened.
  EXPECT_EQ(Call(F_FileCopy, {Str("absent"), Str("made/first/x.txt")}).real(), -1);
  EXPECT_TRUE(fs::is_directory(root_ + "/save/made/first"));
  EXPECT_FALSE(Exists("save", "made/first/x.txt"));

  EXPECT_EQ(Call(F_FileRename, {Str("saved.txt"), Str("renamed.txt")}).real(), 1);
  EXPECT_EQ(Get("save", "renamed.txt"), "v");
  EXPECT_EQ(Call(F_FileDelete, {Str("renamed.txt")}).real(), 1);
  EXPECT_FALSE(Exists("save", "renamed.txt"));
  EXPECT_EQ(Call(F_FileAttributes, {Str("shipped.txt"), Real(0)}).real(), 0);
}

TEST_F(FileBuiltinsTest, DirectoriesAreMadeAndRemovedInTheSaveArea) {
  fs::create_directories(root_ + "/bundle/shipped_dir");
  // Existence is answered for both areas, while creating and removing act on the save area only.
  EXPECT_EQ(Call(F_DirectoryExists, {Str("shipped_dir")}).real(), 1);
  EXPECT_EQ(Call(F_DirectoryCreate, {Str("a/b/c")}).real(), 1);
  EXPECT_TRUE(fs::is_directory(root_ + "/save/a/b/c"));
  Put("save", "a/b/file.txt", "x");
  // The directory goes together with its contents, here two nested directories and a file.
  Call(F_DirectoryDestroy, {Str("a")});
  EXPECT_FALSE(fs::exists(root_ + "/save/a"));
  EXPECT_EQ(Call(F_DirectoryExists, {Str("a")}).real(), 0);
  // The call is made on a directory that exists only in the bundle, and it must leave it alone.
  Call(F_DirectoryDestroy, {Str("shipped_dir")});
  EXPECT_TRUE(fs::is_directory(root_ + "/bundle/shipped_dir"));
}

TEST_F(FileBuiltinsTest, FileFindListsEachNameOnce) {
  Put("save", "level1.dat", "");
  Put("save", "level2.dat", "");
  Put("bundle", "level2.dat", "");
  Put("bundle", "level3.dat", "");
  Put("bundle", "other.txt", "");
  // The set shows which names were found but would hide a repeat. The separate count catches
  // level2.dat, present in both areas, if it were listed twice.
  std::set<std::string> names;
  std::string name = Call(F_FileFindFirst, {Str("*.dat"), Real(0)}).text();
  int count = 0;
  // The limit of 10 ends the loop even if the search never returns an empty name.
  while (!name.empty() && count < 10) {
    names.insert(name);
    ++count;
    name = Call(F_FileFindNext).text();
  }
  EXPECT_EQ(count, 3);
  EXPECT_EQ(names, (std::set<std::string>{"level1.dat", "level2.dat", "level3.dat"}));
  // Asking again after the end keeps giving an empty name, and so does asking after the close.
  EXPECT_EQ(Call(F_FileFindNext).text(), "");
  Call(F_FileFindClose);
  EXPECT_EQ(Call(F_FileFindNext).text(), "");
  EXPECT_EQ(Call(F_FileFindFirst, {Str("*.none"), Real(0)}).text(), "");
}

TEST_F(FileBuiltinsTest, FileNameStringsTable) {
  const struct {
    BuiltinFn fn;
    // A list, because changing an extension takes two arguments and the other builtins take one.
    std::vector<std::string> args;
    // The extension starts at a dot even when that dot is in a directory name, so "dir.d/file"
    // gives ".d/file". When changing it, a missing dot is added only if the name had no extension:
    // "a" with "txt" gives "a.txt", but "a.txt" with "bak" gives "abak".
    const char* expected;
  } cases[] = {
      {F_FilenameName, {"dir/sub\\file.txt"}, "file.txt"},
      {F_FilenameName, {"plain"}, "plain"},
      {F_FilenamePath, {"dir/sub/file.txt"}, "dir/sub/"},
      {F_FilenamePath, {""}, ""},
      {F_FilenamePath, {"not_anywhere.txt"}, ""},
      {F_FilenameDir, {"dir/sub/file.txt"}, "dir/sub"},
      {F_FilenameDir, {"dir//file.txt"}, "dir"},
      {F_FilenameDrive, {"c:/x"}, "c:/x"},
      {F_FilenameExt, {"a/b.txt"}, ".txt"},
      {F_FilenameExt, {"dir.d/file"}, ".d/file"},
      {F_FilenameExt, {"none"}, ""},
      {F_FilenameChangeExt, {"a", "txt"}, "a.txt"},
      {F_FilenameChangeExt, {"a", ".txt"}, "a.txt"},
      {F_FilenameChangeExt, {"a.b", ""}, "a"},
      {F_FilenameChangeExt, {"a.txt", "bak"}, "abak"},
      {F_FilenameChangeExt, {"a.txt", ".bak"}, "a.bak"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (const std::string& a : c.args) args.push_back(Str(a.c_str()));
    EXPECT_EQ(Call(c.fn, args).text(), c.expected) << c.args[0];
  }
  // A bare name found in a root takes that root's directory.
  Put("save", "found.txt", "");
  // The path keeps its trailing slash and the directory drops it. A bare name found in neither
  // root gives an empty path, as the "not_anywhere.txt" row shows.
  EXPECT_EQ(Call(F_FilenamePath, {Str("found.txt")}).text(), root_ + "/save/");
  EXPECT_EQ(Call(F_FilenameDir, {Str("found.txt")}).text(), root_ + "/save");
}

TEST_F(FileBuiltinsTest, EnvironmentAndParameters) {
  ::setenv("ORV_FILE_TEST_VALUE", "forty two", 1);
  EXPECT_EQ(Call(F_EnvironmentGetVariable, {Str("ORV_FILE_TEST_VALUE")}).text(), "forty two");
  EXPECT_EQ(Call(F_EnvironmentGetVariable, {Str("ORV_FILE_TEST_UNSET")}).text(), "");
  ::unsetenv("ORV_FILE_TEST_VALUE");
  const double count = Call(F_ParameterCount).real();
  // Valid indexes end below the count, so the count itself and -1 both give empty text without
  // raising.
  EXPECT_EQ(Call(F_ParameterString, {Real(count)}).text(), "");
  EXPECT_EQ(Call(F_ParameterString, {Real(-1)}).text(), "");
  // A number in place of the file name is rejected with an error, unlike opening a text file from
  // a number, which prints a message and answers -1.
  EXPECT_EQ(ErrorOf([] { Call(F_LoadCsv, {Real(1)}); }), "load_csv - parameter should be a filename");
}

}  // namespace
