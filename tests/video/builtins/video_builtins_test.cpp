/*
 * Drives the video builtins by name, as a script would, and checks their return values, the
 * playback status and the console messages. The player's state belongs to the process, so the
 * fixture closes any open video and restores loop and volume before a test, then makes a short
 * clip with ffmpeg for it to open. The cases cover having no video, files that fail to open,
 * normal playback, settings that outlast a video and arguments of the wrong kind.
 */
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/builtins/surface_builtins.h"
#include "video/video_clip.h"

namespace {

using builtin_test::Call;
using builtin_test::Held;
using builtin_test::Items;
using builtin_test::Real;
using builtin_test::Str;

double RealOf(const Held& h) { return RValue_ToReal(&h.v); }

class VideoBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builtin_test::SetUpBuiltins();
    Call("video_close");
    // Closing a video does not reset loop or volume, so both are set back by hand.
    Call("video_enable_loop", {Real(0)});
    Call("video_set_volume", {Real(1)});
    path = clips.WithSound();
    // A fatal failure in SetUp makes googletest skip the test body, so no case runs with an empty
    // path.
    ASSERT_FALSE(path.empty()) << "ffmpeg could not make the test clip";
  }
  void TearDown() override { Call("video_close"); }

  double Status() { return RealOf(Call("video_get_status")); }

  videotest::Clips clips;
  std::string path;
  CaptureConsole console;
};

TEST_F(VideoBuiltinsTest, WithoutAVideoEveryQueryAnswersQuietly) {
  EXPECT_EQ(RealOf(Call("video_close")), 99.0);
  EXPECT_NE(console.text.find("video_close: No video open\n"), std::string::npos);
  Held draw = Call("video_draw");
  ASSERT_EQ(RValue_Kind(&draw.v), VALUE_ARRAY);
  ASSERT_EQ(draw.v.arr->length, 3);
  EXPECT_EQ(RValue_ToReal(&draw.v.arr->items[0]), -1.0);
  for (int i = 1; i <= 2; ++i) {
    const RValue& ref = draw.v.arr->items[i];
    EXPECT_EQ(RValue_Kind(&ref), VALUE_REF);
    // A reference packs two numbers into 64 bits: the tag in the upper half and the surface index
    // in the lower. The index -1 is stored as 0xFFFFFFFF, hence the mask and the cast back to a
    // signed value.
    EXPECT_EQ(int32_t(ref.i64 >> 32), kSurfaceRefTag);
    EXPECT_EQ(int32_t(ref.i64 & 0xFFFFFFFF), -1);
  }
  EXPECT_EQ(Status(), 0.0);
  EXPECT_EQ(RealOf(Call("video_get_duration")), 0.0);
  EXPECT_EQ(RealOf(Call("video_get_position")), 0.0);
  EXPECT_EQ(RealOf(Call("video_get_format")), 1.0);
  // With nothing open these calls must do nothing, and the status stays 0.
  Call("video_pause");
  Call("video_resume");
  Call("video_seek_to", {Real(500)});
  EXPECT_EQ(Status(), 0.0);
}

TEST_F(VideoBuiltinsTest, FilesThatCannotOpenLeaveNoVideo) {
  // This file exists but holds one repeated byte, so it fails on its content, while the other
  // fails because it is missing.
  const std::string noise = clips.Write("noise.mov", std::string(5000, '\x33'));
  for (const std::string& name : {clips.Dir() + "/missing.mov", noise}) {
    SCOPED_TRACE(name);
    // Without this, messages from the first file could satisfy the checks for the second.
    console.text.clear();
    EXPECT_EQ(RealOf(Call("video_open", {Str(name.c_str())})), -1.0);
    EXPECT_NE(console.text.find("Cannot open " + name), std::string::npos) << console.text;
    EXPECT_NE(console.text.find("video_open: Couldn't find a supported video codec\n"), std::string::npos);
    EXPECT_EQ(Status(), 0.0);
    // Only the first item of the drawn array is compared, which is -1 when there is no frame to
    // show.
    EXPECT_EQ(Items(Call("video_draw")).substr(0, 2), "-1");
  }
}

TEST_F(VideoBuiltinsTest, OpenPlayPauseSeekAndClose) {
  EXPECT_EQ(RealOf(Call("video_open", {Str(path.c_str())})), 0.0);
  // The generations of other systems are tried first, each in turn; Debian's
  // opens the file.
  EXPECT_NE(console.text.find("Trying VideoStreamer_oracular... Cannot load avcodec - video playback not available\n"
                              "Trying VideoStreamer_noble... Cannot load avcodec - video playback not available\n"
                              "Trying VideoStreamer_focal... Cannot load avcodec - video playback not available\n"
                              "Trying VideoStreamer_bookworm... OK\n"),
            std::string::npos)
      << console.text;
  EXPECT_EQ(Status(), 2.0);
  // Times are in milliseconds, and the clip lasts about one second.
  EXPECT_NEAR(RealOf(Call("video_get_duration")), 1000.0, 50.0);
  Call("video_pause");
  EXPECT_EQ(Status(), 3.0);
  Call("video_resume");
  EXPECT_EQ(Status(), 2.0);
  Call("video_seek_to", {Real(600)});
  // The margin allows the seek to land near the requested time instead of exactly on it.
  EXPECT_NEAR(RealOf(Call("video_get_position")), 600.0, 60.0);
  Call("video_seek_to", {Real(-500)});  // taken as the start
  EXPECT_NEAR(RealOf(Call("video_get_position")), 0.0, 1.0);
  // Opening another closes the first.
  EXPECT_EQ(RealOf(Call("video_open", {Str(path.c_str())})), 99.0);
  EXPECT_NE(console.text.find("video_open: Video already open, closing\n"), std::string::npos);
  EXPECT_EQ(RealOf(Call("video_close")), 99.0);
  EXPECT_EQ(Status(), 0.0);
}

TEST_F(VideoBuiltinsTest, VolumeAndLoopingOutliveTheVideo) {
  Call("video_set_volume", {Real(0.25)});
  Call("video_enable_loop", {Real(1)});
  EXPECT_EQ(RealOf(Call("video_open", {Str(path.c_str())})), 0.0);
  Call("video_close");
  // Exact comparison works because 0.25 has an exact binary form.
  EXPECT_EQ(RealOf(Call("video_get_volume")), 0.25);
  Held looping = Call("video_is_looping");
  EXPECT_EQ(RValue_Kind(&looping.v), VALUE_BOOL);
  EXPECT_EQ(looping.v.real, 1.0);
}

TEST_F(VideoBuiltinsTest, WrongArgumentKindsRaise) {
  // Checks only that an error is raised, not its wording.
  EXPECT_FALSE(builtin_test::ErrorOf("video_seek_to", {Str("soon")}).empty());
  EXPECT_FALSE(builtin_test::ErrorOf("video_set_volume", {Str("loud")}).empty());
}

}  // namespace
