// The game's message tables as data: for each direction, channel and id, the flag
// the receiver requires and the field layout. The codec compiles the layouts once
// and checks, decodes and encodes every message against them.
//
// Layout language (fields in order, separated by blanks):
//   u8 s8 u16 s16 u32 s32 f16 f32 f64 bool str u64    one field (str: UTF-8 and a zero byte)
//   bytes                                              u8 count, then that many bytes
//   TYPE:name                                          names a field for a later switch
//   TYPE{cases} or name{cases}                         fields chosen by that field's value;
//     cases "1,2: fields; *: fields" (no "*": other values are refused)
//   [fields]                                           may be absent (the message may end here)
//   (fields | fields | ...)                             exactly one of these
#pragma once

#include <cstdint>
#include <span>

namespace quelnet {

enum class Direction : uint8_t { ToServer, ToClient };
enum class Channel : uint8_t { Reliable, Unreliable };
// What the receiver requires of the flag byte. Senders of the server side always
// write 0, which every rule but One accepts.
enum class FlagRule : uint8_t { Zero, One, Any };

struct MessageRow {
  Direction direction;
  Channel channel;
  uint8_t id;
  FlagRule flag;
  const char* name;
  const char* layout;
};

std::span<const MessageRow> MessageRows();

// Message ids the server and the tests name.
namespace msg {
constexpr uint8_t kIdentity = 0, kAdmission = 1, kPlayerJoined = 2, kPlayerLeft = 3, kServerError = 4,
                  kWaitingRoster = 5, kReadyFlag = 6, kVoteResult = 7, kLobbyCountdown = 8, kPickOther = 10,
                  kPickSurvivor = 11, kPickKiller = 12, kMatchStarts = 13, kLobbyMember = 14,
                  kKillerChance = 15, kLobbyEntered = 16, kLobbyRedirect = 21, kSelectTimer = 22,
                  kVoteStarts = 23, kVoteTally = 24, kVoteTimer = 25, kServerReady = 26, kEndKillerWin = 27,
                  kEndSurvivors = 28, kExitRing = 29, kPlayerEscaped = 30, kSendToLobby = 31, kMatchClock = 32,
                  kEndSingleScreen = 33, kPeerPing = 34, kOwnPing = 40, kProjectile = 44, kRingUpdate = 57,
                  kRingCollected = 58, kClone = 69, kTailsProjectile = 81, kProjectileBroke = 82,
                  kStompBalls = 84, kPlaceClone = 86, kUseClone = 87, kPlayerCredit = 88, kRingPieces = 93,
                  kTakeRing = 92, kSpringEcho = 96, kShardMoved = 100, kReady = 104, kPlayerState = 106,
                  kStompShake = 107, kNetSound = 108, kKeepAlive = 109, kRevive = 110, kHealPlayer = 111,
                  kHealParticle = 112, kRevivalProgress = 113, kRevivalShow = 114, kReviveCredit = 115,
                  kLocalRevived = 116, kPickSurvivorRequest = 117, kPickKillerRequest = 118, kVote = 119,
                  kDeathState = 120, kEscape = 121, kEscapeConfirmed = 122, kReturnToLobby = 123,
                  kQuickEffect = 125, kChat = 126, kVoteKick = 127, kOp = 130, kPlayerPalette = 131,
                  kPetPalette = 132, kGotoResults = 133, kResultRecord = 134, kResultsReady = 135,
                  kPlayerStat = 136, kIdentityRequest = 137, kPotatoHolder = 139;
// Stage objects players ask for, and the server's answers.
constexpr uint8_t kEggTrack = 45, kBlackRingSpawn = 46, kBlackRing = 63, kBlackRingHit = 64, kEggTrackRequest = 79,
                  kEggTrackSprung = 80, kBlackRingRequest = 85, kBlackRingTouched = 94;
constexpr uint8_t kCreamRings = 124;
}  // namespace msg

// The protocol number the identity message carries.
constexpr uint16_t kGameProtocol = 1101;

}  // namespace quelnet
