// Checksum of saved game states, compared between peers: every folding step
// shapes the value, so it must stay bit-exact.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rollback {

uint32_t Fletcher32(const uint8_t* bytes, size_t length);

}  // namespace Rollback
