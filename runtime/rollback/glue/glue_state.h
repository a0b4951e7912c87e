// What the engine side of a rollback game keeps for the whole process: the
// session, the game's flags and counters, the options the define/use builtins
// store, the players and their preferences, and the input definition and
// buffers. One instance; Rollback_ResetGameState returns the per-game fields
// to their start values and leaves the options, the player object and the
// input definition to the next game.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/platform/random.h"

struct RValue;
class QkObjectBase;

namespace Rollback {

class RollbackSession;

enum SessionKind : int32_t { kKindSinglePlayer = 0, kKindSyncTest = 1, kKindOnline = 2, kKindNone = 3 };

struct PlayerInfo {
  std::string name;
  std::string avatarUrl;
  int32_t avatarSprite = -1;
  std::string status;
  bool guest = false;
  std::string userId;
};

// One value in the saved-state encoding; at most 800 bytes.
struct PlayerPrefs {
  bool present = false;
  std::vector<uint8_t> data;
};

struct InputDefinitionEntry {
  std::string label;
  int32_t keyCode;
};

struct GlueState {
  RollbackSession* session = nullptr;
  int32_t kind = kKindNone;
  int32_t numPlayers = 0;
  int32_t localPlayer = -1;
  int64_t currentFrame = 0;
  int64_t eventId = 0;
  QkObjectBase* eventParam = nullptr;
  int64_t idleDeadline = 0;
  bool playersNeedCreating = true;
  bool startEventSent = false;
  bool created = false;
  bool ended = false;
  bool connected = false;
  bool running = false;
  bool joinedLate = false;
  int32_t seed = 0;
  // Options kept across games.
  int32_t inputFrameDelay = -1;
  int32_t extraNetworkLatency = 0;
  bool displayEvents = true;
  bool useRandomInput = true;
  bool manualStart = false;
  bool lateJoinAllowed = false;
  bool usePlayerPrefs = false;
  RandomState simulationRandom = {};
  std::string apiHost = "api.corvantis.example";

  // Players (kept: object and layer).
  int32_t playerObject = -1;
  std::string playerLayer;
  std::map<int32_t, int32_t> playerInstances;  // player -> instance id, -1 until made
  std::map<int32_t, PlayerInfo> players;
  PlayerPrefs defaultPrefs;
  std::map<int32_t, PlayerPrefs> playerPrefs;

  // Inputs (the definition is kept).
  std::vector<InputDefinitionEntry> inputDefinition;
  int32_t bytesPerPlayer = 0;
  std::unordered_map<int32_t, std::vector<InputDefinitionEntry>> mockInputs;
  int32_t bufferPlayers = 0;
  std::vector<uint8_t> localInput;
  std::vector<std::vector<uint8_t>> currentInputs, previousInputs;
  std::vector<uint8_t> thisFrameInputs;
  // Every player's input bytes of the previous frame, player 0 first: the
  // input block of every saved state.
  std::vector<uint8_t> lastFrameInputs;

  // Runs one simulation frame during re-simulation; false when none was run.
  bool (*advanceFrame)() = nullptr;
  // Size and instance count of the last saved instance section.
  int32_t lastSectionBytes = 0;
  int32_t lastSectionInstances = 0;
};

extern GlueState g_Glue;

}  // namespace Rollback
