// A rollback runner of a small test game, started by the rollback tests as a
// process of its own: one player of a peer-to-peer game through the relay, or
// a spectator watching a player directly. It runs the engine's own tick, saved
// states and listener, feeds pseudo-random keys as its player's input, and
// prints one line per confirmed frame, "frame F checksum C", with the checksum
// of the saved state of that frame, so that the tests can compare the game on
// every machine frame by frame.
//
//   peer --relay HOST:PORT --tag N --players N --frames N [--seed N]
//        [--leave-at FRAME] [--disconnect-timeout MS] [--notify MS] [--spectator-port P]
//        [--timeout-after-leave MS] [--start-timeout MS] [--damaged-states N] [--vanish-before-start]
//   peer --spectate HOST:PORT --port P --players N --frames N
//
// Other lines: "port P" (this machine's UDP port), "assigned L N J", "running",
// "disconnected P", "done F", and "ended at frame F" (exit status 4) when the
// session ended the game. The engine's console goes to standard error.
// --damaged-states N: the next N game states handed to this machine do not
// decompress, as if damaged on the way.
// --vanish-before-start: this machine never asks for the start; two seconds
// after it is synchronised with every other player it goes without a word
// ("vanishing before the start"), its seat still taken.
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/audio/audio.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/random.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/rollback/glue/rollback_input.h"
#include "runtime/rollback/glue/rollback_players.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/lib/checksum.h"
#include "runtime/rollback/lib/network/address.h"
#include "runtime/rollback/lib/peer2peer_backend.h"
#include "runtime/rollback/lib/spectator_backend.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/frame.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "runtime/value/instance.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

using Rollback::g_Glue;

constexpr int32_t kFirstMoverId = 100001;
constexpr int32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40, kKeySpace = 32;

struct Options {
  std::string relay, spectate;
  uint32_t tag = 1;
  int32_t players = 2;
  int32_t frames = 300;
  uint32_t seed = 1;
  int32_t leaveAt = -1;
  int32_t disconnectTimeout = 5000;
  // Once a player has left, the others' time-out (0: unchanged): a short one
  // finds the leaver soon, a long one keeps a newcomer that a loaded machine
  // starts slowly.
  int32_t timeoutAfterLeave = 0;
  // Until the game runs, the time-out (0: --disconnect-timeout): a long one
  // keeps a peer that a loaded machine synchronises slowly.
  int32_t startTimeout = 0;
  int32_t notify = 750;
  int32_t spectatorPort = 0;
  int32_t port = 0;
  int32_t timeoutSeconds = 120;
  int32_t damagedStates = 0;
  bool vanishBeforeStart = false;
};

// The engine's listener, but the states handed to this machine may arrive damaged.
class DamagingListener : public Rollback::KwSessionListener {
 public:
  int32_t damaged = 0;
  bool DecompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) override {
    if (damaged > 0) {
      damaged--;
      return false;
    }
    return KwSessionListener::DecompressState(bytes, length, out, outLength);
  }
};

// The movers' Step: each moves by its player's arrow keys and draws from the
// simulation's random numbers. Nothing moves before the game runs. Which
// player a mover follows is kept in the mover ("slot"): a machine that joins
// late makes the movers of the state it receives with ids of its own.
void MoverStep(CInstance* self, CInstance*) {
  if (g_RollbackReadOnly > 0) return;
  RValue* slotValue = self->FindMember("slot");
  if (slotValue == nullptr) {
    self->AddRealMember("slot", self->i_id - kFirstMoverId, 0);
    slotValue = self->FindMember("slot");
  }
  const int32_t slot = static_cast<int32_t>(slotValue->real);
  if (slot < 0 || slot >= static_cast<int32_t>(g_Glue.currentInputs.size())) return;
  const std::vector<uint8_t>& input = g_Glue.currentInputs[size_t(slot)];
  const uint8_t bits = input.empty() ? 0 : input[0];
  // Bits by ascending key code: space, left, up, right, down.
  self->i_x += float(((bits >> 3) & 1) - ((bits >> 1) & 1));
  self->i_y += float(((bits >> 4) & 1) - ((bits >> 2) & 1));
  RValue* score = self->GetOrAddMember("score");
  const double roll = double(Random_NextBelow(1000));
  score->real = std::fmod(score->real * 31 + roll + (bits & 1) * 7, 1e9);
}

const CompiledCodeModule* Module() {
  static ScriptTableRow rows[] = {KwlRow("kwl_Object_obj_mover_Step_0", MoverStep, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 1, nullptr, nullptr, rows, nullptr};
  return &module;
}

std::vector<uint8_t> BuildGame() {
  orvbuild::GameFileBuilder b;
  b.header().project = "RollbackPeer";
  const int step = b.add_code("kwl_Object_obj_mover_Step_0");
  orvbuild::Object& mover = b.add_object(0, "obj_mover");
  mover.managed = true;
  mover.on(gamedata::EV_STEP, 0, step);
  orvbuild::Room& room = b.add_room(0, "room_arena", 320, 240);
  for (int i = 0; i < 4; i++) room.place(0, 40 + 60 * i, 120);
  return b.build();
}

// Keys held change every few frames, drawn from the seed.
void PressKeys(uint32_t* state) {
  *state = *state * 1103515245u + 12345u;
  const uint32_t pick = *state >> 16;
  const int32_t keys[] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeySpace};
  for (int i = 0; i < 5; i++) {
    if ((pick >> i) & 1) {
      IO_KeyDownCode(keys[i]);
    } else {
      IO_KeyUpCode(keys[i]);
    }
  }
}

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--vanish-before-start") {
      o->vanishBeforeStart = true;
      i--;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[i + 1];
    if (name == "--relay") o->relay = value;
    else if (name == "--spectate") o->spectate = value;
    else if (name == "--tag") o->tag = uint32_t(std::strtoul(value, nullptr, 10));
    else if (name == "--players") o->players = std::atoi(value);
    else if (name == "--frames") o->frames = std::atoi(value);
    else if (name == "--seed") o->seed = uint32_t(std::strtoul(value, nullptr, 10));
    else if (name == "--leave-at") o->leaveAt = std::atoi(value);
    else if (name == "--disconnect-timeout") o->disconnectTimeout = std::atoi(value);
    else if (name == "--timeout-after-leave") o->timeoutAfterLeave = std::atoi(value);
    else if (name == "--start-timeout") o->startTimeout = std::atoi(value);
    else if (name == "--notify") o->notify = std::atoi(value);
    else if (name == "--spectator-port") o->spectatorPort = std::atoi(value);
    else if (name == "--port") o->port = std::atoi(value);
    else if (name == "--timeout") o->timeoutSeconds = std::atoi(value);
    else if (name == "--damaged-states") o->damagedStates = std::atoi(value);
    else return false;
  }
  return !o->relay.empty() || !o->spectate.empty();
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

// The checksum a player saved for frame f, as the spectator makes it: the
// listener's state written with the simulation's random numbers in place.
uint32_t StateChecksum() {
  RandomState outside;
  Random_SaveState(&outside);
  Random_RestoreState(&g_Glue.simulationRandom);
  uint8_t* state = nullptr;
  uint8_t* ids = nullptr;
  int32_t length = 0, idsSize = 0;
  Rollback::Rollback_Listener()->SaveGameState(&state, &length, &ids, &idsSize);
  Random_RestoreState(&outside);
  const uint32_t checksum = Rollback::Fletcher32(state, size_t(length));
  Rollback::Rollback_Listener()->FreeBuffer(state);
  Rollback::Rollback_Listener()->FreeBuffer(ids);
  return checksum;
}

class Runner {
 public:
  explicit Runner(const Options& o) : o_(o), keys_(o.seed * 2654435761u + 1) {}

  bool Start() {
    g_CommandLine.headless = true;
    g_NoAudio = true;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    CompiledCode_SetModule(Module());
    if (!game_.Load(BuildGame()) || !game_.Start()) return false;
    g_RunTiming.pacingEnabled = false;
    g_Glue = Rollback::GlueState();
    g_Glue.kind = Rollback::kKindOnline;
    g_Glue.created = true;
    Rollback::Rollback_SetDefaultInputs();
    // What the game service would tell about everybody: the players and the
    // spectator a host may have (the engine waits for their details).
    for (int32_t p : {0, 1, 2, 3, 1000}) Rollback::Rollback_AddPlayerInfo(p, false);
    Rollback::Rollback_SetRollbackMode(true);
    g_Glue.session = new Rollback::RollbackSession();
    if (!o_.spectate.empty()) return StartSpectator();
    uint32_t address = 0;
    uint16_t port = 0;
    if (!Rollback::ParseAddressWithPort(o_.relay, &address, &port)) return false;
    Rollback::PeerToPeerSettings settings;
    settings.inputSize = g_Glue.bytesPerPlayer;
    settings.relayTag = o_.tag;
    settings.relayHost = o_.relay.substr(0, o_.relay.rfind(':'));
    settings.relayPort = port;
    settings.relayValue = uint64_t(o_.players);
    settings.manualStart = o_.vanishBeforeStart;
    listener_.damaged = o_.damagedStates;
    g_Glue.session->StartPeerToPeer(&listener_, settings, "00112233-4455-6677-8899-aabbccddeeff");
    auto* backend = P2P();
    backend->SetIntOption(1, 0);  // checksum reports to the relay
    backend->SetDisconnectTimeout(o_.startTimeout > 0 ? o_.startTimeout : o_.disconnectTimeout);
    backend->SetDisconnectNotifyStart(o_.notify);
    if (o_.spectatorPort > 0) {
      int32_t handle = 0;
      in_addr loopback{};
      loopback.s_addr = htonl(INADDR_LOOPBACK);
      backend->AddPlayer(Rollback::BackendPlayer{Rollback::kPlayerSpectator, 0, loopback.s_addr,
                                                 uint16_t(o_.spectatorPort)},
                         &handle);
    }
    Say("port %u\n", unsigned(backend->LocalPort()));
    Install();
    return true;
  }

  int Run() {
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    auto next = begin;
    for (;;) {
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
      if (Clock::now() > next + std::chrono::milliseconds(100)) next = Clock::now();  // no bursts after a stall
      if (Clock::now() - begin > std::chrono::seconds(o_.timeoutSeconds)) {
        Say("timeout at frame %ld\n", long(g_Glue.currentFrame));
        return 3;
      }
      PressKeys(&keys_);
      const int64_t before = g_Glue.currentFrame;
      const bool ending = g_Glue.ended;
      Rollback::Rollback_Tick(nullptr);
      if (ending) {
        // The tick reset the glue: the session is gone.
        Say("ended at frame %ld\n", long(before));
        return 4;
      }
      Report(before);
      if (o_.vanishBeforeStart && VanishNow()) {
        Say("vanishing before the start\n");
        std::_Exit(0);
      }
      if (o_.leaveAt >= 0 && g_Glue.currentFrame >= o_.leaveAt) {
        Say("leaving at frame %ld\n", long(g_Glue.currentFrame));
        std::_Exit(0);  // as a machine that is switched off: no goodbye
      }
      if (lastPrinted_ >= o_.frames) {
        Say("done %d\n", lastPrinted_);
        Linger();
        return 0;
      }
    }
  }

 private:
  Rollback::Peer2PeerBackend* P2P() const {
    if (g_Glue.session == nullptr) return nullptr;
    return dynamic_cast<Rollback::Peer2PeerBackend*>(g_Glue.session->ActiveBackend());
  }

  // Two seconds after every other player's endpoint here runs: by then the
  // others run theirs with this machine too.
  bool VanishNow() {
    auto* backend = P2P();
    if (backend == nullptr || backend->NumPlayers() == 0) return false;
    for (int32_t p = 0; p < backend->NumPlayers(); p++) {
      if (p != backend->LocalPlayer() && !backend->Endpoint(p).IsRunning()) return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (synchronisedAt_ == std::chrono::steady_clock::time_point{}) synchronisedAt_ = now;
    return now - synchronisedAt_ >= std::chrono::seconds(2);
  }

  void Install() {
    g_Glue.advanceFrame = Rollback::Rollback_AdvanceFrame;
    Run_SetTickOverride(Rollback::Rollback_Tick, nullptr);
  }

  bool StartSpectator() {
    uint32_t address = 0;
    uint16_t port = 0;
    if (!Rollback::ParseAddressWithPort(o_.spectate, &address, &port)) return false;
    Rollback::SpectatorSettings settings;
    settings.localPort = uint16_t(o_.port);
    settings.numPlayers = o_.players;
    settings.inputSize = g_Glue.bytesPerPlayer;
    settings.hostAddress = o_.spectate.substr(0, o_.spectate.rfind(':'));
    settings.hostPort = port;
    g_Glue.session->StartSpectator(Rollback::Rollback_Listener(), settings);
    g_Glue.numPlayers = o_.players;
    Rollback::Rollback_ResizeInputBuffers(o_.players);
    Install();
    return true;
  }

  void Report(int64_t before) {
    if (g_Glue.connected && !assigned_) {
      assigned_ = true;
      Say("assigned %d %d %ld\n", g_Glue.localPlayer, g_Glue.numPlayers,
          long(g_Glue.joinedLate ? g_Glue.currentFrame : -1));
    }
    if (g_Glue.running && !running_) {
      running_ = true;
      Say("running\n");
      if (o_.startTimeout > 0) {
        if (auto* backend = P2P()) backend->SetDisconnectTimeout(o_.disconnectTimeout);
      }
    }
    if (auto* backend = P2P()) {
      for (int32_t p = 0; p < backend->NumPlayers(); p++) {
        if (backend->Status(p).disconnected && !gone_[p]) {
          gone_[p] = true;
          Say("disconnected %d\n", p);
          if (o_.timeoutAfterLeave > 0) backend->SetDisconnectTimeout(o_.timeoutAfterLeave);
        }
      }
      const int32_t confirmed = backend->GetConfirmedFrame();
      for (int32_t f = std::max(lastPrinted_ + 1, 1); f <= confirmed; f++) {
        uint32_t checksum = 0;
        if (backend->SyncState().GetChecksum(f, &checksum)) Say("frame %d checksum %08x\n", f, checksum);
        lastPrinted_ = f;
      }
      return;
    }
    // A spectator simulates only confirmed frames: each one is final.
    if (g_Glue.currentFrame > before) {
      lastPrinted_ = int32_t(g_Glue.currentFrame);
      Say("frame %d checksum %08x\n", lastPrinted_, StateChecksum());
    }
  }

  // Keeps answering a while, so that the others confirm their last frames too.
  void Linger() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      Rollback::Rollback_Tick(nullptr);
    }
  }

  Options o_;
  DamagingListener listener_;
  uint32_t keys_;
  LoadedGame game_;
  bool assigned_ = false, running_ = false;
  bool gone_[4] = {false, false, false, false};
  std::chrono::steady_clock::time_point synchronisedAt_{};
  int32_t lastPrinted_ = 0;
};

// The engine's console, to standard error.
class StderrConsole : public tagIConsole {
 public:
  bool IsAvailable() override { return true; }
  void Output(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "peer: bad arguments\n");
    return 2;
  }
  static StderrConsole console;
  g_Console = &console;
  srand(unsigned(getpid()) ^ unsigned(time(nullptr)));
  Runner runner(options);
  if (!runner.Start()) {
    std::fprintf(stderr, "peer: could not start\n");
    return 1;
  }
  return runner.Run();
}
