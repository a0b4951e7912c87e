// Rollback inputs: the game's input definition (labels to input constants) as
// a bit layout, the per-player buffers of the current and previous frame, the
// sampling of the local devices into the local player's bytes and the
// decoding of a player's bytes into a struct of named values for scripts.
//
// Layout: entries in ascending key code from bit 0 upward; bit p is bit p % 8
// of byte p / 8; a value of width w is stored most significant bit first.
#pragma once

#include <cstdint>
#include <vector>

class QkObjectBase;

namespace Rollback {

constexpr int32_t kInputMouseRoomX = 40960, kInputMouseRoomY = 40961;
constexpr int32_t kInputMouseWindowX = 40962, kInputMouseWindowY = 40963;
constexpr int32_t kInputWheelUp = 40964, kInputWheelDown = 40965;

int32_t Rollback_InputBits(int32_t keyCode);
void Rollback_WriteBits(std::vector<uint8_t>& bytes, int32_t position, int32_t width, int64_t value);
int64_t Rollback_ReadBits(const std::vector<uint8_t>& bytes, int32_t position, int32_t width);

// The definition from a struct or an instance (its members are the labels).
void Rollback_DefineInput(QkObjectBase* object);
void Rollback_DefineMockInput(int32_t player, QkObjectBase* object);
void Rollback_SetDefaultInputs();
void Rollback_ResizeInputBuffers(int32_t players);
// Each player's current and previous bytes from this and the last frame.
void Rollback_DistributeInputs();
// Drops the mock lists and the per-player buffers; the definition stays.
void Rollback_ClearInputState();

// Samples the local devices into the local input bytes.
const std::vector<uint8_t>& Rollback_SampleLocalInput();
// The struct rollback_get_input returns (an error for a player out of range).
QkObjectBase* Rollback_GetInputStruct(int32_t player, bool withMock);

}  // namespace Rollback
