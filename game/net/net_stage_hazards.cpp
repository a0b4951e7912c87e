// The timed hazards the server runs on some maps: Dark Tower's roaming doll
// (70), Haunt Dream's crystals and passages (73), the weed map's lanterns
// (74), the torture cave's acid clouds (68), Green Hill's electrified water
// (67), the moving spikes (56) and Ravine Mist's roaming enemy (47). Each
// switches the stage objects it finds; a map without them is left alone.
// (Dark Tower's sisis read their own message 72: game/stage.)
#include "game/net/net_match.h"
#include "game/player/player.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_abadon_cloud, game::object::obj_darktower_jumpscare, game::object::obj_darktower_tailsdoll,
    game::object::obj_flash, game::object::obj_ghz_water, game::object::obj_hd_crystal, game::object::obj_hd_door,
    game::object::obj_hd_door2, game::object::obj_movingspike, game::object::obj_rmzvorpo,
    game::object::obj_soundemitter, game::object::obj_surv_lampindicator, game::object::obj_weed;
// The three lantern kinds share this parent: the walk reaches every lantern.
using game::object::obj_weed_lantern_parent;
using game::sound::snd_scare, game::sound::snd_scare_scream, game::sound::snd_doll, game::sound::snd_darkness,
    game::sound::snd_passage, game::sound::snd_chat, game::sound::snd_lantern, game::sound::snd_acid,
    game::sound::snd_thunder, game::sound::snd_spikes;

const Script scr_player_slow("kwl_Script_scr_player_slow");
const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

struct Hazard : View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
  Field<"emitter"> emitter{*this};
  Field<"image_index"> image_index{*this};
  Field<"alarm"> alarm{*this};
  Field<"state"> state{*this};
  Field<"canUse"> canUse{*this};
  Field<"active"> active{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"stype"> stype{*this};
  Field<"damage"> damage{*this};
  Field<"electro"> electro{*this};
  Field<"destroy"> destroy{*this};
};

struct LocalPlayer : View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isDead"> isDead{*this};
};

bool Exists(int32_t object) { return instance_exists(ObjectRef(object)); }
void Play(int32_t sound) { audio_play_sound(SoundRef(sound), 0, false); }
// A sound on the object's emitter; an object whose emitter is not made yet is silent.
void PlayOn(const Hazard& h, int32_t sound) {
  const Value emitter = h.emitter.value();
  if (!Call(kFn<"is_numeric">, emitter).truthy()) return;
  Call(kFn<"audio_play_sound_on">, emitter, SoundRef(sound), false, 0);
}

// Every instance of `object`; `each` returns false to stop the visit.
template <class Each>
void Visit(int32_t object, Each each) {
  With(ObjectRef(object), [&](CInstance* i) { return each(Hazard(i)); });
}

}  // namespace

// The doll moves (0), scares the local player (1), is heard (2), or the dark is (3).
MatchResult OnDollHaunt(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    const Value x = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    const Value frame = buffer_read_s(buffer, buf::kU8);
    if (!Exists(obj_darktower_tailsdoll)) instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_darktower_tailsdoll));
    Visit(obj_darktower_tailsdoll, [&](const Hazard& doll) {
      doll.x = x;
      doll.y = y;
      doll.image_index = frame;
      return true;
    });
  } else if (kind == 1) {
    const Value player = global.player.value();
    if (!instance_exists(player) || !(LocalPlayer(Place::Of(player)).hp > 0)) return MatchResult::kFinished;
    Play(snd_scare);
    net_sound_emit(SoundRef(snd_scare_scream));
    Visit(obj_darktower_jumpscare, [&](const Hazard& scare) {
      scare.visible = true;
      scare.alarm[0] = Value(60);
      return true;
    });
    scr_player_slow(3);
  } else if (kind == 2) {
    if (Exists(obj_darktower_tailsdoll)) Play(snd_doll);
  } else if (kind == 3) {
    Play(snd_darkness);
  }
  return MatchResult::kFinished;
}

// The passages open or close with the crystals (0), or the crystals' use changes.
MatchResult OnCrystalPassage(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value value = buffer_read_s(buffer, buf::kBool);
  if (kind == 0) {
    if (!Exists(obj_hd_door) || !Exists(obj_hd_door2) || !Exists(obj_hd_crystal)) return MatchResult::kFinished;
    Visit(obj_hd_crystal, [&](const Hazard& crystal) {
      crystal.state = value;
      return true;
    });
    for (const int32_t door : {obj_hd_door, obj_hd_door2}) {
      Visit(door, [&](const Hazard& d) {
        d.state = value;
        PlayOn(d, snd_passage);
        return true;
      });
    }
    return MatchResult::kFinished;
  }
  if (!Exists(obj_hd_crystal)) return MatchResult::kFinished;
  Visit(obj_hd_crystal, [&](const Hazard& crystal) {
    if (crystal.canUse) PlayOn(crystal, snd_chat);
    crystal.canUse = value;
    return true;
  });
  return MatchResult::kFinished;
}

// The lit lantern, with a lamp indicator for a living survivor; the flag is
// not looked at.
MatchResult OnLanternLit(const NetClient&, const Value& buffer, const Value&) {
  const Value lit = buffer_read_s(buffer, buf::kBool);
  const Value id = buffer_read_s(buffer, buf::kU8);
  if (!Exists(obj_weed) || !Exists(obj_weed_lantern_parent)) return MatchResult::kFinished;
  Visit(obj_weed_lantern_parent, [&](const Hazard& lantern) {
    // A lantern the room gave no number is never the one named.
    const Value nid = lantern.nid.value();
    if (!Call(kFn<"is_numeric">, nid).truthy() || !Equal(nid, id)) {
      lantern.active = false;
      return true;
    }
    lantern.active = lit;
    if (!lantern.active) return true;
    Play(snd_lantern);
    const Value player = global.player.value();
    if (global.character == 0 || !instance_exists(player)) return false;
    const LocalPlayer local(Place::Of(player));
    if (local.revivalTimes >= 2 || local.isDead) return false;
    const Hazard indicator(
        Place::Of(instance_create_depth(local.x, local.y, 0, ObjectRef(obj_surv_lampindicator))));
    indicator.targetX = lantern.targetX.value();
    indicator.targetY = lantern.targetY.value();
    return true;
  });
  return MatchResult::kFinished;
}

// A group of acid clouds switched on (heard where its emitters stand) or off.
MatchResult OnAcidCloud(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value group = buffer_read_s(buffer, buf::kU8);
  const Value on = buffer_read_s(buffer, buf::kBool);
  if (on.truthy()) {
    Visit(obj_soundemitter, [&](const Hazard& e) {
      if (Equal(e.stype.value(), group)) scr_audio_play_3d(e.emitter.value(), SoundRef(snd_acid), false, 0);
      return true;
    });
  }
  if (!Exists(obj_abadon_cloud)) return MatchResult::kFinished;
  Visit(obj_abadon_cloud, [&](const Hazard& cloud) {
    if (!Equal(cloud.nid.value(), group)) return true;
    if (on.truthy()) {
      cloud.image_index = 0;
      cloud.visible = true;
    }
    cloud.damage = on;
    return true;
  });
  return MatchResult::kFinished;
}

// Lightning strikes the water (0) or it calms (1).
MatchResult OnWaterLightning(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (!(kind == 0) && !(kind == 1)) return MatchResult::kFinished;
  if (kind == 0) {
    instance_create_depth(0, 0, 0, ObjectRef(obj_flash));
    Play(snd_thunder);
  }
  Visit(obj_ghz_water, [&](const Hazard& water) {
    water.electro = kind == 0;
    return true;
  });
  return MatchResult::kFinished;
}

// The spikes show the server's frame (1 to 4 hurt), heard on frames 1 and 3
// where the spikes' emitters stand. Without an emitter in the room the spikes
// keep their frame, as the server's map expects one.
MatchResult OnSpikesFrame(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value frame = buffer_read_s(buffer, buf::kU8);
  if (!Exists(obj_movingspike) || !Exists(obj_soundemitter)) return MatchResult::kFinished;
  Visit(obj_soundemitter, [&](const Hazard& e) {
    if (e.stype == 0 && (frame == 1 || frame == 3)) scr_audio_play_3d(e.emitter.value(), SoundRef(snd_spikes), false, 0);
    return true;
  });
  Visit(obj_movingspike, [&](const Hazard& spike) {
    spike.image_index = frame;
    return true;
  });
  return MatchResult::kFinished;
}

// The roaming enemy placed (0) or removed by its own method (2); the removal
// names it by one byte, so an enemy placed with a larger id stays.
MatchResult OnRmzEnemy(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    const Value id = buffer_read_s(buffer, buf::kU16);
    const Value x = buffer_read_s(buffer, buf::kU16);
    const Value y = buffer_read_s(buffer, buf::kU16);
    const Value state = buffer_read_s(buffer, buf::kU8);
    const Hazard made(Place::Of(instance_create_depth(x.num(), y.num(), 0, ObjectRef(obj_rmzvorpo))));
    made.x = x;
    made.y = y;
    made.state = state;
    made.nid = id;
    return MatchResult::kFinished;
  }
  if (!(kind == 2)) return MatchResult::kFinished;
  const Value id = buffer_read_s(buffer, buf::kU8);
  if (!Exists(obj_rmzvorpo)) return MatchResult::kFinished;
  With(ObjectRef(obj_rmzvorpo), [&](CInstance* i) {
    const Hazard enemy(i);
    if (!Equal(enemy.nid.value(), id)) return true;
    // Its Create event gives it the method; an enemy without one stays.
    const Value remove = enemy.destroy.value();
    if (Call(kFn<"is_method">, remove).truthy()) CallMethodOn(i, remove);
    return false;
  });
  return MatchResult::kFinished;
}

}  // namespace game
