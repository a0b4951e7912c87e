// Everything the rollback library needs of the game goes through one listener
// handed to the back end when a session starts. Byte blocks handed out by the
// listener (states, id lists, AllocateBuffer blocks) belong to the caller, who
// gives them back through FreeBuffer. The id list beside a state is int32
// {count, ids[count]}, 4 * count + 4 bytes.
#pragma once

#include <cstdint>

namespace Rollback {

struct SessionEvent;

class SessionListener {
 public:
  virtual bool SaveGameState(uint8_t** state, int32_t* length, uint8_t** ids, int32_t* idsSize) = 0;
  virtual bool CompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) = 0;
  // ids may be null (a state received from elsewhere).
  virtual bool LoadGameState(const uint8_t* state, int32_t length, const uint8_t* ids, int32_t idsSize) = 0;
  virtual bool DecompressState(const uint8_t* bytes, uint32_t length, uint8_t** out, uint32_t* outLength) = 0;
  virtual void LogGameState(const char* name, const uint8_t* state, int32_t length) = 0;
  virtual bool DiffGameStates(const uint8_t* a, int32_t lengthA, const uint8_t* b, int32_t lengthB) = 0;
  virtual uint8_t* AllocateBuffer(uint32_t size) = 0;
  virtual void FreeBuffer(uint8_t* block) = 0;
  // Runs one game frame (input sync, the frame, the back end's AdvanceFrame).
  virtual bool AdvanceFrame() = 0;
  virtual bool OnEvent(const SessionEvent& event) = 0;
  virtual bool CheckPlayersReady() = 0;
  virtual ~SessionListener() = default;
};

}  // namespace Rollback
