// The end of a match on the client: the killer's win (27), the one screen for
// everyone (33), the survivors' win (28), and the survivor's crediting of a won
// match. The in-match dispatcher runs the handlers from its table.
#pragma once

#include "game/net/net_match.h"

namespace game::match_end {

namespace object {
constexpr int32_t obj_achivements = 5;
constexpr int32_t obj_bigring = 25;
constexpr int32_t obj_camera = 34;
constexpr int32_t obj_deserttown_i = 62;
constexpr int32_t obj_ending = 91;
constexpr int32_t obj_level = 123;
constexpr int32_t obj_player_puppet = 223;
}  // namespace object

namespace room {
constexpr int32_t room_act9 = 0;
constexpr int32_t room_angelisland = 1;
constexpr int32_t room_dotdotdot = 5;
constexpr int32_t room_fartzone = 6;
constexpr int32_t room_hideandseek2 = 9;
constexpr int32_t room_kindandfair = 10;
constexpr int32_t room_limpcity = 11;
constexpr int32_t room_nastyparadise = 18;
constexpr int32_t room_notperfect = 19;
constexpr int32_t room_pricelessfreedom = 20;
constexpr int32_t room_torturecave = 24;
constexpr int32_t room_youcantrun = 29;
}  // namespace room

namespace sprite {
constexpr int32_t spr_end_survivors_lost = 427;  // any other outcome
constexpr int32_t spr_end_survivor_made_it = 827;
constexpr int32_t spr_end_single = 855;
constexpr int32_t spr_end_killer_side = 895;  // the killer and the demons
}  // namespace sprite

namespace sound {
constexpr int32_t snd_match_end = 116;
constexpr int32_t snd_match_end_survivors = 199;
}  // namespace sound

// Steps the level controller waits before closing the match.
constexpr int kCloseSteps = 180;

// The achievements object's grant sequences (flag tested first; an achievement
// already held changes nothing, reward included).
enum class Grant { kSaveTwice, kFlagFirst, kRewardFirst };
void GrantAchievement(int k, double reward, Grant sequence);

// The survivor's crediting of a won match it made it through.
void CreditSurvivorWin(bool counted);

// Every stage object that hides at the end (the desert town's interiors).
void HideStageObjects();

// The common end of the three messages: on the lobby path the client's match
// state is reset, the lobby room entered and the server told (kStop); else the
// level controller closes the match later and the camera shows the killer,
// whose own player has won (and loses its exit ring) or lost.
enum class Side { kKiller, kSurvivors };
MatchResult FinishMatch(const NetClient& self, Side winner);

MatchResult OnKillerWin(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnSingleScreen(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
MatchResult OnSurvivorsWin(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::match_end
