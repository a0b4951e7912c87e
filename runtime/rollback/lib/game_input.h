// One input of one player (or, for spectators, of all players), tagged with the
// generation and frame it belongs to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rollback {

struct BitReader;
struct BitWriter;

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

  // Delta coding (input_delta.cpp). Appends the code of input against reference
  // (size bytes of the input compared).
  static void WriteDelta(const GameInput& input, const GameInput& reference, BitWriter* writer);
  // Reads the code of one input of input->size bytes; the changes are made to
  // *input when apply is set. False when the stream ends early or names a bit
  // or byte beyond the input (a received stream is not trusted).
  static bool ReadDelta(GameInput* input, BitReader* reader, bool apply);
};

}  // namespace Rollback
