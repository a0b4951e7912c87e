// Input recording and playback: the command-line frame file (its size, a
// played-back run equal to the recorded one, its end), and the debug input
// recorder (typed text, the random generator, the end event, damaged files
// refused with a reason).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/data/buffer_table.h"
#include "runtime/platform/async_requests.h"
#include "runtime/input/input_frames.h"
#include "runtime/input/input_recorder.h"
#include "runtime/input/input_recording_format.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/random.h"
#include "support/capture_console.h"

namespace {

namespace fs = std::filesystem;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() / ("orv_input_recording_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    m_oldSave = LoadSave_GetSaveArea();
    LoadSave_SetSaveArea((m_dir.string() + "/").c_str());
    g_InputRecorder.Reset();
    Start(false, false);
  }
  void TearDown() override {
    g_InputRecorder.Reset();
    g_IO_Record = g_IO_Playback = false;
    g_IO_RecordFileName.clear();
    IO_End();
    IO_Init();
    LoadSave_SetSaveArea(m_oldSave.c_str());
    fs::remove_all(m_dir);
  }
  // A fresh input state, recording or playing the frame file.
  void Start(bool record, bool playback) {
    IO_End();
    g_IO_Record = record;
    g_IO_Playback = playback;
    g_IO_RecordFileName = (m_dir / "frames.bin").string();
    IO_Init();
  }
  // A scripted run of steps: keys, clicks and pointer moves; returns what each
  // step saw.
  std::vector<std::string> Run() {
    std::vector<std::string> seen;
    for (int step = 0; step < 12; ++step) {
      if (step == 1) IO_KeyDownCode('A');
      if (step == 3) IO_CharEventCode('B', 'b');
      if (step == 4) IO_KeyUpCode('A');
      if (step == 5) {
        g_IOEventMouseX = 40 + step;
        g_IOEventMouseY = 7;
        IO_MouseDownEvent(1);
      }
      if (step == 7) IO_MouseUpEvent(1);
      IO_StepInput();
      seen.push_back(std::to_string(IO_KeyHeld('A')) + IO_GetKeyboardString() + std::to_string(IO_KeyPressed('A')) +
                     std::to_string(IO_MouseButtonHeld(1, 0)) + std::to_string(IO_MouseButtonReleased(1, 0)) + "@" +
                     std::to_string(g_MouseWindowX[0]) + "," + std::to_string(g_MouseWindowY[0]));
    }
    return seen;
  }

  fs::path m_dir;
  std::string m_oldSave;
};

TEST_F(Recording, APlayedBackFrameFileRepeatsTheRecordedSteps) {
  Start(true, false);
  const std::vector<std::string> recorded = Run();
  Start(false, true);  // closes the recording first
  EXPECT_EQ(fs::file_size(m_dir / "frames.bin"), 12 * kInputFrameBytes);
  // Live input during playback has no effect.
  IO_KeyDownCode('Z');
  std::vector<std::string> played;
  for (int step = 0; step < 12; ++step) {
    IO_StepInput();
    played.push_back(std::to_string(IO_KeyHeld('A')) + IO_GetKeyboardString() + std::to_string(IO_KeyPressed('A')) +
                     std::to_string(IO_MouseButtonHeld(1, 0)) + std::to_string(IO_MouseButtonReleased(1, 0)) + "@" +
                     std::to_string(g_MouseWindowX[0]) + "," + std::to_string(g_MouseWindowY[0]));
    EXPECT_FALSE(IO_KeyHeld('Z'));
  }
  EXPECT_EQ(played, recorded);
}

TEST_F(Recording, PlaybackEndsKeepingTheLastLevelsWithoutEdges) {
  Start(true, false);
  IO_KeyDownCode('A');
  IO_StepInput();
  Start(false, true);
  IO_StepInput();
  EXPECT_TRUE(IO_KeyPressed('A'));
  IO_StepInput();  // past the end
  EXPECT_TRUE(IO_KeyHeld('A'));
  EXPECT_FALSE(IO_KeyPressed('A'));
}

TEST_F(Recording, BothSwitchesMeanPlaybackAndAMissingFileLeavesInputLive) {
  Start(true, true);
  EXPECT_FALSE(g_IO_Record);
  IO_KeyDownCode('Q');
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld('Q'));
  EXPECT_FALSE(fs::exists(m_dir / "frames.bin"));
}

// A pipe named as the playback file (nobody writing to it) is refused at once,
// not waited on, and input stays live.
TEST_F(Recording, APipeAsThePlaybackFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((m_dir / "frames.bin").c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  Start(false, true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  IO_KeyDownCode('Q');
  IO_StepInput();
  EXPECT_TRUE(IO_KeyHeld('Q'));
}

TEST_F(Recording, ADecodedFrameNeverHoldsValuesAQueryCouldTripOn) {
  uint8_t frame[kInputFrameBytes];
  std::memset(frame, 0xFF, sizeof frame);
  IO_DecodeFrame(frame);
  IOKeyboardState& k = IO_StepKeyboard();
  EXPECT_LE(k.length, kIOKeyboardStringMax);
  EXPECT_EQ(k.held[65], 1);
  EXPECT_STRNE(IO_GetKeyboardString(), "");
}

// ---- The debug recorder ----------------------------------------------------------------

TEST_F(Recording, TheRecorderPlaysBackTheMouseTheTextAndTheRandomNumbers) {
  Random_SetSeed(1234);
  ASSERT_TRUE(g_InputRecorder.Start(kRecordMouseDevice0 | kRecordKeyboard));
  std::vector<double> draws;
  for (int i = 0; i < 3; ++i) draws.push_back(Random_NextDouble(1));
  std::vector<std::string> recorded;
  for (int step = 0; step < 6; ++step) {
    if (step == 2) {
      IO_CharEventCode('A', 'a');
      IO_CharEventCode('B', 'b');
    }
    g_IOEventMouseX = 10 * step;
    if (step == 3) IO_MouseDownEvent(1);
    IO_StepInput();
    recorded.push_back(std::string(IO_GetKeyboardString()) + ":" + std::to_string(g_MouseWindowX[0]) +
                       std::to_string(IO_MouseButtonHeld(1, 0)));
  }
  ASSERT_TRUE(g_InputRecorder.Save("rec.dat"));
  IO_MouseUpEvent(1);

  // Typing "ab" between two frames wrote n = 2 and the two code points.
  std::ifstream in(m_dir / "rec.dat", std::ios::binary);
  const std::string packed((std::istreambuf_iterator<char>(in)), {});
  std::string data, error;
  ASSERT_TRUE(InputRecording_Inflate(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), &data, &error));
  InputRecordingHeader header;
  ASSERT_TRUE(InputRecording_ReadHeader(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &header, &error));
  EXPECT_EQ(header.frameCount, 6);
  const size_t frameBytes = (21 + 4 + 768 + 3) * 4;
  const size_t third = header.framesAt + 2 * frameBytes + 21 * 4 + 3 * 4;
  int32_t n = 0;
  std::memcpy(&n, data.data() + third, 4);
  EXPECT_EQ(n, 2);
  int32_t first = 0;
  std::memcpy(&first, data.data() + third + 4, 4);
  EXPECT_EQ(first, 'a');

  // Played back: the same steps, whatever the live mouse does, and the same draws.
  IO_Clear();
  Random_SetSeed(99);
  {
    CaptureConsole console;
    ASSERT_TRUE(g_InputRecorder.Load("rec.dat"));
    EXPECT_NE(console.text.find("Found input playback of 6 frames \n"), std::string::npos);
  }
  ASSERT_TRUE(g_InputRecorder.StartPlayback());
  for (double d : draws) EXPECT_EQ(Random_NextDouble(1), d);
  std::vector<std::string> played;
  for (int step = 0; step < 6; ++step) {
    g_IOEventMouseX = 999;
    IO_StepInput();
    played.push_back(std::string(IO_GetKeyboardString()) + ":" + std::to_string(g_MouseWindowX[0]) +
                     std::to_string(IO_MouseButtonHeld(1, 0)));
  }
  EXPECT_EQ(played, recorded);

  // The end: one "debug_input_playback_stopped" event, then the recorder is idle.
  const int32_t before = Http_QueueCount();
  IO_StepInput();
  IO_StepInput();
  EXPECT_EQ(Http_QueueCount(), before + 1);
  EXPECT_FALSE(g_InputRecorder.Playing());
  Http_ClearQueue();
}

TEST_F(Recording, TheRecorderRefusesWhatItCannotDo) {
  CaptureConsole console;
  ASSERT_TRUE(g_InputRecorder.Start(1));
  EXPECT_FALSE(g_InputRecorder.Start(1));
  EXPECT_FALSE(g_InputRecorder.StartPlayback());
  EXPECT_NE(console.text.find("Input already recording, can't record\n"), std::string::npos);
  EXPECT_NE(console.text.find("Input already recording, can't playback\n"), std::string::npos);
  EXPECT_FALSE(g_InputRecorder.Load("missing.dat"));
  EXPECT_NE(console.text.find("Unable to load file unable to playback input missing.dat\n"), std::string::npos);
}

// A valid recording of one mouse frame, decompressed.
std::string OneFrame(int32_t version, int32_t flags, const std::vector<int32_t>& frame) {
  std::vector<int32_t> words = {version, 7, 0};
  for (int i = 0; i < 16; ++i) words.push_back(i);
  words.push_back(0);  // reserved
  words.push_back(1);  // frame count
  words.push_back(flags);
  std::string data(reinterpret_cast<const char*>(words.data()), words.size() * 4);
  data.push_back('\0');  // header text
  data.append(reinterpret_cast<const char*>(frame.data()), frame.size() * 4);
  return data;
}

std::string Pack(const std::string& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::string out(size, '\0');
  const auto* source = reinterpret_cast<const Bytef*>(data.data());
  compress(reinterpret_cast<Bytef*>(out.data()), &size, source, uLong(data.size()));
  out.resize(size);
  return out;
}

TEST_F(Recording, DamagedRecordingsAreRefusedWithTheirReason) {
  std::vector<int32_t> mouse(21, 0);
  mouse[0] = 5;
  std::vector<int32_t> badFlag = mouse;
  badFlag[6] = 7;
  std::vector<int32_t> badButton = mouse;
  badButton[2] = 9;
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not compressed", "hello", "not a complete compressed recording"},
      {"cut before the header ends", Pack(OneFrame(20833, 1, mouse).substr(0, 40)), "too short for a header"},
      {"another version", Pack(OneFrame(20832, 1, mouse)), "Version mismatch in input playback 20832 to 20833 \n"},
      {"a typed-text change larger than the string",
       Pack(OneFrame(20833, kRecordKeyboard, [] {
         std::vector<int32_t> keys(4 + 768 + 3, 0);
         keys[3] = 1025;
         return keys;
       }())),
       "a typed-text change of 1025 in frame 0"},
      {"a frame cut short", Pack(OneFrame(20833, 1, std::vector<int32_t>(mouse.begin(), mouse.end() - 1))),
       "fewer frames than its count says"},
      {"a flag of 7", Pack(OneFrame(20833, 1, badFlag)), "a mouse flag that is neither 0 nor 1 in frame 0"},
      {"a button of 9", Pack(OneFrame(20833, 1, badButton)), "a mouse button out of range in frame 0"},
      {"bytes after the frames", Pack(OneFrame(20833, 1, mouse) + "xxxx"), "4 bytes after the last frame"},
  };
  for (const auto& c : cases) {
    CaptureConsole console;
    EXPECT_FALSE(
        g_InputRecorder.LoadBytes(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), "bad.dat"))
        << c.name;
    EXPECT_NE(console.text.find(c.message), std::string::npos) << c.name << ": " << console.text;
    EXPECT_FALSE(g_InputRecorder.Playing());
  }
  const std::string good = Pack(OneFrame(20833, 1, mouse));
  EXPECT_TRUE(g_InputRecorder.LoadBytes(reinterpret_cast<const uint8_t*>(good.data()), good.size(), "good.dat"));
}

// Whatever the recorder was asked to record and whatever the game did to the
// typed text, what it saved loads and plays back: the same steps, then one end
// event.
TEST_F(Recording, TheRecordersOwnRecordingsLoadAndPlayBack) {
  struct Case {
    const char* name;
    int32_t flags;
    const char* startText;  // keyboard_string when recording starts
    // Between steps: what the player or the game does before step `step`.
    void (*act)(int step);
  };
  const auto typeAndClear = [](int step) {
    if (step == 1) IO_CharEventCode('D', 'd');
    if (step == 2) IO_SetKeyboardString("");  // the game clears the text: below its length at the start
    if (step == 3) IO_CharEventCode('E', 'e');
    g_IOEventMouseX = 3 * step;
    if (step == 2) IO_MouseDownEvent(1);
    if (step == 4) IO_MouseUpEvent(1);
  };
  const Case cases[] = {
      {"mouse device 0", kRecordMouseDevice0, "", typeAndClear},
      {"every mouse device", kRecordAllMice, "", typeAndClear},
      {"a flag beyond bits 0 to 2 (debug_input_record(9))", 9, "", typeAndClear},
      {"every bit set", -1, "abc", typeAndClear},
      {"the keyboard, its text cleared below where it started", kRecordKeyboard, "abc", typeAndClear},
      {"mouse and keyboard, the text shrinking", kRecordMouseDevice0 | kRecordKeyboard, "abcdef",
       [](int step) {
         g_IOEventMouseX = 10 + step;
         if (step == 1) IO_SetKeyboardString("ab");
         if (step == 3) IO_CharEventCode(8, 0);  // backspace
       }},
      {"typed text holding code points that are no characters", kRecordKeyboard, "",
       [](int step) {
         // An overlong NUL, a lone surrogate and a value past U+10FFFF, as a script may assign them.
         if (step == 1) IO_SetKeyboardString("x\xC0\x80y\xED\xA0\x80\xF7\xBF\xBF\xBFz");
       }},
      {"nothing recorded", 0, "", typeAndClear},
  };
  const auto seen = [](int32_t flags) {
    std::string s;
    if ((flags & kRecordKeyboard) != 0) s += std::string(IO_GetKeyboardString()) + "|";
    if ((flags & (kRecordMouseDevice0 | kRecordAllMice)) != 0) {
      s += std::to_string(g_MouseWindowX[0]) + "," + std::to_string(IO_MouseButtonHeld(1, 0)) +
           std::to_string(IO_MouseButtonPressed(1, 0)) + std::to_string(IO_MouseButtonReleased(1, 0));
    }
    return s;
  };
  constexpr int kSteps = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_InputRecorder.Reset();
    IO_Clear();
    IO_SetKeyboardString(c.startText);
    g_IOEventMouseX = 0;
    ASSERT_TRUE(g_InputRecorder.Start(c.flags));
    std::vector<std::string> recorded;
    for (int step = 0; step < kSteps; ++step) {
      c.act(step);
      IO_StepInput();
      recorded.push_back(seen(c.flags));
    }
    ASSERT_TRUE(g_InputRecorder.Save("own.dat"));

    IO_Clear();
    IO_SetKeyboardString(c.startText);
    {
      CaptureConsole console;
      ASSERT_TRUE(g_InputRecorder.Load("own.dat")) << console.text;
      EXPECT_NE(console.text.find("Found input playback of 6 frames \n"), std::string::npos) << console.text;
    }
    ASSERT_TRUE(g_InputRecorder.StartPlayback());
    const int32_t before = Http_QueueCount();
    std::vector<std::string> played;
    for (int step = 0; step < kSteps; ++step) {
      g_IOEventMouseX = 999;  // the live pointer is not what plays
      IO_StepInput();
      played.push_back(seen(c.flags));
    }
    // Frames holding no part end the playback at once (no data before the end).
    if (c.flags != 0) {
      EXPECT_EQ(played, recorded);
    }
    IO_StepInput();
    IO_StepInput();
    EXPECT_EQ(Http_QueueCount(), before + 1) << "one debug_input_playback_stopped event";
    EXPECT_FALSE(g_InputRecorder.Playing());
    Http_ClearQueue();
  }
}

// The header's reserved value is written 0 and skipped on load: a file that
// holds another value there does not hand it on to later recordings.
TEST_F(Recording, TheReservedValueIsAlwaysWrittenZero) {
  std::vector<int32_t> mouse(21, 0);
  std::string data = OneFrame(20833, kRecordMouseDevice0, mouse);
  const int32_t reserved = 77;
  std::memcpy(data.data() + 19 * 4, &reserved, 4);
  const std::string packed = Pack(data);
  ASSERT_TRUE(g_InputRecorder.LoadBytes(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), "r.dat"));
  ASSERT_TRUE(g_InputRecorder.StartPlayback());
  IO_StepInput();
  IO_StepInput();  // played to its end
  ASSERT_FALSE(g_InputRecorder.Playing());
  Http_ClearQueue();
  ASSERT_TRUE(g_InputRecorder.Start(kRecordMouseDevice0));
  IO_StepInput();
  ASSERT_TRUE(g_InputRecorder.Save("again.dat"));
  std::ifstream in(m_dir / "again.dat", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  std::string unpacked, error;
  ASSERT_TRUE(InputRecording_Inflate(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), &unpacked, &error));
  InputRecordingHeader header;
  ASSERT_TRUE(
      InputRecording_ReadHeader(reinterpret_cast<const uint8_t*>(unpacked.data()), unpacked.size(), &header, &error));
  EXPECT_EQ(header.reserved, 0);
  EXPECT_EQ(header.frameCount, 1);
}

// A recording that holds no part has empty frames: its check does not walk them,
// so a file claiming the largest count loads at once (it once took minutes).
TEST_F(Recording, EmptyFramesAreNotWalkedWhateverTheirCount) {
  std::string data = OneFrame(20833, 0, {});
  const int32_t most = INT32_MAX;
  std::memcpy(data.data() + 20 * 4, &most, 4);
  const std::string packed = Pack(data);
  CaptureConsole console;
  ASSERT_TRUE(g_InputRecorder.LoadBytes(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), "e.dat"))
      << console.text;
  EXPECT_EQ(g_InputRecorder.FrameCount(), INT32_MAX);
  const std::string extra = Pack(data + "x");
  EXPECT_FALSE(g_InputRecorder.LoadBytes(reinterpret_cast<const uint8_t*>(extra.data()), extra.size(), "e.dat"));
  EXPECT_NE(console.text.find("1 bytes after the last frame"), std::string::npos) << console.text;
}

}  // namespace
