// net_state_results: the results state's handler. Each record (message 134)
// becomes one card of the results screen, stacked in arrival order, and sets
// the screen's shared match time, banner and music.
#include <cmath>

#include "game/level/level.h"

using namespace kwl;

namespace game::level {

namespace {

constexpr int kResultRecord = 134;
constexpr int32_t kGrey = 8421504, kWhite = 16777215;
constexpr double kCardX = 3, kCardTop = 33, kCardSpacing = 30;
constexpr int kMusicDelay = 4;

struct Results : View {
  using View::View;
  Field<"index"> index{*this};
  Field<"timeMin"> timeMin{*this};
  Field<"timeSec"> timeSec{*this};
  Field<"showBlack"> showBlack{*this};
  Field<"result"> result{*this};
  Field<"alarm"> alarm{*this};
};

using Card = ResultsCard;

struct Backdrop : View {
  using View::View;
  Field<"blackwhite"> blackwhite{*this};
};

struct Record {
  Value nick, character, result, time, greyed, type, rings, kills, damage, damageTaken, stunTime, stuns, hpRestored,
      survTime, dangerTime;
};

// An instance on the named layer of the results room; at depth 0 in a room
// without that layer (a record that arrives before the room has changed).
Value CreateOn(const char* layer, Num x, Num y, int32_t object) {
  if (Call(kFn<"layer_exists">, layer).truthy()) return Call(kFn<"instance_create_layer">, x, y, layer, ObjectRef(object));
  return instance_create_depth(x, y, 0, ObjectRef(object));
}

Record ReadRecord(const Value& buffer) {
  Record r;
  r.nick = Read(buffer, buf::kString);
  r.character = Read(buffer, buf::kS8);
  r.result = Read(buffer, buf::kU8);
  r.time = Read(buffer, buf::kU16);
  r.greyed = Read(buffer, buf::kU8);
  r.type = Read(buffer, buf::kU8);
  r.rings = Read(buffer, buf::kU16);
  r.kills = Read(buffer, buf::kU16);
  r.damage = Read(buffer, buf::kU16);
  r.damageTaken = Read(buffer, buf::kU16);
  r.stunTime = Read(buffer, buf::kU16);
  r.stuns = Read(buffer, buf::kU16);
  r.hpRestored = Read(buffer, buf::kU16);
  r.survTime = Read(buffer, buf::kF64);
  r.dangerTime = Read(buffer, buf::kF64);
  return r;
}

// Whole seconds of a number of steps; a field the message lacked stays as it came.
Value Seconds(const Value& steps) {
  if (!IsNumber(steps)) return steps;
  return Value(std::floor(steps.num().real() / 60));
}

// The card's icon and frame by its record type; the character number is the
// killer character for type 0 and the survivor character minus 1 otherwise.
void SetIcon(const Card& card, const Value& type, const Value& character) {
  const Num n = character.num();
  if (type == 0) {
    const int32_t portrait = KillerPortrait(n);
    if (portrait >= 0) card.icon = SpriteRef(portrait);
  } else if (type == 1) {
    card.icon = SpriteRef(sprite::spr_hud_demonized);
    card.frame = character;
  } else if (type == 2) {
    card.icon = SpriteRef(sprite::spr_hud_health);
    card.frame = n * 7 + 6;
  } else if (type == 3) {
    card.icon = SpriteRef(sprite::spr_lobby_survivors);
    card.frame = n + 2;
  } else if (type == 4) {
    card.icon = SpriteRef(sprite::spr_hud_out_of_play);
    card.frame = character;
  }
}

void AddCard(const Value& buffer) {
  const Record r = ReadRecord(buffer);
  Num slot = 0;
  if (instance_exists(ObjectRef(object::obj_results))) {
    // The screen's Create event counts from 0; without it the first card
    // takes the first slot.
    const Value first = Call(kFn<"instance_find">, ObjectRef(object::obj_results), 0);
    if (Call(kFn<"variable_instance_exists">, first, "index").truthy()) slot = Results(Place::Of(first)).index.num();
    With(ObjectRef(object::obj_results), [&](CInstance* instance) {
      Results(instance).index = slot + 1;
      return true;
    });
  }
  const Value made = CreateOn("Results", kCardX, slot * kCardSpacing + kCardTop, object::obj_results_icon);
  const Card card(Place::Of(made));
  card.image_blend = r.greyed.truthy() ? kGrey : kWhite;
  card.nick = r.nick;
  card.type = r.type;
  card.rings = r.rings;
  card.kills = r.kills;
  card.damage = r.damage;
  card.damage_taken = r.damageTaken;
  card.stuns = r.stuns;
  card.hp_restored = r.hpRestored;
  card.surv_time = Seconds(r.survTime);
  card.stun_time = r.stunTime;
  card.danger_time = Seconds(r.dangerTime);
  SetIcon(card, r.type, r.character);
  const bool hasTime = IsNumber(r.time);
  With(ObjectRef(object::obj_results), [&](CInstance* instance) {
    const Results results(instance);
    results.timeMin = hasTime ? Value(std::floor(r.time.num().real() / 60)) : r.time;
    results.timeSec = hasTime ? Value(std::fmod(r.time.num().real(), 60.0)) : r.time;
    results.showBlack = false;
    results.result = r.result;
    results.alarm[0] = Value(kMusicDelay);
    return true;
  });
  if (r.result == 0) {
    With(ObjectRef(object::obj_lobby_prolet), [&](CInstance* instance) {
      Backdrop(instance).blackwhite = true;
      return true;
    });
  }
  CreateOn("Instances_1", 0, 0, object::obj_blackfadeout);
}

}  // namespace

}  // namespace game::level

// net_state_results(buffer, id, flag), with the client object as self. Never
// ends the step's polling.
RValue* kwl_Script_net_state_results(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
  using namespace game;
  using namespace game::level;
  Frame frame(__func__, selfInstance, other);
  const HandlerArgs a = ReadHandlerArgs(argc, args);
  Call(kFn<"show_debug_message">, a.id);
  if (a.id == kResultRecord) AddCard(a.buffer);
  return Return(result, Value(false));
}

// The script file's top-level code: the handler as a global function.
RValue* kwl_GlobalScript_net_state_results(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  game::BindScripts(self, {{kVar<"net_state_results">, kwl_Script_net_state_results}});
  return result;
}
