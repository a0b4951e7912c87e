/*
 * Turns controller-database rows into GamepadMapping records, keeps them on one linked list, and
 * works out standard inputs from raw device values through a record. Parsing yields an unlisted
 * record that its caller must either add to the list or delete. Adding puts a record at the head,
 * so rows are fed in from lowest to highest priority and a search stops at the newest match. Pads
 * hold pointers straight into the list, so it has to be built before they look up a GUID and may
 * be freed only once they are gone.
 */
#include "runtime/input/gamepad_mapping.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/input/gamepad_library_rows.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"

namespace {

// The position is the entry number, so the order must not change. A stick axis takes three
// neighbouring places, whole, plus half and minus half (leftx is 16, 17, 18), and
// getMappedPadValueForMappingInput counts on that layout.
constexpr const char* kKeyNames[kGamepadMappingEntries] = {
    "a",        "b",        "x",         "y",      "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",    "start",    "leftstick", "rightstick", "dpup",     "dpdown",        "dpleft",      "dpright",
    "leftx",    "+leftx",   "-leftx",    "lefty",  "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx",  "righty",   "+righty",   "-righty", "back",        "misc1",         "misc2",       "misc3",
    "misc4",    "paddle1",  "paddle2",   "paddle3", "paddle4",     "touchpad",      "misc5",       "misc6",
};

GamepadMapping* s_head = nullptr;

// An unknown word gives 0, the same as "windows"; such a record can sit in the list, but
// GamepadMapping_FindByGUID passes over it.
int32_t PlatformNumber(const char* word) {
  if (strcasecmp(word, "windows") == 0) return 0;
  if (strcasecmp(word, "mac os x") == 0) return 1;
  if (strcasecmp(word, "linux") == 0) return kGamepadPlatformLinux;
  if (strcasecmp(word, "android") == 0) return 4;
  return 0;
}

const char* PlatformWord(int32_t platform) {
  switch (platform) {
    case 1: return "Mac OS X";
    case 4: return "android";
    case kGamepadPlatformLinux: return "linux";
    default: return "Windows";
  }
}

// The sign is part of the name: "+leftx" and "leftx" are different entries.
int FindKey(const char* key) {
  for (int i = 0; i < kGamepadMappingEntries; ++i) {
    if (strcasecmp(key, kKeyNames[i]) == 0) return i;
  }
  return -1;
}

// A decimal number as atoi reads it, clamped so that a long run of digits stays defined.
int32_t ReadNumber(const char* text) {
  // Reading stops at the first character that is not a digit, so "0.4" gives 0, and text without
  // digits also gives 0.
  const long value = std::strtol(text, nullptr, 10);
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// The value of one field: [+|-] then b<n>, a<n>[~] or h<n>.<mask>.
void ParseValue(const char* value, GamepadMappingEntry* entry) {
  // For example "-a2~" becomes an axis entry with index 2 and the modifiers kModNegativeHalf and
  // kModInverted.
  const char* p = value;
  int32_t modifiers = 0;
  if (*p == '+') {
    modifiers = kModPositiveHalf;
    ++p;
  } else if (*p == '-') {
    modifiers = kModNegativeHalf;
    ++p;
  }
  switch (*p) {
    case 'b':
      entry->type = kEntryButton;
      entry->index = ReadNumber(p + 1);
      break;
    case 'a':
      entry->type = kEntryAxis;
      entry->index = ReadNumber(p + 1);
      // '~' follows the index; scanning past the digits also takes two-digit axes.
      {
        const char* q = p + 1;
        while (*q >= '0' && *q <= '9') ++q;
        if (*q == '~') modifiers |= kModInverted;
      }
      break;
    case 'h': {
      entry->type = kEntryHat;
      entry->index = ReadNumber(p + 1);
      const char* dot = std::strchr(p, '.');
      // "h0.4" is hat 0 with mask 4. Without a dot the mask is 0, which no hat value can match.
      entry->hatMask = dot != nullptr ? ReadNumber(dot + 1) : 0;
      break;
    }
    default:
      g_Console->Output("Unable to parse gamepad mapping value - %s", value);
      // Returns before the modifiers are stored, so the entry stays as it was, normally
      // kEntryNone.
      return;
  }
  entry->modifiers = modifiers;
}

}  // namespace

// Does not touch next: deleting a listed record on its own would leave the list pointing at freed
// memory, so listed records go through GamepadMapping_FreeList.
GamepadMapping::~GamepadMapping() {
  MemoryManager::Free(guid);
  MemoryManager::Free(name);
}

const char* GamepadMapping_KeyName(int entry) {
  return entry >= 0 && entry < kGamepadMappingEntries ? kKeyNames[entry] : "";
}

// "G,Pad,a:b0,leftx:a1," gives guid "G", name "Pad", button 0 for "a" and axis 1 for "leftx". A
// row without a platform field keeps the default, Linux, and can therefore be found.
GamepadMapping* GamepadMapping_Parse(const char* text) {
  if (text == nullptr) return nullptr;
  const char* firstComma = std::strchr(text, ',');
  const char* secondComma = firstComma != nullptr ? std::strchr(firstComma + 1, ',') : nullptr;
  if (secondComma == nullptr) return nullptr;
  auto* mapping = new GamepadMapping;
  mapping->guid = Memory_StrDup(std::string(text, firstComma).c_str());
  mapping->name = Memory_StrDup(std::string(firstComma + 1, secondComma).c_str());
  const char* field = secondComma + 1;
  while (true) {
    const char* end = std::strchr(field, ',');
    std::string piece = end != nullptr ? std::string(field, end) : std::string(field);
    // A trailing comma leaves one empty last piece, which ends the row normally.
    if (piece.empty() && end == nullptr) break;
    const size_t colon = piece.find(':');
    if (colon == std::string::npos) break;  // what was read so far stays
    const std::string key = piece.substr(0, colon);
    const std::string value = piece.substr(colon + 1);
    if (strcasecmp(key.c_str(), "platform") == 0) {
      mapping->platform = PlatformNumber(value.c_str());
    } else if (!value.empty()) {
      // Unknown keys are skipped without a message, and a later field for the same key overwrites
      // the earlier one.
      const int entry = FindKey(key.c_str());
      if (entry >= 0) ParseValue(value.c_str(), &mapping->entries[entry]);
    }
    if (end == nullptr) break;
    field = end + 1;
  }
  return mapping;
}

// The list owns the record from here on. Adding the same record twice would break the chain: one
// already at the head would become its own next.
void GamepadMapping_Add(GamepadMapping* mapping) {
  if (mapping == nullptr) return;
  mapping->listed = true;
  mapping->next = s_head;
  s_head = mapping;
}

// The text needs no terminator, since reading is bounded by length and each line is copied out
// before parsing.
int GamepadMapping_ParseText(const char* text, size_t length) {
  if (text == nullptr) return 0;
  int added = 0;
  size_t i = 0;
  while (i < length) {
    // Runs of CR and LF separate lines; blank lines vanish with them.
    while (i < length && (text[i] == '\r' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
    // Reached when trailing line ends run up to the end of the text; the loop then finishes.
    if (i == start) continue;
    const std::string line(text + start, i - start);
    if (line[0] == '#') continue;
    GamepadMapping* mapping = GamepadMapping_Parse(line.c_str());
    if (mapping == nullptr) {
      g_Console->Output("Unable to parse mapping string - %s\n", line.c_str());
      continue;
    }
    GamepadMapping_Add(mapping);
    ++added;
  }
  return added;
}

char* GamepadMapping_ToString(const GamepadMapping* mapping) {
  // Even without a mapping the result is a new text, so the caller frees it in both cases.
  if (mapping == nullptr) return Memory_StrDup("");
  std::string out = std::string(mapping->guid != nullptr ? mapping->guid : "") + "," +
                    (mapping->name != nullptr ? mapping->name : "") + ",platform:" + PlatformWord(mapping->platform) +
                    ",";
  // Fields come out in entry order, not in the order they were read, and keys the parser did not
  // know are gone. The sign, letter, index and '~' follow the form ParseValue reads, so "-a2~"
  // survives a round trip.
  for (int i = 0; i < kGamepadMappingEntries; ++i) {
    const GamepadMappingEntry& e = mapping->entries[i];
    if (e.type == kEntryNone) continue;
    out += kKeyNames[i];
    out += ':';
    if (e.modifiers & kModPositiveHalf) {
      out += '+';
    } else if (e.modifiers & kModNegativeHalf) {
      out += '-';
    }
    out += e.type == kEntryAxis ? 'a' : e.type == kEntryButton ? 'b' : 'h';
    out += std::to_string(e.index);
    if (e.type == kEntryHat) {
      out += '.';
      out += std::to_string(e.hatMask);
    }
    if (e.type == kEntryAxis && (e.modifiers & kModInverted)) out += '~';
    out += ',';
  }
  return Memory_StrDup(out.c_str());
}

// The record still belongs to the list, so the caller must not delete it.
GamepadMapping* GamepadMapping_FindByGUID(const uint8_t guid[16]) {
  char digits[33];
  for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02x", guid[i]);
  for (GamepadMapping* m = s_head; m != nullptr; m = m->next) {
    if (m->platform == kGamepadPlatformLinux && m->guid != nullptr && strcasecmp(m->guid, digits) == 0) return m;
  }
  return nullptr;
}

GamepadMapping* GamepadMapping_ListHead() { return s_head; }

void GamepadMapping_FreeList() {
  while (s_head != nullptr) {
    // The link is read before the record is deleted. The head ends up null, so the list can be
    // built again.
    GamepadMapping* next = s_head->next;
    delete s_head;
    s_head = next;
  }
}

namespace {
void MarkUsed(const GamepadMapping* mapping, int32_t type, uint8_t* flags, int length) {
  // Clears the flags first, so a null mapping reports nothing in use; flags must have room for
  // length bytes.
  std::memset(flags, 0, size_t(length));
  if (mapping == nullptr) return;
  for (const GamepadMappingEntry& e : mapping->entries) {
    if (e.type == type && e.index >= 0 && e.index < length) flags[e.index] = 1;
  }
}
}  // namespace

void GamepadMapping_MarkUsedButtons(const GamepadMapping* mapping, uint8_t* flags, int length) {
  MarkUsed(mapping, kEntryButton, flags, length);
}

void GamepadMapping_MarkUsedAxes(const GamepadMapping* mapping, uint8_t* flags, int length) {
  MarkUsed(mapping, kEntryAxis, flags, length);
}

// Each source is brought to d in 0..1 and then stretched over low..high, the range of its key.
// With "leftx:a0" and the axis at -0.5, d is 0.25 and the result is -1 + 2 * 0.25 = -0.5;
// "lefttrigger:a2" resting at -1 gives 0.
float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int entry, const float* axes, int axisCount,
                                       const float* buttons, int buttonCount, const int32_t* hats, int hatCount) {
  if (mapping == nullptr || entry < 0 || entry >= kGamepadMappingEntries) return 0;
  const bool stick = entry == 16 || entry == 19 || entry == 22 || entry == 25;
  // A stick axis adds up its whole entry and both halves, so a row may build it from separate
  // inputs; other entries use just their own, and -1 marks an unused place.
  const int summed[3] = {entry, stick ? entry + 1 : -1, stick ? entry + 2 : -1};
  const float lowerClamp = stick ? -1.0f : 0.0f;
  float sum = 0;
  for (int n : summed) {
    if (n < 0) continue;
    const GamepadMappingEntry& e = mapping->entries[n];
    const bool negativeHalfKey = n == 18 || n == 21 || n == 24 || n == 27;
    const float low = stick && n == entry ? -1.0f : negativeHalfKey ? -1.0f : 0.0f;
    const float high = negativeHalfKey ? 0.0f : 1.0f;
    float d = 0;
    switch (e.type) {
      case kEntryNone:
        // Inside this switch, continue moves on to the next summed entry and adds nothing, while
        // break goes on to the addition below.
        continue;
      case kEntryAxis: {
        // The index may exceed what this device has, since a row is matched by GUID and not by its
        // number of axes.
        if (e.index < 0 || e.index >= axisCount) continue;
        const float v = axes[e.index] * ((e.modifiers & kModInverted) ? -1.0f : 1.0f);
        if (e.modifiers & kModPositiveHalf) {
          // A half-axis source contributes nothing while the axis is on its other side.
          if (v < 0) continue;
        } else if (e.modifiers & kModNegativeHalf) {
          if (v > 0) continue;
        } else if (v < -1 || v > 1) {
          continue;
        }
        d = (v + 1) / 2;
        break;
      }
      case kEntryButton:
        if (e.index < 0 || e.index >= buttonCount) continue;
        d = buttons[e.index];
        break;
      case kEntryHat: {
        if (e.index < 0 || e.index >= hatCount) continue;
        const bool on = (e.hatMask & hats[e.index]) != 0;
        // Reversed for a minus-half key, whose range is -1..0: an active direction needs d = 0 to
        // give -1, and an idle one d = 1 to give 0.
        d = negativeHalfKey ? (on ? 0.0f : 1.0f) : (on ? 1.0f : 0.0f);
        break;
      }
      default:
        g_Console->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.type);
        continue;
    }
    sum += low + (high - low) * d;
  }
  // Several sources can overshoot together: "leftx" at 0.8 plus a pressed "+leftx" button makes
  // 1.8, which is cut to 1.
  if (sum < lowerClamp) sum = lowerClamp;
  if (sum > 1) sum = 1;
  return sum;
}

// Does not empty the list first; a second call without GamepadMapping_FreeList would add the rows
// again.
void GamepadMapping_BuildList() {
  for (const std::string& row : GamepadMapping_BuiltInRows()) {
    GamepadMapping* mapping = GamepadMapping_Parse(row.c_str());
    if (mapping == nullptr) {
      g_Console->Output("Unable to parse mapping string - %s\n", row.c_str());
      continue;
    }
    GamepadMapping_Add(mapping);
  }
  size_t size = 0;
  char* file = nullptr;
  // A copy in the save area replaces the bundled one; the two are never combined.
  if (LoadSave_SaveFileExists("gamecontrollerdb.txt")) {
    file = LoadSave_ReadSaveFile("gamecontrollerdb.txt", &size);
  } else if (LoadSave_BundleFileExists("gamecontrollerdb.txt")) {
    file = LoadSave_ReadBundleFile("gamecontrollerdb.txt", &size);
  }
  if (file != nullptr) {
    GamepadMapping_ParseText(file, size);
    // The records hold their own copies of the text, so the buffer can go at once.
    MemoryManager::Free(file);
  }
  const char* environment = std::getenv("SDL_GAMECONTROLLERCONFIG");
  if (environment != nullptr) {
    GamepadMapping* mapping = GamepadMapping_Parse(environment);
    if (mapping != nullptr) {
      // Added last and so found first, ahead of a file or built-in row with the same GUID.
      GamepadMapping_Add(mapping);
    } else {
      g_Console->Output("Unable to parse mapping string - %s\n", environment);
    }
  }
}
