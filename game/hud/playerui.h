// The local player's ability HUD (obj_playerui).
#pragma once

#include "game/kwl/kwl.h"

void kwl_Object_obj_playerui_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_playerui_Draw_64(CInstance* self, CInstance* other);
