// Output and capture devices: the stereo panning table, the fallback order with
// the choice printed (by the play command, under real PulseAudio, the system OpenAL
// library and neither), what reaches PulseAudio's sink and OpenAL's wave output,
// the null device's pacing, the device queries, the capture ring buffer and the
// debug copy of the output.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "audio_fixture.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/device/capture_device.h"
#include "runtime/audio/device/capture_ring_buffer.h"
#include "runtime/audio/device/debug_signal_buffer.h"
#include "runtime/audio/device/null_device.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/device/pulse_device.h"

using namespace audiotest;

namespace {

// The audio tests run under scripts/test, which starts a private PulseAudio server.
const char* PulseServer() {
  const char* server = std::getenv("PULSE_SERVER");
  if (!server) ADD_FAILURE() << "PULSE_SERVER is not set: run the tests through scripts/test, which starts a "
                                "private PulseAudio server";
  return server;
}

std::string MakeAudioTempDir() {
  char pattern[] = "/tmp/orv-audio-XXXXXX";
  return mkdtemp(pattern);
}

// A 1 kHz mono tone at 48 kHz, amplitude 0.5.
std::vector<uint8_t> ToneWav(double seconds) {
  std::vector<int16_t> samples;
  for (int i = 0; i < int(48000 * seconds); ++i)
    samples.push_back(int16_t(16384 * std::sin(2 * 3.14159265358979 * 1000 * i / 48000)));
  return PcmWav(1, 48000, 16, Samples16(samples));
}

std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
  return path;
}

// Runs a command line through the shell; its standard output and exit status.
std::pair<std::string, int> RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  int status = pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Moves this process's playback streams to the sink: the process's one PulseAudio
// connection may have been made by an earlier test, before the sink was the one
// the environment names, and its streams then go to the server's default sink.
void MoveOwnStreamsTo(const std::string& sink) {
  const std::string own = "application.process.id = \"" + std::to_string(getpid()) + "\"";
  std::string input;
  size_t at = 0;
  const std::string list = RunCommand("pactl list sink-inputs").first;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    if (line.rfind("Sink Input #", 0) == 0) input = line.substr(12);
    if (!input.empty() && line.find(own) != std::string::npos) RunCommand("pactl move-sink-input " + input + " " + sink);
  }
}

// Root mean square and positive-going zero crossings per second of interleaved
// stereo float frames (left channel).
std::pair<double, double> RmsAndFrequency(const float* frames, size_t count, double rate) {
  double sum = 0;
  int crossings = 0;
  for (size_t i = 0; i < count; ++i) {
    sum += double(frames[2 * i]) * frames[2 * i];
    if (i > 0 && frames[2 * (i - 1)] < 0 && frames[2 * i] >= 0) ++crossings;
  }
  return {std::sqrt(sum / double(count)), crossings * rate / double(count)};
}

TEST(PanningSetup, StereoTableHoldsTheSineCosineGains) {
  MemoryDevice d;
  EXPECT_EQ(d.outputChannelCount, 2);
  struct Row {
    int index;
    float left, right;
  } rows[] = {{0, 0.70710677f, 0.70710677f}, {64, 0.38268343f, 0.9238795f}, {128, 0.0f, 1.0f},
              {384, 1.0f, 0.0f}, {256, 0.7071f, 0.7071f}};
  for (const Row& row : rows) {
    EXPECT_NEAR(d.panningTable[row.index][0], row.left, 1e-4) << row.index;
    EXPECT_NEAR(d.panningTable[row.index][1], row.right, 1e-4) << row.index;
    for (int k = 2; k < 9; ++k) EXPECT_EQ(d.panningTable[row.index][k], 0.0f);
  }
}

struct FallbackRow {
  const char* name;
  const char* environment;
  const char* options;
  const char* chosen;
  bool firstWarning, secondWarning;
  const char* pulseError;  // the line that says why PulseAudio was passed over ("" = none)
};

TEST(OutputFallback, ChoosesByWhatIsPresentAndPrintsTheChoice) {
  ASSERT_TRUE(PulseServer());
  std::string dir = MakeAudioTempDir();
  std::string wav = WriteFile(dir + "/tone.wav", ToneWav(0.2));
  const std::string tool = std::string(ORV_BUILD_DIR) + "/orvolith-play-wav";
  const char* kRefused = "Error: PulseAudio context failed to connect: Connection refused\n";
  const std::vector<FallbackRow> rows = {
      {"PulseAudio server up", "", "", "PulseAudio", false, false, ""},
      {"no server, system OpenAL present", "PULSE_SERVER=unix:/nonexistent ALSOFT_DRIVERS=null", "",
       "system OpenAL", true, false, kRefused},
      {"no server, OpenAL library missing", "PULSE_SERVER=unix:/nonexistent", "--openal-library libnothere.so.1",
       "null device", true, true, kRefused},
      {"no server, OpenAL without a usable back end", "PULSE_SERVER=unix:/nonexistent ALSOFT_DRIVERS=pulse", "",
       "null device", true, true, kRefused},
  };
  for (const FallbackRow& row : rows) {
    auto [out, status] = RunCommand(std::string("env ") + row.environment + " " + tool + " " + row.options + " " + wav);
    EXPECT_EQ(status, 0) << row.name << "\n" << out;
    EXPECT_NE(out.find(std::string("Output device: ") + row.chosen + "\n"), std::string::npos)
        << row.name << "\n" << out;
    // The library says only its two warnings and the note; the choice is the tool's own line.
    EXPECT_EQ(out.find("Audio output device"), std::string::npos) << row.name << "\n" << out;
    EXPECT_EQ(out.find("Attempting to initialise fallback device.") != std::string::npos, row.firstWarning) << row.name;
    EXPECT_EQ(out.find("Falling back to dummy device.\nNote: No audio will be heard.\n") != std::string::npos,
              row.secondWarning)
        << row.name;
    if (row.pulseError[0] != '\0') EXPECT_NE(out.find(row.pulseError), std::string::npos) << row.name << "\n" << out;
    else EXPECT_EQ(out.find("PulseAudio context failed"), std::string::npos) << row.name << "\n" << out;
  }
  std::remove(wav.c_str());
  rmdir(dir.c_str());
}

TEST(OutputFallback, RefusedWavFileIsReportedAndNothingPlays) {
  std::string dir = MakeAudioTempDir();
  std::vector<uint8_t> bad = ToneWav(0.01);
  bad[20] = 3;  // format tag: floating point
  std::string wav = WriteFile(dir + "/float.wav", bad);
  auto [out, status] = RunCommand(std::string(ORV_BUILD_DIR) + "/orvolith-play-wav " + wav + " 2>&1");
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find("Invalid 'fmt' subchunk: Format is not uncompressed PCM"), std::string::npos) << out;
  EXPECT_EQ(out.find("Output device"), std::string::npos);
  std::remove(wav.c_str());
  rmdir(dir.c_str());
}

TEST(SystemOpenAL, MixedOutputReachesTheLibrarysWaveWriter) {
  std::string dir = MakeAudioTempDir();
  std::string wav = WriteFile(dir + "/tone.wav", ToneWav(0.5));
  WriteFile(dir + "/alsoft.conf", [&] {
    std::string conf = "[general]\ndrivers=wave\n[wave]\nfile=" + dir + "/out.wav\n";
    return std::vector<uint8_t>(conf.begin(), conf.end());
  }());
  auto [out, status] = RunCommand("env PULSE_SERVER=unix:/nonexistent ALSOFT_CONF=" + dir + "/alsoft.conf " +
                           std::string(ORV_BUILD_DIR) + "/orvolith-play-wav " + wav);
  ASSERT_EQ(status, 0) << out;
  ASSERT_NE(out.find("Output device: system OpenAL"), std::string::npos) << out;
  std::ifstream file(dir + "/out.wav", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44000u) << "the wave writer got too little";
  // Find the data chunk and look at its samples: 16-bit stereo or float, per the
  // writer's own choice; the tone must be there at about 1 kHz.
  size_t at = 12;
  uint16_t bits = 16, channels = 2;
  uint32_t rate = 48000;
  while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      std::memcpy(&channels, &bytes[at + 10], 2);
      std::memcpy(&rate, &bytes[at + 12], 4);
      std::memcpy(&bits, &bytes[at + 22], 2);
    }
    at += 8 + size;
  }
  ASSERT_LT(at + 8, bytes.size());
  std::vector<float> frames;
  for (size_t i = at + 8; i + bits / 8 * channels <= bytes.size(); i += bits / 8 * channels) {
    float left;
    if (bits == 16) {
      int16_t v;
      std::memcpy(&v, &bytes[i], 2);
      left = v / 32768.0f;
    } else {
      std::memcpy(&left, &bytes[i], 4);
    }
    frames.push_back(left);
    frames.push_back(left);
  }
  // The loudest 100 ms holds the tone.
  double best = 0, bestFrequency = 0;
  for (size_t start = 0; start + rate / 10 < frames.size() / 2; start += rate / 20) {
    auto [rms, frequency] = RmsAndFrequency(&frames[2 * start], rate / 10, rate);
    if (rms > best) best = rms, bestFrequency = frequency;
  }
  EXPECT_GT(best, 0.2);
  EXPECT_NEAR(bestFrequency, 1000, 30);
  for (const char* f : {"/tone.wav", "/alsoft.conf", "/out.wav"}) std::remove((dir + f).c_str());
  rmdir(dir.c_str());
}

class PulseDeviceTest : public AudioContextTest {};
// A suite of its own, so a process of its own under ctest: the process's one
// PulseAudio connection is made here, while the private sink is the default, and
// keeps that sink after the test has removed it. In a process an earlier test
// connected, the test moves its stream to the sink.
class PulseToneTest : public AudioContextTest {};

TEST_F(PulseToneTest, ToneReachesTheSinkMonitorAndTheDebugCopy) {
  ASSERT_TRUE(PulseServer());
  AudioEngine_Create();
  (*AudioEngine_GetInstance())->SetDebugMode(true);
  // A sink of this test's own: other tests play through the server's default sink at
  // the same time, and their sound would mix into what is measured here.
  const std::string sink = "orv_tone_" + std::to_string(getpid());
  auto [module, loaded] = RunCommand("pactl load-module module-null-sink sink_name=" + sink);
  ASSERT_EQ(loaded, 0) << "could not make a private sink";
  setenv("PULSE_SINK", sink.c_str(), 1);
  ALCdevice_struct* output = ALCdevice_OpenOutput();
  unsetenv("PULSE_SINK");
  ASSERT_STREQ(output->KindName(), "PulseAudio");
  EXPECT_EQ(output->format, al::kStereoFloat);
  qkalcSetContextsDevice(context, output);
  MoveOwnStreamsTo(sink);
  // The recorder starts first; 0.8 s of what reaches the sink is kept, then the pipe
  // is closed (which ends the recorder).
  FILE* recorder = popen(("timeout -s INT 10 parec -d " + sink +
                          ".monitor --raw --format=float32le --rate=48000 --channels=2 --latency-msec=20")
                             .c_str(),
                         "r");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<uint8_t> tone = ToneWav(2.0);
  int32_t b = Audio_CreateBufferFromWave(tone.data(), uint32_t(tone.size()));
  int32_t s = NewSource();
  qkalSourcei(s, al::kNonSpatial, 1);
  qkalSourcei(s, al::kBuffer, b);
  qkalSourcePlay(s);
  std::vector<float> recorded;
  float chunk[2 * 1024];
  while (recorded.size() < 2 * 48000 * 8 / 10) {
    size_t n = std::fread(chunk, sizeof(float) * 2, 1024, recorder);
    if (n == 0) break;
    recorded.insert(recorded.end(), chunk, chunk + 2 * n);
  }
  pclose(recorder);
  ASSERT_GT(recorded.size(), size_t(2 * 48000 * 0.6)) << "parec recorded too little";
  // The loudest 100 ms (a slow sanitizer build may drop a block now and then).
  double rms = 0, frequency = 0;
  for (size_t start = 0; start + 4800 <= recorded.size() / 2; start += 1200) {
    auto [r, f] = RmsAndFrequency(&recorded[2 * start], 4800, 48000);
    if (r > rms) rms = r, frequency = f;
  }
  EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.05);  // amplitude 0.5 sine
  EXPECT_NEAR(frequency, 1000, 20);

  AudioBuffer* copy = (*AudioEngine_GetInstance())->AcquireDebugSignal();
  ASSERT_GE(copy->GetFrames(), 64);
  double peak = 0;
  for (int f = 0; f < copy->GetFrames(); ++f) peak = std::max(peak, double(std::fabs(copy->GetSample(0, f))));
  EXPECT_NEAR(peak, 0.5, 0.01);
  (*AudioEngine_GetInstance())->ReleaseDebugSignal();

  qkalSourceStopNow(s);
  qkalcSetContextsDevice(context, nullptr);
  ALCdevice_CloseOutput(output);
  RunCommand("pactl unload-module " + module);
  AudioEngine_Destroy();
}

TEST_F(PulseDeviceTest, StreamOpensOnceAndClosesOnce) {
  ASSERT_TRUE(PulseServer());
  LogCatcher log;
  ALCdevice_pulseaudio pulse;
  ASSERT_EQ(qkalGetError(), 0);
  pulse.StartPlayback();
  EXPECT_TRUE(pulse.HasStream());
  pulse.StartPlayback();
  EXPECT_TRUE(log.Has("3:Warning: Rejected attempt to open audio output stream: Stream is already open\n"));
  pulse.PausePlayback();
  EXPECT_FALSE(pulse.HasStream());
  pulse.StopPlayback();
  EXPECT_TRUE(log.Has("3:Warning: Rejected attempt to close audio output stream: Stream has not been opened\n"));
  pulse.ResumePlayback();
  EXPECT_TRUE(pulse.HasStream());
}

TEST_F(PulseDeviceTest, NullDeviceRendersABlockEvery33MillisecondsAndEndsSounds) {
  std::vector<uint8_t> data = SamplesFloat(std::vector<float>(4800, 0.1f));  // 0.1 s
  int32_t b = NewBuffer(0x10010, data, 48000);
  ALCdevice_null null;
  null.SetupPanning();
  qkalcSetContextsDevice(context, &null);
  int32_t s = NewSource();
  qkalSourcei(s, al::kBuffer, b);
  qkalSourcePlay(s);
  int64_t start = Audio_SteadyNow();
  null.StartPlayback();
  // A second's blocks (a minute at the most), stopped as soon as they are seen.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (null.BlocksRendered() < 30 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  null.StopPlayback();
  double elapsed = double(Audio_SteadyNow() - start) / 1e9;
  int64_t blocks = null.BlocksRendered();
  ASSERT_GE(blocks, 30);
  // Paced by the clock: never ahead of it. Behind it only by the thread's start
  // and the moment between its last block and the stop: tens of milliseconds
  // on a loaded machine, against the half second it takes to break the bound.
  const double paced = elapsed / (1600.0 / 48000);
  EXPECT_LE(double(blocks), paced + 1.0);
  EXPECT_GE(double(blocks), paced / 2);
  EXPECT_EQ(Source(s)->state, al::kStopped);  // 0.1 s of sound ended in a second of blocks
  qkalcSetContextsDevice(context, device);
}

// A device change reopens the output on the same context (with the start-up
// fallback: the private PulseAudio server here), and the device queries follow it.
TEST_F(PulseDeviceTest, TheOutputIsReopenedOnTheSameContext) {
  EXPECT_EQ(Audio_GetOutputDevice(), device);
  EXPECT_EQ(Audio_GetOutputChannels(), device->outputChannelCount);
  Audio_ReopenOutputDevice();  // the memory device is closed and freed
  ALCdevice_struct* reopened = Audio_GetOutputDevice();
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened, context->device);
  EXPECT_GT(Audio_GetOutputChannels(), 0);
  EXPECT_EQ(Audio_GetOutputChannels(), reopened->outputChannelCount);
  device = SwapInMemoryDevice();
  qkalcMakeContextCurrent(nullptr);
  EXPECT_EQ(Audio_GetOutputDevice(), nullptr);
  EXPECT_EQ(Audio_GetOutputChannels(), 0);
  Audio_ReopenOutputDevice();  // no context: nothing to reopen
  qkalcMakeContextCurrent(context);
  EXPECT_EQ(Audio_GetOutputDevice(), device);
}

TEST_F(PulseDeviceTest, DeviceQueriesAnswerOnlyWhatTheyKnow) {
  LogCatcher log;
  ALCdevice_null null;
  EXPECT_STREQ(qkalcGetString(&null, al::kDeviceSpecifier), "VeDevuRI Device");
  EXPECT_EQ(qkalcGetString(nullptr, al::kDeviceSpecifier), nullptr);
  int32_t out = 42;
  qkalcGetIntegerv(&null, al::kCaptureSamples, 1, &out);
  EXPECT_EQ(out, 0);
  out = 42;
  qkalcGetIntegerv(&null, 0x311, 1, &out);
  EXPECT_EQ(out, 42);
  EXPECT_TRUE(log.Has("1:VeDevuRi qkalcGetIntegerv currently does not support parameter 785\n"));
  EXPECT_EQ(qkalcGetString(&null, al::kCaptureDeviceSpecifier), nullptr);
}

TEST(Capture, RecordsTheServersSineSourceAt16kHz) {
  ASSERT_TRUE(PulseServer());
  ALCdevice_struct* capture = ALCdevice_OpenCapture(nullptr, 16000, al::kMono16);
  ALCdevice_StartCapture(capture);
  int32_t available = 0;
  for (int i = 0; i < 1000 && available < 4096; ++i) {  // 10 s on a loaded machine
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qkalcGetIntegerv(capture, al::kCaptureSamples, 1, &available);
  }
  std::vector<int16_t> samples(4096);
  int32_t bytes = ALCdevice_ReadCapture(capture, samples.data(), 4096);
  ALCdevice_CloseCapture(capture);
  delete capture;
  ASSERT_EQ(bytes, 4096 * 2) << "the capture thread moved too little";
  int peak = 0, crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    peak = std::max(peak, std::abs(int(samples[i])));
    if (samples[i - 1] < 0 && samples[i] >= 0) ++crossings;
  }
  EXPECT_GT(peak, 4000);
  EXPECT_NEAR(crossings * 16000.0 / 4096, 440, 30);  // the server's 440 Hz sine source
}

// Up to `count` samples a capture device has gathered, waiting at most 10 s for them
// (the server's clients share a loaded machine's cores with every other test).
std::vector<int16_t> Captured(ALCdevice_struct* capture, int32_t count) {
  int32_t available = 0;
  for (int i = 0; i < 1000 && available < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    qkalcGetIntegerv(capture, al::kCaptureSamples, 1, &available);
  }
  std::vector<int16_t> samples(static_cast<size_t>(count));
  samples.resize(size_t(ALCdevice_ReadCapture(capture, samples.data(), count) / 2));
  return samples;
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

// Two inputs on two devices each record their own device, and closing one leaves
// the other recording.
TEST(Capture, EachDeviceRecordsItsOwnSourceAndOutlivesTheOther) {
  ASSERT_TRUE(PulseServer());
  const char* list = qkalcGetString(nullptr, al::kCaptureDeviceSpecifier);
  ASSERT_NE(list, nullptr);
  std::string sine, quiet;
  for (const char* p = list; *p; p += std::strlen(p) + 1) {
    const std::string name = p;
    if (name.find("ine") != std::string::npos && sine.empty()) sine = name;  // the server's sine source
    // The monitor of the sink no test plays to: silence even while other tests
    // play to the default sink.
    else if (name.find("Quiet") != std::string::npos) quiet = name;
  }
  ASSERT_FALSE(sine.empty()) << list;
  ASSERT_FALSE(quiet.empty()) << list;
  ALCdevice_struct* tone = ALCdevice_OpenCapture(sine.c_str(), 16000, al::kMono16);
  ALCdevice_struct* silence = ALCdevice_OpenCapture(quiet.c_str(), 16000, al::kMono16);
  ALCdevice_StartCapture(tone);
  ALCdevice_StartCapture(silence);
  const std::vector<int16_t> heard = Captured(tone, 4096);
  EXPECT_EQ(heard.size(), 4096u);
  EXPECT_GT(Peak(heard), 4000) << "the sine source's input recorded another device";
  EXPECT_LT(Peak(Captured(silence, 2048)), 100);
  ALCdevice_CloseCapture(tone);
  delete tone;
  int32_t gathered = 0;  // what came before the close is taken away first
  qkalcGetIntegerv(silence, al::kCaptureSamples, 1, &gathered);
  std::vector<int16_t> drop(size_t(gathered) + 1);
  ALCdevice_ReadCapture(silence, drop.data(), gathered);
  EXPECT_EQ(Captured(silence, 2048).size(), 2048u) << "closing one input stopped the other";
  ALCdevice_CloseCapture(silence);
  delete silence;
}

TEST(CaptureRing, KeepsOneByteFreeAndWrapsAround) {
  CaptureRingBuffer ring(2048);
  std::vector<uint8_t> in(3000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i);
  EXPECT_EQ(ring.Write(in.data(), 3000), 2047u);
  EXPECT_EQ(ring.GetWritable(), 0u);
  std::vector<uint8_t> out(2048);
  EXPECT_EQ(ring.Read(out.data(), 2000), 2000u);
  EXPECT_EQ(ring.Write(in.data(), 600), 600u);  // wraps past the end of the storage
  EXPECT_EQ(ring.GetReadable(), 647u);
  EXPECT_EQ(ring.Read(out.data(), 2048), 647u);
  EXPECT_EQ(out[46], uint8_t(2046));
  EXPECT_EQ(out[47], uint8_t(0));
  EXPECT_EQ(out[646], uint8_t(599));
}

TEST(DebugSignal, WriterFlipsUntilAReaderHoldsTheFront) {
  DebugSignalBuffer signal;
  AudioBuffer block;
  block.Resize(2, 4)[0] = 1.0f;
  signal.Write(block);
  EXPECT_EQ(signal.BackIndex(), 1);
  AudioBuffer* front = signal.AcquireFront();
  EXPECT_EQ(front->GetSample(0, 0), 1.0f);
  block.SetSample(0, 0, 2.0f);
  signal.Write(block);
  signal.Write(block);
  EXPECT_EQ(signal.BackIndex(), 1);  // no flip while held
  EXPECT_EQ(front->GetSample(0, 0), 1.0f);
  signal.ReleaseFront();
  signal.Write(block);
  EXPECT_EQ(signal.AcquireFront()->GetSample(0, 0), 2.0f);
}

}  // namespace
