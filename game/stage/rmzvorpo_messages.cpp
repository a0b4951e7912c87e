// The ring-eating creature's streamed position: unreliable message 47 kind 1
// moves the first creature with the message's number (the reliable kinds 0
// and 2, which place and remove it, are the state sync's: net_stage_hazards).
#include "game/net/net.h"
#include "game/stage/rmzvorpo.h"

using namespace kwl;

namespace game::stage {

void MoveRingEater(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  if (!(buffer_read_s(buffer, buf::kU8) == 1)) return;
  const Value nid = buffer_read_s(buffer, buf::kU16);
  const Value x = buffer_read_s(buffer, buf::kU16);
  const Value y = buffer_read_s(buffer, buf::kU16);
  const Value state = buffer_read_s(buffer, buf::kU8);
  if (!instance_exists(ObjectRef(object::obj_rmzvorpo))) return;
  With(ObjectRef(object::obj_rmzvorpo), [&](CInstance* instance) {
    const RingEater creature(instance);
    if (!Equal(creature.nid.value(), nid)) return true;
    creature.x = x;
    creature.y = y;
    creature.state = state;
    return false;
  });
}

}  // namespace game::stage
