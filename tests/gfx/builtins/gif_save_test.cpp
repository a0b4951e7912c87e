// Writing a captured GIF into the save area with gif_save (no frames are needed,
// so no display): the file decodes, names stay inside the save area, and a file
// that cannot be written is reported as a failure. Also the refused sizes of
// gif_open.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "builtins/builtin_test_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/builtins/gif_builtins.h"
#include "support/file_areas.h"
#include "support/gif_reader.h"
#include "support/read_file.h"

namespace {

using namespace builtin_test;

class GifSave : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    Gif_CloseAll();
  }
  void TearDown() override {
    Gif_CloseAll();
    FileAreasTest::TearDown();
  }
  std::vector<uint8_t> Bytes(const std::string& path) {
    return testsupport::ReadFileBytes(path);
  }
};

TEST_F(GifSave, WritesADecodableFileIntoTheSaveArea) {
  const double gif = Call("gif_open", {Real(8), Real(4), Real(0x0000FF)})->real;  // red background
  ASSERT_EQ(gif, 0);
  EXPECT_EQ(Call("gif_save", {Real(gif), Str("caps/first.gif")})->real, 0);
  const GifRead read = ReadGif(Bytes(root_ + "/save/caps/first.gif"));
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.width, 8);
  EXPECT_EQ(read.height, 4);
  EXPECT_EQ(read.background, 224);  // red's cell of the fixed palette
  ASSERT_EQ(read.globalMap.size(), 256u);
  EXPECT_EQ(read.globalMap[224].r, 239);
  EXPECT_TRUE(read.frames.empty());
  // The number is free again, and saving it twice does nothing.
  EXPECT_EQ(Call("gif_save", {Real(gif), Str("caps/again.gif")})->real, -1);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/save/caps/again.gif"));
  EXPECT_EQ(Call("gif_open", {Real(8), Real(4)})->real, 0);
}

// The buffer a GIF encodes into is held until the GIF is finished: a script
// cannot delete it and have the GIF written into a buffer of its own.
TEST_F(GifSave, TheBufferAGifWritesIntoIsHeldUntilItIsFinished) {
  const int32_t capacity = Buffer_Capacity();
  std::vector<bool> live(size_t(capacity) + 64);
  for (int32_t i = 0; i < capacity; ++i) live[size_t(i)] = Buffer_Get(i) != nullptr;
  const double gif = Call("gif_open", {Real(8), Real(4)})->real;
  ASSERT_EQ(gif, 0);
  int32_t held = -1;
  for (int32_t i = 0; i < Buffer_Capacity() && held < 0; ++i) {
    if (Buffer_Get(i) != nullptr && (size_t(i) >= live.size() || !live[size_t(i)])) held = i;
  }
  ASSERT_GE(held, 0);
  EXPECT_EQ(ErrorOf("buffer_delete", {Real(held)}), "Cannot delete buffer, it's in use by 1 others");
  Held mine = Call("buffer_create", {Real(16), Real(1), Real(1)});
  const int32_t own = int32_t(mine->i64 & 0xFFFFFFFF);
  EXPECT_NE(own, held);
  EXPECT_EQ(Call("gif_save_buffer", {Real(gif)})->real, held);
  // Finished, the buffer is the script's to delete.
  EXPECT_EQ(ErrorOf("buffer_delete", {Real(held)}), "");
  EXPECT_EQ(Buffer_Get(held), nullptr);
  ASSERT_NE(Buffer_Get(own), nullptr);
  EXPECT_EQ(Buffer_Get(own)->usedSize, 0u);
  Call("buffer_delete", {Real(own)});
}

TEST_F(GifSave, AFileThatCannotBeWrittenIsAFailure) {
  std::filesystem::create_directories(root_ + "/save/taken/inner");
  CaptureConsole console;
  const double gif = Call("gif_open", {Real(8), Real(4)})->real;
  EXPECT_EQ(Call("gif_save", {Real(gif), Str("taken")})->real, -1);
  EXPECT_NE(console.text.find("gif_save - could not write taken"), std::string::npos) << console.text;
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/save/taken/inner"));
  // The GIF is finished either way: its number is free again.
  EXPECT_EQ(Call("gif_save_buffer", {Real(gif)})->real, -1);
  // A name climbing out of the save area writes nothing outside it.
  const double other = Call("gif_open", {Real(8), Real(4)})->real;
  Call("gif_save", {Real(other), Str("../escaped.gif")});
  EXPECT_FALSE(std::filesystem::exists(root_ + "/escaped.gif"));
}

TEST_F(GifSave, OpenNeedsTwoDimensionsThatFitAGif) {
  EXPECT_EQ(ErrorOf("gif_open", {Real(8)}), "gif_open: must specify dimensions for gif");
  EXPECT_EQ(ErrorOf("gif_open", {}), "gif_open: must specify dimensions for gif");
  const struct {
    double w, h;
  } bad[] = {{0, 4}, {8, 0}, {-8, 4}, {8, -1}, {65536, 1}, {1, 1e7}};
  for (const auto& c : bad) {
    EXPECT_EQ(ErrorOf("gif_open", {Real(c.w), Real(c.h)}), "gif_open: dimensions " + std::to_string(int(c.w)) +
                                                               " x " + std::to_string(int(c.h)) +
                                                               " are outside 1..65535")
        << c.w << " x " << c.h;
  }
  // Both sides within a GIF's, but more pixels than a frame's buffers should hold.
  EXPECT_EQ(ErrorOf("gif_open", {Real(65535), Real(65535)}),
            "gif_open: dimensions 65535 x 65535 are more than 67108864 pixels");
  EXPECT_EQ(ErrorOf("gif_open", {Real(8193), Real(8192)}),
            "gif_open: dimensions 8193 x 8192 are more than 67108864 pixels");
  // Nothing was opened by the refused calls.
  EXPECT_EQ(Call("gif_open", {Real(65535), Real(1)})->real, 0);
  EXPECT_EQ(Call("gif_open", {Real(8192), Real(8192)})->real, 1);
}

}  // namespace
