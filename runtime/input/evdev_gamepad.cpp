// Gamepad back end over evdev: probing, reading, hot-plug and the hand-over of
// each step's values to the gamepad slots.
#include "runtime/input/evdev_gamepad.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/platform/console.h"

namespace {

constexpr int kKeyCodes = KEY_MAX + 1;  // 0x300
constexpr int kAbsCodes = 63;           // 0..62
constexpr int kMaxHats = 4;
// Marks an event code with no button or axis number. It can't clash with a real button, since
// Enumerate stops at 255 buttons, numbered 0 to 254.
constexpr uint8_t kNone = 0xFF;
// Hat direction bits by y * 3 + x (0 negative, 1 centre, 2 positive).
constexpr int32_t kHatDirections[9] = {9, 1, 3, 8, 0, 2, 12, 4, 6};

// Devices that report joystick abilities without being game controllers
// (vendor << 16 | product).
constexpr uint32_t kExcludedIds[] = {0x045E009D, 0x045E00B0, 0x045E00B4, 0x045E0730};
// Pads of vendor 0x057E whose event nodes are not the controller itself.
constexpr uint8_t kExcludedGuids[3][16] = {
    {0x03, 0, 0, 0, 0x7E, 0x05, 0, 0, 0x0E, 0x20, 0, 0, 0x11, 0x01, 0, 0},
    {0x03, 0, 0, 0, 0x7E, 0x05, 0, 0, 0x0E, 0x20, 0, 0, 0x11, 0x11, 0, 0},
    {0x03, 0, 0, 0, 0x7E, 0x05, 0, 0, 0x09, 0x20, 0, 0, 0x11, 0x01, 0, 0},
};

// State of one event node. An fd of -1 means closed; an open fd with isJoystick false is a
// rejected device, held open so that it isn't probed again until its node disappears. The maps
// turn event codes into button and axis numbers, while buttonState and axisValue are indexed by
// those numbers.
struct EvdevDevice {
  std::string path;
  int fd = -1;
  bool isJoystick = false;
  bool axesReread = false;
  GamepadMapping* mapping = nullptr;
  uint8_t guid[16] = {};
  std::string name;
  int buttonCount = 0, axisCount = 0, hatCount = 0, ballCount = 0;
  uint8_t buttonMap[kKeyCodes];
  uint8_t axisMap[kAbsCodes];
  EvdevCalibration calibration[kAbsCodes];
  int hatPosition[kMaxHats][2];
  uint8_t buttonState[kKeyCodes];
  float axisValue[kAbsCodes];
  int32_t hatValue[kMaxHats];
};

EvdevDevice s_devices[kEvdevDeviceCount];
std::string s_pattern = "/dev/input/event%d";
EvdevQueries s_ioctlQueries;
// Points at the ioctl queries unless Evdev_SetQueries has put others in their place.
EvdevQueries* s_queries = &s_ioctlQueries;
uint32_t s_frame = 0;

bool TestBit(const uint8_t* bits, int bit) { return (bits[bit / 8] >> (bit % 8)) & 1; }

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Clears what a probe finds but leaves path and fd alone, because Enumerate calls this with the
// node already open. Hats start at position 1, the centre, on both axes.
void ResetDevice(EvdevDevice& d) {
  d.isJoystick = false;
  d.axesReread = false;
  d.mapping = nullptr;
  std::memset(d.guid, 0, sizeof d.guid);
  d.name.clear();
  d.buttonCount = d.axisCount = d.hatCount = d.ballCount = 0;
  std::memset(d.buttonMap, kNone, sizeof d.buttonMap);
  std::memset(d.axisMap, kNone, sizeof d.axisMap);
  for (EvdevCalibration& c : d.calibration) c = EvdevCalibration{};
  for (auto& h : d.hatPosition) h[0] = h[1] = 1;
  std::memset(d.buttonState, 0, sizeof d.buttonState);
  for (float& v : d.axisValue) v = 0;
  for (int32_t& h : d.hatValue) h = 0;
}

bool NotJoystick() {
  g_Console->Output("!!!!!Hmmmm we don't think this is a joystick!!!!!\n");
  return false;
}

// Probes an open node from scratch and returns whether it is a usable joystick. A false return
// leaves the fd open; closing it is up to Close. The identity checks come first, so an excluded
// device never gets as far as numbering or touching the pad.
bool Enumerate(EvdevDevice& d, CGamepad* pad) {
  ResetDevice(d);
  g_Console->Output("GAMEPAD: Enumerating %d\n", d.fd);
  uint8_t evBits[(EV_MAX + 8) / 8] = {};
  // 96 bytes are 768 bits, one for each code below kKeyCodes.
  uint8_t keyBits[96] = {};
  uint8_t absBits[(ABS_MAX + 8) / 8] = {};
  uint8_t relBits[(REL_MAX + 8) / 8] = {};
  const bool ev = s_queries->Bits(d.fd, d.path.c_str(), 0, evBits, sizeof evBits);
  const bool key = s_queries->Bits(d.fd, d.path.c_str(), EV_KEY, keyBits, sizeof keyBits);
  const bool abs = s_queries->Bits(d.fd, d.path.c_str(), EV_ABS, absBits, sizeof absBits);
  if (!ev || !key || !abs) {
    g_Console->Output("Something not big enough 1 : nEVBIT=%d, nKEYBIT=%d, nABSBIT=%d\n", int(ev), int(key), int(abs));
    return false;
  }
  char name[128] = {};
  if (!s_queries->Name(d.fd, d.path.c_str(), name, sizeof name - 1)) {
    g_Console->Output("Nae name\n");
    return false;
  }
  input_id id{};
  if (!s_queries->Id(d.fd, d.path.c_str(), &id)) {
    g_Console->Output("no EVIOCGID\n");
    return false;
  }
  if (id.vendor == 0x0531) return NotJoystick();
  const uint32_t vendorProduct = uint32_t(id.vendor) << 16 | id.product;
  for (uint32_t excluded : kExcludedIds) {
    if (excluded == vendorProduct) return NotJoystick();
  }
  g_Console->Output("Joystick: %s, bustype = %d, vendor = 0x%.4x, product = 0x%.4x, version = %d\n", name, id.bustype,
                    id.vendor, id.product, id.version);
  Evdev_BuildGUID(id, name, d.guid);
  for (const auto& excluded : kExcludedGuids) {
    if (std::memcmp(excluded, d.guid, 16) == 0) return NotJoystick();
  }
  const uint8_t* g = d.guid;
  g_Console->Output(
      "looks like a joystick with guid : %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n", g[0],
      g[1], g[2], g[3], g[4], g[5], g[6], g[7], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  d.name = name;
  d.mapping = GamepadMapping_FindByGUID(d.guid);
  if (d.mapping == nullptr) g_Console->Output("Unable to find mapping for device \"%s\"\n", name);
  fcntl(d.fd, F_SETFL, fcntl(d.fd, F_GETFL) | O_NONBLOCK);
  s_queries->Bits(d.fd, d.path.c_str(), EV_KEY, keyBits, sizeof keyBits);
  s_queries->Bits(d.fd, d.path.c_str(), EV_ABS, absBits, sizeof absBits);
  s_queries->Bits(d.fd, d.path.c_str(), EV_REL, relBits, sizeof relBits);

  // Pad buttons (BTN_JOYSTICK and up) first, then the low key codes.
  auto addButton = [&](int code) {
    if (!TestBit(keyBits, code) || d.buttonCount >= 255) return;
    d.buttonMap[code] = uint8_t(d.buttonCount++);
    g_Console->Output("Joystick has button: 0x%x\n", code);
  };
  // Discovery order fixes the button numbers. With codes 0x66, 0x130 and 0x131 present, 0x130
  // becomes button 0, 0x131 button 1 and 0x66 button 2.
  for (int code = BTN_JOYSTICK; code < KEY_MAX; ++code) addButton(code);
  for (int code = 0; code < BTN_JOYSTICK; ++code) addButton(code);

  // Axes are numbered by ascending code. Hat codes are passed over because they are reported as
  // directions, and an axis whose range can't be queried gets no number, so its events are ignored
  // later.
  for (int code = 0; code < kAbsCodes; ++code) {
    if (code >= ABS_HAT0X && code <= ABS_HAT3Y) continue;
    input_absinfo info{};
    if (!TestBit(absBits, code) || !s_queries->Abs(d.fd, d.path.c_str(), code, &info)) continue;
    g_Console->Output("Joystick has absolute axis: 0x%.2x\n", code);
    g_Console->Output("Values = { %d, %d, %d, %d, %d }\n", info.value, info.minimum, info.maximum, info.fuzz, info.flat);
    d.axisMap[code] = uint8_t(d.axisCount++);
    d.calibration[code] = Evdev_Calibrate(info);
  }
  for (int pair = 0; pair < kMaxHats; ++pair) {
    const int x = ABS_HAT0X + 2 * pair;
    input_absinfo info{};
    if ((TestBit(absBits, x) || TestBit(absBits, x + 1)) && s_queries->Abs(d.fd, d.path.c_str(), x, &info)) {
      g_Console->Output("Joystick has hat %d\n", pair);
      g_Console->Output("Values = { %d, %d, %d, %d, %d }\n", info.value, info.minimum, info.maximum, info.fuzz,
                        info.flat);
      ++d.hatCount;
    }
  }
  if (TestBit(relBits, REL_X) || TestBit(relBits, REL_Y)) ++d.ballCount;

  // A joystick needs an axis or a hat, and besides that one of these three keys or an absolute
  // code from 3 to 10. A device with just axes 0 and 1 and none of the keys is turned down; the
  // same device with key 0x120 passes.
  const bool padKeys = TestBit(keyBits, 0x101) || TestBit(keyBits, 0x120) || TestBit(keyBits, 0x130);
  bool padAxes = false;
  for (int code = 3; code <= 10; ++code) padAxes = padAxes || TestBit(absBits, code);
  if ((d.axisCount == 0 && d.hatCount == 0) || (!padKeys && !padAxes)) {
    g_Console->Output("!!!!!Hmmmm we don't think this is a joystick!!!!! - nButtons=%d, nAxes=%d, nHats=%d\n",
                      d.buttonCount, d.axisCount, d.hatCount);
    return false;
  }
  // The slot learns the pad's shape and name now; it connects on its first update.
  if (pad != nullptr) {
    pad->Resize(d.buttonCount, d.axisCount, d.hatCount);
    pad->SetDescription(d.mapping != nullptr ? d.mapping->name : name);
    pad->SetConnected(false);
  }
  return true;
}

// Asks the device where its axes stand now instead of waiting for events. Axes without a number or
// a usable range are skipped, and a failed query keeps the previous value.
void RereadAxes(EvdevDevice& d) {
  for (int code = 0; code < kAbsCodes; ++code) {
    if ((code >= ABS_HAT0X && code <= ABS_HAT3Y) || !d.calibration[code].used || d.axisMap[code] == kNone) continue;
    input_absinfo info{};
    if (!s_queries->Abs(d.fd, d.path.c_str(), code, &info)) continue;
    const int32_t value = Evdev_CorrectAxis(d.calibration[code], info.value);
    g_Console->Output("Joystick : Re-read Axis %d (%d) val= %d\n", d.axisMap[code], code, value);
    d.axisValue[d.axisMap[code]] = float(value) / 32767.0f;
  }
}

void ReadEvents(EvdevDevice& d) {
  // Events report changes only, so a stick or trigger already held at connection would read 0
  // until it moved. The first read after a probe therefore queries the positions.
  if (!d.axesReread) {
    RereadAxes(d);
    d.axesReread = true;
  }
  input_event events[32];
  while (true) {
    const ssize_t got = read(d.fd, events, sizeof events);
    // Ends the loop on an empty queue, where the non-blocking read returns -1, and equally on a
    // read error. A lost device is noticed by Gamepad_Update through its missing path.
    if (got < ssize_t(sizeof(input_event))) break;
    const int count = int(size_t(got) / sizeof(input_event));
    for (int i = 0; i < count; ++i) {
      const input_event& e = events[i];
      // The kernel's queue overflowed and events were lost, so the axis positions are queried
      // again.
      if (e.type == EV_SYN && e.code == SYN_DROPPED) {
        std::puts("Event SYN_DROPPED detected");
        RereadAxes(d);
      } else if (e.type == EV_KEY && e.code < kKeyCodes) {
        const uint8_t button = d.buttonMap[e.code];
        if (button != kNone && button < d.buttonCount) d.buttonState[button] = uint8_t(e.value);
      } else if (e.type == EV_ABS && e.code >= ABS_HAT0X && e.code <= ABS_HAT3Y) {
        // Hat codes come in x, y pairs: ABS_HAT0X + 3 gives hat 1, axis 1, its y.
        const int hat = (e.code - ABS_HAT0X) / 2;
        const int axis = (e.code - ABS_HAT0X) % 2;
        const int position = e.value < 0 ? 0 : e.value == 0 ? 1 : 2;
        if (position != d.hatPosition[hat][axis]) {
          d.hatPosition[hat][axis] = position;
          // Up and right together are y 0 and x 2, index 2, which yields 3: the bits of up (1) and
          // right (2).
          if (hat < d.hatCount) d.hatValue[hat] = kHatDirections[d.hatPosition[hat][1] * 3 + d.hatPosition[hat][0]];
        }
      } else if (e.type == EV_ABS && e.code < kAbsCodes) {
        const uint8_t axis = d.axisMap[e.code];
        if (axis != kNone && axis < d.axisCount) {
          d.axisValue[axis] = float(Evdev_CorrectAxis(d.calibration[e.code], e.value)) * (1.0f / 32768.0f);
        }
      }
    }
    // A partly filled buffer means the queue was drained, which saves one more read call.
    if (size_t(got) < sizeof events) break;
  }
}

// The order in which mapped standard inputs become the pad's 28 buttons.
constexpr int kMappedButtons[28] = {0,  1,  2,  3,  4,  5,  6,  7,  28, 9,  10, 11, 12, 13,
                                    14, 15, 8,  29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
// Mapping entries that become the pad's first four axes, ahead of the unmapped ones.
constexpr int kMappedAxes[4] = {16, 19, 22, 25};

// Passes the device's current state to its slot in one of two layouts. With a mapping, the 28
// standard buttons and 4 standard axes come first, followed by the raw inputs the mapping doesn't
// use: 13 buttons of which 11 are used give 28 + 2 = 30. Without one, the device's own numbering
// is kept.
void HandOver(EvdevDevice& d, CGamepad* pad) {
  float pressed[kKeyCodes];
  for (int i = 0; i < d.buttonCount; ++i) pressed[i] = d.buttonState[i] != 0 ? 1.0f : 0.0f;
  if (d.mapping != nullptr) {
    uint8_t usedButtons[kKeyCodes];
    uint8_t usedAxes[kAbsCodes];
    GamepadMapping_MarkUsedButtons(d.mapping, usedButtons, d.buttonCount);
    GamepadMapping_MarkUsedAxes(d.mapping, usedAxes, d.axisCount);
    // Sized for the worst case, a mapping that uses none of the raw inputs.
    float buttons[28 + kKeyCodes];
    float axes[4 + kAbsCodes];
    int nb = 0, na = 0;
    for (int entry : kMappedButtons) {
      buttons[nb++] = getMappedPadValueForMappingInput(d.mapping, entry, d.axisValue, d.axisCount, pressed,
                                                       d.buttonCount, d.hatValue, d.hatCount);
    }
    for (int entry : kMappedAxes) {
      axes[na++] = getMappedPadValueForMappingInput(d.mapping, entry, d.axisValue, d.axisCount, pressed, d.buttonCount,
                                                    d.hatValue, d.hatCount);
    }
    for (int i = 0; i < d.buttonCount; ++i) {
      if (usedButtons[i] == 0) buttons[nb++] = d.buttonState[i];
    }
    for (int i = 0; i < d.axisCount; ++i) {
      if (usedAxes[i] == 0) axes[na++] = d.axisValue[i];
    }
    // Update takes no lengths, so the slot must be given the matching counts first.
    pad->Resize(nb, na, d.hatCount);
    pad->Update(buttons, axes, d.hatValue);
  } else {
    float axes[kAbsCodes];
    // Without a mapping the axes go from -1..1 to 0..1, so a centred stick reads 0.5.
    for (int i = 0; i < d.axisCount; ++i) axes[i] = (d.axisValue[i] + 1) * 0.5f;
    pad->Resize(d.buttonCount, d.axisCount, d.hatCount);
    pad->Update(pressed, axes, d.hatValue);
  }
}

void OpenAndEnumerate(EvdevDevice& d, CGamepad* pad) {
  // ReadEvents reads until nothing is left, so a blocking descriptor would stall the game's step.
  d.fd = open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (d.fd < 0) return;
  d.isJoystick = Enumerate(d, pad);
}

// May be called on a closed node. The counts and maps stay as they were until the next probe
// resets them.
void Close(EvdevDevice& d) {
  if (d.fd >= 0) close(d.fd);
  d.fd = -1;
  d.isJoystick = false;
}

}  // namespace

// ---- Device queries through ioctl -----------------------------------------------------

bool EvdevQueries::Bits(int fd, const char*, int type, uint8_t* bits, size_t size) {
  return ioctl(fd, EVIOCGBIT(type, size), bits) >= 0;
}
bool EvdevQueries::Name(int fd, const char*, char* name, size_t size) {
  return ioctl(fd, EVIOCGNAME(size), name) >= 0;
}
bool EvdevQueries::Id(int fd, const char*, input_id* id) { return ioctl(fd, EVIOCGID, id) >= 0; }
bool EvdevQueries::Abs(int fd, const char*, int code, input_absinfo* info) {
  return ioctl(fd, EVIOCGABS(code), info) >= 0;
}

// The pattern is used as a printf format with the slot number as its one int argument, so it must
// hold a single matching conversion.
void Evdev_SetDevicePattern(const char* pattern) { s_pattern = pattern != nullptr ? pattern : "/dev/input/event%d"; }
// Keeps the pointer without taking ownership: the object must outlive its use here.
void Evdev_SetQueries(EvdevQueries* queries) { s_queries = queries != nullptr ? queries : &s_ioctlQueries; }

// Works in doubled units, so that a centre between two integers stays exact. For 0..255 with flat
// 15, c0 is 225 and c1 is 285, which makes raw values 113 to 142 the dead band.
EvdevCalibration Evdev_Calibrate(const input_absinfo& info) {
  EvdevCalibration c;
  // An empty range leaves used false; RereadAxes then skips the axis, and Evdev_CorrectAxis just
  // clamps its raw values.
  if (info.minimum == info.maximum) return c;
  c.used = true;
  const int64_t sum = int64_t(info.minimum) + info.maximum;
  c.c0 = sum - 2 * int64_t(info.flat);
  c.c1 = sum + 2 * int64_t(info.flat);
  const int64_t divisor = int64_t(info.maximum) - info.minimum - 4 * int64_t(info.flat);
  // A flat of a quarter of the range, such as 25 for 0..100, makes the divisor 0; the scale is
  // then 0 and every value corrects to 0.
  c.c2 = divisor != 0 ? int32_t((int64_t(1) << 28) / divisor) : 0;
  return c;
}

int32_t Evdev_CorrectAxis(const EvdevCalibration& c, int32_t value) {
  int64_t r = value;
  if (c.used) {
    const int64_t w = 2 * int64_t(value);
    if (w > c.c0 && w < c.c1) return 0;
    // The scale carries 28 fraction bits, and dropping 13 leaves a 15-bit result. For 0..255 with
    // flat 0, c0 and c1 are 255 and c2 is 1052688: raw 255 gives 32767, 128 gives 128 and 0 gives
    // -32768.
    r = w <= c.c0 ? ((w - c.c0) * c.c2) >> 13 : ((w - c.c1) * c.c2) >> 13;
  }
  // Values beyond the reported range, or pushed past full scale by the dead band, are clamped.
  return int32_t(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

// Bus 3, vendor 0x057E, product 0x2009 and version 0x0111 give 03 00 00 00 7E 05 00 00 09 20 00 00
// 11 01 00 00. The byte order must stay as it is, since mappings and kExcludedGuids are matched
// against it.
void Evdev_BuildGUID(const input_id& id, const char* name, uint8_t guid[16]) {
  std::memset(guid, 0, 16);
  auto put16 = [&](int at, uint16_t v) {
    guid[at] = uint8_t(v & 0xFF);
    guid[at + 1] = uint8_t(v >> 8);
  };
  put16(0, id.bustype);
  if (id.vendor != 0 && id.product != 0) {
    put16(4, id.vendor);
    put16(8, id.product);
    put16(12, id.version);
  } else {
    // At most 12 bytes of the name fill the rest of the GUID, without a terminator; a shorter name
    // leaves zeros behind it.
    std::memcpy(guid + 4, name, strnlen(name, 12));
  }
}

// A slot out of range returns the defaults. After a device is closed, open is false but the counts
// are still those of its last probe.
EvdevDeviceInfo Evdev_GetDeviceInfo(int slot) {
  EvdevDeviceInfo info;
  if (slot < 0 || slot >= kEvdevDeviceCount) return info;
  const EvdevDevice& d = s_devices[slot];
  info.open = d.fd >= 0;
  info.isJoystick = d.isJoystick;
  info.buttons = d.buttonCount;
  info.axes = d.axisCount;
  info.hats = d.hatCount;
  return info;
}

// ---- The back end -------------------------------------------------------------------------

void Gamepad_InitLinux() {
  g_Console->Output("GAMEPAD: Initialising Ubuntu support\n");
  // The table gets its size before the loop below fills and uses its entries.
  Gamepad_SetCount(kEvdevDeviceCount);
  s_frame = 0;
  for (int i = 0; i < kEvdevDeviceCount; ++i) {
    // A slot that already exists is reused. The 16 and 4 hold until a successful probe resizes the
    // pad.
    if (g_Gamepads[i] == nullptr) g_Gamepads[i] = new CGamepad(16, 4);
    EvdevDevice& d = s_devices[i];
    char path[512];
    std::snprintf(path, sizeof path, s_pattern.c_str(), i);
    d.path = path;
    ResetDevice(d);
    OpenAndEnumerate(d, g_Gamepads[i]);
  }
}

void Gamepad_LazyInit() {
  // A count of 0 is taken to mean that the back end hasn't been started.
  if (g_GamepadCount == 0) Gamepad_InitLinux();
}

// Runs one step for every node: reopen, detect removal, connect, read, hand over. It does nothing
// until the table has an entry for each node.
void Gamepad_Update() {
  if (g_GamepadCount < kEvdevDeviceCount || g_Gamepads == nullptr) return;
  ++s_frame;
  for (int i = 0; i < kEvdevDeviceCount; ++i) {
    EvdevDevice& d = s_devices[i];
    CGamepad* pad = g_Gamepads[i];
    if (d.fd < 0) {
      // Each closed node is tried again once every 32 steps.
      if (uint32_t(i) == s_frame % kEvdevDeviceCount) OpenAndEnumerate(d, pad);
      continue;
    }
    // Tested before isJoystick so that rejected nodes are closed as well; otherwise a pad plugged
    // in later under the same number would never be probed.
    if (!PathExists(d.path)) {
      Close(d);
      if (pad != nullptr) pad->SetConnected(false);
      continue;
    }
    if (!d.isJoystick || pad == nullptr) continue;
    // Reached on the first step after each successful probe, because Enumerate marks the slot
    // unconnected. The GUID is set before the slot is asked for its mapping, which replaces the
    // one found while probing.
    if (!pad->IsConnected()) {
      pad->SetGUID(d.guid);
      d.mapping = pad->GetMapping();
      // A mapping names the pad; without one it keeps the device name it was given.
      if (d.mapping != nullptr) pad->SetDescription(d.mapping->name);
      pad->SetConnected(true);
    }
    ReadEvents(d);
    HandOver(d, pad);
  }
}

void Gamepad_Shutdown() {
  // Closes the nodes first, then drops the slots they fed.
  for (EvdevDevice& d : s_devices) Close(d);
  Gamepad_DestroyAll();
}
