/*
 * Packs device state into bytes and turns such bytes back into named script values. The input
 * definition gives each entry its bit width and, through its order, its bit position; sampling and
 * decoding both walk it with a running position, so they must work from the same definition.
 * Buffer sizing reads bytesPerPlayer and therefore has to follow the definition. In a frame, the
 * bytes in thisFrameInputs are split per player, and the struct builder then compares current with
 * previous bytes to find presses and releases. All of this state lives in g_Glue.
 */
#include "runtime/rollback/glue/rollback_input.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>

#include "runtime/input/gamepad_class.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/platform/views.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/arguments.h"
#include "runtime/value/code_error.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

namespace Rollback {

namespace {

// Bits needed to hold a value: halving until nothing is left.
int32_t CountBits(int32_t value) {
  // For 500 the value runs 500, 250, 125, 62, 31, 15, 7, 3, 1, 0, which is nine halvings and so
  // nine bits. Zero or a negative value gives 0.
  int32_t bits = 0;
  for (; value > 0; value >>= 1) bits++;
  return bits;
}
// Widths come out as 9 bits for a stick, 8 for a trigger and 14 for a window coordinate. The
// factors 500 and 250 used in sampling and decoding must stay in step with these, or values are
// cut off or scaled wrongly.
const int32_t kStickBits = CountBits(500);
const int32_t kTriggerBits = CountBits(250);
const int32_t kWindowBits = CountBits(16000);

bool IsTrigger(int32_t code) { return code == 32775 || code == 32776; }
bool IsStick(int32_t code) { return code >= 32785 && code <= 32788; }
bool IsMouseButton(int32_t code) { return code >= 1 && code <= 5; }
// The two trigger codes lie inside the button range but are stored as amounts rather than single
// bits, so they are excluded here.
bool IsPadButton(int32_t code) { return code >= 32769 && code <= 32784 && !IsTrigger(code); }

CGamepad* FirstPad() { return g_GamepadCount > 0 ? Gamepad_Get(0) : nullptr; }

template <typename Visit>
void ForEachMember(QkObjectBase* object, Visit visit) {
  // Visits members in the order of the map's table, which need not be the order the script wrote
  // them in. Empty entries and unset values are skipped, and an object without a map has no
  // members.
  const VariableMap* map = object->m_variables;
  for (int32_t e = 0; map != nullptr && e < map->capacity; e++) {
    const VariableMapEntry& entry = map->entries[e];
    if (entry.hash != 0 && entry.slot != nullptr && !RValue_IsUnset(entry.slot)) visit(entry.id, entry.slot);
  }
}

bool HasMembers(QkObjectBase* object) {
  bool any = false;
  ForEachMember(object, [&](int32_t, const RValue*) { any = true; });
  return any;
}

// A held/pressed/released triple, each written only where the label has no
// non-zero value yet (several keys may share one label).
struct MemberWriter {
  QkObjectBase* target;
  // With "jump" on two keys, a held first key writes 1 and the idle second key's 0 is then
  // ignored; if the first is idle, its 0 is replaced by the second key's value. The "_pressed" and
  // "_released" names are tracked separately from the label itself.
  std::unordered_map<std::string, double> written;
  void Set(const std::string& name, double value) {
    auto it = written.find(name);
    if (it != written.end() && it->second != 0) return;
    written[name] = value;
    target->AddRealMember(name.c_str(), value, 0);
  }
};

void SetBools(QkObjectBase* target, const std::string& label, bool held, bool pressed, bool released) {
  target->AddBoolMember(label.c_str(), held, 0);
  target->AddBoolMember((label + "_pressed").c_str(), pressed, 0);
  target->AddBoolMember((label + "_released").c_str(), released, 0);
}

}  // namespace

int32_t Rollback_InputBits(int32_t code) {
  if (IsTrigger(code)) return kTriggerBits;
  if (IsStick(code)) return kStickBits;
  if (code == kInputMouseRoomX || code == kInputMouseRoomY) return 32;
  if (code == kInputMouseWindowX || code == kInputMouseWindowY) return kWindowBits;
  return 1;
}

void Rollback_WriteBits(std::vector<uint8_t>& bytes, int32_t position, int32_t width, int64_t value) {
  // The highest bit goes to the lowest position. Value 5 with width 3 at position 6 sets bit 6 of
  // byte 0, clears bit 7 and sets bit 0 of byte 1. Zero bits are cleared explicitly, so old
  // contents do not matter, and bits of value above width are dropped.
  for (int32_t n = width; n >= 1; n--) {
    const int32_t p = position + width - n;
    if (p / 8 >= static_cast<int32_t>(bytes.size())) return;
    const uint8_t mask = static_cast<uint8_t>(1u << (p % 8));
    if ((value >> (n - 1)) & 1) {
      bytes[static_cast<size_t>(p / 8)] |= mask;
    } else {
      bytes[static_cast<size_t>(p / 8)] &= static_cast<uint8_t>(~mask);
    }
  }
}

int64_t Rollback_ReadBits(const std::vector<uint8_t>& bytes, int32_t position, int32_t width) {
  uint64_t value = 0;
  for (int32_t k = 0; k < width; k++) {
    const int32_t p = position + k;
    // Bits past the end of the buffer read as 0 but still shift the value, so the bits that do
    // exist keep their weight.
    const bool bit = p / 8 < static_cast<int32_t>(bytes.size()) && ((bytes[static_cast<size_t>(p / 8)] >> (p % 8)) & 1);
    value = (value << 1) | (bit ? 1u : 0u);
  }
  // Only the 32-bit fields, the room coordinates, can be negative: a stored 0xFFFFFFFF comes back
  // as -1. Narrower fields stay unsigned.
  if (width == 32) return static_cast<int32_t>(static_cast<uint32_t>(value));
  return static_cast<int64_t>(value);
}

void Rollback_DefineInput(QkObjectBase* object) {
  if (object == nullptr || !HasMembers(object)) {
    Code_Error("Empty input definition.");
    return;
  }
  std::vector<InputDefinitionEntry>& def = g_Glue.inputDefinition;
  def.clear();
  int32_t total = 0;
  std::set<int32_t> seen;
  // Adds one label and code pair. A code may appear only once in the whole definition, even under
  // different labels, whereas one label may have several codes.
  auto add = [&](const char* label, int32_t code) {
    if (!seen.insert(code).second) {
      Code_Error("Input definition contains constant %d twice which is not allowed.", code);
      return;
    }
    total += Rollback_InputBits(code);
    g_Console->Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", label, code, total);
    def.push_back({label, code});
  };
  ForEachMember(object, [&](int32_t id, const RValue* value) {
    const char* label = Variable_GetName(id);
    if (RValue_Kind(value) == VALUE_REAL) {
      add(label, Real_ToInt32(value->real));
    } else if (RValue_Kind(value) == VALUE_ARRAY && value->arr != nullptr) {
      // An array binds several codes to the same label, each with its own bits in the layout. An
      // item that is not a real is reported and skipped, and the remaining items are still added.
      for (int32_t i = 0; i < value->arr->length; i++) {
        const RValue& item = value->arr->items[i];
        if (RValue_Kind(&item) != VALUE_REAL) {
          Code_Error("Input definition with label %s is not a real value or array of reals.", label);
          continue;
        }
        add(label, Real_ToInt32(item.real));
      }
    } else {
      Code_Error("Input definition with label %s is not a real value or array of reals.", label);
    }
  });
  // Members arrive in table order, so sorting by code makes the bit layout depend only on which
  // codes are defined. Codes are unique by now, so no two entries compare equal.
  std::stable_sort(def.begin(), def.end(), [](const auto& a, const auto& b) { return a.keyCode < b.keyCode; });
  // Rounds up to whole bytes: 12 one-bit entries give (12 + 7) / 8 = 2 bytes, and a stick plus a
  // trigger, 17 bits, give 3.
  g_Glue.bytesPerPlayer = (total + 7) / 8;
}

void Rollback_DefineMockInput(int32_t player, QkObjectBase* object) {
  if (object == nullptr || !HasMembers(object)) {
    Code_Error("Empty mock input definition for player_id %d.", player);
    return;
  }
  std::vector<InputDefinitionEntry> list;
  ForEachMember(object, [&](int32_t id, const RValue* value) {
    if (RValue_Kind(value) != VALUE_REAL) Code_Error("Mock definition contains non-real value.");
    const int32_t code = Real_ToInt32(RValue_ToReal(value));
    const char* label = Variable_GetName(id);
    g_Console->Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", label, code, player);
    // Mock entries are neither sorted nor checked for duplicates, because they are read straight
    // from the devices and have no place in the bit layout.
    list.push_back({label, code});
  });
  g_Glue.mockInputs[player] = std::move(list);
}

void Rollback_SetDefaultInputs() {
  // A definition the game has already made is kept.
  if (!g_Glue.inputDefinition.empty()) return;
  g_Glue.inputDefinition = {{"space", 32}, {"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}, {"a", 65},
                            {"c", 67},     {"d", 68},    {"s", 83},  {"w", 87},     {"x", 88},    {"z", 90}};
  // The number of entries can stand for the number of bits only because each default is a one-bit
  // key; the 12 keys take 2 bytes. The list is written in ascending code order, as it is not
  // sorted here.
  g_Glue.bytesPerPlayer = (static_cast<int32_t>(g_Glue.inputDefinition.size()) + 7) / 8;
}

void Rollback_ResizeInputBuffers(int32_t players) {
  GlueState& g = g_Glue;
  g.bufferPlayers = std::max(players, 0);
  const size_t bytes = static_cast<size_t>(std::max(g.bytesPerPlayer, 0));
  auto fit = [](std::vector<uint8_t>& array, size_t size) {
    // A buffer that already has the right size keeps its contents; one of a different size is
    // refilled with zeros, since its old bytes may follow another layout.
    if (array.size() != size) array.assign(size, 0);
  };
  fit(g.localInput, bytes);
  g.currentInputs.resize(static_cast<size_t>(g.bufferPlayers));
  g.previousInputs.resize(static_cast<size_t>(g.bufferPlayers));
  for (auto& entry : g.currentInputs) fit(entry, bytes);
  for (auto& entry : g.previousInputs) fit(entry, bytes);
  // The flat buffers hold the players one after another: with 2 players of 2 bytes each, player 1
  // has bytes 2 and 3.
  fit(g.thisFrameInputs, bytes * static_cast<size_t>(g.bufferPlayers));
  fit(g.lastFrameInputs, bytes * static_cast<size_t>(g.bufferPlayers));
}

void Rollback_DistributeInputs() {
  GlueState& g = g_Glue;
  const size_t bytes = static_cast<size_t>(g.bytesPerPlayer);
  for (size_t i = 0; i < static_cast<size_t>(g.bufferPlayers); i++) {
    // Stops before slicing past the end of either flat buffer; the players from here on keep the
    // bytes they had.
    if ((i + 1) * bytes > g.thisFrameInputs.size() || (i + 1) * bytes > g.lastFrameInputs.size()) break;
    g.previousInputs[i].assign(g.lastFrameInputs.begin() + static_cast<ptrdiff_t>(i * bytes),
                               g.lastFrameInputs.begin() + static_cast<ptrdiff_t>((i + 1) * bytes));
    g.currentInputs[i].assign(g.thisFrameInputs.begin() + static_cast<ptrdiff_t>(i * bytes),
                              g.thisFrameInputs.begin() + static_cast<ptrdiff_t>((i + 1) * bytes));
  }
  // Must come after the copies above, which still need the old last frame. Calling this twice for
  // one frame would make previous equal to current and lose its presses and releases.
  g.lastFrameInputs = g.thisFrameInputs;
}

void Rollback_ClearInputState() {
  g_Glue.mockInputs.clear();
  g_Glue.currentInputs.clear();
  g_Glue.previousInputs.clear();
  // With a count of 0, Rollback_GetInputStruct rejects each player number until the buffers are
  // sized again.
  g_Glue.bufferPlayers = 0;
}

const std::vector<uint8_t>& Rollback_SampleLocalInput() {
  std::vector<uint8_t>& out = g_Glue.localInput;
  // The buffer is shared, so the returned reference shows new bytes after the next sampling.
  out.assign(static_cast<size_t>(std::max(g_Glue.bytesPerPlayer, 0)), 0);
  CGamepad* pad = FirstPad();
  int32_t p = 0;
  for (const InputDefinitionEntry& entry : g_Glue.inputDefinition) {
    const int32_t code = entry.keyCode;
    const int32_t w = Rollback_InputBits(code);
    int64_t value = 0;
    if (IsMouseButton(code)) {
      value = IO_MouseButtonHeld(code, 0);
    } else if (IsPadButton(code)) {
      value = pad != nullptr && pad->ButtonDown(Gamepad_MapButtonConstant(code));
    } else if (IsTrigger(code)) {
      // A half-pulled trigger, 0.5, is stored as 125 and decoded as 125 / 250 = 0.5.
      value = pad != nullptr ? Real_ToInt64(pad->ButtonValue(Gamepad_MapButtonConstant(code)) * 250) : 0;
    } else if (IsStick(code)) {
      // Shifts -1..1 to 0..500: an axis at -1 gives 0, at 0 gives 250 and at 1 gives 500. Decoding
      // reverses it, so 250 becomes 250 / 500 * 2 - 1 = 0.
      value = pad != nullptr ? Real_ToInt64((pad->AxisValue(Gamepad_MapAxisConstant(code)) + 1.0f) * 500.0f * 0.5f) : 0;
    } else if (code == kInputMouseRoomX || code == kInputMouseRoomY) {
      int32_t x = 0, y = 0;
      if (code == kInputMouseRoomX) Window_ScreenToRoom(g_MouseWindowX[0], 0, &x, &y, true);
      else Window_ScreenToRoom(0, g_MouseWindowY[0], &x, &y, true);
      // The cast keeps the 32-bit pattern of a negative coordinate, which Rollback_ReadBits turns
      // back into a signed number.
      value = static_cast<uint32_t>(code == kInputMouseRoomX ? x : y);
    } else if (code == kInputMouseWindowX) {
      value = g_MouseWindowX[0];
    } else if (code == kInputMouseWindowY) {
      value = g_MouseWindowY[0];
    } else if (code == kInputWheelUp) {
      value = IO_WheelUp(0);
    } else if (code == kInputWheelDown) {
      value = IO_WheelDown(0);
    } else {
      // Codes outside 0 to 255 that matched no branch above are stored as 0 without asking the
      // keyboard.
      value = code >= 0 && code <= 255 && IO_KeyHeld(code);
    }
    Rollback_WriteBits(out, p, w, value);
    // Advances by the full width whatever the device gave, so later entries keep their positions.
    p += w;
  }
  return out;
}

QkObjectBase* Rollback_GetInputStruct(int32_t player, bool withMock) {
  QkObjectBase* result = Struct_New();
  // Checked against the buffers rather than the session's player count. The caller still gets a
  // struct, but an empty one.
  if (player < 0 || player >= g_Glue.bufferPlayers) {
    Code_Error("Input player_id %d is out of range.", player);
    return result;
  }
  const std::vector<uint8_t>& cur = g_Glue.currentInputs[static_cast<size_t>(player)];
  const std::vector<uint8_t>& prev = g_Glue.previousInputs[static_cast<size_t>(player)];
  MemberWriter members{result, {}};
  int32_t p = 0;
  for (const InputDefinitionEntry& entry : g_Glue.inputDefinition) {
    const int32_t code = entry.keyCode;
    const int32_t w = Rollback_InputBits(code);
    if (IsStick(code)) {
      members.Set(entry.label, static_cast<float>(Rollback_ReadBits(cur, p, w)) / 500.0f * 2.0f - 1.0f);
    } else if (IsTrigger(code)) {
      members.Set(entry.label, static_cast<double>(Rollback_ReadBits(cur, p, w)) / 250.0);
    } else if (w > 1) {
      // Sticks and triggers are handled above, so the wide entries left are mouse coordinates,
      // which need no scaling.
      members.Set(entry.label, static_cast<double>(Rollback_ReadBits(cur, p, w)));
    } else {
      const bool held = Rollback_ReadBits(cur, p, 1) != 0;
      const bool before = Rollback_ReadBits(prev, p, 1) != 0;
      members.Set(entry.label, held);
      // Edges come from comparing two frames' bytes, not from the device, so a frame run again
      // with the same bytes gives the same result. Bits 1 now and 0 before mean pressed; 0 now and
      // 1 before mean released.
      members.Set(entry.label + "_pressed", held && !before);
      members.Set(entry.label + "_released", before && !held);
    }
    p += w;
  }
  auto mock = g_Glue.mockInputs.find(player);
  if (!withMock || mock == g_Glue.mockInputs.end()) return result;
  CGamepad* pad = FirstPad();
  // Mock values are read live from this machine's devices at the time of the call and are added
  // after the decoded ones. They bypass MemberWriter, so its preference for non-zero values does
  // not apply.
  for (const InputDefinitionEntry& entry : mock->second) {
    const int32_t code = entry.keyCode;
    const std::string& label = entry.label;
    if (IsMouseButton(code)) {
      SetBools(result, label, IO_MouseButtonHeld(code, 0), IO_MouseButtonPressed(code, 0),
               IO_MouseButtonReleased(code, 0));
    } else if (code >= 32769 && code <= 32788) {
      // Without a pad the entry adds nothing, so a member of the same name decoded above stays as
      // it is.
      if (pad == nullptr) continue;
      if (IsStick(code)) {
        result->AddRealMember(label.c_str(), pad->AxisValue(Gamepad_MapAxisConstant(code)), 0);
      } else if (IsTrigger(code)) {
        result->AddRealMember(label.c_str(), pad->ButtonValue(Gamepad_MapButtonConstant(code)), 0);
      } else {
        const int32_t b = Gamepad_MapButtonConstant(code);
        SetBools(result, label, pad->ButtonDown(b), pad->ButtonPressed(b), pad->ButtonReleased(b));
      }
    } else if (code == kInputMouseRoomX || code == kInputMouseRoomY) {
      int32_t x = 0, y = 0;
      Window_ScreenToRoom(g_MouseWindowX[0], g_MouseWindowY[0], &x, &y, true);
      result->AddRealMember(label.c_str(), code == kInputMouseRoomX ? x : y, 0);
    } else if (code == kInputMouseWindowX || code == kInputMouseWindowY) {
      result->AddRealMember(label.c_str(), code == kInputMouseWindowX ? g_MouseWindowX[0] : g_MouseWindowY[0], 0);
    } else {
      SetBools(result, label, IO_KeyHeld(code), IO_KeyPressed(code), IO_KeyReleased(code));
    }
  }
  return result;
}

}  // namespace Rollback
