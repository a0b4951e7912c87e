// net_state_game: the reader of every reliable message that reaches the client
// in a match and that net_tcpprocess does not take itself. The id picks a case
// of a fixed table; the case's handler reads its own fields.
#include "game/net/net.h"
#include "game/level/level.h"
#include "game/level/rings.h"
#include "game/net/net_match.h"
#include "game/net/net_match_end.h"
#include "game/stage/fart.h"
#include "game/stage/iceblock.h"
#include "game/stage/kindafair.h"
#include "game/stage/lift.h"
#include "game/stage/limpcity.h"
#include "game/stage/notperfect.h"
#include "game/stage/shard.h"
#include "game/stage/sisi.h"
#include "game/stage/smoke.h"
#include "game/stage/snowball.h"
#include "game/stage/stage.h"
#include "game/stage/volcano.h"

using namespace kwl;

namespace game {

namespace {

constexpr int kServerReady = 26;

const Script net_send_palette("kwl_Script_net_send_palette");

MatchResult ServerReady(const NetClient&, const Value&, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  obj_netclient.isServerReady = true;
  net_send_palette();
  return MatchResult::kFinished;
}

// The id table in search order: case k is entry k.
struct Case {
  int id;
  MatchHandler handler;
};
constexpr Case kCases[] = {
    {138, OnCheatDetected}, {122, OnEscapeConfirmed}, {43, OnTeleport}, {88, OnPlayerCredit}, {73, OnCrystalPassage},
    {74, OnLanternLit},    {72, stage::OnSisi}, {70, OnDollHaunt},  {139, stage::OnPotato}, {69, OnExellerClone},
    {84, OnStompBalls},    {46, stage::OnBlackRingSpawn},  {68, OnAcidCloud},  {100, stage::OnShardMoved},
    {49, stage::OnShardEvent},         {67, OnWaterLightning},  {66, stage::OnVaseBroken},  {56, OnSpikesFrame},  {55, stage::OnSmokeArea},
    {54, stage::OnSmoke},         {51, stage::OnCircuits},  {50, stage::OnEyeCamera},  {52, stage::OnMapTurn},  {53, stage::OnSpeedMonitor},
    {60, stage::OnSnowball},         {61, stage::OnIceBlock},  {96, OnSpringEcho},  {62, stage::OnLift},  {63, stage::OnBlackRing},
    {93, rings::OnRingPieces},         {64, stage::OnBlackRingHit},    {107, OnStompShake}, {108, OnNetSound},
    {44, OnTailsProjectile},         {57, rings::OnRingUpdate},  {58, rings::OnRingCollected},  {125, OnQuickEffect}, {47, OnRmzEnemy},
    {48, rings::OnRingGranted},         {41, OnPlayerHurt},  {45, stage::OnEggTrack},        {32, level::OnMatchClock},
    {36, OnDeadTimer},         {37, OnDeathOutcome},  {30, OnPlayerEscaped}, {29, OnExitRing},  {27, match_end::OnKillerWin},
    {33, match_end::OnSingleScreen},         {kServerReady, ServerReady},    {132, OnPetPalette}, {78, OnStageActivation},
    {77, OnStageState},    {131, OnPlayerPalette}, {28, match_end::OnSurvivorsWin},  {116, OnLocalRevived}, {112, OnHealParticle},
    {111, OnHealPlayer},   {115, OnReviveCredit}, {114, OnRevivalShow}, {35, OnShardsReset},  {133, level::OnGotoResults},
};
static_assert(std::size(kCases) == kMatchCases);

}  // namespace

int MatchCaseOf(const Value& id) {
  // Ids come from the buffer as numbers; anything else names no case.
  if (!Call(kFn<"is_numeric">, id).truthy()) return -1;
  for (int k = 0; k < kMatchCases; ++k) {
    if (Equal(Value(kCases[k].id), id)) return k;
  }
  return -1;
}

int MatchCaseId(int k) { return k >= 0 && k < kMatchCases ? kCases[k].id : -1; }

}  // namespace game

// net_state_game(buffer, id, flag), run as obj_netclient: false when the id
// has no case or its handler ran to its end, undefined when the handler left
// early, true when it ended the processing of this step's messages.
RValue* kwl_Script_net_state_game(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  using namespace game;
  Frame frame(__func__, self, other);
  const Value buffer = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value id = argc > 1 ? Value::Of(*args[1]) : Value();
  const Value flag = argc > 2 ? Value::Of(*args[2]) : Value();
  const int k = MatchCaseOf(id);
  const MatchHandler handler = k >= 0 ? kCases[k].handler : nullptr;
  if (handler == nullptr) return Return(result, Value(false));
  switch (handler(NetClient(self), buffer, flag)) {
    case MatchResult::kFinished:
      return Return(result, Value(false));
    case MatchResult::kLeft:
      return Return(result, Value());
    case MatchResult::kStop:
      return Return(result, Value(true));
  }
  return Return(result, Value(false));
}

// The script file's top-level code: the handler as a global function.
RValue* kwl_GlobalScript_net_state_game(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  // In the file's order: the palette sender, then the handler.
  game::BindScripts(self, {{kVar<"net_send_palette">, kwl_Script_net_send_palette},
                           {kVar<"net_state_game">, kwl_Script_net_state_game}});
  return result;
}
