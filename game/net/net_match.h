// The in-match dispatcher's table and the handlers it runs: each reads its own
// message's fields from the receive buffer (read position after the id).
#pragma once

#include "game/net/net.h"

namespace game {

// How a handler ended: it ran to its end, it left early (the script's exit),
// or it ended this step's message processing (a room change).
enum class MatchResult { kFinished, kLeft, kStop };
using MatchHandler = MatchResult (*)(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

constexpr int kMatchCases = 61;
// The case of a message id, or -1 when the id has none.
int MatchCaseOf(const kwl::Value& id);
// The id of case k, or -1 outside the table.
int MatchCaseId(int k);

// Handlers of this folder: the other players' palettes (131, 132).
MatchResult OnPlayerPalette(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnPetPalette(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// A player caught cheating (138) and the local player's teleport (43).
MatchResult OnCheatDetected(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnTeleport(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The local player's escape, confirmed by the server (122).
MatchResult OnEscapeConfirmed(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The exit ring opened or switched (29) and a player gone through it (30).
MatchResult OnExitRing(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnPlayerEscaped(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Damage and death: a hit on the local player (41), the countdown over a dead
// player (36), the dead local player rising as a demon or staying dead (37).
MatchResult OnPlayerHurt(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnDeadTimer(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnDeathOutcome(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// A survivor's spring shown to the killer (96) and a stomp ball's hit shaking
// the view of the player it landed on (107).
MatchResult OnSpringEcho(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnStompShake(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The local player credited with an event another client saw (88).
MatchResult OnPlayerCredit(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Another player's quick effect, replayed here (125).
MatchResult OnQuickEffect(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Another player's sound, played on that player's puppet (108).
MatchResult OnNetSound(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The Marijuna map's server-driven objects: crystals (78) and the judger (77).
MatchResult OnStageActivation(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnStageState(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

// Revivals, heals and shards: the local player revived (116) and credited for
// a revival (115), a revival indicator shown (114), a heal of the local player
// (111) and its sparkle (112), a player's shards cleared (35).
MatchResult OnLocalRevived(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnReviveCredit(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnRevivalShow(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnHealPlayer(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnHealParticle(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnShardsReset(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The exeller's clones placed and used (69).
MatchResult OnExellerClone(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The tails projectile made or broken by the server (44), and its position
// streamed on the unreliable channel (44 kind 1; flag is the message's flag byte).
MatchResult OnTailsProjectile(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
void MoveTailsProjectile(const kwl::Value& buffer, const kwl::Value& flag);

// The timed stage hazards: stalactites (72), the doll (70), crystal passages
// (73), lanterns (74), acid clouds (68) and the electrified water (67).
MatchResult OnDollHaunt(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnCrystalPassage(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnLanternLit(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnAcidCloud(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnWaterLightning(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// The moving spikes' frame (56) and Ravine Mist's roaming enemy (47).
MatchResult OnSpikesFrame(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnRmzEnemy(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

// exetior's stomp: the first pair of stomp balls (84).
MatchResult OnStompBalls(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game

#define GAME_NET_MATCH_SCRIPT(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
GAME_NET_MATCH_SCRIPT(kwl_Script_net_state_game);
GAME_NET_MATCH_SCRIPT(kwl_Script_net_send_palette);
#undef GAME_NET_MATCH_SCRIPT
