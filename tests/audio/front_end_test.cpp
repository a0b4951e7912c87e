// The audio front end over a game made by the builder: its sounds and groups at
// their indices, the audio builtins (result, warning or error of each call), the
// refusals without a running library, and the asynchronous audio events.
#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>
#include <thread>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/audio/audio.h"
#include "runtime/audio/audio_chunks.h"
#include "runtime/audio/audio_tick.h"
#include "runtime/audio/front/audio_play.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/host/audio_host.h"
#include "runtime/audio/host/audio_host_log.h"
#include "runtime/audio/host/sound_record.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/thread.h"
#include "runtime/value/struct.h"
#include "support/temp_dir.h"

using namespace builtin_test;
using Lines = std::vector<std::string>;

namespace {

// A call's result as one text: "real:1", "int32:-1", "bool:true", "string:x",
// "ref:sound:3", "map:2", "array:1,2", "undefined".
std::string Describe(const Held& h) {
  // Only reals need the buffer. %g drops trailing zeros, so 1.0 reads "real:1", and minus infinity
  // reads "real:-inf", as the tables below spell it.
  char text[64];
  switch (RValue_Kind(&h.v)) {
    case VALUE_REAL: std::snprintf(text, sizeof text, "real:%g", h.v.real); return text;
    case VALUE_INT32: return "int32:" + std::to_string(h.v.i32);
    // A bool keeps its value in the real member, so it is tested there and not as an integer.
    case VALUE_BOOL: return h.v.real != 0 ? "bool:true" : "bool:false";
    case VALUE_STRING: return "string:" + Text(h);
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_ARRAY: return "array:" + Items(h);
    case VALUE_REF: {
      // A reference packs its tag into the upper 32 bits and its index into the lower 32. Sound 4
      // gives "ref:sound:4", and low bits of 0xFFFFFFFF give -1. A tag other than the sound's is
      // printed as "map:".
      const int32_t tag = int32_t(uint64_t(h.v.i64) >> 32);
      const int32_t index = int32_t(uint32_t(h.v.bits));
      return std::string(tag == kRefTagSound ? "ref:sound:" : "map:") + std::to_string(index);
    }
    default: return "kind " + std::to_string(RValue_Kind(&h.v));
  }
}

// The warnings and console lines a call prints, one entry per line.
struct Printed {
  std::string result;
  std::string printed;
};
Printed CallPrinting(const char* name, std::vector<RValue> args) {
  // The capture has to stand before the call is made, and its text is copied into the result
  // before the capture goes out of scope.
  CaptureConsole console;
  Held h = Call(name, std::move(args));
  return {Describe(h), console.text};
}

void StopAudio() {
  // The state check lets fixtures call this whether or not an earlier test left the audio running.
  if (Audio_GetState() == AudioState::Running) Audio_Quit();
}

// ---- refusals ----------------------------------------------------------------------

struct RefusedCase {
  const char* builtin;
  std::vector<double> args;
  const char* result;
  const char* wrapper;  // named in the warning; null: the builtin calls no wrapper
};

// The defaults differ by builtin: pitches answer the neutral 1, ids and lengths -1, and a level in
// decibels minus infinity, which is silence. The last two rows answer as if audio were there,
// since they ask no wrapper.
const RefusedCase kRefused[] = {
    {"audio_play_sound", {0, 10, 0}, "real:-1", "Audio_SoundPlay"},
    {"audio_is_playing", {0}, "real:0", "Audio_SoundIsPlaying"},
    {"audio_get_name", {0}, "string:<undefined>", "Audio_SoundGetName"},
    {"audio_sound_length", {0}, "real:-1", "Audio_SoundGetDuration"},
    {"audio_sound_get_pitch", {0}, "real:1", "Audio_SoundGetPitch"},
    {"audio_emitter_create", {}, "int32:-1", "Audio_EmitterCreate"},
    {"audio_emitter_get_pitch", {0}, "real:1", "Audio_EmitterGetPitch"},
    {"audio_listener_get_data", {0}, "int32:-1", "Audio_ListenerGetData"},
    {"audio_group_name", {1}, "string:<undefined>", "Audio_GroupGetName"},
    {"audio_group_get_assets", {0}, "array:", "Audio_GroupGetAssetIds"},
    {"audio_create_play_queue", {4, 44100, 1}, "int32:-1", "Audio_QueueCreate"},
    {"audio_get_recorder_info", {0}, "map:-1", "Audio_InputGetInfo"},
    {"lin_to_db", {0.5}, "real:-inf", "Audio_LinToDb"},
    {"db_to_lin", {-20}, "real:0", "Audio_DbToLin"},
    {"audio_system", {}, "int32:1", nullptr},
    {"audio_system_is_initialised", {}, "bool:true", nullptr},
};

std::vector<RValue> Reals(const std::vector<double>& values) {
  std::vector<RValue> out;
  for (double v : values) out.push_back(Real(v));
  return out;
}

class AudioRefused : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // The refusals exist only while the library is not running, so audio left on by an earlier
    // test must stop before the first call.
    StopAudio();
  }
  // The flag is global; left set, it would silence the warnings that the next test looks for.
  void TearDown() override { g_NoAudio = false; }
};

TEST_F(AudioRefused, WithoutTheLibraryEachBuiltinWarnsOnceAndAnswersItsDefault) {
  for (const RefusedCase& c : kRefused) {
    const Printed p = CallPrinting(c.builtin, Reals(c.args));
    EXPECT_EQ(p.result, c.result) << c.builtin;
    // A row without a wrapper has an empty warning, which find reports at position 0 of whatever
    // was printed, so such a row is judged by its result.
    const std::string warning =
        c.wrapper ? std::string("Warning: Prevented call into an uninitialised qkal from ") + c.wrapper + "\n" : "";
    EXPECT_EQ(p.printed.find(warning) != std::string::npos && (c.wrapper == nullptr || !p.printed.empty()), true)
        << c.builtin << " printed: " << p.printed;
  }
}

TEST_F(AudioRefused, NoAudioAnswersTheSameDefaultsSilently) {
  g_NoAudio = true;
  for (const RefusedCase& c : kRefused) {
    const Printed p = CallPrinting(c.builtin, Reals(c.args));
    EXPECT_EQ(p.result, c.result) << c.builtin;
    EXPECT_EQ(p.printed, "") << c.builtin;
  }
  // Start and stop do nothing either; the state stays where it was.
  const AudioState before = Audio_GetState();
  Audio_Init();
  Audio_Quit();
  EXPECT_EQ(Audio_GetState(), before);
}

TEST_F(AudioRefused, QuitTwiceStopsOnceAndTheGuardHoldsAfterwards) {
  Audio_Init();
  ASSERT_EQ(Audio_GetState(), AudioState::Running);
  Audio_Quit();
  // Opened after the first stop, so that the text holds only what the second stop prints. It must
  // be seen empty before the emitter call below adds its warning.
  CaptureConsole console;
  Audio_Quit();
  EXPECT_EQ(console.text, "");
  EXPECT_EQ(Audio_GetState(), AudioState::ShutDown);
  EXPECT_EQ(Audio_EmitterCreate(), -1);
  EXPECT_NE(console.text.find("uninitialised qkal from Audio_EmitterCreate"), std::string::npos);
}

// A line a device or mixer thread logs after the last audio tick is said when
// the audio stops, not kept queued into the next game or lost at exit.
TEST_F(AudioRefused, LinesLoggedOffTheMainThreadAreSaidWhenTheAudioStops) {
  // The log tells the main thread from others. Marking this one makes the line sent from the
  // std::thread below count as coming from outside it.
  Thread_MarkMainThread();
  Audio_Init();
  ASSERT_EQ(Audio_GetState(), AudioState::Running);
  CaptureConsole console;
  // After the join the line has surely been logged, so its absence from the console in the next
  // check means it is waiting in the queue, not that the thread was late.
  std::thread([] { AudioHost_Log(4, "a late line of the device\n"); }).join();
  EXPECT_EQ(console.text.find("a late line of the device"), std::string::npos) << console.text;
  Audio_Quit();
  EXPECT_NE(console.text.find("a late line of the device\n"), std::string::npos) << console.text;
}

TEST_F(AudioRefused, EngineWrappersWithoutCallersKeepTheGuard) {
  // Lambdas without captures convert to plain function pointers, which lets wrappers with a result
  // or an argument stand beside those of the void() form. Their own checks sit inside the lambda.
  const struct {
    const char* wrapper;
    void (*call)();
  } cases[] = {
      {"Audio_Suspend", Audio_Suspend},
      {"Audio_Unsuspend", Audio_Unsuspend},
      {"Audio_DevicePause", Audio_DevicePause},
      {"Audio_DeviceResume", Audio_DeviceResume},
      {"Audio_EngineReleaseDebugSignal", Audio_EngineReleaseDebugSignal},
      {"Audio_EngineInvokeCallback", Audio_EngineInvokeCallback},
      {"Audio_InputPause", Audio_InputPause},
      {"Audio_InputResume", Audio_InputResume},
      {"Audio_EngineAcquireDebugSignal", [] { EXPECT_EQ(Audio_EngineAcquireDebugSignal().samples, nullptr); }},
      {"Audio_EngineGetDebugInfo",
       [] {
         int32_t count = 5;
         EXPECT_EQ(Audio_EngineGetDebugInfo(&count), nullptr);
       }},
  };
  for (const auto& c : cases) {
    // Each case gets a console of its own, so that a warning printed for one wrapper cannot
    // satisfy the check for another.
    CaptureConsole console;
    c.call();
    EXPECT_NE(console.text.find(std::string("Warning: Prevented call into an uninitialised qkal from ") + c.wrapper +
                                "\n"),
              std::string::npos)
        << c.wrapper;
  }
  // Running, each reaches the library without a word.
  Audio_Init();
  ASSERT_EQ(Audio_GetState(), AudioState::Running);
  CaptureConsole console;
  Audio_Suspend();
  Audio_Unsuspend();
  Audio_DevicePause();
  Audio_DeviceResume();
  Audio_InputPause();
  Audio_InputResume();
  Audio_EngineInvokeCallback();
  Audio_EngineSetDebugMode(true);  // the signal is kept only in debug mode
  const QkAL_DebugSignal signal = Audio_EngineAcquireDebugSignal();
  EXPECT_GE(signal.frames, 0);
  // Pairs with the acquire above. The samples belong to the library in between, and the debug mode
  // is switched off only after they are given back.
  Audio_EngineReleaseDebugSignal();
  Audio_EngineSetDebugMode(false);
  // Starts at -1 so that a call which leaves the count alone fails below: a null array is accepted
  // only together with a count of exactly 0.
  int32_t count = -1;
  QkAL_DebugSourceInfo* sources = Audio_EngineGetDebugInfo(&count);
  EXPECT_EQ(sources == nullptr, count == 0);
  // The array is the caller's to free. With no sources it is null, for which delete[] does
  // nothing.
  delete[] sources;
  EXPECT_EQ(console.text, "");
  Audio_Quit();
}

TEST(AudioHostInstall, EveryTableIsReportedOnItsOwn) {
  // Static because the callback is a lambda without captures and can reach no local variable of
  // the test. It is cleared first, since a static outlives one run of the test.
  static std::vector<QkALResult> results;
  results.clear();
  AudioHost_InstallAll([](QkALResult r) {
    results.push_back(r);
    return r;
  });
  // One Ok for each of five tables; a table added to the installation changes this count.
  EXPECT_EQ(results, (std::vector<QkALResult>(5, Ok)));
}

// ---- the chunk readers on raw records -----------------------------------------------

// A game-data image holding one chunk body at offset 8 and the records after it.
struct RawImage {
  // The eight leading bytes keep every record away from offset 0, which in an offset list means
  // that the record is missing.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(8, 0);
  // Appends in little-endian order, so 0x01020304 is stored as 04 03 02 01. It returns the offset
  // and not a pointer, because the vector may move as it grows; slots are filled in later with
  // Set32 through that offset.
  size_t Put32(uint32_t v) {
    const size_t at = bytes.size();
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    return at;
  }
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
  uint32_t PutText(const char* text) {
    const size_t at = bytes.size();
    // The extra byte copies the terminating zero, which ends the name for the reader.
    bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
    return uint32_t(at);
  }
};

class AudioChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    StopAudio();
    // The tests address sounds by id from 0, so sounds made by an earlier test have to be gone
    // before a chunk is read.
    Audio_FreeGameSounds();
  }
  void TearDown() override {
    StopAudio();
    Audio_FreeGameSounds();
    g_NoAudio = false;
  }
};

TEST_F(AudioChunks, SoundRecordsKeepTheirPositionsAndOnlyStreamedSoundsGetAPath) {
  LoadSave_SetBundleRoot("/bundle/");
  RawImage img;
  const uint32_t name0 = img.PutText("snd_zero");
  const uint32_t name2 = img.PutText("Big Theme");
  const uint32_t file2 = img.PutText("Music Dir/Big Theme.ogg");
  // A chunk body is a record count followed by that many offsets, each counted from the start of
  // the image and not from the body. The slots are written as 0 now and filled once the records
  // have been placed.
  const size_t body = img.Put32(4);
  const size_t offsets = img.bytes.size();
  for (int i = 0; i < 4; ++i) img.Put32(0);
  auto record = [&](uint32_t name, int32_t kind, uint32_t file, float gain, int32_t group, int32_t entry,
                    float duration) {
    // A record is ten 32-bit words: name at 0, kind at 1, file at 3, gain at 5, group at 7, entry
    // at 8 and duration at 9. Floats go in by their bit pattern, hence the memcpy below.
    const size_t at = img.Put32(name);
    img.Put32(uint32_t(kind));
    img.Put32(0);
    img.Put32(file);
    img.Put32(0);
    uint32_t g;
    std::memcpy(&g, &gain, 4);
    img.Put32(g);
    img.Put32(0);
    img.Put32(uint32_t(group));
    img.Put32(uint32_t(entry));
    uint32_t d;
    std::memcpy(&d, &duration, 4);
    img.Put32(d);
    return uint32_t(at);
  };
  img.Set32(offsets, record(name0, 0, file2, 0.5f, 0, 0, 1.5f));  // file name set, not streamed: no path
  // Position 1 stays 0 (missing), position 2 is streamed, position 3 points outside.
  img.Set32(offsets + 8, record(name2, 100, file2, 1.0f, 0, -1, 3.0f));
  img.Set32(offsets + 12, 0x7FFFFF00u);
  CaptureConsole console;
  // The reader gets the body with its length, and also the whole image with its size, because
  // names and records are found by offsets into the image. It returns true although record 3 is
  // damaged.
  ASSERT_TRUE(SOND_Load(img.bytes.data() + body, uint32_t(img.bytes.size() - body), img.bytes.data(),
                        img.bytes.size()));
  EXPECT_NE(console.text.find("SOND: record 3 lies outside the game data"), std::string::npos);

  const char* path = nullptr;
  EXPECT_EQ(QkAL_AudioGetFilePath(2, &path), Ok);
  ASSERT_NE(path, nullptr);
  // The path is the bundle root plus the file name in lower case with spaces turned into
  // underscores: "Music Dir/Big Theme.ogg" becomes "music_dir/big_theme.ogg".
  EXPECT_STREQ(path, "/bundle/music_dir/big_theme.ogg");
  // Reset first, or the pointer from sound 2 would still be there if the call for sound 0 wrote
  // nothing.
  path = nullptr;
  QkAL_AudioGetFilePath(0, &path);
  EXPECT_EQ(path, nullptr);
  int32_t id = -1;
  // The lookup uses the name as the record spells it, with its capital letters and space; only the
  // file path is rewritten.
  EXPECT_EQ(QkAL_AudioGetIdFromName("Big Theme", &id), Ok);
  EXPECT_EQ(id, 2);
  // The missing and the damaged records hold their places under the fixed name.
  for (int32_t missing : {1, 3}) {
    const char* name = nullptr;
    EXPECT_EQ(QkAL_AudioGetName(missing, &name), Ok);
    EXPECT_STREQ(name, "unused") << missing;
  }
  float duration = 0;
  EXPECT_EQ(QkAL_AudioGetDuration(0, &duration), Ok);
  EXPECT_FLOAT_EQ(duration, 1.5f);
}

TEST_F(AudioChunks, ABodyLongerThanItsChunkIsCutAndNoAudioMakesNothing) {
  RawImage img;
  const size_t body = img.Put32(1000);  // claims far more records than the body holds
  img.Put32(0);
  CaptureConsole console;
  // The length of 8 covers the count and a single offset, (8 - 4) / 4 = 1, so one of the 1000
  // claimed records is left and the load still succeeds.
  EXPECT_TRUE(AGRP_Load(img.bytes.data() + body, 8, img.bytes.data(), img.bytes.size()));
  EXPECT_NE(console.text.find("AGRP: 1000 records do not fit the chunk"), std::string::npos);
  int32_t groups = 0;
  QkAL_GroupGetCount(&groups);
  EXPECT_EQ(groups, 1);  // the one offset the body holds: a missing record, kept as "unused"

  // The group made above has to go first, so that the count of 0 below speaks for the second load
  // alone.
  Audio_FreeGameSounds();
  g_NoAudio = true;
  EXPECT_TRUE(AGRP_Load(img.bytes.data() + body, 8, img.bytes.data(), img.bytes.size()));
  QkAL_GroupGetCount(&groups);
  EXPECT_EQ(groups, 0);
}

TEST_F(AudioChunks, ARecordNamedByManySlotsDoesNotCopyItsNameForEach) {
  // Every slot names one record with a long name: read as trusted, a few
  // kilobytes copy the name for each sound made.
  constexpr uint32_t N = 256;
  RawImage img;
  const uint32_t name = uint32_t(img.bytes.size());
  // The name is 65536 letters and a terminator. Copied for each of the 256 slots it would take
  // about 16 MiB, from an image of some 65 KiB.
  img.bytes.resize(img.bytes.size() + 64 * 1024, 'a');
  img.bytes.push_back(0);
  const size_t body = img.Put32(N);
  const size_t offsets = img.bytes.size();
  for (uint32_t i = 0; i < N; ++i) img.Put32(0);
  const size_t record = img.Put32(name);
  for (int w = 0; w < 9; ++w) img.Put32(0);
  for (uint32_t i = 0; i < N; ++i) img.Set32(offsets + 4 * i, uint32_t(record));
  // Taken after the image is built and just before the load, so that the difference is what the
  // load itself keeps.
  const int64_t before = MemoryManager::GetBytesInUse();
  CaptureConsole console;
  ASSERT_TRUE(SOND_Load(img.bytes.data() + body, uint32_t(img.bytes.size() - body), img.bytes.data(),
                        img.bytes.size()));
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int32_t named = 0;
  for (uint32_t i = 0; i < N; ++i) {
    const char* got = nullptr;
    // A length above 1000 tells a sound that received the long name from one that got something
    // shorter in its place.
    if (QkAL_AudioGetName(int32_t(i), &got) == Ok && got != nullptr && std::strlen(got) > 1000) ++named;
  }
  // At least one sound must get the name; otherwise a reader that refused them all would pass the
  // upper bound that follows.
  EXPECT_GE(named, 1);
  // Records are paid from twice the chunk, names from twice the image.
  EXPECT_LE(named, 2 * int64_t(img.bytes.size()) / (64 * 1024));
  // The image is 66613 bytes, so the bound is about 4.3 MB, well under the 16 MiB of a copy for
  // each slot.
  EXPECT_LT(used, int64_t(64) * int64_t(img.bytes.size()));
  EXPECT_NE(console.text.find("Damaged game data: chunk SOND"), std::string::npos) << console.text;
}

TEST_F(AudioChunks, EachEntryGoesToTheFirstSoundThatNamesIt) {
  // Sounds 0 to 2 name entries 1, 0 and 1 of group 0; entry 2 has no sound.
  RawImage img;
  const size_t body = img.Put32(3);
  const size_t offsets = img.bytes.size();
  for (int i = 0; i < 3; ++i) img.Put32(0);
  for (int32_t i = 0; i < 3; ++i) {
    const uint32_t at = uint32_t(img.Put32(0));
    for (int w = 1; w < 8; ++w) img.Put32(0);
    img.Put32(uint32_t(i == 1 ? 0 : 1));  // entry index
    img.Put32(0);
    img.Set32(offsets + 4 * size_t(i), at);
  }
  ASSERT_TRUE(SOND_Load(img.bytes.data() + body, uint32_t(img.bytes.size() - body), img.bytes.data(),
                        img.bytes.size()));
  // The second chunk goes into the same image once the sounds exist, since entries are handed out
  // to sounds already made.
  const size_t audo = img.Put32(3);
  const size_t entries = img.bytes.size();
  for (int i = 0; i < 3; ++i) img.Put32(0);
  uint32_t entryAt[3];
  for (int i = 0; i < 3; ++i) {
    // An entry is its length in bytes followed by the data, here one 4-byte word. The offset
    // recorded is that of the length word.
    entryAt[i] = uint32_t(img.Put32(4));
    img.Put32(uint32_t(i));
    img.Set32(entries + 4 * size_t(i), entryAt[i]);
  }
  // The unmatched entry is wanted as console text, which is counted below, and not as a raised
  // error.
  Audio_SetThrowOnError(false);
  CaptureConsole console;
  // The checks that follow compare pointers into this vector. Nothing may be appended to the image
  // after this load, because growth could move its bytes.
  ASSERT_TRUE(AUDO_Load(img.bytes.data() + audo, uint32_t(img.bytes.size() - audo), img.bytes.data(),
                        img.bytes.size()));
  // encoded points at the entry's length word inside the image itself. Sound 0 takes entry 1 and
  // sound 1 takes entry 0. Sound 2 also names entry 1 but comes later, so it is left with null.
  EXPECT_EQ(Audio_LookupAsset(0)->encoded, img.bytes.data() + entryAt[1]);
  EXPECT_EQ(Audio_LookupAsset(1)->encoded, img.bytes.data() + entryAt[0]);
  EXPECT_EQ(Audio_LookupAsset(2)->encoded, nullptr);
  // The entry no sound takes is reported once.
  size_t reports = 0;
  // Each search starts one character past the last hit, so every occurrence adds one to the count.
  for (size_t at = console.text.find("could not be found"); at != std::string::npos;
       at = console.text.find("could not be found", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 1u) << console.text;
}

// ---- a game with sounds ---------------------------------------------------------------

enum : int { kSndLow = 0, kSndMid = 1, kSndMusic = 2, kSndGap = 3, kSndHigh = 4 };

// Tests call StartGame first, which loads a built game, starts the audio and enters room1. From
// then on each audio event handled in that room adds a line to events_, and AwaitEvent drives the
// frames until the wanted line is there.
class AudioGame : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    SetUpBuiltins();
    StopAudio();
    // Without a directory of its own the bundle root would be just "/", and the group files would
    // be written there, so the test stops here.
    ASSERT_FALSE(bundle_.Path().empty());
    LoadSave_SetBundleRoot((bundle_.Path() + "/").c_str());
  }
  void TearDown() override {
    // Events still queued belong to this game and are dropped before the base fixture takes the
    // game down, so none of them reaches the next test.
    Http_ClearQueue();
    RunTrace::TearDown();
    // Both flags are global and some tests change them; they go back to the values that the other
    // tests start from.
    Audio_SetThrowOnError(false);
    g_NoAudio = false;
  }

  static orvbuild::GameFileBuilder Game() {
    orvbuild::GameFileBuilder b = runtest::DefaultGame();
    b.add_audio_group(0, "audiogroup_default", "");
    b.add_audio_group(1, "ag_music", "audiogroup1.dat");
    // The arguments are index, name, frequency and seconds. The 0.05 s tone ends soon enough to
    // wait for, while the 2 s tone is still playing when a test asks about its voice.
    b.add_tone(kSndLow, "snd_low", 220, 0.05);
    b.add_tone(kSndMid, "snd_mid", 440, 0.25).gain = 0.75f;
    b.add_tone(kSndMusic, "snd_music", 330, 0.5).group = 1;
    // Index 3 is skipped, so this sound shows whether the loader keeps positions: numbering
    // without the gap would make it 3.
    b.add_tone(kSndHigh, "snd_high", 880, 2.0);
    // obj_b (in room1) hears every audio event through one traced handler: the
    // fixture's save-load row (72) and one row for the rest.
    orvbuild::Object& ob = b.object(runtest::OBJ_B);
    for (int n : {73, 74, 75, 80}) ob.on(gamedata::EV_OTHER, n, runtest::R_B_ASYNC65);
    return b;
  }

  // Loads the game (its group files into the bundle), starts audio and room1.
  void StartGame() {
    const orvbuild::BuildOutput out = Game().build_all();
    // Side files such as audiogroup1.dat are written into the bundle before anything can ask for
    // them; audio_group_load reads them from there later.
    for (const orvbuild::SideFile& f : out.side_files) {
      std::ofstream(bundle_.Path() + "/" + f.path, std::ios::binary)
          .write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    }
    ASSERT_TRUE(m_game.Load(out.data));
    // Audio starts after the load and before the game does, so that the sounds exist and the
    // library is running when game code first runs.
    Audio_Init();
    ASSERT_TRUE(m_game.Start());
    Room_Goto(1);
    Run_ApplyRoomChange();
    Take();
    // Every audio event's map, as "key=value" texts in the map's order.
    // The builder's options make audio errors throw; the table wants them as warnings.
    Audio_SetThrowOnError(false);
    // Every audio event's map, as "key=value" texts in key order.
    const auto record = [this](CInstance*) {
      // A std::map sorts by key, which makes the expected texts independent of the order in which
      // an event's map keeps its pairs. Numbers are cut to whole ones, enough for ids and flags.
      std::map<std::string, std::string> pairs;
      for (int32_t i = 0; i < DsMap_Size(g_AsyncLoadMap); ++i) {
        const RValue* v = DsMap_ValueAt(g_AsyncLoadMap, i);
        pairs[DsMap_KeyAt(g_AsyncLoadMap, i)] =
            RValue_Kind(v) == VALUE_STRING ? v->str->text : std::to_string(int64_t(RValue_ToReal(v)));
      }
      std::string line = "event:";
      // "event:" is 6 characters long, so the first pair gets no space before it and each later
      // one does: "event:asset_id=4 sound_id=...".
      for (const auto& [key, value] : pairs) line += (line.size() > 6 ? " " : "") + key + "=" + value;
      events_.push_back(line);
    };
    On("b.async65", record);
    On("b.saveload", record);
  }

  // Runs frame ticks and event passes until a map holding `needle` arrives (or 3 s pass).
  std::string AwaitEvent(const std::string& needle) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
      // The tick goes before the event pass, so that whatever it posts can reach the handlers in
      // the same turn and not one sleep later.
      Audio_Tick();
      Run_HttpAsyncEvents();
      // The search covers every line since StartGame, so an older line matches too. Use a text
      // that belongs to the wanted event alone, such as one with its voice id.
      for (const std::string& e : events_)
        if (e.find(needle) != std::string::npos) return e;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Returned as text and not raised here, so that the caller's comparison fails and shows what
    // was awaited.
    return "no event with " + needle;
  }

  TempDir bundle_{"orv_audio_game"};
  std::vector<std::string> events_;
};

TEST_F(AudioGame, TheBuildersSoundsLoadAtTheirIndices) {
  StartGame();
  struct Row {
    int32_t id;
    const char* name;
    double length;
    const char* group;
  } rows[] = {
      {kSndLow, "snd_low", 0.05, "int32:0"},
      {kSndMid, "snd_mid", 0.25, "int32:0"},
      {kSndMusic, "snd_music", 0.5, "int32:1"},
      {kSndHigh, "snd_high", 2.0, "int32:0"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Describe(Call("audio_get_name", {Real(r.id)})), std::string("string:") + r.name);
    EXPECT_NEAR(Call("audio_sound_length", {Real(r.id)}).v.real, r.length, 0.001) << r.name;
    EXPECT_EQ(Describe(Call("audio_sound_get_audio_group", {Real(r.id)})), r.group) << r.name;
    EXPECT_EQ(Audio_Find(r.name), r.id);
  }
  // Index 3 was never given a sound, yet it exists.
  EXPECT_EQ(Describe(Call("audio_exists", {Real(kSndGap)})), "real:1");  // a placeholder keeps the numbering
  EXPECT_EQ(Describe(Call("audio_group_name", {Real(1)})), "string:ag_music");
  // The array lists sound indices, so "array:2" is one item, snd_music, and not a count of two.
  EXPECT_EQ(Describe(Call("audio_group_get_assets", {Real(1)})), "array:2");
  EXPECT_EQ(Describe(Call("audio_sound_get_gain", {Real(kSndMid)})), "real:0.75");
}

struct TableCase {
  const char* builtin;
  // A function and not a ready vector: the table is static, while strings and references are
  // values of the runtime, so they are made only when the row runs.
  std::vector<RValue> (*args)();
  const char* result;  // or, with a leading "!", the runtime error's text
  const char* printed;  // a piece of what the call prints ("" = nothing)
};

std::vector<RValue> None() { return {}; }

// Rows run in order within one game. audio_create_sync_group answers 0, and the two rows after it
// use that group. Format 4 passes the format check, so its rows fail on the rate 96000 and on the
// channel count -1. For db_to_lin, -20 gives 10^(-20/20) = 0.1.
const TableCase kTable[] = {
    {"audio_play_sound", [] { return std::vector<RValue>{Real(0), Real(1)}; },
     "!audio_play_sound requires at least 3 arguments", ""},
    {"audio_play_sound_on", [] { return std::vector<RValue>{Real(0), Real(0), Real(0)}; },
     "!audio_play_sound_on requires at least 4 arguments", ""},
    {"audio_play_sound_at", [] { return std::vector<RValue>{Real(0)}; },
     "!audio_play_sound_at requires at least 9 arguments", ""},
    {"audio_play_sound_ext", [] { return std::vector<RValue>{Real(0)}; },
     "!Error: audio_play_sound_ext -> argument must be a struct", ""},
    {"audio_play_sound", [] { return std::vector<RValue>{Undef(), Real(1), Real(0)}; },
     "!audio_play_sound argument 1 incorrect type (undefined) expecting a sound", ""},
    {"audio_exists", [] { return std::vector<RValue>{Undef()}; }, "real:0", ""},
    {"audio_exists", [] { return std::vector<RValue>{Ref(kRefTagSound, kSndHigh)}; }, "real:1", ""},
    {"audio_get_type", [] { return std::vector<RValue>{Real(kSndLow)}; }, "real:0", ""},
    {"lin_to_db", [] { return std::vector<RValue>{Real(1)}; }, "real:0", ""},
    {"lin_to_db", [] { return std::vector<RValue>{Real(0)}; }, "real:-inf", ""},
    {"db_to_lin", [] { return std::vector<RValue>{Real(-20)}; }, "real:0.1", ""},
    {"audio_sound_get_asset", [] { return std::vector<RValue>{Real(399999)}; }, "undefined", "Error: "},
    {"audio_music_is_playing", None, "bool:false", "audio_music_is_playing :: deprecated function\n"},
    {"audio_stop_music", None, "undefined", "audio_stop_music :: deprecated function\n"},
    {"audio_system_is_available", None, "bool:true", ""},
    {"audio_get_listener_count", None, "real:1", ""},
    {"audio_group_load", [] { return std::vector<RValue>{Real(0)}; }, "bool:false", ""},
    {"audio_group_load", [] { return std::vector<RValue>{Real(7)}; }, "bool:false", ""},
    {"audio_create_play_queue", [] { return std::vector<RValue>{Real(2), Real(44100), Real(1)}; }, "int32:-1",
     "Error: audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n"},
    {"audio_create_play_queue", [] { return std::vector<RValue>{Real(4), Real(96000), Real(1)}; }, "int32:-1",
     "Error: audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
    {"audio_create_play_queue", [] { return std::vector<RValue>{Real(4), Real(44100), Real(-1)}; }, "int32:-1",
     "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n"},
    {"audio_queue_sound", [] { return std::vector<RValue>{Real(200000), Real(999), Real(0), Real(4)}; },
     "int32:-1", "Error: audio_queue_sound: invalid buffer id: 999\n"},
    {"audio_create_buffer_sound",
     [] { return std::vector<RValue>{Real(999), Real(4), Real(44100), Real(0), Real(4), Real(0)}; }, "ref:sound:-1",
     "audio_create_buffer_sound: invalid buffer id: 999\n"},
    {"audio_create_stream", [] { return std::vector<RValue>{Str("no_such.ogg")}; }, "ref:sound:-1",
     "Error: audio_create_stream: could not find file 'no_such.ogg'\n"},
    {"audio_destroy_stream", [] { return std::vector<RValue>{Real(300077)}; }, "real:-1", "Error: "},
    {"audio_create_sync_group", [] { return std::vector<RValue>{Real(0.9)}; }, "int32:0", ""},
    {"audio_sync_group_is_playing", [] { return std::vector<RValue>{Real(0)}; }, "bool:false", ""},
    {"audio_sync_group_debug", [] { return std::vector<RValue>{Real(0)}; }, "undefined", ""},
};

TEST_F(AudioGame, BuiltinTable) {
  StartGame();
  for (const TableCase& c : kTable) {
    CaptureConsole console;
    std::string got;
    // ErrorOf gives the text of a raised error, or an empty one. When the call raises, got stays
    // empty, so it is compared only for rows without the leading "!".
    const std::string error = script_test::ErrorOf([&] { got = Describe(Call(c.builtin, c.args())); });
    if (c.result[0] == '!') {
      EXPECT_EQ(error, c.result + 1) << c.builtin;
    } else {
      EXPECT_EQ(error, "") << c.builtin;
      EXPECT_EQ(got, c.result) << c.builtin;
    }
    if (c.printed[0] == '\0') EXPECT_EQ(console.text, "") << c.builtin;
    else EXPECT_NE(console.text.find(c.printed), std::string::npos) << c.builtin << " printed: " << console.text;
  }
}

TEST_F(AudioGame, PlayingVoicesEmittersAndListeners) {
  StartGame();
  const double voice = Call("audio_play_sound", {Real(kSndHigh), Real(10), Real(0), Real(0.5)}).v.real;
  // Voice ids start at 400001, far above the sound indices. That is how one builtin can take
  // either: the gain asked for below is the voice's 0.5, given as the fourth argument.
  EXPECT_GE(voice, 400001);
  EXPECT_EQ(Describe(Call("audio_is_playing", {Real(voice)})), "real:1");
  EXPECT_EQ(Describe(Call("audio_sound_get_gain", {Real(voice)})), "real:0.5");
  EXPECT_EQ(Describe(Call("audio_sound_get_pitch", {Real(voice)})), "real:1");
  EXPECT_EQ(Describe(Call("audio_sound_get_asset", {Real(voice)})), "ref:sound:4");
  Call("audio_sound_pitch", {Real(voice), Real(1.5)});
  EXPECT_EQ(Describe(Call("audio_sound_get_pitch", {Real(voice)})), "real:1.5");
  Call("audio_pause_sound", {Real(voice)});
  EXPECT_EQ(Describe(Call("audio_is_paused", {Real(voice)})), "real:1");
  Call("audio_resume_sound", {Real(voice)});
  EXPECT_EQ(Describe(Call("audio_is_paused", {Real(voice)})), "real:0");

  // An emitter carries its listener mask to the voices played on it.
  const int32_t emitter = Call("audio_emitter_create").v.i32;
  EXPECT_GE(emitter, 0);
  Call("audio_emitter_position", {Real(emitter), Real(10), Real(20), Real(30)});
  EXPECT_EQ(Describe(Call("audio_emitter_get_y", {Real(emitter)})), "real:20");
  Call("audio_emitter_set_listener_mask", {Real(emitter), Real(6)});
  // No mask is passed here, so the voice takes the emitter's 6. The next call skips three optional
  // arguments with undefined to reach the eighth, and its 9 wins over the emitter's mask.
  const double onEmitter = Call("audio_play_sound_on", {Real(emitter), Real(kSndHigh), Real(0), Real(1)}).v.real;
  EXPECT_EQ(Describe(Call("audio_sound_get_listener_mask", {Real(onEmitter)})), "int32:6");
  const double masked =
      Call("audio_play_sound_on", {Real(emitter), Real(kSndHigh), Real(0), Real(1), Undef(), Undef(), Undef(), Real(9)})
          .v.real;
  EXPECT_EQ(Describe(Call("audio_sound_get_listener_mask", {Real(masked)})), "int32:9");
  Call("audio_emitter_gain", {Real(emitter), Real(0.25)});
  EXPECT_EQ(Describe(Call("audio_emitter_get_gain", {Real(emitter)})), "real:0.25");

  // Listener 0's data reflects what was set.
  Call("audio_listener_position", {Real(1), Real(2), Real(3)});
  // The call makes a new map for the caller, which is why the test destroys it once it has been
  // read.
  const int32_t map = Call("audio_listener_get_data", {Real(0)}).v.i32;
  EXPECT_EQ(DsMap_GetReal(map, "y"), 2);
  EXPECT_EQ(DsMap_Size(map), 12);
  DestroyDsMap(map, true);

  Call("audio_stop_all");
  Call("audio_emitter_free", {Real(emitter)});
  EXPECT_EQ(Describe(Call("audio_emitter_exists", {Real(emitter)})), "bool:false");
}

TEST_F(AudioGame, PlaySettingsFromAStructAreClamped) {
  StartGame();
  QkObjectBase* settings = Struct_New();
  // Holds the struct as a value for the length of the test, and is the argument of
  // audio_play_sound_ext at the end.
  RValue keep = Obj(settings);
  settings->AddRealMember("sound", kSndMid, MEMBER_WRITABLE);
  settings->AddRealMember("gain", -0.5, MEMBER_WRITABLE);
  settings->AddRealMember("offset", -0.5, MEMBER_WRITABLE);
  settings->AddRealMember("pitch", 0, MEMBER_WRITABLE);
  AudioPlayParams p = AudioPlayParams_FromStruct(settings);
  EXPECT_EQ(p.sound, kSndMid);
  EXPECT_EQ(p.gain, 0.0);
  EXPECT_EQ(p.offset, 0.0);
  // This is the smallest normal double: a pitch of 0 is raised to the least positive value, so it
  // stays above zero.
  EXPECT_EQ(p.pitch, 2.2250738585072014e-308);
  // 0 means that neither a position nor an emitter was given. The emitter member below turns it
  // into 2, and a position struct, in the hook test, into 1.
  EXPECT_EQ(p.positioning, 0u);
  EXPECT_EQ(p.listenerMask, 1u);
  // -1 is kept as it is, although -0.5 became 0 above. A plain clamp of negative offsets to 0
  // would lose this value.
  settings->AddRealMember("offset", -1, MEMBER_WRITABLE);
  settings->AddRealMember("emitter", 55, MEMBER_WRITABLE);
  p = AudioPlayParams_FromStruct(settings);
  EXPECT_EQ(p.offset, -1.0);
  EXPECT_EQ(p.positioning, 2u);
  EXPECT_EQ(p.emitter, 55);
  const double voice = Call("audio_play_sound_ext", {keep}).v.real;
  EXPECT_EQ(voice, -1);  // emitter 55 does not exist: the library refuses
}

// The mask is an int32 conversion of the member, as the other ids are: a real
// beyond the int32 range is the conversion's -2^31 (0x80000000), not the
// all-listeners mask a 64-bit read gave; an int64 keeps its low 32 bits.
TEST_F(AudioGame, APlaySettingsListenerMaskIsReadAsAnInt32) {
  StartGame();
  QkObjectBase* settings = Struct_New();
  RValue keep = Obj(settings);
  RValue wide;
  // 0x1FFFFFFFF has 33 bits set; its low 32 bits are 0xFFFFFFFF, which the last row expects.
  // 4294967295 as a real lies above the int32 limit of 2147483647 and so gives 0x80000000.
  wide.i64 = int64_t(0x1FFFFFFFFLL);
  wide.flags = 0;
  wide.kind = VALUE_INT64;
  const struct {
    const char* what;
    RValue mask;
    uint32_t expected;
  } rows[] = {
      {"a small real", Real(6), 6u},
      {"minus one", Real(-1), 0xFFFFFFFFu},
      {"a real past the int32 range", Real(4294967295.0), 0x80000000u},
      {"an int64", wide, 0xFFFFFFFFu},
  };
  for (const auto& row : rows) {
    // The same member is written again for each row, so a single struct serves all four.
    settings->AddValueMember("listener_mask", &row.mask, MEMBER_WRITABLE);
    EXPECT_EQ(AudioPlayParams_FromStruct(settings).listenerMask, row.expected) << row.what;
  }
  (void)keep;
}

// An object that answers its members through its property hook alone, as the
// engine's structs do: gain 0.25, pitch 2, loop on and a position struct.
QkObjectBase* g_HookPosition = nullptr;
// One function serves both structs: the settings are asked for gain, pitch, loop and position, and
// the position struct for x. For a name it does not know it leaves the result as it was, and so
// the member counts as not given.
void PlaySettingsHook(QkObjectBase*, RValue* out, const char* name) {
  const std::string n = name;
  if (n == "gain") RValue_SetReal(out, 0.25);
  if (n == "pitch") RValue_SetReal(out, 2);
  if (n == "loop") RValue_SetReal(out, 1);
  if (n == "position" && g_HookPosition != nullptr) {
    out->obj = g_HookPosition;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
  }
  if (n == "x") RValue_SetReal(out, 7);
}

TEST_F(AudioGame, PlaySettingsAreReadThroughThePropertyHooks) {
  StartGame();
  QkObjectBase* settings = Struct_New();
  RValue keep = Obj(settings);
  QkObjectBase* position = Struct_New();
  RValue keepPosition = Obj(position);
  position->m_getOwnProperty = PlaySettingsHook;
  g_HookPosition = position;
  settings->m_getOwnProperty = PlaySettingsHook;
  AudioPlayParams p = AudioPlayParams_FromStruct(settings);
  // Cleared as soon as the settings are read, so that the global does not point at a struct of
  // this test once it has ended.
  g_HookPosition = nullptr;
  EXPECT_EQ(p.gain, 0.25);
  EXPECT_EQ(p.pitch, 2.0);
  EXPECT_TRUE(p.loop);
  EXPECT_EQ(p.positioning, 1u);
  // The 7 can only have come through the position struct's own hook, since neither struct has a
  // real member called x.
  EXPECT_EQ(p.x, 7.0f);
  // Without a hook of its own, the nearest prototype's hook is asked for the
  // struct itself: its own members count, its prototype's do not.
  QkObjectBase* base = Struct_New();
  RValue keepBase = Obj(base);
  base->AddRealMember("gain", 0.75, MEMBER_WRITABLE);
  QkObjectBase* child = Struct_New();
  RValue keepChild = Obj(child);
  child->m_prototype = base;
  // With its own hook removed, the child has to borrow the one of its prototype. Pitch 3 is found
  // in the child, while the 0.75 in base must not show through, so gain equals that of a default
  // AudioPlayParams.
  child->m_getOwnProperty = nullptr;
  child->AddRealMember("pitch", 3, MEMBER_WRITABLE);
  p = AudioPlayParams_FromStruct(child);
  EXPECT_EQ(p.pitch, 3.0);
  EXPECT_EQ(p.gain, AudioPlayParams().gain);
  (void)keep, (void)keepPosition, (void)keepBase, (void)keepChild;
}

TEST_F(AudioGame, WithThrowOnErrorAMissingAssetRaisesAndAMissingVoiceWarns) {
  StartGame();
  Call("audio_throw_on_error", {Real(1)});
  EXPECT_EQ(ErrorOf("audio_sound_length", {Real(99)}), "Index did not map to an existing audio asset\n");
  CaptureConsole console;
  // 450000 lies in the range of voice ids. A voice may have ended at any time, so an unknown one
  // prints an error line and raises nothing, even with throwing switched on.
  EXPECT_EQ(ErrorOf("audio_sound_length", {Real(450000)}), "");
  EXPECT_NE(console.text.find("Error: "), std::string::npos);
}

TEST_F(AudioGame, AStoppedVoiceAndOneThatRanOutPostPlaybackEnded) {
  StartGame();
  const int32_t stopped = int32_t(Call("audio_play_sound", {Real(kSndHigh), Real(1), Real(0)}).v.real);
  Call("audio_stop_sound", {Real(stopped)});
  EXPECT_EQ(AwaitEvent("sound_id=" + std::to_string(stopped)),
            "event:asset_id=4 sound_id=" + std::to_string(stopped) + " was_stopped=1");
  // The 0.05 s tone is played without a loop and left alone, so it runs out by itself within the 3
  // s wait; that is what makes was_stopped 0 here and 1 above.
  const int32_t ran = int32_t(Call("audio_play_sound", {Real(kSndLow), Real(1), Real(0)}).v.real);
  EXPECT_EQ(AwaitEvent("sound_id=" + std::to_string(ran)),
            "event:asset_id=0 sound_id=" + std::to_string(ran) + " was_stopped=0");
}

TEST_F(AudioGame, AGroupFileLoadsOncePostsOneEventAndThenPlays) {
  StartGame();
  EXPECT_EQ(Describe(Call("audio_group_is_loaded", {Real(1)})), "bool:false");
  // True says that the load was accepted. The event that follows is what the test waits for before
  // it asks again whether the group is loaded.
  EXPECT_EQ(Describe(Call("audio_group_load", {Real(1)})), "bool:true");
  EXPECT_EQ(AwaitEvent("group_id=1"), "event:group_id=1 type=audiogroup_load");
  EXPECT_EQ(Describe(Call("audio_group_is_loaded", {Real(1)})), "bool:true");
  const Printed again = CallPrinting("audio_group_load", {Real(1)});
  EXPECT_EQ(again.result, "bool:false");
  EXPECT_EQ(again.printed, "audio_group_load() -> Group 'ag_music' is already loaded\n");
  EXPECT_GE(Call("audio_play_sound", {Real(kSndMusic), Real(1), Real(0)}).v.real, 400001);
  int n = 0;
  for (const std::string& e : events_) n += e.find("group_id=1") != std::string::npos;
  EXPECT_EQ(n, 1);
}

TEST_F(AudioGame, ABadGroupFileIsDroppedWithAFormatLine) {
  StartGame();
  // Anything before byte 8 is accepted; an AUDO chunk of length 0 is not.
  std::vector<uint8_t> bad = {'X', 'X', 'X', 'X', 0, 0, 0, 0, 'A', 'U', 'D', 'O', 0, 0, 0, 0, 0, 0, 0, 0};
  // Replaces the good file that StartGame wrote, so it has to come after StartGame and before the
  // load.
  std::ofstream(bundle_.Path() + "/audiogroup1.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
  testing::internal::CaptureStdout();
  // The call answers true because the file is there and can be read. The bad content shows only in
  // the printed line and in the group staying unloaded; a missing file, below, answers false.
  EXPECT_EQ(Describe(Call("audio_group_load", {Real(1)})), "bool:true");
  const std::string out = testing::internal::GetCapturedStdout();
  // The id is the four letters A U D O (41 55 44 4f) read as one little-endian word, which puts
  // the last letter first: 4f445541.
  EXPECT_NE(out.find("Format error loading audiogroup1.dat, id=4f445541, size=00000000\n"), std::string::npos)
      << out;
  EXPECT_EQ(Describe(Call("audio_group_is_loaded", {Real(1)})), "bool:false");
  std::filesystem::remove(bundle_.Path() + "/audiogroup1.dat");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Describe(Call("audio_group_load", {Real(1)})), "bool:false");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to load audiogroup1.dat\n");
}

TEST_F(AudioGame, FreeingAPlayQueueHandsItsBuffersBackAtOnce) {
  StartGame();
  const int32_t queue = Call("audio_create_play_queue", {Real(BUFFER_S16), Real(44100), Real(0)}).v.i32;
  ASSERT_GE(queue, 200000);
  const int32_t buffer = Buffer_Create(4410 * 2, BUFFER_FIXED, 1);
  // Nothing was written into the buffer, so its used size is set by hand to cover the 8820 bytes
  // queued next: 4410 samples of 16 bits, or 0.1 s at 44100 Hz.
  Buffer_Get(buffer)->usedSize = 4410 * 2;
  EXPECT_GE(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(4410 * 2)}).v.i32, 400001);
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 1);
  EXPECT_EQ(Describe(Call("audio_free_play_queue", {Real(queue)})), "bool:true");
  // Checked before the event pass, so the count must fall within the free call itself. Game code
  // hears of it only afterwards, through the event marked queue_shutdown=1.
  EXPECT_EQ(Buffer_Get(buffer)->useCount, 0);
  Run_HttpAsyncEvents();
  EXPECT_EQ(events_.back(), "event:buffer_id=" + std::to_string(buffer) + " queue_id=" + std::to_string(queue) +
                                " queue_shutdown=1");
  // Deleted last, when the queue no longer counts as a user of it.
  Buffer_Delete(buffer);
}

TEST_F(AudioGame, TheStatusEventSaysAvailable) {
  StartGame();
  Audio_PostSystemStatus();
  Run_HttpAsyncEvents();
  EXPECT_EQ(events_.back(), "event:event_type=audio_system_status status=available");
}

TEST_F(AudioGame, RecordingTheSineSourceDeliversBuffersOfSound) {
  StartGame();
  ASSERT_GT(Call("audio_get_recorder_count").v.i32, 0) << "no capture device (the test server has a sine source)";
  const int32_t info = Call("audio_get_recorder_info", {Real(0)}).v.i32;
  EXPECT_EQ(DsMap_GetReal(info, "sample_rate"), 16000);
  EXPECT_EQ(DsMap_GetReal(info, "data_format"), 4);
  EXPECT_NE(DsMap_GetString(info, "name"), "");
  DestroyDsMap(info, true);
  const int32_t handle = Call("audio_start_recording", {Real(0)}).v.i32;
  ASSERT_GE(handle, 0);
  // The buffer lives until the event has been handled: read it there.
  int32_t loudest = 0;
  On("b.async65", [&](CInstance*) {
    // The same handler hears the other audio events too; of these only a recording's map carries
    // data_len.
    if (DsMap_Find(g_AsyncLoadMap, "data_len") == nullptr) return;  // not a recording
    const int32_t b = int32_t(DsMap_GetReal(g_AsyncLoadMap, "buffer_id"));
    const int32_t len = int32_t(DsMap_GetReal(g_AsyncLoadMap, "data_len"));
    events_.push_back("recording:" + std::to_string(int(DsMap_GetReal(g_AsyncLoadMap, "channel_index"))));
    const IBuffer* buf = Buffer_Get(b);
    // An ASSERT inside a lambda leaves only the lambda. The test goes on, but the null buffer is
    // not read.
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(int32_t(buf->usedSize), len);
    // Steps by 16-bit samples and stops before a single byte left at the end. memcpy reads each
    // sample without asking for an aligned address.
    for (int32_t i = 0; i + 1 < len; i += 2) {
      int16_t s;
      std::memcpy(&s, buf->data + i, 2);
      // Widened to int32 before abs, because the magnitude of -32768 does not fit into 16 bits.
      loudest = std::max(loudest, std::abs(int32_t(s)));
    }
  });
  // The event's channel_index is the handle that audio_start_recording returned. Once a first
  // recording line exists, later waits for "recording:" come back after one tick and event pass.
  EXPECT_EQ(AwaitEvent("recording:"), "recording:" + std::to_string(handle));
  // The first buffers may hold the source's start; a loaded machine (or the
  // thread checker) can take seconds to bring the sine itself.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (loudest < 1000 && std::chrono::steady_clock::now() < end) AwaitEvent("recording:");
  EXPECT_GT(loudest, 1000) << "the sine source should be heard";
  EXPECT_EQ(Describe(Call("audio_stop_recording", {Real(handle)})), "int32:0");
  // The handle is dead after the first stop, so stopping it again is refused with -1.
  EXPECT_EQ(Describe(Call("audio_stop_recording", {Real(handle)})), "int32:-1");
}

TEST_F(AudioGame, WithNoAudioTheGameHasNoSoundsAndTheStatusIsUnavailable) {
  // Set before the game loads, because the chunk readers look at the flag while they read: set
  // later, the sounds would already have been made.
  g_NoAudio = true;
  StartGame();
  EXPECT_EQ(Audio_Find("snd_low"), -1);
  Audio_PostSystemStatus();
  Run_HttpAsyncEvents();
  // The whole list is compared, so the status must be the only audio event of the run.
  EXPECT_EQ(events_, (Lines{"event:event_type=audio_system_status status=unavailable"}));
}

TEST_F(AudioGame, TheNextGameNumbersItsSoundsFromZeroAgain) {
  StartGame();
  // Ending the game also shuts the audio down. The areas are started again before the second load,
  // in the order a new game needs.
  m_game.EndPass();
  EXPECT_EQ(Audio_GetState(), AudioState::ShutDown);
  Boot_StartAreas();
  StartGame();
  // The first game held positions 0 to 4. Had they been kept, the second game's sounds would
  // follow from 5 on and its low tone would not be 0.
  EXPECT_EQ(Audio_Find("snd_high"), kSndHigh);
  EXPECT_EQ(Describe(Call("audio_get_name", {Real(kSndLow)})), "string:snd_low");
}

}  // namespace
