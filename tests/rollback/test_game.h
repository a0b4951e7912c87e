// A tiny deterministic game behind a session listener: a few movers steered by
// the players' inputs, a random stream advanced every frame, and a record of
// every listener call. `nondeterministic` makes one value depend on how often
// the frame ran, which a re-simulation exposes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/lib/session_listener.h"

namespace rollback_test {

struct GameState {
  int32_t frame = 0;
  uint32_t random = 12345;
  int32_t x[4] = {0, 0, 0, 0};
  int32_t score = 0;
};

class TestGame : public Rollback::SessionListener {
 public:
  Rollback::Backend* backend = nullptr;
  int32_t numPlayers = 2;
  int32_t inputSize = 1;
  bool nondeterministic = false;

  GameState state;
  int32_t framesRun = 0;  // counts every run, re-runs too
  int32_t advanceCalls = 0;
  int32_t saves = 0, loads = 0, liveBuffers = 0;
  std::vector<std::string> logged;
  int32_t diffs = 0;
  std::vector<Rollback::SessionEvent> events;

  // One frame the way the engine runs it: inputs, simulation, end of frame.
  void RunFrame() {
    uint8_t inputs[8] = {};
    int32_t flags = 0;
    backend->SyncInput(inputs, numPlayers * inputSize, &flags);
    Step(inputs);
    backend->AdvanceFrame();
  }

  void Step(const uint8_t* inputs) {
    framesRun++;
    state.frame++;
    state.random = state.random * 1103515245u + 12345u;
    for (int32_t p = 0; p < numPlayers; p++) {
      if (inputs[p * inputSize] & 1) state.x[p] += 1;
      if (inputs[p * inputSize] & 2) state.x[p] -= 1;
    }
    state.score += static_cast<int32_t>(state.random >> 28);
    if (nondeterministic) state.score += framesRun;
  }

  bool SaveGameState(uint8_t** out, int32_t* length, uint8_t** ids, int32_t* idsSize) override {
    saves++;
    *out = AllocateBuffer(sizeof(GameState));
    memcpy(*out, &state, sizeof state);
    *length = sizeof state;
    *ids = nullptr;
    *idsSize = 0;
    return true;
  }
  bool LoadGameState(const uint8_t* bytes, int32_t length, const uint8_t*, int32_t) override {
    loads++;
    if (length != sizeof state) return false;
    memcpy(&state, bytes, sizeof state);
    return true;
  }
  bool CompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  bool DecompressState(const uint8_t*, uint32_t, uint8_t**, uint32_t*) override { return false; }
  void LogGameState(const char* name, const uint8_t*, int32_t) override { logged.push_back(name); }
  bool DiffGameStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override {
    diffs++;
    return true;
  }
  uint8_t* AllocateBuffer(uint32_t size) override {
    liveBuffers++;
    return new uint8_t[size]();
  }
  void FreeBuffer(uint8_t* block) override {
    if (block == nullptr) return;
    liveBuffers--;
    delete[] block;
  }
  bool AdvanceFrame() override {
    advanceCalls++;
    RunFrame();
    return true;
  }
  bool OnEvent(const Rollback::SessionEvent& event) override {
    events.push_back(event);
    return true;
  }
  bool CheckPlayersReady() override { return true; }
};

}  // namespace rollback_test
