// Key hints drawn with the keys' current names (see key_hints.h).
#include "game/hud/key_hints.h"

#include <cmath>

#include "game/globals/globals.h"
#include "runtime/script/arguments.h"

using namespace kwl;

namespace game::hud {

namespace {

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_controls_keycode_to_key("kwl_Script_scr_controls_keycode_to_key");

// The hints' grey-blue (red in the low byte).
constexpr double kHintColour = 0x9F + 0xB0 * 256 + 0xD0 * 65536;

// A code whose lookup gives no string is shown as "?", so a hint always has something to draw.
std::string KeyName(const Value& code) {
  const Value name = scr_controls_keycode_to_key(code);
  return name.kindOf() == VALUE_STRING ? QkGetString(&name, 0) : "?";
}

}  // namespace

// Scans once from left to right, copying a character at a time unless a field starts there. Key
// names go straight to the output and are not scanned again, and a brace that starts no known
// field is kept as it is.
std::string KeyHintText(const std::string& pattern) {
  const struct {
    const char* field;
    Value code;  // the number every reader of a binding takes from it
  } keys[] = {{"{a}", global.KeyA.num()},
              {"{b}", global.KeyB.num()},
              {"{left}", global.KeyLeft.num()},
              {"{right}", global.KeyRight.num()}};
  std::string text;
  for (size_t i = 0; i < pattern.size();) {
    bool named = false;
    for (const auto& k : keys) {
      const std::string field = k.field;
      // Near the end of the pattern compare takes only the characters left, so a cut-off field
      // such as "{le" does not match.
      if (pattern.compare(i, field.size(), field) != 0) continue;
      text += KeyName(k.code);
      i += field.size();
      named = true;
      break;
    }
    if (!named) text += pattern[i++];
  }
  return text;
}

void DrawKeyHint(const std::string& pattern, double x, double y, HintAlign align) {
  const std::string text = KeyHintText(pattern);
  const double width = SmallTextWidth(text);
  // The half width is rounded down so a whole x gives a whole left end: width 25 at x 240 starts
  // at 228.
  const double left = align == HintAlign::kLeft ? x : align == HintAlign::kCentre ? x - std::floor(width / 2) : x - width;
  scr_text_spr(left, y, text.c_str(), kHintColour);
}

}  // namespace game::hud
