/*
 * Answers simple questions about a sprite, reads and sets its playback speed, and tests a sphere
 * against the view. Field getters share one template that looks the sprite up and answers -1 when
 * it is missing; speed getters share another that prefers the speed of the sprite's sequence.
 * SpriteArg_Checked, also used by other sprite builtins, turns a script argument into an index and
 * reports references to empty slots.
 */
#include "runtime/sprite/builtins/sprite_query_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"

#define BUILTIN(name) void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int, RValue* args)

namespace {

// Quiet: an index outside the table or an empty slot is no error (the getter
// answers -1); checked: it raises the invalid-reference error.
int32_t QuietSprite(const RValue* args) { return QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, true, false); }

BUILTIN(F_SpriteExists) {
  // Undefined and structs are answered, not refused: nothing exists there.
  const uint32_t kind = RValue_Kind(&args[0]);
  // Decided before the lookup: for undefined or a struct the && below stops early, so QuietSprite
  // never sees them and the answer is 0.
  const bool answerable = kind != VALUE_UNDEFINED && kind != VALUE_OBJECT;
  Result_SetReal(result, answerable && Sprite_Exists(QuietSprite(args)) ? 1 : 0);
}

BUILTIN(F_SpriteGetName) {
  const char* name = Sprite_GetName(QuietSprite(args));
  // A null name becomes a fixed text, so scripts always get a string.
  Result_SetText(result, name != nullptr ? name : "<undefined>");
}

// One field of the sprite, or -1 when it is missing.
template <bool kQuiet, typename Field>
void Answer(RValue& result, const RValue* args, Field field) {
  // kQuiet selects how a bad reference is treated; only the chosen lookup runs. The null test
  // below is needed in both cases, since even the checked one can return the index of an empty
  // slot.
  const CSprite* s = Sprite_Get(kQuiet ? QuietSprite(args) : SpriteArg_Checked(args));
  // The conversion to double lets one template serve both integer and float fields.
  Result_SetReal(result, s != nullptr ? double(field(*s)) : -1.0);
}

BUILTIN(F_SpriteGetNumber) { Answer<true>(result, args, [](const CSprite& s) { return s.frameCount; }); }
BUILTIN(F_SpriteGetWidth) { Answer<true>(result, args, [](const CSprite& s) { return s.width; }); }
// From here on the field getters use the checked lookup: for a deleted sprite, sprite_get_width
// quietly answers -1, while sprite_get_height also raises the invalid-reference error.
BUILTIN(F_SpriteGetHeight) { Answer<false>(result, args, [](const CSprite& s) { return s.height; }); }
BUILTIN(F_SpriteGetXOffset) { Answer<false>(result, args, [](const CSprite& s) { return s.originX; }); }
BUILTIN(F_SpriteGetYOffset) { Answer<false>(result, args, [](const CSprite& s) { return s.originY; }); }
BUILTIN(F_SpriteGetBBoxMode) { Answer<false>(result, args, [](const CSprite& s) { return s.bboxMode; }); }
BUILTIN(F_SpriteGetBBoxLeft) { Answer<false>(result, args, [](const CSprite& s) { return s.bboxLeft; }); }
BUILTIN(F_SpriteGetBBoxRight) { Answer<false>(result, args, [](const CSprite& s) { return s.bboxRight; }); }
BUILTIN(F_SpriteGetBBoxTop) { Answer<false>(result, args, [](const CSprite& s) { return s.bboxTop; }); }
BUILTIN(F_SpriteGetBBoxBottom) { Answer<false>(result, args, [](const CSprite& s) { return s.bboxBottom; }); }

// The speed builtins report a missing sprite on the console only.
CSprite* SpeedSprite(const RValue* args) {
  const int32_t index = SpriteArg_Checked(args);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) g_Console->Output("Sprite id %d not found\n", index);
  return s;
}

// The speed and speed type the sprite plays at: its sequence's when it has one.
void PlaybackSpeed(const CSprite& s, float* speed, int32_t* type) {
  *speed = s.playbackSpeed;
  *type = s.playbackSpeedType;
  // The hook replaces both values; without a sequence or a hook, the sprite's own pair stands.
  if (s.sequence != nullptr && g_SpriteSequenceHooks.getSpeed != nullptr)
    g_SpriteSequenceHooks.getSpeed(s.sequence, speed, type);
}

BUILTIN(F_SpriteSetSpeed) {
  CSprite* s = SpeedSprite(args);
  // The remaining arguments are converted before the null test, so they are read even when the
  // sprite is missing.
  const float speed = QkGetFloat(args, 1);
  const int32_t type = QkGetInt32(args, 2);
  if (s == nullptr) return;
  s->playbackSpeed = speed;
  s->playbackSpeedType = type;
  // The sequence must get the new speed too: PlaybackSpeed prefers the sequence's values, so the
  // getters would otherwise keep answering the old ones.
  if (s->sequence != nullptr && g_SpriteSequenceHooks.setSpeed != nullptr)
    g_SpriteSequenceHooks.setSpeed(s->sequence, speed, type);
}

// The speed getters: pick(speed, type) is the answer; -1 for a missing sprite.
template <typename Pick>
void AnswerSpeed(RValue& result, const RValue* args, Pick pick) {
  // Stored first and overwritten only when the sprite is found, which leaves -1 for a missing one.
  Result_SetReal(result, -1);
  if (const CSprite* s = SpeedSprite(args)) {
    float speed = 0;
    int32_t type = 0;
    PlaybackSpeed(*s, &speed, &type);
    Result_SetReal(result, pick(speed, type));
  }
}

BUILTIN(F_SpriteGetSpeedType) { AnswerSpeed(result, args, [](float, int32_t type) { return type; }); }
BUILTIN(F_SpriteGetSpeed) { AnswerSpeed(result, args, [](float speed, int32_t) { return speed; }); }

// Whether a sphere reaches into the current view frustum.
BUILTIN(F_SphereIsVisible) {
  const bool visible = ViewFrustum_IntersectsSphere(GR_GetViewFrustum(), QkGetFloat(args, 0), QkGetFloat(args, 1),
                                                    QkGetFloat(args, 2), QkGetFloat(args, 3));
  Result_SetBool(result, visible);
}

// Each handler here reads args[0] alone and ignores argc, hence the count of 1 in every row.
const BuiltinRow kQueryRows[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
};

const BuiltinRow kSpeedRows[] = {
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
};

const BuiltinRow kVisibilityRows[] = {
    {"sphere_is_visible", F_SphereIsVisible, 4},
};

}  // namespace

// Reads the first argument as a sprite reference, with errors on. The index is returned even after
// an error was reported, so callers still have to test what Sprite_Get gives them.
int32_t SpriteArg_Checked(const RValue* args) {
  const int32_t index = QkGetRef(args, 0, kRefTagSprite, Sprite_Count(), nullptr, false, false);
  // The range check alone lets an empty slot (a deleted sprite) through.
  if (index >= 0 && index < Sprite_Count() && !Sprite_Exists(index)) {
    // The 1 is the argument's position counted from one, matching args[0].
    Code_Error("%s argument %d invalid reference to (%s) - requested %d max is %d",
               Function_GetName(g_CurrentBuiltin), 1, RefType_GetName(kRefTagSprite), index, Sprite_Count());
  }
  return index;
}

BuiltinGroup Sprite_QueryBuiltins() { return BuiltinGroup_Of(kQueryRows); }
BuiltinGroup Sprite_SpeedBuiltins() { return BuiltinGroup_Of(kSpeedRows); }
BuiltinGroup Sprite_VisibilityBuiltins() { return BuiltinGroup_Of(kVisibilityRows); }
