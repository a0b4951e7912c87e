// Gamepad slots: one CGamepad per device node, holding this step's and the
// previous step's values, the threshold and dead zone scripts set, and the
// mapping. Queries take mapped input codes:
//   code < 0           no input (false / 0)
//   plain code         a button index
//   0x1000 | index     an axis read as a button; 0x2000 picks its negative half
//   (axis queries) 0x1000 | index reads a button as an axis, 0x8000 | index negates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value/rvalue.h"

struct GamepadMapping;

// A per-pad setting a platform back end offers (none does on this platform).
struct GamepadOption {
  std::string name;
  RValue value;
  bool changed = false;
};

constexpr int32_t kGamepadAxisAsButton = 0x1000;
constexpr int32_t kGamepadNegativeHalf = 0x2000;
constexpr int32_t kGamepadNegateAxis = 0x8000;

class CGamepad {
 public:
  CGamepad(int buttons, int axes);
  ~CGamepad();
  CGamepad(const CGamepad&) = delete;
  CGamepad& operator=(const CGamepad&) = delete;

  void Resize(int buttons, int axes, int hats);
  // Previous values take the current ones, current ones the new (null keeps them).
  void Update(const float* buttons, const float* axes, const int32_t* hats);
  void ClearValues();
  // Posts "gamepad discovered" or "gamepad lost" when the flag changes.
  void SetConnected(bool connected);
  bool IsConnected() const { return m_connected; }
  void SetDescription(const char* text);
  const char* GetDescription() const { return m_description; }
  // Stores the GUID as hex and takes the listed mapping for it.
  void SetGUID(const uint8_t guid[16]);
  const char* GetGUID() const { return m_guid; }
  GamepadMapping* GetMapping() const { return m_mapping; }
  // A new engine-memory text, or null without a mapping.
  char* GetMappingString() const;
  void RemoveMapping();
  // Replaces the mapping with one parsed from the text (kept by this pad only).
  void TestMapping(const char* text);

  bool ButtonDown(int32_t code) const;
  bool ButtonPressed(int32_t code) const;
  bool ButtonReleased(int32_t code) const;
  float ButtonValue(int32_t code) const;
  float AxisValue(int32_t code) const;
  int32_t HatValue(int32_t hat) const;
  int ButtonCount() const { return m_connected ? m_buttonCount : 0; }
  int AxisCount() const { return m_connected ? m_axisCount : 0; }
  int HatCount() const { return m_connected ? m_hatCount : 0; }

  float buttonThreshold = 0.5f;
  float axisDeadZone = 0.0f;
  float vibrationLeft = 0, vibrationRight = 0;
  void SetVibration(float left, float right);

  // The option of that name (ignoring case), or null.
  GamepadOption* FindOption(const char* name);
  // Stores a copy of the value in the option and marks it changed; false when
  // the pad has no such option.
  bool SetOption(const char* name, const RValue* value);
  // A new option (undefined value) for a back end that offers one.
  void AddOption(const char* name);

 private:
  float HalfAxis(const float* axes, int32_t code) const;
  void DropMapping();

  bool m_connected = false;
  int m_buttonCount = 0, m_axisCount = 0, m_hatCount = 0;
  float* m_buttons = nullptr;
  float* m_previousButtons = nullptr;
  float* m_axes = nullptr;
  float* m_previousAxes = nullptr;
  int32_t* m_hats = nullptr;
  int32_t* m_previousHats = nullptr;
  GamepadMapping* m_mapping = nullptr;
  char* m_guid = nullptr;
  char m_description[512] = {};
  std::vector<GamepadOption> m_options;
};

// The slot table.
extern int32_t g_GamepadCount;
extern CGamepad** g_Gamepads;
void Gamepad_SetCount(int32_t count);
// The pad of a slot, or null outside the table.
CGamepad* Gamepad_Get(int32_t slot);
// Destroys every pad and empties the table.
void Gamepad_DestroyAll();
// Posts "gamepad discovered" for every connected pad (after an in-process restart).
void Gamepad_AnnounceAll();
// The evdev back end starts with the runner, so the layer counts as initialised
// (Gamepad_LazyInit, gamepad.h, starts it when it has not).
inline bool Gamepad_IsInitialised() { return true; }

// Script constants to codes: 32769..32784 buttons 0..15, 32799..32810 buttons
// 16..27; 32785..32788 axes 0..3; other values pass through.
int32_t Gamepad_MapButtonConstant(int32_t value);
int32_t Gamepad_MapAxisConstant(int32_t value);
