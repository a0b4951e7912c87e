// The per-run secret a debugger presents once the link's handshake is done.
// The handshake's proof is the same for every game, so any process on this
// machine could attach with it alone and, through watches, read the
// environment, write in the save area or end the game. The token is drawn when
// the link starts listening and left in a file only this user can read, named
// after the link's port, where our debugger client looks for it. The client
// sends it in a log-in packet {0xBE11C0DE, 44, 80, kDebugCmdLogIn, 64 hex
// characters}; until it has, the link acts on nothing the client sends.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kDebugCmdLogIn = 64;
constexpr int32_t kDebugTokenChars = 64;  // 32 random bytes in hex

// The token file of the link on `port` for this user: in $XDG_RUNTIME_DIR, or
// /tmp without it, "orvolith-debugger-UID-PORT.token".
std::string DebugToken_Path(int32_t port);
// Draws a new token and writes its file (mode 0600, replacing one of ours left
// by an earlier run). False when the file cannot be written; the token holds
// all the same.
bool DebugToken_Create(int32_t port);
// The current token ("" before the first Create).
const std::string& DebugToken_Current();
// Whether a log-in packet carries the current token.
bool DebugToken_Matches(const uint8_t* packet, int32_t length);
// Removes the file Create wrote and forgets the token.
void DebugToken_Remove();
// The token in the port's file (the client's side); false with the reason.
bool DebugToken_Read(int32_t port, std::string* token, std::string* error);
