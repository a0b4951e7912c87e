// Players of a rollback game: the player table, one managed instance of the
// game's player object per player (its player variables set before its Create
// event runs), the info struct of rollback_get_info and the preference records
// (one script value in the saved-state encoding, at most 800 bytes).
#pragma once

#include <cstdint>

#include "runtime/rollback/glue/glue_state.h"

struct CLayer;
class QkObjectBase;
struct RValue;

namespace Rollback {

constexpr int32_t kPrefsBytes = 800;

void Rollback_AddPlayerInfo(int32_t player, bool guest);
// The layer named by rollback_define_player, or "Instances"; null when the room has none.
CLayer* Rollback_GetPlayerLayer();
// The runtime error of a caller that needs the player layer and has none.
void Rollback_RaiseNoPlayerLayer();
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(CLayer* layer, int32_t player);
QkObjectBase* Rollback_GetInfoStruct(int32_t player);
// False (and an error raised, the record unchanged) when the value cannot be
// written or takes more than the record holds.
bool Rollback_PrefsFromStruct(PlayerPrefs* record, const RValue* value);
// The record's value into out (undefined when it cannot be read back).
void Rollback_PrefsToStruct(const PlayerPrefs& record, RValue* out);
// Forgets the per-game player tables (the object and layer stay).
void Rollback_ResetPlayers();

}  // namespace Rollback
