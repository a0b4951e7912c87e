// zip_unzip: extracting archives into the save area, with hostile archives whose
// entries try to leave the target directory, lie about their sizes or are cut.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "io/io_test_support.h"
#include "runtime/data/buffer.h"
#include "runtime/io/unzip.h"
#include "runtime/io/zip_archive.h"
#include "runtime/io/builtins/zip_builtins.h"
#include "support/capture_console.h"
#include "support/file_areas.h"

namespace {

using namespace io_test;
namespace fs = std::filesystem;

// An archive file holding the entries, written by the archive writer.
std::string BuildArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The archive is opened on `in`, and its finished bytes are taken from there after the close.
  // `out` is only handed over as the second buffer. Both must live until ZipArchive_Close has
  // returned.
  IBuffer* in = Buffer_NewObject(0, BUFFER_GROW, 1);
  IBuffer* out = Buffer_NewObject(0, BUFFER_GROW, 1);
  ZipArchive* archive = ZipArchive_OpenBuffer(in, 0, nullptr, out);
  for (const auto& [name, data] : entries) {
    // The length is passed explicitly, so data full of NUL bytes, like the 8 MiB of zeros in the
    // bomb test, goes in whole. The memory belongs to `entries`, which outlives the close.
    ZipSource* source = ZipSource_FromMemory(archive, data.data(), int64_t(data.size()), false);
    EXPECT_GE(ZipArchive_Add(archive, name.c_str(), source), 0);
  }
  EXPECT_EQ(ZipArchive_Close(archive), 0);
  std::string bytes(reinterpret_cast<const char*>(in->Data()), in->usedSize);
  delete in;
  delete out;
  return bytes;
}

// Every file and directory under a root, relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> names;
  // A sorted set of relative names lets a test compare a whole tree at once, whatever order the
  // directory is walked in.
  for (const auto& e : fs::recursive_directory_iterator(root)) names.insert(fs::relative(e.path(), root).string());
  return names;
}

class UnzipTest : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    EnableRaising();
  }
  // Gives the builtin's numeric result. The tests below pin it as the number of entries in the
  // archive, skipped ones included, and 0 when nothing could be opened or the target is refused.
  double Unzip(const std::string& archive, const std::string& directory) {
    return Call(F_ZipUnzip, {Str(archive.c_str()), Str(directory.c_str())}).real();
  }
};

TEST_F(UnzipTest, ExtractsArchivesMadeByTheZipToolFromSaveAreaOrBundle) {
  const std::string src = root_ + "/src";
  fs::create_directories(src + "/levels");
  std::ofstream(src + "/levels/one.txt") << "level one";
  std::ofstream(src + "/readme") << std::string(20000, 'r');
  // The archive goes to the bundle only, so the first extraction has no copy in the save area to
  // find. With -r the tool also stores `levels/` as an entry of its own.
  ASSERT_EQ(std::system(("cd '" + src + "' && zip -q -r ../bundle/pack.zip levels readme").c_str()), 0);
  EXPECT_EQ(Unzip("pack.zip", "out"), 3);  // levels/, levels/one.txt, readme
  EXPECT_EQ(Get("save", "out/levels/one.txt"), "level one");
  EXPECT_EQ(Get("save", "out/readme"), std::string(20000, 'r'));
  // A copy in the save area is preferred over the bundle's.
  Put("save", "pack.zip", BuildArchive({{"only.txt", "from the save area"}}));
  // A result of 1 instead of 3 shows which of the two archives was read.
  EXPECT_EQ(Unzip("pack.zip", "second"), 1);
  EXPECT_EQ(Get("save", "second/only.txt"), "from the save area");
}

TEST_F(UnzipTest, EntriesThatWouldLeaveTheDirectoryAreSkipped) {
  // Seven names must be dropped and one kept. `a/../../up.txt` climbs out only after going down
  // first, and `./dot.txt` is refused although it would stay inside. The good entry comes last, so
  // it is written only if extraction carries on after the skipped ones.
  Put("save", "evil.zip",
      BuildArchive({{"../escape.txt", "x"},
                    {"a/../../up.txt", "x"},
                    {"/abs.txt", "x"},
                    {"\\back.txt", "x"},
                    {"..\\win.txt", "x"},
                    {"C:/drive.txt", "x"},
                    {"./dot.txt", "x"},
                    {"good/kept.txt", "kept"}}));
  CaptureConsole console;
  // The count covers all eight entries although a single file is written.
  EXPECT_EQ(Unzip("evil.zip", "target"), 8);
  EXPECT_EQ(Get("save", "target/good/kept.txt"), "kept");
  // Comparing the exact set also rules out leftovers such as an empty `target/a` made on the way
  // to a skipped entry.
  EXPECT_EQ(Tree(root_ + "/save"),
            (std::set<std::string>{"evil.zip", "target", "target/good", "target/good/kept.txt"}));
  EXPECT_EQ(Tree(root_), (std::set<std::string>{"bundle", "save", "save/evil.zip", "save/target", "save/target/good",
                                                "save/target/good/kept.txt"}));
  // The message names the full path the entry would have had.
  const size_t said = console.text.find("Suspicious zip entry file will be ignored: ");
  // Must stop the test on a miss, because `said` is where the next search starts.
  ASSERT_NE(said, std::string::npos) << console.text;
  EXPECT_NE(console.text.find("target/../escape.txt\n", said), std::string::npos) << console.text;
  // A target directory name that escapes is refused outright.
  EXPECT_EQ(Unzip("evil.zip", "../elsewhere"), 0);
  EXPECT_FALSE(fs::exists(root_ + "/elsewhere"));
}

TEST_F(UnzipTest, SymbolicLinksAreNotExtracted) {
  const std::string src = root_ + "/src";
  fs::create_directories(src);
  fs::create_symlink("/etc", src + "/link");
  std::ofstream(src + "/plain.txt") << "plain";
  // -y stores the link itself; a later entry could otherwise write through it.
  ASSERT_EQ(std::system(("cd '" + src + "' && zip -q -y ../save/links.zip link plain.txt").c_str()), 0);
  CaptureConsole console;
  EXPECT_EQ(Unzip("links.zip", "t"), 2);
  EXPECT_EQ(Get("save", "t/plain.txt"), "plain");
  // symlink_status looks at the link itself. A plain exists() on the path would follow it and
  // report on /etc instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/save/t/link")));
  EXPECT_NE(console.text.find("t/link\n"), std::string::npos) << console.text;
}

TEST_F(UnzipTest, LyingSizesAndBombsWriteNothing) {
  const std::string zeros(8 << 20, '\0');
  const std::string good = BuildArchive({{"bomb.bin", zeros}, {"fine.txt", "fine"}});
  // bomb.bin was added first, so the first central header is the one describing it.
  const size_t central = good.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // Overwrites the uncompressed size, a little-endian 32-bit field 24 bytes into the central
  // header. For 1000, which is 0x3e8, the bytes become e8 03 00 00. The local header keeps the
  // true size.
  const auto withSize = [&](uint32_t declared) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[central + 24 + i] = char(declared >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* what;
    uint32_t declared;
  } cases[] = {
      {"declared small, inflates to 8 MiB", 1000},
      {"declared larger than the data", (8u << 20) + 10},
      {"declared beyond what deflate can expand to", 0xfffffff0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("save", "bomb.zip", withSize(c.declared));
    CaptureConsole console;
    // Both entries count, though only fine.txt ends up on disk.
    EXPECT_EQ(Unzip("bomb.zip", "b"), 2);
    EXPECT_FALSE(Exists("save", "b/bomb.bin"));
    EXPECT_EQ(Get("save", "b/fine.txt"), "fine");
    EXPECT_NE(console.text.find("bomb.bin"), std::string::npos);
    // Without this, fine.txt from one round would satisfy the check in the next.
    fs::remove_all(root_ + "/save/b");
  }
}

TEST_F(UnzipTest, DamagedArchivesAreRefused) {
  // The first damaged case keeps 20 bytes of the first central header and then an end record that
  // still announces two entries. The second lacks the last 5 bytes of the end record.
  const std::string good = BuildArchive({{"a.txt", "aaa"}, {"b.txt", "bbb"}});
  const size_t central = good.find("PK\x01\x02");
  const size_t end = good.find("PK\x05\x06");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"central directory cut", good.substr(0, central + 20) + good.substr(end)},
      {"end record cut", good.substr(0, good.size() - 5)},
      {"not an archive", "hello, world"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("save", "bad.zip", c.bytes);
    CaptureConsole console;
    EXPECT_EQ(Unzip("bad.zip", "d"), 0);
    // A refused archive must not even leave an empty target directory.
    EXPECT_FALSE(Exists("save", "d"));
    EXPECT_NE(console.text.find("for decompression"), std::string::npos);
  }
  CaptureConsole console;
  EXPECT_EQ(Unzip("missing.zip", "d"), 0);
}

// Only a whole component of dots counts: `a..b` and `...` pass, while `a/../b` is refused even
// though it resolves to a place inside. A trailing slash is allowed because directories are stored
// that way.
TEST(UnzipNames, SafeEntryNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"a.txt", true},       {"dir/a.txt", true},    {"dir/", true},          {"a..b", true},
      {"...", true},         {"", false},            {"..", false},           {"../a", false},
      {"a/../b", false},     {"a/..", false},        {"/a", false},           {"\\a", false},
      {"a\\..\\b", false},   {"C:a", false},         {"./a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Unzip_IsSafeEntryName(c.name), c.safe) << c.name;
  // The explicit length 3 keeps the NUL in the string; built from the literal alone it would be
  // just `a`, a harmless name.
  EXPECT_FALSE(Unzip_IsSafeEntryName(std::string("a\0b", 3)));
}

}  // namespace
