// Session events reach scripts as Other events of every instance of the room:
// 78 for a session event (its code in rollback_event_id, its details in the
// struct rollback_event_param), 77 for the rollback start event (id 0), posted
// when the game starts and again after each room change inside the game.
#pragma once

#include <cstdint>

class QkObjectBase;

namespace Rollback {

constexpr int32_t kRollbackStartEvent = 77;
constexpr int32_t kRollbackEvent = 78;

struct SessionEvent;

void Rollback_PostStartEvent(bool firstStart, bool lateJoin);
void Rollback_HandleSessionEvent(const SessionEvent& event);
// Keeps the latest event struct reachable for the collector.
void Rollback_KeepEventParam(QkObjectBase* param);

}  // namespace Rollback
