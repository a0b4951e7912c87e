/*
 * Holds two generations of raw input values per pad and answers button and axis queries from them.
 * Update moves the current values into the previous arrays before taking new ones, and the pressed
 * and released queries compare the two against the pad's threshold. Connection changes run through
 * SetConnected, which posts an async event carrying the pad's slot, so a pad has to be in the slot
 * table before its flag changes. The table owns its pads through plain pointers, while a pad's
 * mapping usually belongs to the shared mapping list.
 */
#include "runtime/input/gamepad_class.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/data/ds_event_maps.h"
#include "runtime/input/async_queue.h"
#include "runtime/input/gamepad_mapping.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"

// g_Gamepads has g_GamepadCount entries, and a slot may be null, so loops over the table test the
// pointer before using it.
int32_t g_GamepadCount = 0;
CGamepad** g_Gamepads = nullptr;

namespace {

constexpr int32_t kAsyncSystemEvent = 75;

constexpr const char* kGamepadMemoryTag = "Files/IO/Gamepad_Class";

// A value array of `count` cleared entries, under the tag line of its kind.
template <typename T>
void Reallocate(T*& values, int count, int line) {
  // The old array goes first and its contents are not carried over: a resized group starts again
  // from zero.
  MemoryManager::Free(values);
  values = count > 0 ? static_cast<T*>(MemoryManager::Alloc(sizeof(T) * size_t(count), kGamepadMemoryTag, line, true))
                     : nullptr;
}

// Gives -1 for a pad that is not in the table, and that -1 would then travel as the event's
// pad_index.
int32_t SlotOf(const CGamepad* pad) {
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    if (g_Gamepads[i] == pad) return i;
  }
  return -1;
}

void PostConnection(const CGamepad* pad, bool connected) {
  const int32_t map = CreateDsMap();
  DsMap_AddString(map, "event_type", connected ? "gamepad discovered" : "gamepad lost");
  DsMap_AddReal(map, "pad_index", SlotOf(pad));
  Async_PostEvent(map, kAsyncSystemEvent);
}

}  // namespace

CGamepad::CGamepad(int buttons, int axes) { Resize(buttons, axes, 0); }

CGamepad::~CGamepad() {
  Resize(0, 0, 0);
  DropMapping();
  MemoryManager::Free(m_guid);
  for (GamepadOption& option : m_options) RValue_Free(&option.value);
}

// Groups are handled separately, and one whose count is unchanged keeps its values: Resize(16, 4,
// 1) on a pad with 16 buttons, 4 axes and no hats allocates just the hats.
void CGamepad::Resize(int buttons, int axes, int hats) {
  if (buttons != m_buttonCount || m_buttons == nullptr) {
    Reallocate(m_previousButtons, buttons, 102);
    Reallocate(m_buttons, buttons, 103);
    // The count stays 0 unless both arrays exist, so loops and queries bounded by it never reach a
    // null array.
    m_buttonCount = m_buttons != nullptr && m_previousButtons != nullptr ? buttons : 0;
  }
  if (axes != m_axisCount || m_axes == nullptr) {
    Reallocate(m_axes, axes, 104);
    Reallocate(m_previousAxes, axes, 105);
    m_axisCount = m_axes != nullptr && m_previousAxes != nullptr ? axes : 0;
  }
  if (hats != m_hatCount || m_hats == nullptr) {
    Reallocate(m_hats, hats, 104);
    Reallocate(m_previousHats, hats, 105);
    m_hatCount = m_hats != nullptr && m_previousHats != nullptr ? hats : 0;
  }
}

// A non-null array must hold at least as many entries as the pad's count. Passing null still
// copies current to previous, which ends a pressed or released edge after one step.
void CGamepad::Update(const float* buttons, const float* axes, const int32_t* hats) {
  for (int i = 0; i < m_buttonCount; ++i) {
    m_previousButtons[i] = m_buttons[i];
    if (buttons != nullptr) m_buttons[i] = buttons[i];
  }
  for (int i = 0; i < m_axisCount; ++i) {
    m_previousAxes[i] = m_axes[i];
    if (axes != nullptr) m_axes[i] = axes[i];
  }
  for (int i = 0; i < m_hatCount; ++i) {
    m_previousHats[i] = m_hats[i];
    if (hats != nullptr) m_hats[i] = hats[i];
  }
}

// Both generations are zeroed together. Clearing the current values alone would make a held button
// (1 before, 0 now) report a release. Options stay in the list with an undefined value.
void CGamepad::ClearValues() {
  for (int i = 0; i < m_buttonCount; ++i) m_buttons[i] = m_previousButtons[i] = 0;
  for (int i = 0; i < m_axisCount; ++i) m_axes[i] = m_previousAxes[i] = 0;
  for (int i = 0; i < m_hatCount; ++i) m_hats[i] = m_previousHats[i] = 0;
  for (GamepadOption& option : m_options) {
    RValue_Free(&option.value);
    RValue_SetUndefined(&option.value);
  }
}

GamepadOption* CGamepad::FindOption(const char* name) {
  if (name == nullptr) return nullptr;
  for (GamepadOption& option : m_options) {
    if (strcasecmp(option.name.c_str(), name) == 0) return &option;
  }
  return nullptr;
}

bool CGamepad::SetOption(const char* name, const RValue* value) {
  GamepadOption* option = FindOption(name);
  if (option == nullptr) return false;
  RValue_Assign(&option->value, value);
  option->changed = true;
  return true;
}

// A null name is stored as empty text. FindOption returns the first match, so a second option with
// the same name would not be reached.
void CGamepad::AddOption(const char* name) {
  GamepadOption option;
  option.name = name != nullptr ? name : "";
  RValue_SetUndefined(&option.value);
  m_options.push_back(option);
}

void CGamepad::SetConnected(bool connected) {
  // Repeating the same state posts nothing, so a back end may report it on each scan.
  if (connected == m_connected) return;
  m_connected = connected;
  PostConnection(this, connected);
  if (!connected) ClearValues();
}

void CGamepad::SetDescription(const char* text) {
  if (text == nullptr || std::strcmp(text, m_description) == 0) return;
  // Text longer than 511 characters is cut to fit the buffer with its terminator.
  std::snprintf(m_description, sizeof m_description, "%s", text);
}

void CGamepad::DropMapping() {
  // Listed records are shared and belong to the mapping list; an unlisted one came from
  // TestMapping and belongs to this pad alone.
  if (m_mapping != nullptr && !m_mapping->listed) delete m_mapping;
  m_mapping = nullptr;
}

void CGamepad::SetGUID(const uint8_t guid[16]) {
  DropMapping();
  char digits[33];
  // Two digits per byte, so 0x03 becomes "03". The terminator of one write is overwritten by the
  // next, and the last one lands in digits[32].
  for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02x", guid[i]);
  MemoryManager::Free(m_guid);
  m_guid = Memory_StrDup(digits);
  m_mapping = GamepadMapping_FindByGUID(guid);
  if (m_mapping == nullptr) g_Console->Output("No gamepad mapping found for GUID %s\n", digits);
}

char* CGamepad::GetMappingString() const {
  return m_mapping != nullptr ? GamepadMapping_ToString(m_mapping) : nullptr;
}

void CGamepad::RemoveMapping() { DropMapping(); }

void CGamepad::TestMapping(const char* text) {
  // Parsing comes before dropping, so text that fails leaves the present mapping in place. The new
  // record is never added to the list, which is why DropMapping later deletes it.
  GamepadMapping* mapping = GamepadMapping_Parse(text);
  if (mapping == nullptr) {
    g_Console->Output("Unable to parse mapping string - %s\n", text != nullptr ? text : "");
    return;
  }
  DropMapping();
  m_mapping = mapping;
}

// The half-axis value of an axis-as-button code.
float CGamepad::HalfAxis(const float* axes, int32_t code) const {
  // Removes the flag bits to leave the axis index: 0x3002 is the negative half of axis 2.
  const int32_t index = code & ~(kGamepadAxisAsButton | kGamepadNegativeHalf | 0x4000);
  if (index < 0 || index >= m_axisCount) return 0;
  const float v = axes[index];
  // The negative half is returned as a positive amount so it can be held against the button
  // threshold: -0.8 with a dead zone of 0.2 gives 0.8.
  if (code & kGamepadNegativeHalf) return v < -axisDeadZone ? std::fabs(v) : 0.0f;
  return v > -axisDeadZone ? v : 0.0f;
}

bool CGamepad::ButtonDown(int32_t code) const {
  if (code < 0) return false;
  if (code & kGamepadAxisAsButton) return HalfAxis(m_axes, code) >= buttonThreshold;
  return code < m_buttonCount && m_buttons[code] >= buttonThreshold;
}

bool CGamepad::ButtonPressed(int32_t code) const {
  if (code < 0) return false;
  if (code & kGamepadAxisAsButton) {
    return HalfAxis(m_axes, code) >= buttonThreshold && HalfAxis(m_previousAxes, code) < buttonThreshold;
  }
  return code < m_buttonCount && m_buttons[code] >= buttonThreshold && m_previousButtons[code] < buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t code) const {
  if (code < 0) return false;
  if (code & kGamepadAxisAsButton) {
    return HalfAxis(m_previousAxes, code) >= buttonThreshold && HalfAxis(m_axes, code) < buttonThreshold;
  }
  return code < m_buttonCount && m_buttons[code] < buttonThreshold && m_previousButtons[code] >= buttonThreshold;
}

// The threshold plays no part here; the stored analogue value comes back as it is.
float CGamepad::ButtonValue(int32_t code) const {
  if (code < 0) return 0;
  if (code & kGamepadAxisAsButton) return HalfAxis(m_axes, code);
  return code < m_buttonCount ? m_buttons[code] : 0;
}

float CGamepad::AxisValue(int32_t code) const {
  if (code < 0) return 0;
  if (code & kGamepadAxisAsButton) {
    // A button read as an axis gives its raw value, without dead zone or sign.
    const int32_t button = code & ~kGamepadAxisAsButton;
    return button < m_buttonCount ? m_buttons[button] : 0;
  }
  const float sign = (code & kGamepadNegateAxis) ? -1.0f : 1.0f;
  const int32_t index = code & ~kGamepadNegateAxis;
  if (index >= m_axisCount) return 0;
  const float v = m_axes[index];
  const float d = axisDeadZone;
  if (d <= 0) return sign * v;
  if (std::fabs(v) < d) return 0;
  const float s = v >= 0 ? 1.0f : -1.0f;
  if (d >= 1) return sign * s;
  // Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping: with d =
  // 0.2, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -0.6 gives -0.5. The d >= 1 case above keeps the
  // divisor from reaching zero.
  return sign * s * (std::fabs(v) - d) / (1 - d);
}

int32_t CGamepad::HatValue(int32_t hat) const { return hat >= 0 && hat < m_hatCount ? m_hats[hat] : 0; }

void CGamepad::SetVibration(float left, float right) {
  vibrationLeft = left < 0 ? 0 : left > 1 ? 1 : left;
  vibrationRight = right < 0 ? 0 : right > 1 ? 1 : right;
}

// ---- Slot table -------------------------------------------------------------------------

void Gamepad_SetCount(int32_t count) {
  g_Console->Output("Attempting to set gamepadcount to %d\n", count);
  if (count == g_GamepadCount) return;
  auto** table = count > 0 ? new CGamepad*[size_t(count)]() : nullptr;
  // Moves pointers only; new slots start null. Pads in slots that fall away are not deleted here,
  // so they must be destroyed beforehand, as Gamepad_DestroyAll does.
  for (int32_t i = 0; i < count && i < g_GamepadCount; ++i) table[i] = g_Gamepads[i];
  delete[] g_Gamepads;
  g_Gamepads = table;
  g_GamepadCount = count;
}

CGamepad* Gamepad_Get(int32_t slot) { return slot >= 0 && slot < g_GamepadCount ? g_Gamepads[slot] : nullptr; }

// Must run before GamepadMapping_FreeList, because a pad's destructor reads the listed flag of its
// mapping. No "gamepad lost" event is posted.
void Gamepad_DestroyAll() {
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    delete g_Gamepads[i];
    g_Gamepads[i] = nullptr;
  }
  Gamepad_SetCount(0);
}

void Gamepad_AnnounceAll() {
  for (int32_t i = 0; i < g_GamepadCount; ++i) {
    // Posts directly, since SetConnected(true) returns early for a pad that is already connected.
    if (g_Gamepads[i] != nullptr && g_Gamepads[i]->IsConnected()) PostConnection(g_Gamepads[i], true);
  }
}

int32_t Gamepad_MapButtonConstant(int32_t value) {
  if (value >= 32769 && value <= 32784) return value - 32769;
  // The second block continues the numbering: 32799 becomes 16 and 32810 becomes 27. A code that
  // already carries flags, such as 0x1002, passes through unchanged.
  if (value >= 32799 && value <= 32810) return value - 32799 + 16;
  return value;
}

int32_t Gamepad_MapAxisConstant(int32_t value) {
  if (value >= 32785 && value <= 32788) return value - 32785;
  return value;
}
