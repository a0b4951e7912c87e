// The per-run secret that lets a debugger in. The link's handshake is the same
// for every game, so any process on this machine could attach with it alone
// and, through watches, read the environment, write in the save area or end
// the game. The token is drawn when the link starts listening and left in a
// file only this user can reach: in $XDG_RUNTIME_DIR when that is a directory
// of this user's that nobody else may enter, else in a directory made for it
// in the user's cache directory, ${XDG_CACHE_HOME:-$HOME/.cache}/orvolith-debugger
// (mode 0700, its owner and mode checked), where no other user can make one
// first. It is never printed.
//
// The token itself never travels. Past the handshake the two ends prove to
// each other that they hold it, each with a keyed hash (HMAC-SHA-256 under the
// token) of both ends' fresh nonces and of the connection's two endpoints as
// that end sees them, so a program that answers in the game's place, or passes
// the bytes on to the game, cannot make either proof:
//   debugger -> game  {0xBE11C0DE, 44, 48, kDebugCmdLogIn, debugger nonce (32)}
//   game -> debugger  {0xBE11C0DE, 76, kDebugCmdLogIn, game nonce (32), game proof (32)}
//   debugger -> game  {0xBE11C0DE, 44, 48, kDebugCmdLogInProof, debugger proof (32)}
// The debugger checks the game's proof before it makes its own. Until the
// game has checked the debugger's proof it acts on nothing the client sends.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string>

constexpr uint32_t kDebugCmdLogIn = 64;
constexpr uint32_t kDebugCmdLogInProof = 65;
constexpr int32_t kDebugTokenChars = 64;  // 32 random bytes in hex
constexpr int32_t kDebugNonceBytes = 32;
constexpr int32_t kDebugProofBytes = 32;
constexpr int32_t kDebugLogInPacketSize = 16 + 32;         // either request
constexpr int32_t kDebugLogInAnswerSize = 12 + 32 + 32;    // the game's answer

using DebugNonce = std::array<uint8_t, kDebugNonceBytes>;
using DebugProof = std::array<uint8_t, kDebugProofBytes>;
// One end of a connection: its address as IPv6 (IPv4 mapped) and its port,
// network order: 18 bytes.
using DebugEndpoint = std::array<uint8_t, 18>;

// The directory the token files go in (made when missing); false with the
// reason when no directory of this user's alone can be had.
bool DebugToken_Directory(std::string* dir, std::string* error);
// The token file of the link on `port` in that directory:
// "orvolith-debugger-UID-PORT.token"; empty when there is no such directory.
std::string DebugToken_Path(int32_t port);
// Draws a new token and writes its file (mode 0600, replacing one left by an
// earlier run). False with the reason when the file cannot be written; the
// token holds all the same, but no debugger can read it.
bool DebugToken_Create(int32_t port, std::string* error);
// The current token ("" before the first Create).
const std::string& DebugToken_Current();
// Removes the file Create wrote and forgets the token.
void DebugToken_Remove();
// The token in the port's file (the client's side); false with the reason,
// also for a file that is not this user's own or that others may read.
bool DebugToken_Read(int32_t port, std::string* token, std::string* error);

// Fresh random bytes; false when the system gives none.
bool DebugToken_Nonce(DebugNonce* nonce);
// The endpoint of an address (IPv4 or IPv6); zero for another family.
DebugEndpoint DebugToken_Endpoint(const sockaddr_storage& address);
// The proofs: the game's and the debugger's, over the nonces and the
// debugger's and the game's endpoints.
DebugProof DebugToken_GameProof(const std::string& token, const DebugNonce& debugger, const DebugNonce& game,
                                const DebugEndpoint& debuggerEnd, const DebugEndpoint& gameEnd);
DebugProof DebugToken_DebuggerProof(const std::string& token, const DebugNonce& debugger, const DebugNonce& game,
                                    const DebugEndpoint& debuggerEnd, const DebugEndpoint& gameEnd);
// Compares in full whatever differs, so the time taken tells nothing.
bool DebugToken_SameProof(const uint8_t* a, const uint8_t* b);
