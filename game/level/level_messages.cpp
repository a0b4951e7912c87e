// The in-match messages that drive the level controller and lead to the
// results: the match clock (32) and the end of the match with results (133).
// The in-match dispatcher runs them from its table.
#include <cmath>

#include "game/level/level.h"
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::level {

namespace {

using game::object::obj_suddendeath;

}  // namespace

MatchResult OnMatchClock(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value t = Read(buffer, buf::kU16);
  if (!instance_exists(ObjectRef(object::obj_level))) return MatchResult::kFinished;
  // A clock that is not a number (a short message) changes nothing.
  if (!IsNumber(t)) return MatchResult::kFinished;
  const Num steps = t.num();
  const MatchGlobals match;
  match.timeMinutes = ceil((steps + 1) / 3600) - 1;
  match.timeSeconds = Num(std::fmod(ceil(steps / 60).real(), 60.0));
  With(ObjectRef(object::obj_level), [&](CInstance* instance) {
    Level(instance).timeFrame += 1;
    return true;
  });
  if (match.timeMinutes == 2 && match.timeSeconds == 1) instance_create_depth(0, 0, 0, ObjectRef(obj_suddendeath));
  if (match.timeMinutes == 0 && match.timeSeconds <= 10) audio_play_sound(SoundRef(sound::snd_tick), 1, false);
  return MatchResult::kFinished;
}

void ReadResultsMap(const NetClient& self, const Value& buffer) {
  const Value map = Read(buffer, buf::kU8);
  // The results room picks its backdrop from the map registry by this id, and
  // the next room's start reads the registry with it: an id past the registry
  // would end the game there. A message cut short gives -1, which both take
  // as no map.
  if (!(map == -1 || (map >= 0 && map < lobby::kMaps))) {
    Call(kFn<"show_debug_message">, "client: the results name no map of the game: the map played is kept");
    return;
  }
  self.lvlId = map;
}

MatchResult OnGotoResults(const NetClient& self, const Value& buffer, const Value&) {
  ReadResultsMap(self, buffer);
  self.gameEnds = true;
  self.isReady = true;
  self.state = client_state::kResults;
  Call(kFn<"room_goto">, RoomRef(room_results));
  return MatchResult::kStop;
}

}  // namespace game::level
