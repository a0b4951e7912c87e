// What the engine side of a rollback game keeps between ticks and the session
// listener reads: the game's frame counter, the combined input buffer of the
// last frame (saved with every state) and the one simulation frame the back
// ends run again after loading a state.
#pragma once

#include <cstdint>
#include <vector>

namespace Rollback {

struct GlueState {
  int64_t currentFrame = 0;
  bool running = false;
  // Every player's input bytes of the frame being simulated, player 0 first.
  std::vector<uint8_t> lastFrameInputs;
  // Runs one simulation frame; false when no frame was run.
  bool (*advanceFrame)() = nullptr;
  // Size and instance count of the last saved instance section.
  int32_t lastSectionBytes = 0;
  int32_t lastSectionInstances = 0;
};

extern GlueState g_Glue;

}  // namespace Rollback
