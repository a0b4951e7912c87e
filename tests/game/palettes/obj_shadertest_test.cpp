// The palette test object: S steps through the ten characters, D toggles a
// survivor's demon form, A through the character's palettes and back to none;
// each draw shows the character's sprite and the palette's label.
#include <string>
#include <vector>

#include "../game_session.h"
#include "../script_double.h"
#include "game/kwl/kwl.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/event.h"
#include "runtime/value/object_event.h"

namespace {

using namespace gametest;

// Each row of the table plays a string of key presses on one palette test object, then checks its
// variables and what the next draw shows. Keys turns letters into key-press events, and Draw
// replaces the text script with RecordLabel to catch the label. A create event before each row
// resets the object, so the rows are independent.
constexpr int32_t kShaderTest = 211;
constexpr int kKeyA = 65, kKeyD = 68, kKeyS = 83;

struct ShaderTest : kwl::View {
  using View::View;
  Field<"char"> character{*this};
  Field<"ind"> ind{*this};
  Field<"demon"> demon{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// Shared through a function because RecordLabel is a plain function pointer and cannot capture the
// fixture.
std::vector<std::string>& Labels() {
  static std::vector<std::string> labels;
  return labels;
}
// The label is the script's third argument. The old result is freed before a number overwrites it,
// so the caller still gets a valid return value.
RValue* RecordLabel(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc >= 3) Labels().push_back(QkGetString(args[2], 0));
  RValue_Free(result);
  RValue_SetReal(result, 40);
  return result;
}

class ShaderTestObject : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    m_object = Instance_CreateDepth(kShaderTest, 0, nullptr, nullptr, 100, 100);
  }
  // Any letter other than A or D is sent as S.
  void Keys(const std::string& keys) {
    for (char k : keys) Instance_PerformEvent(m_object, m_object, EVENT_KEYPRESS, k == 'A' ? kKeyA : k == 'D' ? kKeyD : kKeyS);
  }
  // The label the next draw writes ("" for none) and the sprite it shows.
  std::string Draw() {
    ScriptDouble text("kwl_Script_scr_text_spr", RecordLabel);
    Labels().clear();
    Instance_PerformEvent(m_object, m_object, EVENT_DRAW, 0);
    return Labels().empty() ? "" : Labels().back();
  }
  ShaderTest self() const { return ShaderTest(m_object); }
  CInstance* m_object = nullptr;
};

TEST_F(ShaderTestObject, KeysStepThroughCharactersFormsAndPalettes) {
  // An ind of -1 means no palette, and toggling the form returns to it, as "AD" shows. Ten S
  // presses lead from 1 back to 1. Character 7 keeps sprite 350 in both forms.
  const struct {
    const char* keys;
    double character, ind;
    bool demon;
    const char* label;
    double sprite;
  } cases[] = {
      {"", 1, -1, false, "", 842},
      {"A", 1, 0, false, "classic", 842},
      {"AA", 1, 1, false, "sexcentric", 842},
      {"AAA", 1, -1, false, "", 842},
      {"AD", 1, -1, true, "", 336},
      {"DA", 1, 0, true, "alt", 336},
      {"SA", 2, 0, false, "classic", 494},
      {"SSSSSSA", 7, 0, false, "alt", 350},
      {"SSSSSSDA", 7, 0, true, "alt", 350},
      {"SSSSSSSSS", 10, -1, false, "", 379},
      {"SSSSSSSSSSA", 1, 0, false, "classic", 842},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Instance_PerformEvent(m_object, m_object, EVENT_CREATE, 0);
    Keys(c.keys);
    EXPECT_EQ(self().character.num().real(), c.character);
    EXPECT_EQ(self().ind.num().real(), c.ind);
    EXPECT_EQ(self().demon.value().truthy(), c.demon);
    // Draw must come before the sprite check, since the sprite is the one the draw shows.
    EXPECT_EQ(Draw(), c.label);
    EXPECT_EQ(self().sprite_index.num().real(), c.sprite);
  }
}

}  // namespace
