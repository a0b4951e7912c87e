// The engine's session listener: turns the running room into a saved state and
// back, compresses states, logs and compares them for the sync test, and runs
// the frames a back end re-simulates. One instance lives for the process.
//
// A saved state: u64 frame, s32 room index, the instance section, the last
// frame's input block (its size is the glue's input buffer size), the 72-byte
// random generator state. The id list beside it is int32 {count, ids}.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/rollback/lib/session_listener.h"

namespace Rollback {

class KwSessionListener : public SessionListener {
 public:
  bool SaveGameState(uint8_t** state, int32_t* length, uint8_t** ids, int32_t* idsSize) override;
  bool CompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) override;
  bool LoadGameState(const uint8_t* state, int32_t length, const uint8_t* ids, int32_t idsSize) override;
  bool DecompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) override;
  void LogGameState(const char* name, const uint8_t* state, int32_t length) override;
  bool DiffGameStates(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB) override;
  uint8_t* AllocateBuffer(uint32_t size) override;
  void FreeBuffer(uint8_t* block) override;
  bool AdvanceFrame() override;
  bool OnEvent(const SessionEvent& event) override;
  bool CheckPlayersReady() override;

 private:
  // The last state's length, which sizes the next one's block.
  size_t lastLength_ = 0;
};

KwSessionListener* Rollback_Listener();

// Prints the frame, room, instances, input bytes and random state of a state.
void Rollback_LogStateSummary(const uint8_t* state, int32_t length);

// Largest state a peer may make us inflate.
constexpr uint32_t kMaxInflatedState = 256u << 20;

}  // namespace Rollback
