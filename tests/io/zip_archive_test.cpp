// The zip archive reader and writer: archives made by the system's zip tool are
// read back, archives written here pass its unzip tool, and damaged or hostile
// archives fail cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/data/buffer.h"
#include "runtime/io/zip_archive.h"
#include "runtime/platform/memory_manager.h"
#include "support/read_file.h"

using testsupport::ReadWholeFile;

namespace {

namespace fs = std::filesystem;

// Creates missing parent directories and replaces an existing file. The temporary stream closes at
// the end of its statement, so the bytes are on disk before a tool or the reader opens the path.
void Spit(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Some text that deflates well, and some that does not.
std::string Repetitive(size_t n) {
  // Lines are appended until at least n bytes are there, then the overshoot is cut, so the length
  // is exactly n. The number in each line comes from the length so far: the first line ends in 0,
  // the second in 22.
  std::string s;
  while (s.size() < n) s += "the quick brown fox " + std::to_string(s.size() % 97) + "\n";
  s.resize(n);
  return s;
}
// Repeatable pseudo-random bytes: the same seed gives the same string, so a failure can be
// reproduced. The unsigned product wraps modulo 2^32. Bits 16 to 23 are used because the low bits
// of such a generator repeat quickly. Seed 7 gives 0x6c as its first byte.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

// Lets a unique_ptr own the buffer, so it is released even when an ASSERT leaves the test early.
struct BufferDeleter {
  void operator()(IBuffer* b) const { delete b; }
};
using BufferPtr = std::unique_ptr<IBuffer, BufferDeleter>;
// A buffer with content is put back to position 0 after the write, so that a reader begins at the
// first byte. An empty string skips both steps and leaves a new, empty buffer.
BufferPtr NewBuffer(const std::string& bytes = "") {
  BufferPtr b(Buffer_NewObject(0, BUFFER_GROW, 1));
  if (!bytes.empty()) {
    b->WriteBytes(bytes.data(), int32_t(bytes.size()), 1);
    b->Seek(BUFFER_SEEK_START, 0);
  }
  return b;
}
// usedSize gives the length, since the bytes may contain NULs and a growing buffer may have more
// room than content.
std::string BytesOf(const IBuffer& b) { return std::string(reinterpret_cast<const char*>(b.Data()), b.usedSize); }

// The whole entry, or "<error N>" with the reader's code.
std::string ReadAll(ZipArchive* archive, const char* name, int32_t flags = 0) {
  // Turns every outcome into a string, so a test can compare content and failure with one
  // EXPECT_EQ. When no reader could be made, the code comes from the archive; after that it comes
  // from closing the reader.
  ZipEntryReader* reader = ZipEntry_Open(archive, name, flags);
  if (!reader) return "<no entry " + std::to_string(ZipArchive_Error(archive)) + ">";
  std::string out;
  // Smaller than most entries here, so a 100000-byte text takes many reads and state has to carry
  // over between them.
  char block[1000];
  int64_t n;
  while ((n = ZipEntry_Read(reader, block, sizeof block)) > 0) out.append(block, size_t(n));
  // The reader is closed whether the loop ended at 0 or on a failure, and a non-zero code turns
  // even a completed read into an error.
  const int32_t code = ZipEntry_Close(reader);
  if (n < 0 || code != 0) return "<error " + std::to_string(code) + ">";
  return out;
}

// Gives each test its own temporary directory, removed afterwards, and helpers to build archives
// in memory or run shell commands beside them.
class ZipArchiveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MemoryManager::Init(); }
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/orv_zip_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }
  // Each call starts its own shell in root_, so a `cd` inside one command does not affect the
  // next. The result is 0 only when the whole command succeeded.
  int Run(const std::string& command) {
    return std::system(("cd '" + root_ + "' && " + command + " >/dev/null 2>&1").c_str());
  }
  // An archive buffer holding the entries, written here.
  std::string Build(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Both buffers are declared before the archive and outlive its close. The result is taken from
    // `in` after ZipArchive_Close, which is when the entries added above are there as archive
    // bytes.
    BufferPtr in = NewBuffer(), out = NewBuffer();
    ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, out.get());
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
      ZipSource* source = ZipSource_FromMemory(archive, data.data(), int64_t(data.size()), false);
      EXPECT_GE(ZipArchive_Add(archive, name.c_str(), source), 0) << name;
    }
    EXPECT_EQ(ZipArchive_Close(archive), 0);
    return BytesOf(*in);
  }
  std::string root_;
};

TEST_F(ZipArchiveTest, ReadsArchivesMadeByTheZipTool) {
  const std::string text = Repetitive(100000), noise = Noise(20000, 7);
  Spit(root_ + "/src/Dir/Text.txt", text);
  Spit(root_ + "/src/noise.bin", noise);
  Spit(root_ + "/src/empty", "");
  // Stored, deflated, and deflated with data descriptors after each entry.
  for (const char* level : {"-0", "-9", "-9 -fd"}) {
    SCOPED_TRACE(level);
    // The zip tool updates an archive that already exists, so the previous round's file has to go
    // first.
    fs::remove(root_ + "/tool.zip");
    ASSERT_EQ(Run(std::string("cd src && zip -q -r ") + level + " ../tool.zip Dir noise.bin empty"), 0);
    int32_t error = -1;
    // The consistency check is on for tool-made archives too. With data descriptors the sizes and
    // CRC follow the entry's data, so the comparison with the local header has to allow for that.
    ZipArchive* archive = ZipArchive_Open((root_ + "/tool.zip").c_str(), kZipCheckConsistency, &error);
    ASSERT_NE(archive, nullptr) << error;
    EXPECT_EQ(ZipArchive_GetEntryCount(archive), 4);  // the directory has its own entry
    EXPECT_EQ(ReadAll(archive, "Dir/Text.txt"), text);
    EXPECT_EQ(ReadAll(archive, "noise.bin"), noise);
    EXPECT_EQ(ReadAll(archive, "empty"), "");
    ZipStat stat;
    ASSERT_EQ(ZipArchive_Stat(archive, "Dir/Text.txt", 0, &stat), 0);
    EXPECT_EQ(stat.size, text.size());
    // Method 0 is stored and 8 is deflated. Only the text is checked, since it surely shrinks; a
    // tool may choose to store noise or an empty file.
    EXPECT_EQ(stat.method, std::string(level) == "-0" ? 0 : 8);
    ZipArchive_Free(archive);
  }
}

// Indices follow the order of adding, starting at 0. `two.txt` with kZipNoDir matches both the
// entry at 1 and `other/two.txt` at 2, and the first one wins. Without that flag the directory
// must be part of the name.
TEST_F(ZipArchiveTest, LocateFlags) {
  const std::string bytes = Build({{"Levels/One.TXT", "1"}, {"two.txt", "2"}, {"other/two.txt", "3"}});
  BufferPtr in = NewBuffer(bytes);
  ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, nullptr);
  ASSERT_NE(archive, nullptr);
  struct Case {
    const char* name;
    int32_t flags;
    int32_t index;
  } cases[] = {
      {"Levels/One.TXT", 0, 0},        {"levels/one.txt", 0, -1},     {"levels/one.txt", kZipNoCase, 0},
      {"One.TXT", 0, -1},              {"One.TXT", kZipNoDir, 0},     {"one.txt", kZipNoDir | kZipNoCase, 0},
      {"two.txt", kZipNoDir, 1},       {"other/two.txt", 0, 2},       {"missing", 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZipArchive_Locate(archive, c.name, c.flags), c.index) << c.name << " " << c.flags;
  }
  // Asked once more so that the error read next belongs to this miss.
  EXPECT_EQ(ZipArchive_Locate(archive, "missing", 0), -1);
  EXPECT_EQ(ZipArchive_Error(archive), ZIP_ER_NOENT);
  ZipArchive_Free(archive);
}

TEST_F(ZipArchiveTest, WrittenArchivesHaveTheExpectedLayoutAndPassUnzip) {
  const std::string a = Repetitive(50000), b = Noise(9000, 3);
  const std::string bytes = Build({{"a.txt", a}, {"sub/b.bin", b}, {"c", ""}});
  // First local header: version 20, flags 0, method 8, sizes of the data.
  const auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  // Two 16-bit halves, low half first: the bytes 50 4b 03 04 become 0x04034b50, the local header
  // signature checked below.
  const auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  // 30 bytes is the fixed part of a local header; the fields read below lie inside it.
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(u32(0), 0x04034b50u);
  EXPECT_EQ(u16(4), 20);
  EXPECT_EQ(u16(6), 0);
  EXPECT_EQ(u16(8), 8);
  // Offset 22 holds the uncompressed size and offset 18 the compressed one. Both are filled in
  // here, in keeping with flags 0, which announce no data descriptor.
  EXPECT_EQ(u32(22), a.size());
  EXPECT_LT(u32(18), a.size() / 4);  // deflated
  // The end record closes with its comment length, so without a comment the last two bytes of the
  // archive are that zero.
  EXPECT_EQ(u16(bytes.size() - 2), 0);  // no comment
  Spit(root_ + "/ours.zip", bytes);
  EXPECT_EQ(Run("unzip -t ours.zip"), 0);
  ASSERT_EQ(Run("mkdir out && cd out && unzip -q ../ours.zip"), 0);
  EXPECT_EQ(ReadWholeFile(root_ + "/out/a.txt"), a);
  EXPECT_EQ(ReadWholeFile(root_ + "/out/sub/b.bin"), b);
  EXPECT_TRUE(fs::exists(root_ + "/out/c"));
}

TEST_F(ZipArchiveTest, FileArchivesAreCreatedAndExtended) {
  const std::string path = root_ + "/grow.zip";
  int32_t error = 0;
  // A missing file is an error unless kZipCreate is given.
  EXPECT_EQ(ZipArchive_Open(path.c_str(), 0, &error), nullptr);
  EXPECT_EQ(error, ZIP_ER_OPEN);
  ZipArchive* archive = ZipArchive_Open(path.c_str(), kZipCreate, &error);
  ASSERT_NE(archive, nullptr);
  const std::string first = Repetitive(3000), second = Noise(5000, 9);
  ZipSource* source = ZipSource_FromMemory(archive, first.data(), int64_t(first.size()), false);
  ASSERT_EQ(ZipArchive_Add(archive, "first", source), 0);
  ASSERT_EQ(ZipArchive_Close(archive), 0);
  // This needs the close above: the exclusive flag refuses because the file is now on disk.
  EXPECT_EQ(ZipArchive_Open(path.c_str(), kZipCreate | kZipExclusive, &error), nullptr);
  EXPECT_EQ(error, ZIP_ER_EXISTS);
  // Reopened: the old entry is copied, the new one deflated after it.
  archive = ZipArchive_Open(path.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  source = ZipSource_FromMemory(archive, second.data(), int64_t(second.size()), false);
  // The new index is 1 because the entry read from the file keeps index 0.
  ASSERT_EQ(ZipArchive_Add(archive, "second", source), 1);
  ASSERT_EQ(ZipArchive_Close(archive), 0);
  EXPECT_EQ(Run("unzip -t grow.zip"), 0);
  archive = ZipArchive_Open(path.c_str(), kZipCheckConsistency, &error);
  ASSERT_NE(archive, nullptr) << error;
  EXPECT_EQ(ReadAll(archive, "first"), first);
  EXPECT_EQ(ReadAll(archive, "second"), second);
  ZipArchive_Free(archive);
  // Nothing left behind by the temporary files.
  int files = 0;
  // A bool adds 0 or 1, so this counts regular files, and grow.zip must be the only one.
  for (const auto& e : fs::directory_iterator(root_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(ZipArchiveTest, DuplicateNamesAreRefusedAndUnchangedArchivesStayByteForByte) {
  const std::string bytes = Build({{"same", "one"}});
  BufferPtr in = NewBuffer(bytes), out = NewBuffer();
  ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, out.get());
  ASSERT_NE(archive, nullptr);
  const std::string two = "two";
  ZipSource* source = ZipSource_FromMemory(archive, two.data(), 3, false);
  EXPECT_EQ(ZipArchive_Add(archive, "same", source), -1);
  EXPECT_EQ(ZipArchive_Error(archive), ZIP_ER_EXISTS);
  // A refused add leaves the source with the caller, who has to free it. After a successful add
  // the tests never free it themselves.
  ZipSource_Free(source);
  EXPECT_EQ(ZipArchive_GetEntryCount(archive), 1);
  // Closing with nothing added succeeds even after the failed add, and the input buffer must still
  // hold its original bytes.
  EXPECT_EQ(ZipArchive_Close(archive), 0);
  EXPECT_EQ(BytesOf(*in), bytes);
  // Null data with a non-zero length and a negative length both yield no source, even with no
  // archive to report the error to.
  EXPECT_EQ(ZipSource_FromMemory(nullptr, nullptr, 5, false), nullptr);
  EXPECT_EQ(ZipSource_FromMemory(nullptr, "x", -1, false), nullptr);
}

TEST_F(ZipArchiveTest, OpeningDamagedOrForeignBytes) {
  const std::string good = Build({{"a", Repetitive(2000)}, {"b", "bee"}});
  // An end record without a comment is 22 bytes long, so it starts that far from the end. The
  // offsets added to `end` below are fields of that record.
  const size_t end = good.size() - 22;
  std::string multiDisk = good;
  multiDisk[end + 4] = 1;
  std::string countsDiffer = good;
  // Offset 8 counts the entries on this disk and offset 10 the entries in total: 3 against 2.
  countsDiffer[end + 8] = 3;
  std::string lyingCount = good;
  // Both counts become 255, so they agree with each other but not with a directory of two entries.
  lyingCount[end + 8] = lyingCount[end + 10] = char(0xff);
  std::string badOffset = good;
  badOffset[end + 16] = char(0xf0);
  std::string commented = good;
  // 0xffff is the largest comment length a 16-bit field can hold. It puts the start of the end
  // record 65557 bytes before the end of the file, the furthest back a search must reach.
  commented[end + 20] = char(0xff);
  commented[end + 21] = char(0xff);
  commented += std::string(65535, 'c');
  std::string shortComment = good;
  // Promises five comment bytes that do not follow.
  shortComment[end + 20] = 5;
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;  // 0: opens
  } cases[] = {
      {"good", good, 0},
      {"one byte", "P", ZIP_ER_NOZIP},
      {"21 bytes", std::string(21, 'x'), ZIP_ER_NOZIP},
      {"text", Repetitive(5000), ZIP_ER_NOZIP},
      {"end record only of an empty archive", good.substr(end, 8) + std::string(14, '\0'), 0},
      {"truncated before the end record", good.substr(0, good.size() - 1), ZIP_ER_NOZIP},
      {"central directory cut off", good.substr(0, 40) + good.substr(end), ZIP_ER_NOZIP},
      {"multi-disk", multiDisk, ZIP_ER_MULTIDISK},
      {"entry counts differ", countsDiffer, ZIP_ER_NOZIP},
      {"count larger than the directory", lyingCount, ZIP_ER_NOZIP},
      // A directory inside the searched tail is taken from just before the end record.
      {"stored directory offset wrong", badOffset, 0},
      {"longest comment", commented, 0},
      {"comment longer than the file", shortComment.substr(0, shortComment.size()), ZIP_ER_NOZIP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BufferPtr in = NewBuffer(c.bytes);
    int32_t error = -1;
    ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, &error, nullptr);
    // `error` starts at -1, so the cases expecting 0 also prove that a successful open writes the
    // code.
    EXPECT_EQ(error, c.code);
    EXPECT_EQ(archive != nullptr, c.code == 0);
    ZipArchive_Free(archive);
  }
  // The consistency check compares the local headers and the tail too.
  std::string renamedLocal = good;
  // The name in the first local header starts right after its 30 fixed bytes. The central header
  // still says `a`, so only a check that compares the two can notice.
  renamedLocal[30] = 'x';
  struct Checked {
    const char* what;
    std::string bytes;
    int32_t plain, checked;
  } checks[] = {
      {"good", good, 0, 0},
      {"bytes after the end record", good + "junk", 0, ZIP_ER_INCONS},
      {"local name differs", renamedLocal, 0, ZIP_ER_INCONS},
  };
  for (const Checked& c : checks) {
    SCOPED_TRACE(c.what);
    for (int32_t flags : {0, kZipCheckConsistency}) {
      // A fresh buffer for each flag value, so the second open does not depend on what the first
      // did to it.
      BufferPtr in = NewBuffer(c.bytes);
      int32_t error = -1;
      ZipArchive_Free(ZipArchive_OpenBuffer(in.get(), flags, &error, nullptr));
      EXPECT_EQ(error, flags ? c.checked : c.plain);
    }
  }
  // The same through files; an empty file is a new, empty archive.
  Spit(root_ + "/empty.zip", "");
  // Unlike a missing file, an existing one of length 0 opens without kZipCreate.
  int32_t error = -1;
  ZipArchive* archive = ZipArchive_Open((root_ + "/empty.zip").c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(ZipArchive_GetEntryCount(archive), 0);
  ZipArchive_Free(archive);
  // One byte less than the shortest possible end record.
  Spit(root_ + "/short.zip", good.substr(0, 21));
  EXPECT_EQ(ZipArchive_Open((root_ + "/short.zip").c_str(), 0, &error), nullptr);
  EXPECT_EQ(error, ZIP_ER_NOZIP);
}

// Offsets of the first central header's fields in an archive built here.
size_t CentralOf(const std::string& bytes) { return bytes.find("PK\x01\x02"); }

TEST_F(ZipArchiveTest, DataThatDisagreesWithItsHeaderFailsAtTheEnd) {
  const std::string text = Repetitive(30000);
  const std::string good = Build({{"t", text}});
  const size_t central = CentralOf(good);
  ASSERT_NE(central, std::string::npos);
  // A wrong CRC: every byte is returned, then the read fails with 7.
  std::string badCrc = good;
  // The CRC sits at offset 16 of the central header and 14 of the local one. Flipping the same bit
  // in both keeps them in agreement, so only the data itself can reveal the mismatch.
  badCrc[central + 16] ^= 1;
  badCrc[14] ^= 1;
  {
    BufferPtr in = NewBuffer(badCrc);
    ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    ZipEntryReader* reader = ZipEntry_Open(archive, "t", 0);
    ASSERT_NE(reader, nullptr);
    std::string out(text.size() + 10, '\0');
    int64_t total = 0, n;
    while ((n = ZipEntry_Read(reader, out.data() + total, 4096)) > 0) total += n;
    // The mismatch can only be known once everything has been read, so a caller has already
    // received all the bytes when the -1 arrives.
    EXPECT_EQ(total, int64_t(text.size()));
    EXPECT_EQ(n, -1);
    EXPECT_EQ(ZipEntry_Close(reader), ZIP_ER_CRC);
    ZipArchive_Free(archive);
  }
  // Sizes that lie: a declared size smaller than the data (a bomb in small) is
  // cut there and fails the CRC; a larger one runs out of data.
  for (uint32_t declared : {100u, 1000000u}) {
    SCOPED_TRACE(declared);
    std::string lying = good;
    // The same 24-byte offset as for any central header, low byte first: 1000000 is 0xf4240 and is
    // stored as 40 42 0f 00.
    for (int i = 0; i < 4; ++i) lying[central + 24 + i] = char(declared >> (8 * i));
    BufferPtr in = NewBuffer(lying);
    ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    // Either error code will do, but the prefix rules out `<no entry`: the entry has to open, and
    // the failure has to come from reading it.
    EXPECT_EQ(ReadAll(archive, "t").substr(0, 7), "<error ");
    ZipArchive_Free(archive);
  }
  // Data that runs past the end of the archive is refused at open.
  std::string pastEnd = good;
  // This is the top byte of the compressed size, which makes it at least 0x70000000, about 1.8 GB.
  pastEnd[central + 23] = 0x70;
  BufferPtr in = NewBuffer(pastEnd);
  ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, nullptr);
  ASSERT_NE(archive, nullptr);
  // The archive itself still opens; the refusal comes when the entry is opened, before any data is
  // read.
  EXPECT_EQ(ReadAll(archive, "t"), "<no entry 21>");
  ZipArchive_Free(archive);
}

// A NUL byte inside a stored name reads as a blank, in the central and the
// local header alike (the consistency check compares the two).
TEST_F(ZipArchiveTest, NulBytesInStoredNamesReadAsBlanks) {
  // The name is passed as a C string, which would end at a NUL, so `#` holds the place until the
  // archive is built.
  std::string bytes = Build({{"dir/a#b.txt", "data"}});
  // Searching again from the same position is enough to move on, because the byte there is no
  // longer a `#`.
  for (size_t at = bytes.find('#'); at != std::string::npos; at = bytes.find('#', at)) bytes[at] = '\0';
  BufferPtr in = NewBuffer(bytes);
  int32_t error = 0;
  ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), kZipCheckConsistency, &error, nullptr);
  ASSERT_NE(archive, nullptr) << error;
  // Checked first, because the comparison below needs a real string.
  ASSERT_NE(ZipArchive_GetEntryName(archive, 0, 0), nullptr);
  EXPECT_STREQ(ZipArchive_GetEntryName(archive, 0, 0), "dir/a b.txt");
  EXPECT_EQ(ZipArchive_Locate(archive, "a b.txt", kZipNoDir), 0);
  EXPECT_EQ(ReadAll(archive, "dir/a b.txt"), "data");
  ZipArchive_Free(archive);
}

// A reader stays a valid object after its archive is freed. Reads return -1, and the caller still
// has to close it, which reports why.
TEST_F(ZipArchiveTest, ReadersOutlivingTheirArchiveFailCleanly) {
  const std::string bytes = Build({{"t", Repetitive(20000)}});
  BufferPtr in = NewBuffer(bytes);
  ZipArchive* archive = ZipArchive_OpenBuffer(in.get(), 0, nullptr, nullptr);
  ZipEntryReader* reader = ZipEntry_Open(archive, "t", 0);
  ASSERT_NE(reader, nullptr);
  ZipArchive_Free(archive);
  char block[16];
  EXPECT_EQ(ZipEntry_Read(reader, block, sizeof block), -1);
  EXPECT_EQ(ZipEntry_Close(reader), ZIP_ER_ZIPCLOSED);
}

}  // namespace
