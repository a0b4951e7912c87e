// A player credited with an event another client saw (in-match message 88: a
// kill, a stun, a hit, a special move). Only the client named acts: it takes
// the currency, counts the event in the achievements record and grants what the
// counts reach.
#include "game/globals/globals.h"
#include "game/net/net_match_end.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game {

namespace {

using match_end::object::obj_achivements;
using match_end::room::room_fartzone;

using game::sound::snd_stun_credit;

struct Credits : View {
  Credits() : View(Place::Target(obj_achivements)) {}
  Field<"pelcoins"> pelcoins{*this};
  Field<"exeKills"> exeKills{*this};
  Field<"stunnedExe"> stunnedExe{*this};
  Field<"rExeAmyHits"> rExeAmyHits{*this};
  Field<"rDemonKills"> rDemonKills{*this};
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"rShockwave"> rShockwave{*this};
  Field<"rUpper"> rUpper{*this};
  Field<"rChaosDash"> rChaosDash{*this};
  Field<"rAmyStuns"> rAmyStuns{*this};
  Field<"rUsedClone"> rUsedClone{*this};
  Field<"rExeInvis"> rExeInvis{*this};
  Field<"demonLast"> demonLast{*this};
  Field<"achivements"> achivements{*this};
  Field<"alarm"> alarm{*this};
  Field<"save"> save{*this};
};

// Grants within one message: each sets its flag, pays and shows the pop-up; the
// record is saved once at the end when anything was granted (or when the event
// itself saves), so every unlock reaches the file.
class Granting {
 public:
  void Grant(int k, double reward) {
    if (builtin.room == room_fartzone || Credits().achivements[k]) return;
    match_end::GrantAchievement(k, reward, match_end::Grant::kFlagFirst);
    m_granted = true;
  }
  void Save(bool always) const {
    if (!always && !m_granted) return;
    CInstance* record = Instance_Resolve(obj_achivements);
    CallMethodOn(record, Credits().save.value());
  }

 private:
  bool m_granted = false;
};

// A stun of the killer counted: five in a match is an achievement.
void CountStun(const Credits& c, Granting& g) {
  c.stunnedExe += 1;
  if (c.stunnedExe >= 5) g.Grant(9, 100);
}

}  // namespace

MatchResult OnPlayerCredit(const NetClient& self, const Value& buffer, const Value&) {
  const Value id = buffer_read_s(buffer, buf::kU16);
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (!Equal(id, self.nid.value())) return MatchResult::kFinished;
  // Without the record (a room that never made it) there is nothing to count in.
  if (!instance_exists(ObjectRef(obj_achivements))) return MatchResult::kFinished;
  const Credits c;
  Granting g;
  switch (Real_ToInt32(kind.num().real())) {
    case 0:  // a kill by the local killer
      c.pelcoins += 2;
      c.exeKills += 1;
      if (c.exeKills >= 3) g.Grant(12, 25);
      if (c.exeKills >= 10) g.Grant(13, 50);
      if (c.exeKills >= 50) g.Grant(14, 250);
      if (c.exeKills >= 100) g.Grant(15, 500);
      if (c.rUsedClone) g.Grant(37, 100);
      if (c.rExeInvis) g.Grant(34, 100);
      g.Save(true);
      break;
    case 1:  // the killer stunned
      CountStun(c, g);
      c.pelcoins += 1;
      g.Save(true);
      break;
    case 2: {  // the killer stunned, with how it was done
      const Value v = buffer_read_s(buffer, buf::kU8);
      if (v >= 6 && v <= 10) g.Grant(22, 75);
      if (v >= 60) g.Grant(23, 100);
      // A value cut off by the buffer's end (-1) still counts the stun.
      if (!(v > 10)) CountStun(c, g);
      audio_play_sound(SoundRef(snd_stun_credit), 0, false);
      c.pelcoins += 1;
      g.Save(true);
      break;
    }
    case 3:
      c.rExeAmyHits += 1;
      if (c.rExeAmyHits >= 5) g.Grant(29, 100);
      g.Save(false);
      break;
    case 4:  // a demon's kill
      c.rDemonKills += 1;
      if (c.demonLast) g.Grant(8, 125);
      if (c.rDemonKills >= 2 && global.character == 5) g.Grant(31, 75);
      g.Grant(7, 25);
      g.Save(false);
      break;
    case 5:
      c.rSallyShield += 1;
      if (c.rSallyShield >= 2) g.Grant(33, 100);
      g.Save(false);
      break;
    case 7:
      c.rShockwave += 1;
      if (c.rShockwave >= 2) g.Grant(36, 100);
      g.Save(false);
      break;
    case 8:
    case 9:  // two uppercuts within a second: 8 and 9 are two different ones
      c.alarm[7] = Value(60);
      c.rUpper += 1;
      if (c.rUpper >= 2) g.Grant(kind == 8 ? 25 : 24, kind == 8 ? 100 : 75);
      g.Save(false);
      break;
    case 10:
      c.rChaosDash += 1;
      if (c.rChaosDash >= 2) g.Grant(35, 100);
      g.Save(false);
      break;
    case 11:
      c.rAmyStuns += 1;
      break;
    default:  // unlisted kinds, and a kind cut off by the buffer's end
      break;
  }
  return MatchResult::kFinished;
}

}  // namespace game
