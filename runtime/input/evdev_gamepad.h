// Gamepads through the Linux input event devices "/dev/input/event0" to
// "event31": each node is probed, judged a joystick or not, numbered (buttons,
// axes, hats), read without blocking every step, and re-probed when it appears or
// disappears. Slot i of the gamepad table belongs to node i.
//
// The device queries (the ioctls) go through EvdevQueries so that tests can
// describe a device while its node is a FIFO they write input_event records to;
// opening, reading and the existence test are always the real system calls.
#pragma once

#include <linux/input.h>

#include <cstddef>
#include <cstdint>

constexpr int kEvdevDeviceCount = 32;

class EvdevQueries {
 public:
  virtual ~EvdevQueries() = default;
  // EVIOCGBIT(type): the bit set of event type (0 = the event types) into bits.
  virtual bool Bits(int fd, const char* path, int type, uint8_t* bits, size_t size);
  virtual bool Name(int fd, const char* path, char* name, size_t size);
  virtual bool Id(int fd, const char* path, input_id* id);
  virtual bool Abs(int fd, const char* path, int code, input_absinfo* info);
};

// Where the nodes are ("%d" takes the slot number) and who answers the queries;
// null queries restore the ioctls. Used before Gamepad_InitLinux (tests).
void Evdev_SetDevicePattern(const char* pattern);
void Evdev_SetQueries(EvdevQueries* queries);

// Axis correction of a raw value: the dead band of the calibration gives 0, the
// rest is scaled to -32768..32767. The band's ends are held in 64 bits: a device
// may report any 32-bit range, and their sums do not fit in 32.
struct EvdevCalibration {
  bool used = false;
  int64_t c0 = 0, c1 = 0;
  int32_t c2 = 0;
};
EvdevCalibration Evdev_Calibrate(const input_absinfo& info);
int32_t Evdev_CorrectAxis(const EvdevCalibration& calibration, int32_t value);

// The joystick GUID of a device: bus, then vendor, product and version (or the
// start of the name when vendor or product is 0), 16-bit little-endian.
void Evdev_BuildGUID(const input_id& id, const char* name, uint8_t guid[16]);

// A device's state as the tests look at it.
struct EvdevDeviceInfo {
  bool open = false;
  bool isJoystick = false;
  int buttons = 0, axes = 0, hats = 0;
};
EvdevDeviceInfo Evdev_GetDeviceInfo(int slot);
