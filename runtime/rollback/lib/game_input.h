// One input of one player (or, for spectators, of all players), tagged with the
// generation and frame it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rollback {

// Bytes a record carries: every player's input of a spectator frame fits.
constexpr int32_t kGameInputBytes = 30;

struct GameInput {
  static constexpr int32_t NullFrame = -1;

  int32_t generation = -1;
  int32_t frame = NullFrame;
  int32_t size = 0;
  uint8_t bits[kGameInputBytes] = {};

  // Generation and frame unset; size bytes of bits copied when given, the rest zero.
  void Init(const uint8_t* data, int32_t inputSize);
  // "(gen: g, frame: f, size: s, bits: ...)" or "(size:s, bits: ...)"; returns
  // the capacity left.
  size_t Describe(char* buffer, size_t capacity, bool showFrame) const;
  // Compares sizes and bits, and unless bitsOnly also generations and frames.
  bool Equal(const GameInput& other, bool bitsOnly) const;
  void Erase();
};

}  // namespace Rollback
