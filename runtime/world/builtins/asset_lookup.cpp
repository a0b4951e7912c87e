/*
 * Translates between asset names, type numbers and indexes over the separate tables of objects,
 * sprites, sounds and the other kinds. Searching by name asks the tables in a fixed order, and the
 * first hit decides both type and index; naming and listing go the other way, switching on the
 * type and handing the work to its table. No results are cached, so an answer reflects the tables
 * at the moment of the call. The script type covers two ranges: indexes from
 * kFunctionIndexScriptBase up are scripts, lower ones are builtin functions.
 */
#include "runtime/builtins/asset_lookup.h"

#include <cstring>

#include "runtime/audio/sound_table.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/particle/particle_usage.h"
#include "runtime/run/room.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/value/object_def.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"
#include "runtime/world/background.h"

namespace {

// Indexed by the type number, so the order must not change. Slot 12 is a filler that keeps "tile
// set" at 13.
const char* const kTypeNames[14] = {"object", "sprite",   "sound",           "room",
                                    "path",   "script",   "font",            "timeline",
                                    "shader", "sequence", "animation curve", "particle system",
                                    "unknown", "tile set"};

// A script hides a builtin of the same name because it is asked first. Names starting with "@@"
// are kept out of the builtin search only. An empty name is fine: name[1] is read only after
// name[0] matched.
int32_t FindScriptOrBuiltin(const char* name) {
  const int32_t id = Script_FindId(name);
  if (id >= 0) return id;
  if (name[0] == '@' && name[1] == '@') return -1;
  // The first entry with the name (registrations are unique, so the map's).
  return Function_FindBuiltin(name);
}

int32_t FindParticleSystem(const char* name, bool* found) {
  for (const ParticleSystemAsset* entry : ParticleSystem_Assets()) {
    // Empty slots and unnamed entries are passed over before strcmp, which must not get a null.
    if (entry == nullptr || entry->Name() == nullptr || std::strcmp(entry->Name(), name) != 0) continue;
    *found = true;
    return entry->index;
  }
  *found = false;
  return -1;
}

const char* ParticleSystemName(int32_t index) {
  const auto& assets = ParticleSystem_Assets();
  // The cast turns a negative index into a huge value, so one comparison covers both ends of the
  // range.
  if (size_t(index) >= assets.size() || assets[size_t(index)] == nullptr) return nullptr;
  return assets[size_t(index)]->Name();
}

// Rooms and objects keep "<undefined>" for names they do not have.
const char* Named(const char* name) {
  // Turns the placeholder into null, so callers have a single sign for a missing name.
  return name != nullptr && std::strcmp(name, "<undefined>") != 0 ? name : nullptr;
}

}  // namespace

const char* AssetType_Name(int32_t type) { return type >= 0 && type <= 13 ? kTypeNames[type] : "unknown"; }

// Writes *type only on a hit; callers set it to -1 beforehand if they read it after a miss.
int32_t Asset_FindByName(const char* name, int32_t* type) {
  if (name == nullptr) return -1;
  struct Kind {
    int32_t type;
    int32_t (*find)(const char*);
  };
  // The order decides between assets that share a name: a sprite and a sound both called "door"
  // resolve to the sprite. Moving a row changes what scripts get.
  static const Kind kOrder[] = {
      {ASSET_OBJECT, Object_FindByName}, {ASSET_SPRITE, Sprite_Find},     {ASSET_SOUND, Audio_Find},
      {ASSET_TILESET, Background_Find},  {ASSET_PATH, Path_Find},         {ASSET_FONT, Font_Find},
      {ASSET_TIMELINE, TimeLine_Find},   {ASSET_SCRIPT, FindScriptOrBuiltin},
      {ASSET_ROOM, Room_Find},           {ASSET_SHADER, Shader_Find},     {ASSET_SEQUENCE, SequenceManager::Find},
      {ASSET_ANIMCURVE, AnimCurveManager::Find},
  };
  for (const Kind& kind : kOrder) {
    const int32_t index = kind.find(name);
    if (index >= 0) {
      *type = kind.type;
      return index;
    }
  }
  // Particle systems come last and outside the table, because their finder has a second parameter
  // and does not fit the function pointer.
  bool found = false;
  const int32_t index = FindParticleSystem(name, &found);
  if (found && index >= 0) {
    *type = ASSET_PARTICLE_SYSTEM;
    return index;
  }
  return -1;
}

// Most cases test that the asset exists before asking for its name, so an empty slot gives null
// and not a placeholder text such as "<undefined>".
const char* Asset_GetName(int32_t index, int32_t type) {
  if (index < 0) return nullptr;
  switch (type) {
    case ASSET_OBJECT:
      return Object_Exists(index) ? Named(Object_GetName(index)) : nullptr;
    case ASSET_SPRITE:
      return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr;
    case ASSET_SOUND:
      return Audio_SoundExists(index) ? Audio_SoundGetName(index) : nullptr;
    case ASSET_ROOM:
      return Room_Exists(index) ? Named(Room_Name(index)) : nullptr;
    case ASSET_PATH:
      return Path_Exists(index) ? Path_GetName(index) : nullptr;
    case ASSET_SCRIPT:
      if (index >= kFunctionIndexScriptBase) return Script_Exists(index) ? Script_GetName(index) : nullptr;
      // Negative indexes were turned away at the top, so the upper bound is enough here.
      if (index < Function_Count()) return Function_GetEntry(index)->name;
      return nullptr;
    case ASSET_FONT:
      return Font_Exists(index) ? Font_GetName(index) : nullptr;
    case ASSET_TIMELINE:
      return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr;
    case ASSET_SHADER:
      return Shader_Exists(index) ? Shader_GetName(index) : nullptr;
    case ASSET_SEQUENCE:
      return SequenceManager::Exists(index) ? SequenceManager::GetName(index) : nullptr;
    case ASSET_ANIMCURVE:
      return AnimCurveManager::Exists(index) ? AnimCurveManager::GetName(index) : nullptr;
    case ASSET_PARTICLE_SYSTEM:
      return ParticleSystemName(index);
    case ASSET_TILESET:
      return Background_Exists(index) ? Background_GetName(index) : nullptr;
    default:
      return nullptr;
  }
}

// A type without a case leaves the list as it came.
void Asset_List(int32_t type, std::vector<int32_t>* out) {
  switch (type) {
    case ASSET_OBJECT:
      Object_GetIndices(*out);
      break;
    case ASSET_SPRITE:
      Sprite_List(out);
      break;
    case ASSET_SOUND:
      Audio_SoundList(out);
      break;
    case ASSET_ROOM:
      Room_CollectIds(*out);
      break;
    case ASSET_PATH:
      Path_CollectIds(*out);
      break;
    case ASSET_SCRIPT:
      // Empty slots are skipped but numbering follows the slot: with slots 0 and 2 filled, the
      // list gets the base and the base + 2. Builtin functions are not listed, although a search
      // by name can return them.
      for (int32_t i = 0; i < Script_GetCount(); ++i) {
        if (Script_Get(i) != nullptr) out->push_back(kFunctionIndexScriptBase + i);
      }
      break;
    case ASSET_FONT:
      Font_ListIds(out);
      break;
    case ASSET_TIMELINE:
      TimeLine_CollectIds(*out);
      break;
    case ASSET_SHADER:
      Shader_List(out);
      break;
    case ASSET_SEQUENCE:
      SequenceManager::ListIds(out);
      break;
    case ASSET_ANIMCURVE:
      AnimCurveManager::ListIds(out);
      break;
    case ASSET_PARTICLE_SYSTEM:
      for (const ParticleSystemAsset* entry : ParticleSystem_Assets()) {
        if (entry != nullptr) out->push_back(entry->index);
      }
      break;
    case ASSET_TILESET:
      Background_CollectIds(*out);
      break;
    default:
      break;
  }
}
