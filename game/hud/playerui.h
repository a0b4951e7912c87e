// The local player's ability HUD (obj_playerui).
#pragma once

#include "game/kwl/kwl.h"

namespace game::hud {
// The local survivor went through the exit ring: the HUD says so for the rest
// of the match.
void PlayerUi_NoteEscaped();
// The words shown once the local survivor escaped, in green.
constexpr const char* kEscapedText = "@you escaped~";
}  // namespace game::hud

void kwl_Object_obj_playerui_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_playerui_Draw_64(CInstance* self, CInstance* other);
