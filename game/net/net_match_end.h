// The end of a match on the client: the killer's win (27), the one screen for
// everyone (33), the survivors' win (28), and the survivor's crediting of a won
// match. The in-match dispatcher runs the handlers from its table.
#pragma once

#include "game/net/net_match.h"

namespace game::match_end {

namespace object {
using game::object::obj_achivements;
using game::object::obj_bigring;
using game::object::obj_camera;
using game::object::obj_deserttown_i;
using game::object::obj_ending;
using game::object::obj_level;
using game::object::obj_player_puppet;
}  // namespace object

namespace room {
using game::room::room_act9;
using game::room::room_angelisland;
using game::room::room_dotdotdot;
using game::room::room_fartzone;
using game::room::room_hideandseek2;
using game::room::room_kindandfair;
using game::room::room_limpcity;
using game::room::room_nastyparadise;
using game::room::room_notperfect;
using game::room::room_pricelessfreedom;
using game::room::room_torturecave;
using game::room::room_youcantrun;
}  // namespace room

namespace sprite {
using game::sprite::spr_end_survivors_lost;  // any other outcome
using game::sprite::spr_end_survivor_made_it;
using game::sprite::spr_end_single;
using game::sprite::spr_end_killer_side;  // the killer and the demons
}  // namespace sprite

namespace sound {
using game::sound::snd_match_end;
using game::sound::snd_match_end_survivors;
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
