// net_state_charselect: the server's answers while the players pick their
// characters (the countdown, the answers to the local pick, the others'
// confirmed picks) and the start of the match with the killer's announce.
#include "game/level/level.h"
#include "game/palettes/palettes.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::level {

namespace {

constexpr int kPlayerChoice = 10, kSurvivorAnswer = 11, kKillerAnswer = 12, kMatchStarts = 13, kCountdown = 22;
// A killer's palette key is its killer character plus this.
constexpr int kKillerPaletteKey = 40;

struct Lobby : View {
  using View::View;
  Field<"countScale"> countScale{*this};
  Field<"charTimer"> charTimer{*this};
  Field<"state"> state{*this};
};

struct LobbyIcon : View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"isSelected"> isSelected{*this};
  Field<"offset"> offset{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
};

const Script player_get("kwl_Script_player_get");
const Script player_getexe("kwl_Script_player_getexe");

void Play(int32_t sound) { audio_play_sound(SoundRef(sound), 0, false); }

// The lobby icons of player `nid`: each gets `mark` applied.
template <class Mark>
void WithIconsOf(const Value& nid, Mark mark) {
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* instance) {
    const LobbyIcon icon(instance);
    if (icon.master_id == nid.num()) mark(icon);
    return true;
  });
}

void Countdown(const Value& buffer) {
  if (!instance_exists(ObjectRef(game::object::obj_lobby))) return;
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.countScale = 1;
    lobby.charTimer = Read(buffer, buf::kU8);
    if (lobby.charTimer <= 3) {
      lobby.countScale = 1.5;
      Play(sound::snd_tick);
    }
    return true;
  });
}

void SurvivorAnswer(const NetClient& self, const Value& buffer) {
  const Value c = Read(buffer, buf::kU8);
  const Value accepted = Read(buffer, buf::kBool);
  // Only the six survivors have a place in the table and a portrait.
  if (!InRange(c, 1, 6)) return;
  if (!accepted.truthy()) {
    Play(sound::snd_refused);
    self.avCharacters[Real_ToInt32(c.num().real())] = false;
    return;
  }
  global.character = c;
  global.player = player_get(c);
  WithIconsOf(self.nid.value(), [&](const LobbyIcon& icon) {
    icon.isSelected = true;
    icon.offset = 3;
    icon.sprite_index = SpriteRef(sprite::spr_lobby_survivors);
    icon.image_index = c.num() + 1;
    icon.image_xscale = 0;
  });
  palette::TakeOwned(global.character.num());
  Play(sound::snd_tick);
}

void KillerAnswer(const NetClient& self, const Value& buffer) {
  const Value k = Read(buffer, buf::kU8);
  Read(buffer, buf::kBool);
  if (!InRange(k, 0, 3)) return;
  global.character = 0;
  global.exeCharacter = k;
  global.player = player_getexe(k);
  WithIconsOf(self.nid.value(), [&](const LobbyIcon& icon) {
    icon.isSelected = true;
    icon.offset = 3;
    icon.sprite_index = SpriteRef(KillerPortrait(k.num()));
    icon.image_index = 0;
    icon.image_xscale = 0;
  });
  palette::TakeOwned(global.exeCharacter.num() + kKillerPaletteKey);
  Play(sound::snd_tick);
}

void PlayerChoice(const NetClient& self, const Value& buffer) {
  const Value p = Read(buffer, buf::kU16);
  const Value c = Read(buffer, buf::kU8);
  const Value players = self.players.value();
  if (!Call(kFn<"ds_map_exists">, players, p).truthy()) return;
  const Value entry = Call(kFn<"ds_map_find_value">, players, p);
  const bool killer = p == self.exeId.num();
  // A choice outside the characters of that side has no portrait and no slot.
  if (killer ? !InRange(c, 0, 3) : !InRange(c, 1, 6)) return;
  if (Call(kFn<"is_struct">, entry).truthy()) {
    const PlayerRecord record(Place::Of(entry));
    if (killer) {
      record.character = 0;
      record.exeCharacter = c;
    } else {
      record.character = c;
    }
  }
  if (!killer) self.avCharacters[Real_ToInt32(c.num().real())] = false;
  WithIconsOf(p, [&](const LobbyIcon& icon) {
    icon.isSelected = true;
    icon.offset = 3;
    if (killer) {
      icon.sprite_index = SpriteRef(KillerPortrait(c.num()));
      icon.image_xscale = 0;
    } else {
      icon.sprite_index = SpriteRef(sprite::spr_lobby_survivors);
      icon.image_xscale = 0;
      icon.image_index = c.num() + 1;
    }
  });
  Play(sound::snd_tick);
}

void MatchStarts(const NetClient& self) {
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    Lobby(instance).state = 3;
    return true;
  });
  self.state = client_state::kMatch;
  Value killer;
  if (global.character == 0) {
    killer = global.exeCharacter.value();
  } else {
    // The killer's record names its character; without one no announce is
    // played rather than a wrong killer's.
    const Value players = self.players.value();
    const Value exeId = self.exeId.value();
    if (Call(kFn<"ds_map_exists">, players, exeId).truthy()) {
      const Value entry = Call(kFn<"ds_map_find_value">, players, exeId);
      if (Call(kFn<"is_struct">, entry).truthy()) killer = PlayerRecord(Place::Of(entry)).exeCharacter.value();
    }
  }
  if (InRange(killer, 0, 3)) Play(sound::snd_announce[Real_ToInt32(killer.num().real())]);
}

}  // namespace

}  // namespace game::level

// net_state_charselect(buffer, id, flag), with the client object as self.
// Never ends the step's polling.
RValue* kwl_Script_net_state_charselect(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                        RValue** args) {
  using namespace game;
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const NetClient self(selfInstance);
  const HandlerArgs a = ReadHandlerArgs(argc, args);
  if (!a.flag) {
    if (a.id == kCountdown) {
      Countdown(a.buffer);
    } else if (a.id == kSurvivorAnswer) {
      SurvivorAnswer(self, a.buffer);
    } else if (a.id == kKillerAnswer) {
      KillerAnswer(self, a.buffer);
    } else if (a.id == kPlayerChoice) {
      PlayerChoice(self, a.buffer);
    } else if (a.id == kMatchStarts) {
      MatchStarts(self);
    }
  }
  return Return(result, Value(false));
}

// The script file's top-level code: the handler as a global function.
RValue* kwl_GlobalScript_net_state_charselect(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_state_charselect">, kwl_Script_net_state_charselect}});
  return result;
}
