// Effect descriptions read from JSON and from the FEDS chunk: kinds, shader and
// script names, parameter sizes, defaults in both spellings, sampler options,
// malformed entries, and chunks whose counts and offsets do not fit the block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/gfx/effect_description.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "support/capture_console.h"

namespace {

class EffectDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { builtin_test::SetUpBuiltins(); }
  void TearDown() override { EffectDescription_Clear(); }
};

TEST_F(EffectDescriptionTest, KindsAndParameters) {
  EffectDescription d;
  CaptureConsole console;
  ASSERT_TRUE(EffectDescription_Parse(&d, R"({"name": "_filter_glow", "displayname": "Glow", "type": "filter",
      "parameters": [
      1,
      {"name": "g_Tint", "displayname": "Tint", "type": "float", "elements": 4, "arraysize": 2,
       "defaults": [1, 0.5, 0.25], "min": [0, 0], "max": 2},
      {"name": "g_Strength", "type": "float", "elements": 1, "default": 0.5, "convertValueToTimeModulated": 2,
       "min": -1, "max": [3, 4]},
      {"name": "g_Again", "type": "float", "elements": 1, "defaults": [0.5]},
      {"name": "g_On", "type": "bool", "elements": 1, "default": true, "min": 1},
      {"name": "g_Noise", "type": "sampler", "elements": 1, "default": "spr_noise", "options": "repeat|filter"},
      {"name": "g_Half", "type": "sampler", "elements": 1, "options": "filter|wrap"},
      {"name": "g_Odd", "type": "matrix", "elements": 2, "defaults": [1, 2]},
      {"name": "g_Count", "type": "int", "elements": 1, "default": 2.75}
  ]})"));
  EXPECT_EQ(console.text, "Malformed parameter in filter/effect _filter_glow\n");
  EXPECT_EQ(d.kind, EFFECT_KIND_FILTER);
  EXPECT_EQ(d.displayName, "Glow");
  EXPECT_EQ(d.shaderName, "_filter_glow_shader");
  ASSERT_EQ(d.params.size(), 8u);  // only the number is left out
  const EffectParamDesc& tint = d.params[0];
  EXPECT_EQ(tint.displayName, "Tint");
  EXPECT_EQ(tint.elements, 4);
  EXPECT_EQ(tint.arraySize, 2);
  EXPECT_EQ(tint.Count(), 8);
  EXPECT_EQ(tint.defaults.numbers, (std::vector<double>{1, 0.5, 0.25, 0, 0, 0, 0, 0}));
  // Limits: an array fills its values; a single value needs a single component.
  EXPECT_TRUE(tint.hasMin);
  EXPECT_EQ(tint.min.numbers, std::vector<double>(8, 0.0));
  EXPECT_FALSE(tint.hasMax);
  const EffectParamDesc& strength = d.params[1];
  EXPECT_EQ(strength.defaults.numbers, std::vector<double>{0.5});
  EXPECT_EQ(strength.timeModulation, 2.0f);
  EXPECT_EQ(strength.min.numbers, std::vector<double>{-1});
  EXPECT_EQ(strength.max.numbers, std::vector<double>{3});
  EXPECT_TRUE(strength.displayName.empty());
  EXPECT_EQ(d.params[2].defaults.numbers, std::vector<double>{0.5});
  EXPECT_EQ(d.params[3].type, EFFECT_PARAM_BOOL);
  EXPECT_EQ(d.params[3].defaults.numbers, std::vector<double>{1});
  EXPECT_EQ(d.params[3].min.numbers, std::vector<double>{0});  // a bool's limits stay 0
  EXPECT_EQ(d.params[4].defaults.sprites, std::vector<std::string>{"spr_noise"});
  EXPECT_TRUE(d.params[4].repeat && d.params[4].filter);
  EXPECT_FALSE(d.params[5].hasDefaults);
  EXPECT_TRUE(!d.params[5].repeat && d.params[5].filter);
  // A type the engine does not know is kept as type 0 with no values.
  EXPECT_EQ(d.params[6].type, EFFECT_PARAM_UNKNOWN);
  EXPECT_EQ(d.params[6].name, "g_Odd");
  EXPECT_TRUE(d.params[6].defaults.numbers.empty());
  EXPECT_EQ(d.params[7].defaults.numbers, std::vector<double>{2});  // ints are whole

  EffectDescription e;
  ASSERT_TRUE(EffectDescription_Parse(&e, R"({"name": "_effect_rain", "type": "effect", "scriptname": "rain_make"})"));
  EXPECT_EQ(e.kind, EFFECT_KIND_EFFECT);
  EXPECT_EQ(e.scriptName, "rain_make");
  EffectDescription odd;
  ASSERT_TRUE(EffectDescription_Parse(&odd, "[1, 2]"));
  EXPECT_EQ(odd.kind, EFFECT_KIND_UNKNOWN);
  EffectDescription broken;
  EXPECT_EQ(script_test::ErrorOf([&] { EffectDescription_Parse(&broken, "{\"name\": "); }), "JSON parse error");
}

// A block holding a FEDS chunk at offset 16 and the texts after it.
struct FedsBlock {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(16, 0);
  void Word(uint32_t v) {
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(&bytes[at], &v, 4);
  }
  void Set(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
  uint32_t Text(const std::string& text) {
    const auto at = uint32_t(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return at;
  }
};

TEST_F(EffectDescriptionTest, ChunkEntriesAreRegisteredByName) {
  FedsBlock b;
  b.Word(1);  // the leading word
  b.Word(4);  // entries, one of them damaged, one past the block
  for (int i = 0; i < 4; ++i) b.Word(0);
  const size_t entries = b.bytes.size();
  for (int i = 0; i < 4; ++i) {
    b.Word(0);
    b.Word(0);
  }
  const uint32_t length = uint32_t(entries - 16);
  b.Set(16 + 8, uint32_t(entries));
  b.Set(16 + 12, uint32_t(entries + 8));
  b.Set(16 + 16, 0x7FFFFFF0u);  // outside the block
  b.Set(16 + 20, uint32_t(entries + 16));
  b.Set(entries, b.Text("_filter_wave"));
  b.Set(entries + 4, b.Text(R"({"name": "_filter_wave", "type": "filter",
      "parameters": [{"name": "g_Speed", "type": "float", "elements": 1, "default": 3}]})"));
  b.Set(entries + 8, b.Text("_broken"));
  b.Set(entries + 12, 0x7FFFFFF0u);  // its text is outside the block
  b.Set(entries + 16, b.Text("_filter_other"));
  b.Set(entries + 20, b.Text(R"({"name": "shared", "type": "filter"})"));
  CaptureConsole console;
  EXPECT_TRUE(FEDS_Load(b.bytes.data() + 16, length, b.bytes.data(), b.bytes.size()));
  const EffectDescription* wave = EffectDescription_Find("_filter_wave");
  ASSERT_NE(wave, nullptr);
  ASSERT_EQ(wave->params.size(), 1u);
  EXPECT_EQ(wave->params[0].defaults.numbers, std::vector<double>{3});
  EXPECT_EQ(EffectDescription_Find("_broken"), nullptr);
  // Found by its entry's name; its shader by the description's own name.
  const EffectDescription* other = EffectDescription_Find("_filter_other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->shaderName, "shared_shader");
  EXPECT_NE(console.text.find("FEDS: damaged"), std::string::npos);

  // A count larger than the chunk: cut to what it holds.
  FedsBlock c;
  c.Word(0);
  c.Word(1000000);
  EXPECT_TRUE(FEDS_Load(c.bytes.data() + 16, 8, c.bytes.data(), c.bytes.size()));
}

}  // namespace

namespace {

// A name without a description takes its description from the global
// "<name>_info" text when the game has one.
TEST_F(EffectDescriptionTest, AGlobalInfoTextDescribesAnEffect) {
  const int32_t id = Variable_FindOrAddCodeName("_effect_snow_info");
  g_GlobalObject->AddStringMemberById(
      id, R"({"name": "_effect_snow", "type": "effect", "scriptname": "snow_make",
             "parameters": [{"name": "g_Amount", "type": "int", "elements": 1, "default": 7}]})", 0);
  CaptureConsole console;
  // The game has no script "snow_make": no effect, but the description is kept.
  EXPECT_EQ(EffectsManager_CreateEffect("_effect_snow"), nullptr);
  EXPECT_EQ(console.text.rfind("Info string found for filter/effect \"_effect_snow\":\n", 0), 0u);
  const EffectDescription* snow = EffectDescription_Find("_effect_snow");
  ASSERT_NE(snow, nullptr);
  EXPECT_EQ(snow->kind, EFFECT_KIND_EFFECT);
  EXPECT_EQ(snow->scriptName, "snow_make");
  ASSERT_EQ(snow->params.size(), 1u);
  EXPECT_EQ(snow->params[0].defaults.numbers, std::vector<double>{7});
  RValue none;
  RValue_SetUndefined(&none);
  g_GlobalObject->AddValueMemberById(id, &none, 0);
  EXPECT_EQ(EffectsManager_CreateEffect("_effect_rain"), nullptr);  // no info, no shader
}

}  // namespace
