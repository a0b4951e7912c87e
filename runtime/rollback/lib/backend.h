// The contract shared by every rollback back end: result codes, the player
// record, session events and statistics, and the operations the session handle
// forwards. An operation a back end does not offer returns kResultUnsupported
// and changes nothing.
#pragma once

#include <cstdint>

namespace Rollback {

// Zero is success and every other value a refusal or failure. The general failure is negative and
// the others are positive, so a caller must compare with kResultOk, not test the sign.
enum ResultCode : int32_t {
  kResultOk = 0,
  kResultNoSession = 1,
  kResultBadPlayer = 3,
  kResultPredictionBarrier = 4,
  kResultUnsupported = 5,
  kResultSynchronizing = 6,
  kResultInRollback = 7,
  kResultPlayerDisconnected = 9,
  kResultTooManySpectators = 10,
  kResultInvalidRequest = 11,
  kResultSyncOnFrameFailed = 12,
  kResultBadToken = 13,
  kResultPrefsTooLong = 14,
  kResultFailure = -1,
};

// These three limits size the arrays inside SessionEvent, so raising one can enlarge every event.
// A text includes its zero byte: 256 bytes hold at most 255 characters.
constexpr int32_t kMaxPrefsBytes = 800;
constexpr int32_t kEventTextBytes = 256;
constexpr int32_t kChatTextBytes = 128;

enum EventCode : int32_t {
  kEventConnected = 1000,
  kEventSynchronizing = 1001,
  kEventSynchronized = 1002,
  kEventRunning = 1003,
  kEventDisconnected = 1004,
  kEventTimeSync = 1005,
  kEventInterrupted = 1006,
  kEventResumed = 1007,
  kEventGameFull = 1008,
  kEventPlayerAssigned = 1009,
  kEventVersionUnsupported = 1010,
  kEventProtocolUnsupported = 1011,
  kEventGameEnded = 1012,
  kEventChat = 1013,
  kEventPreferences = 1014,
  kEventLatencyTooHigh = 1015,
  kEventPlayerJoined = 1016,
};

enum PlayerType : int32_t { kPlayerLocal = 0, kPlayerRemote = 1, kPlayerSpectator = 2 };

struct BackendPlayer {
  int32_t type = kPlayerLocal;
  int32_t playerNumber = 1;  // counting from 1
  uint32_t ip = 0;
  uint16_t port = 0;
};

// One event with the payload of its code; texts end in a zero byte.
struct SessionEvent {
  // Selects the member of u to read. Code that makes an event must set both together, since
  // nothing else records which payload is present.
  int32_t code = 0;
  // The payloads share storage, so an event is as large as its biggest one: prefs, with two 4-byte
  // integers and 800 data bytes, takes 808.
  union {
    struct { int32_t player; } connected, synchronized, disconnected, resumed;
    struct { int32_t player, count, total; } synchronizing;
    struct { int32_t framesAhead; } timeSync;
    struct { int32_t player, msLeft; } interrupted;
    struct { int32_t localPlayer, numPlayers, joinFrame; } assigned;
    struct { uint8_t byte; char text[kEventTextBytes]; } protocol;
    struct { char text[kEventTextBytes]; } ended;
    struct { int32_t from, to; char text[kChatTextBytes]; } chat;
    struct { int32_t player, length; uint8_t data[kMaxPrefsBytes]; } prefs;
    struct { int32_t player, frame; } joined;
  } u = {};
};

struct NetworkStats {
  int32_t pendingOutput = 0;
  int32_t unused = 0;
  int32_t roundTripMs = 0;
  int32_t kbpsSent = 0;
  int32_t localFrameAdvantage = 0;
};

// Unlike the records around it, this one has no default values, so its maker must set all five
// fields before they are read.
struct RemotePlayerStats {
  int32_t player, localFrameAdvantage, roundTripMs, frameRate, frameDelay;
};

struct SessionStats {
  int32_t kbpsSent = 0, kbpsReceived = 0, packetsSent = 0, packetsReceived = 0;
  int32_t frameRate = 0;
  int32_t rolledBackFrames = 0;
  int32_t localFrameDelay = 0;
  int32_t timeSyncFrames = 0;
  int32_t rejectedInputs = 0;
  int32_t relayRoundTripMs = 0;
  int32_t localPlayer = -1;
  int32_t remoteCount = 0;
  int32_t handleOwned[2] = {0, 0};  // kept by the session handle
  // Null until set. The struct has no destructor and frees nothing, and a copy of the record
  // points at the same entries, so their owner must keep them alive while any copy is in use.
  RemotePlayerStats* remotes = nullptr;
};

// The pure virtual operations are the ones a back end must supply to run the basic cycle of
// polling, adding players, exchanging inputs and advancing. The others have defaults, so a new
// back end overrides just what it offers.
class Backend {
 public:
  // Virtual so that deleting through a Backend pointer also runs the destructor of the concrete
  // back end.
  virtual ~Backend() = default;
  virtual int32_t Poll() = 0;
  virtual int32_t AddPlayer(const BackendPlayer& player, int32_t* handle) = 0;
  virtual int32_t AddLocalInput(int32_t handle, const uint8_t* bytes, int32_t size) = 0;
  virtual int32_t SyncInput(uint8_t* buffer, int32_t size, int32_t* disconnectFlags) = 0;
  virtual int32_t AdvanceFrame() = 0;
  virtual int32_t DisconnectPlayer(int32_t) { return kResultUnsupported; }
  virtual int32_t GetNetworkStats(NetworkStats*, int32_t) { return kResultUnsupported; }
  virtual int32_t SetFrameDelay(int32_t) { return kResultUnsupported; }
  virtual int32_t SetDisconnectTimeout(int32_t) { return kResultUnsupported; }
  virtual int32_t SetDisconnectNotifyStart(int32_t) { return kResultUnsupported; }
  virtual int32_t SetIntOption(int32_t, int32_t) { return kResultUnsupported; }
  virtual int32_t UseRandomInput(bool) { return kResultUnsupported; }
  virtual int32_t SyncOnFrame(bool) { return kResultUnsupported; }
  virtual int32_t StartGame() { return kResultUnsupported; }
  virtual int32_t Chat(const char*, int32_t) { return kResultUnsupported; }
  virtual int32_t SetPlayerPrefs(const uint8_t*, int32_t) { return kResultUnsupported; }
  virtual int32_t SetPlayerPrefsFor(const uint8_t*, int32_t, int32_t) { return kResultUnsupported; }
  virtual int32_t SetUserToken(const char*) { return kResultUnsupported; }
  virtual int32_t SetExtraNetworkLatency(int32_t) { return kResultUnsupported; }
  // Has no default although it stands among operations that do, so each concrete back end must
  // define it.
  virtual int32_t GetConfirmedFrame() = 0;
  // Returns no code, so a caller cannot tell that nothing was filled in: with this default the
  // record keeps the values it had before the call.
  virtual void GetSessionStats(SessionStats*) {}
};

// Events echoed locally by the back ends without a network.
SessionEvent MakeChatEvent(int32_t from, int32_t to, const char* text);
// The event has room for kMaxPrefsBytes of data, so a longer length cannot be carried whole.
SessionEvent MakePrefsEvent(int32_t player, const uint8_t* data, int32_t length);
SessionEvent MakeEvent(int32_t code);

}  // namespace Rollback
