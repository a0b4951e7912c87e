// The reference bunnymark through the runtime: N instances of one object whose
// sprite is the shared 32 x 32 picture, moved by their Step code and drawn by
// the room's own draw pass (default drawing, no hand batching), frames run
// through Run_Frame with pacing off. The plain C++ peer (`cpp_bunny`,
// batch@4096) runs the same scene as a child process in the same run; the
// ratio is our frame time over its frame time at N = 1,000, 10,000, 50,000.
// Each side runs three times, alternating; the frame times are each side's best
// run (a loaded machine only ever slows a run down) and the ratios the min,
// median and max of the runs' own ratios. The last column is the runtime with the
// application surface off (the room drawn straight to the back buffer, as the
// peer draws), which shows what the surface's full-window pass costs.
//   bench_bunnymark [N ...]   (needs an X display; the peer needs SDL2)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiled_runner.h"
#include "gl_window.h"
#include "runtime/gfx/vertex_stream.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/views.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/value/instance.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kWarmup = 30, kFrames = 150, kRuns = 3;
constexpr float kSize = 32, kMaxX = kWidth - kSize, kMaxY = kHeight - kSize, kGravity = 0.5f;

// The peer's generator (xorshift32 to [0, 1)), so both scenes start alike.
struct Rng {
  uint32_t s;
  double next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s >> 8) * (1.0 / 16777216.0);
  }
};

struct Velocity {
  float vx, vy;
};
std::vector<Velocity> g_velocity;  // by instance, in creation order
int32_t g_firstId = 0;
Rng g_rng{12345};
// The most stream buffers one run made in its measured frames (steady drawing should make none).
int64_t g_streamBuffersMade = 0;

void kwl_Object_bunny_Step_0(CInstance* self, CInstance*) {
  Velocity& v = g_velocity[size_t(self->i_id - g_firstId)];
  float x = self->i_x + v.vx, y = self->i_y + v.vy;
  v.vy += kGravity;
  if (x > kMaxX) {
    v.vx = -v.vx;
    x = kMaxX;
  } else if (x < 0) {
    v.vx = -v.vx;
    x = 0;
  }
  if (y > kMaxY) {
    v.vy *= -0.85f;
    y = kMaxY;
    if (g_rng.next() > 0.5) v.vy -= float(g_rng.next() * 6);
  } else if (y < 0) {
    v.vy = 0;
    y = 0;
  }
  self->SetPosition(x, y);
}

ScriptTableRow g_Table[] = {KwlRow("kwl_Object_bunny_Step_0", kwl_Object_bunny_Step_0, nullptr)};
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 1, nullptr, nullptr, g_Table, nullptr};

// Milliseconds per measured frame of the runtime's scene.
double RuntimeFrameMs(const orvbuild::Image& picture, int n, bool applicationSurface) {
  orvbuild::GameFileBuilder b;
  b.header().project = "Bunnymark";
  b.header().window_width = kWidth;
  b.header().window_height = kHeight;
  b.add_code("kwl_Object_bunny_Step_0");
  orvbuild::Sprite& s = b.add_sprite(0, "spr_bunny", picture.width, picture.height);
  s.frames.push_back(picture);
  orvbuild::Object& o = b.add_object(0, "bunny");
  o.sprite = 0;
  o.on(gamedata::EV_STEP, 0, 0);
  b.add_room(0, "arena", kWidth, kHeight);
  LoadedGame game;
  // Each run's game is prepared as the runner prepares one: the texture filter
  // comes from the game's settings, not from what the last run's end left.
  if (!game.Load(b.build())) return -1;
  Game_Prepare();
  if (!game.Start()) return -1;
  g_ApplicationSurfaceEnabled = applicationSurface;
  g_rng = Rng{12345};
  g_velocity.clear();
  for (int i = 0; i < n; ++i) {
    const float x = float(g_rng.next() * kMaxX), y = float(g_rng.next() * kMaxY * 0.5);
    g_velocity.push_back({float(g_rng.next() * 10 - 5), float(g_rng.next() * 10 - 5)});
    CInstance* in = Instance_CreateDepth(0, 0, nullptr, nullptr, x, y);
    if (i == 0) g_firstId = in->i_id;
  }
  for (int f = 0; f < kWarmup; ++f) Run_Frame();
  const int64_t made = Graphics::StreamBuffersMade();
  const auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) Run_Frame();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  g_streamBuffersMade = std::max(g_streamBuffersMade, Graphics::StreamBuffersMade() - made);
  game.Unload();
  g_ApplicationSurfaceEnabled = true;
  g_FirstRoomStarted = false;
  g_NewRoom = ROOM_PENDING_NONE;
  return ms / kFrames;
}

// The peer's mean frame time from its BMRESULT line; -1 when it could not run.
double PeerFrameMs(int n) {
  const std::string command = std::string("BM_MODE=batch@4096 BM_N=") + std::to_string(n) +
                              " BM_WARMUP=" + std::to_string(kWarmup) + " BM_FRAMES=" + std::to_string(kFrames) +
                              " BM_SPRITE='" ORV_PERF_DIR "/sprite32.png' '" ORV_CPP_BUNNY "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char line[1024];
  double fps = -1;
  while (std::fgets(line, sizeof line, p) != nullptr) {
    const char* at = std::strstr(line, " fps=");
    if (std::strncmp(line, "BMRESULT", 8) == 0 && at != nullptr) fps = std::atof(at + 5);
  }
  pclose(p);
  return fps > 0 ? 1000.0 / fps : -1;
}

// "min/median/max" of the runs' ratios.
std::string Spread(std::vector<double> v) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f/%.2f/%.2fx", v.front(), v[v.size() / 2], v.back());
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000, 50000};
  orvbuild::Image picture;
  std::string error;
  if (!orvbuild::LoadPngFile(ORV_PERF_DIR "/sprite32.png", picture, error)) {
    std::printf("bunnymark: %s\n", error.c_str());
    return 1;
  }
  const int opened = bench::OpenWindowDevice("bunnymark", kWidth, kHeight);
  if (opened >= 0) return opened;
  bench::PrepareCompiledRunner(&kModule);
  std::printf("%10s %14s %14s %22s %18s %22s\n", "bunnies", "runtime ms", "cpp_bunny ms", "ratio min/med/max",
              "no app surface ms", "ratio min/med/max");
  for (int n : counts) {
    std::vector<double> ours, peer, bare, ratio, bareRatio;
    for (int run = 0; run < kRuns; ++run) {
      const double a = RuntimeFrameMs(picture, n, true), p = PeerFrameMs(n), c = RuntimeFrameMs(picture, n, false);
      if (a > 0) ours.push_back(a);
      if (c > 0) bare.push_back(c);
      if (p <= 0) continue;
      peer.push_back(p);
      // Each run's ratio pairs the two sides run back to back, so both met
      // about the same load.
      if (a > 0) ratio.push_back(a / p);
      if (c > 0) bareRatio.push_back(c / p);
    }
    const auto best = [](const std::vector<double>& v) { return v.empty() ? -1.0 : *std::min_element(v.begin(), v.end()); };
    if (!peer.empty()) {
      std::printf("%10d %14.3f %14.3f %22s %18.3f %22s\n", n, best(ours), best(peer), Spread(ratio).c_str(), best(bare),
                  Spread(bareRatio).c_str());
    } else {
      std::printf("%10d %14.3f %14s %22s %18.3f %22s\n", n, best(ours), "(no peer)", "-", best(bare), "-");
    }
    std::fflush(stdout);
  }
  std::printf("vertex stream: at most %lld buffers made in a run's measured frames, ring of %zu KiB at the end\n",
              static_cast<long long>(g_streamBuffersMade), Graphics::StreamBufferBytes() >> 10);
  return 0;
}
