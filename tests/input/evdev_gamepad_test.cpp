// The evdev back end on fake device nodes: FIFOs in a temporary directory stand
// for /dev/input/event*, a table of capabilities answers the device queries, and
// the test writes input_event records into the FIFO as the kernel would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "runtime/input/evdev_gamepad.h"
#include "runtime/input/gamepad.h"
#include "runtime/input/gamepad_class.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/platform/async_requests.h"

namespace {

struct FakeDevice {
  input_id id{};
  std::string name = "Test Pad";
  std::vector<int> keys;
  std::map<int, input_absinfo> abs;  // code -> info (value is the current state)
};

class FakeQueries : public EvdevQueries {
 public:
  std::map<std::string, FakeDevice> devices;

  bool Bits(int, const char* path, int type, uint8_t* bits, size_t size) override {
    auto it = devices.find(path);
    if (it == devices.end()) return false;
    std::memset(bits, 0, size);
    auto set = [&](int bit) {
      if (size_t(bit / 8) < size) bits[bit / 8] |= uint8_t(1 << (bit % 8));
    };
    if (type == 0) {
      set(EV_SYN);
      set(EV_KEY);
      set(EV_ABS);
    } else if (type == EV_KEY) {
      for (int k : it->second.keys) set(k);
    } else if (type == EV_ABS) {
      for (const auto& [code, info] : it->second.abs) set(code);
    }
    return true;
  }
  bool Name(int, const char* path, char* name, size_t size) override {
    auto it = devices.find(path);
    if (it == devices.end()) return false;
    std::snprintf(name, size, "%s", it->second.name.c_str());
    return true;
  }
  bool Id(int, const char* path, input_id* id) override {
    auto it = devices.find(path);
    if (it == devices.end()) return false;
    *id = it->second.id;
    return true;
  }
  bool Abs(int, const char* path, int code, input_absinfo* info) override {
    auto it = devices.find(path);
    if (it == devices.end() || it->second.abs.count(code) == 0) return false;
    *info = it->second.abs.at(code);
    return true;
  }
};

input_absinfo Stick(int value = 0) {
  input_absinfo info{};
  info.value = value;
  info.minimum = -32768;
  info.maximum = 32767;
  return info;
}

input_absinfo Hat() {
  input_absinfo info{};
  info.minimum = -1;
  info.maximum = 1;
  return info;
}

FakeDevice Pad(uint16_t product) {
  FakeDevice d;
  d.id.bustype = 3;
  d.id.vendor = 0x1234;
  d.id.product = product;
  d.id.version = 0x0111;
  d.keys = {BTN_SOUTH, BTN_EAST, BTN_START};
  d.abs = {{ABS_X, Stick()}, {ABS_Y, Stick()}, {ABS_HAT0X, Hat()}, {ABS_HAT0Y, Hat()}};
  return d;
}

class EvdevTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orv_evdevXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Evdev_SetDevicePattern((dir_ + "/event%d").c_str());
    Evdev_SetQueries(&queries_);
    Http_ClearQueue();
  }
  void TearDown() override {
    for (int fd : writers_) close(fd);
    Gamepad_Shutdown();
    Evdev_SetQueries(nullptr);
    Evdev_SetDevicePattern(nullptr);
    Http_ClearQueue();
    for (int i = 0; i < kEvdevDeviceCount; ++i) unlink(Node(i).c_str());
    rmdir(dir_.c_str());
  }

  std::string Node(int slot) const { return dir_ + "/event" + std::to_string(slot); }

  // A node for the slot described by the device; returns the FIFO's write end
  // once the engine holds the read end.
  void Plug(int slot, const FakeDevice& device) {
    queries_.devices[Node(slot)] = device;
    ASSERT_EQ(mkfifo(Node(slot).c_str(), 0600), 0);
  }
  int Writer(int slot) {
    const int fd = open(Node(slot).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) writers_.push_back(fd);
    return fd;
  }
  static void Send(int fd, std::initializer_list<input_event> events) {
    for (const input_event& e : events) ASSERT_EQ(write(fd, &e, sizeof e), ssize_t(sizeof e));
  }
  static input_event Event(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
  }

  std::string dir_;
  FakeQueries queries_;
  std::vector<int> writers_;
};

TEST(EvdevAxis, CalibrationScalesTheFullRange) {
  const EvdevCalibration full = Evdev_Calibrate(Stick());
  EXPECT_FLOAT_EQ(Evdev_CorrectAxis(full, -32768) / 32768.0f, -1.0f);
  const float top = Evdev_CorrectAxis(full, 32767) / 32768.0f;
  EXPECT_LT(top, 1.0f);
  EXPECT_GT(top, 0.999f);
  EXPECT_EQ(Evdev_CorrectAxis(full, 0), 0);

  input_absinfo flat = Stick();
  flat.flat = 4000;
  const EvdevCalibration banded = Evdev_Calibrate(flat);
  EXPECT_EQ(Evdev_CorrectAxis(banded, 3000), 0);  // inside the flat band
  EXPECT_GT(Evdev_CorrectAxis(banded, 9000), 0);
  EXPECT_EQ(Evdev_CorrectAxis(banded, 32767), 32767);  // clamped

  input_absinfo none{};
  const EvdevCalibration uncalibrated = Evdev_Calibrate(none);
  EXPECT_FALSE(uncalibrated.used);
  EXPECT_EQ(Evdev_CorrectAxis(uncalibrated, 70000), 32767);
  EXPECT_EQ(Evdev_CorrectAxis(uncalibrated, -70000), -32768);
}

// Ranges anywhere in the 32-bit field (a uinput device can report any): the
// band's ends, min + max -/+ 2 x flat, are past 32 bits, and the result stays
// within -32768..32767 (a range wider than 2^28 scales to 0, as the formula gives).
TEST(EvdevAxis, CalibrationOfRangesAtTheEndsOfTheFieldStaysInRange) {
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t minimum, maximum, flat, value, corrected;
  } cases[] = {
      {1 << 30, (1 << 30) + 65536, 0, (1 << 30) + 65536, 32767},  // the sum is past 2^31
      {1 << 30, (1 << 30) + 65536, 0, 1 << 30, -32768},
      {1 << 30, (1 << 30) + 65536, 0, (1 << 30) + 32768, 0},
      {lo, lo + 65536, 0, lo, -32768},  // and below -2^31
      {lo, lo + 65536, 0, lo + 65536, 32767},
      {hi - 65536, hi, 4096, hi, 32767},
      {hi - 65536, hi, 4096, hi - 65536, -32768},
      {hi - 65536, hi, 4096, hi - 32768, 0},  // inside the flat band
      {0, 1000, 1 << 30, 1000, 0},            // 2 x flat alone is past 2^31
      {lo, hi, hi, hi, 0},
      {lo, hi, lo, lo, 0},
  };
  for (const auto& c : cases) {
    input_absinfo info{};
    info.minimum = c.minimum;
    info.maximum = c.maximum;
    info.flat = c.flat;
    const EvdevCalibration calibration = Evdev_Calibrate(info);
    EXPECT_TRUE(calibration.used);
    EXPECT_EQ(Evdev_CorrectAxis(calibration, c.value), c.corrected)
        << c.minimum << ".." << c.maximum << " flat " << c.flat << " at " << c.value;
  }
}

TEST(EvdevGuid, VendorProductVersionOrName) {
  input_id id{3, 0x045e, 0x028e, 0x0114};
  uint8_t guid[16];
  Evdev_BuildGUID(id, "ignored", guid);
  const uint8_t expected[16] = {3, 0, 0, 0, 0x5e, 0x04, 0, 0, 0x8e, 0x02, 0, 0, 0x14, 0x01, 0, 0};
  EXPECT_EQ(std::memcmp(guid, expected, 16), 0);
  input_id anonymous{5, 0, 0, 0};
  Evdev_BuildGUID(anonymous, "Bluetooth Gamepad", guid);
  EXPECT_EQ(guid[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(guid + 4), 12), "Bluetooth Ga");
}

TEST_F(EvdevTest, UnmappedPadReportsRawButtonsAxesAndHats) {
  Plug(0, Pad(0x0001));
  Gamepad_InitLinux();
  EXPECT_EQ(g_GamepadCount, kEvdevDeviceCount);
  const EvdevDeviceInfo info = Evdev_GetDeviceInfo(0);
  EXPECT_TRUE(info.isJoystick);
  EXPECT_EQ(info.buttons, 3);
  EXPECT_EQ(info.axes, 2);
  EXPECT_EQ(info.hats, 1);

  const int fd = Writer(0);
  ASSERT_GE(fd, 0);
  Send(fd, {Event(EV_KEY, BTN_EAST, 1), Event(EV_ABS, ABS_X, -32768), Event(EV_ABS, ABS_HAT0X, -1),
            Event(EV_ABS, ABS_HAT0Y, -1), Event(EV_SYN, SYN_REPORT, 0)});
  Gamepad_Update();
  CGamepad* pad = Gamepad_Get(0);
  ASSERT_TRUE(pad->IsConnected());
  EXPECT_EQ(Http_QueueCount(), 1);  // "gamepad discovered"
  EXPECT_STREQ(pad->GetGUID(), "03000000341200000100000011010000");
  EXPECT_STREQ(pad->GetDescription(), "Test Pad");  // no mapping: the device's own name
  EXPECT_EQ(pad->ButtonCount(), 3);
  EXPECT_TRUE(pad->ButtonDown(1));  // buttons in code order: SOUTH, EAST, START
  EXPECT_TRUE(pad->ButtonPressed(1));
  EXPECT_FALSE(pad->ButtonDown(0));
  EXPECT_FLOAT_EQ(pad->AxisValue(0), 0.0f);  // unmapped axes read 0..1: full left is 0
  EXPECT_FLOAT_EQ(pad->AxisValue(1), 0.5f);  // resting
  EXPECT_EQ(pad->HatValue(0), 9);            // up and left

  Send(fd, {Event(EV_KEY, BTN_EAST, 0), Event(EV_ABS, ABS_HAT0X, 0)});
  Gamepad_Update();
  EXPECT_TRUE(pad->ButtonReleased(1));
  EXPECT_EQ(pad->HatValue(0), 1);
}

// Enumeration describes the slot: the mapping's name, else the device's, before
// the pad's first update connects it; a slot without a device has no description.
TEST_F(EvdevTest, EnumerationDescribesTheSlotBeforeItConnects) {
  Plug(0, Pad(0x0001));
  FakeDevice named = Pad(0x0002);
  named.name = "Named By Its Mapping";
  Plug(2, named);
  GamepadMapping_Add(
      GamepadMapping_Parse("03000000341200000200000011010000,Mapped Pad,a:b1,b:b0,leftx:a0,platform:Linux"));
  Gamepad_InitLinux();
  const struct {
    int slot;
    bool connects;
    const char* description;
  } cases[] = {{0, true, "Test Pad"}, {2, true, "Mapped Pad"}, {1, false, ""}};
  for (const auto& c : cases) {
    CGamepad* pad = Gamepad_Get(c.slot);
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->IsConnected()) << c.slot;
    EXPECT_STREQ(pad->GetDescription(), c.description) << c.slot;
    EXPECT_EQ(pad->ButtonCount(), 0) << c.slot;  // counts show once connected
  }
  EXPECT_EQ(Http_QueueCount(), 0);
  Gamepad_Update();
  for (const auto& c : cases) {
    CGamepad* pad = Gamepad_Get(c.slot);
    EXPECT_EQ(pad->IsConnected(), c.connects) << c.slot;
    EXPECT_STREQ(pad->GetDescription(), c.description) << c.slot;
  }
  EXPECT_EQ(Gamepad_Get(0)->ButtonCount(), 3);
}

TEST_F(EvdevTest, MappedPadReportsStandardButtonsThenUnusedOnes) {
  Plug(2, Pad(0x0002));
  GamepadMapping_Add(
      GamepadMapping_Parse("03000000341200000200000011010000,Mapped Pad,a:b1,b:b0,leftx:a0,lefty:a1~,"
                           "dpup:h0.1,dpleft:h0.8,platform:Linux"));
  Gamepad_InitLinux();
  const int fd = Writer(2);
  ASSERT_GE(fd, 0);
  Send(fd, {Event(EV_KEY, BTN_EAST, 1), Event(EV_ABS, ABS_Y, 16384), Event(EV_ABS, ABS_HAT0X, -1)});
  Gamepad_Update();
  CGamepad* pad = Gamepad_Get(2);
  ASSERT_TRUE(pad->IsConnected());
  EXPECT_STREQ(pad->GetDescription(), "Mapped Pad");
  EXPECT_EQ(pad->ButtonCount(), 29);  // 28 standard buttons and START, which the mapping leaves free
  EXPECT_EQ(pad->AxisCount(), 4);
  EXPECT_TRUE(pad->ButtonDown(0));    // a <- device button 1 (EAST)
  EXPECT_FALSE(pad->ButtonDown(1));   // b <- device button 0
  EXPECT_TRUE(pad->ButtonDown(14));   // dpleft
  EXPECT_FALSE(pad->ButtonDown(12));  // dpup
  EXPECT_NEAR(pad->AxisValue(1), -0.5f, 1e-3);  // lefty inverted
  EXPECT_FLOAT_EQ(pad->AxisValue(0), 0.0f);
  Send(fd, {Event(EV_KEY, BTN_START, 1)});
  Gamepad_Update();
  EXPECT_TRUE(pad->ButtonDown(28));
}

TEST_F(EvdevTest, DroppedEventsRereadTheAxes) {
  Plug(1, Pad(0x0003));
  Gamepad_InitLinux();
  const int fd = Writer(1);
  ASSERT_GE(fd, 0);
  Gamepad_Update();
  CGamepad* pad = Gamepad_Get(1);
  EXPECT_FLOAT_EQ(pad->AxisValue(0), 0.5f);
  queries_.devices[Node(1)].abs[ABS_X] = Stick(32767);  // the state moved while events were lost
  Send(fd, {Event(EV_SYN, SYN_DROPPED, 0)});
  Gamepad_Update();
  EXPECT_NEAR(pad->AxisValue(0), 1.0f, 1e-3);
}

TEST_F(EvdevTest, DevicesThatAreNotPadsAreIgnored) {
  FakeDevice mouse = Pad(0x0004);
  mouse.id.vendor = 0x045E;
  mouse.id.product = 0x00B0;  // a listed non-controller
  Plug(0, mouse);
  FakeDevice keyboard = Pad(0x0005);
  keyboard.keys = {KEY_A};
  keyboard.abs.clear();  // no axes and no hats
  Plug(1, keyboard);
  FakeDevice noPadInputs = Pad(0x0006);
  noPadInputs.keys = {KEY_A};
  noPadInputs.abs = {{ABS_X, Stick()}};  // an axis, but neither pad buttons nor pad axes
  Plug(2, noPadInputs);
  FakeDevice vendor = Pad(0x0007);
  vendor.id.vendor = 0x0531;
  Plug(3, vendor);
  Plug(4, FakeDevice{});  // a node whose queries fail
  queries_.devices.erase(Node(4));
  Gamepad_InitLinux();
  for (int slot = 0; slot <= 4; ++slot) {
    EXPECT_TRUE(Evdev_GetDeviceInfo(slot).open) << slot;
    EXPECT_FALSE(Evdev_GetDeviceInfo(slot).isJoystick) << slot;
  }
  Gamepad_Update();
  for (int slot = 0; slot <= 4; ++slot) EXPECT_FALSE(Gamepad_Get(slot)->IsConnected()) << slot;
  EXPECT_EQ(Http_QueueCount(), 0);
}

TEST_F(EvdevTest, HotPlugFindsNewPadsAndLosesRemovedOnes) {
  Gamepad_InitLinux();
  EXPECT_FALSE(Evdev_GetDeviceInfo(5).open);
  Plug(5, Pad(0x0008));
  int updates = 0;
  while (!Gamepad_Get(5)->IsConnected() && updates < 64) {
    Gamepad_Update();
    ++updates;
  }
  EXPECT_TRUE(Gamepad_Get(5)->IsConnected());
  EXPECT_LE(updates, 33);  // each closed node is retried once every 32 steps
  EXPECT_EQ(Http_QueueCount(), 1);

  unlink(Node(5).c_str());
  Gamepad_Update();
  EXPECT_FALSE(Gamepad_Get(5)->IsConnected());
  EXPECT_FALSE(Evdev_GetDeviceInfo(5).open);
  EXPECT_EQ(Gamepad_Get(5)->ButtonCount(), 0);
  EXPECT_EQ(Http_QueueCount(), 2);  // "gamepad lost"
}

}  // namespace
