// The palette registry built at start-up, and colour lists turned into the
// palette arrays the palette-swap shader takes.
#include <string>
#include <vector>

#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "game/palettes/palettes.h"

namespace {

using namespace gametest;
using kwl::Call;
using kwl::kFn;
using kwl::Value;

// Colour lists go through the palette script, and the start-up registry is walked from its global
// map to an owner's entries and on to each entry's two palettes. A palette is a flat array of four
// fractions per colour, red, green, blue and alpha, so colour k starts at element 4 * k. ArrayOf
// and Items carry lists between C++ and script arrays. The tests open a script frame before they
// call into the game.
Value ArrayOf(const std::vector<double>& items) {
  Value a = Call(kFn<"@@NewKwLArray@@">);
  for (size_t i = 0; i < items.size(); ++i) kwl::array_set(a, int32_t(i), items[i]);
  return a;
}

// A value that is not an array gives an empty list, the same as an empty array, so callers that
// care about the difference check the kind first.
std::vector<double> Items(const Value& array) {
  std::vector<double> out;
  if (array.kindOf() != VALUE_ARRAY) return out;
  const int32_t n = int32_t(kwl::array_length(array).real());
  for (int32_t i = 0; i < n; ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}

struct Registry : kwl::View {
  Registry() : View(kwl::Place::Global()) {}
  Field<"palettes"> palettes{*this};
};

// The two palettes run in parallel: the colour at an index of "from" is replaced by the one at the
// same index of "to".
struct Entry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

// An owner without palettes yields undefined.
Value Owner(int owner) { return Call(kFn<"ds_map_find_value">, Registry().palettes.value(), owner); }

TEST_F(GameTest, ScrPaletteTurnsColoursIntoRedGreenBlueAlphaFractions) {
  kwl::Frame frame("test", nullptr, nullptr);
  struct Case {
    Value colours;
    std::vector<double> palette;
  };
  // Colours are 0xBBGGRR, so the low byte is red: 0x336699 gives red 0x99 / 255 = 0.6, green 0.4
  // and blue 0.2. Input that is no array, such as 12, gives an empty palette.
  const Case cases[] = {
      {ArrayOf({0x0000FF}), {1, 0, 0, 1}},
      {ArrayOf({0xFF0000}), {0, 0, 1, 1}},
      {ArrayOf({0x000000, 0x336699}), {0, 0, 0, 1, 0x99 / 255.0, 0x66 / 255.0, 0x33 / 255.0, 1}},
      {ArrayOf({}), {}},
      {Value(12), {}},
  };
  for (const Case& k : cases) {
    Value colours = k.colours, result;
    RValue* args[] = {&colours};
    kwl_Script_scr_palette(nullptr, nullptr, &result, 1, args);
    ASSERT_EQ(result.kindOf(), VALUE_ARRAY);
    EXPECT_EQ(Items(result), k.palette);
  }
}

TEST_F(GameTest, TheRegistryHoldsTwoPalettesForEachOwner) {
  kwl::Frame frame("test", nullptr, nullptr);
  for (int owner : {1, 2, 3, 4, 5, 6, 21, 22, 23, 24, 25, 26, 40, 41, 42, 43}) {
    SCOPED_TRACE(owner);
    const Value entries = Owner(owner);
    ASSERT_EQ(entries.kindOf(), VALUE_ARRAY);
    ASSERT_EQ(kwl::array_length(entries).real(), 2);
    for (int position : {0, 1}) {
      const Entry e(kwl::Place::Of(kwl::array_get(entries, position)));
      const size_t from = Items(e.from.value()).size(), to = Items(e.to.value()).size();
      EXPECT_GT(from, 0u);
      // A remainder would mean a colour with missing channels, and unequal lengths would leave a
      // colour without its partner.
      EXPECT_EQ(from % 4, 0u);
      EXPECT_EQ(from, to);
    }
  }
  for (int absent : {0, 7, 20, 44}) EXPECT_EQ(Owner(absent).kindOf(), VALUE_UNDEFINED) << absent;
}

TEST_F(GameTest, RegisteredEntriesKeepTheirColoursInOrder) {
  kwl::Frame frame("test", nullptr, nullptr);
  struct Case {
    int owner, position;
    size_t colours;
    int index;           // a colour of the lists
    uint32_t from, to;   // 0xBBGGRR
  };
  // Position picks one of the owner's two entries and index a colour in it. The patterns 0x010094
  // and 0x000094 differ only in blue, 1/255 against 0, so rounding or merging close colours would
  // show up here.
  const Case cases[] = {
      {1, 0, 7, 6, 0x202020, 0x000000},    // black as a replacement
      {25, 1, 12, 11, 0x000000, 0x212121}, // black as a pattern
      {42, 1, 18, 3, 0x010094, 0x65003D},  // differs from another pattern in one bit only
      {42, 1, 18, 16, 0x000094, 0x65003D},
      {26, 1, 16, 15, 0x233496, 0x3969A7},
      {43, 0, 5, 0, 0xFF7A17, 0xFF696B},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.owner * 10 + k.position);
    const Entry e(kwl::Place::Of(kwl::array_get(Owner(k.owner), k.position)));
    const std::vector<double> from = Items(e.from.value()), to = Items(e.to.value());
    ASSERT_EQ(from.size(), 4 * k.colours);
    for (int c = 0; c < 3; ++c) {
      // Shifting by 8 * c picks red, green and blue in turn: for 0xFF7A17 these are 0x17, 0x7A and
      // 0xFF.
      EXPECT_DOUBLE_EQ(from[size_t(4 * k.index + c)], double((k.from >> (8 * c)) & 0xFF) / 255);
      EXPECT_DOUBLE_EQ(to[size_t(4 * k.index + c)], double((k.to >> (8 * c)) & 0xFF) / 255);
    }
    EXPECT_EQ(from[size_t(4 * k.index + 3)], 1);
  }
}

TEST_F(GameTest, APushUnderAKnownOwnerTakesTheNextPosition) {
  kwl::Frame frame("test", nullptr, nullptr);
  // Owner 3 starts with two entries, so the pushed one lands at index 2.
  kwl::Script("kwl_Script_palette_list_push")(3, ArrayOf({0x0000FF}), ArrayOf({0x00FF00}));
  ASSERT_EQ(kwl::array_length(Owner(3)).real(), 3);
  const Entry e(kwl::Place::Of(kwl::array_get(Owner(3), 2)));
  EXPECT_EQ(Items(e.from.value()), (std::vector<double>{1, 0, 0, 1}));
  EXPECT_EQ(Items(e.to.value()), (std::vector<double>{0, 1, 0, 1}));
  // A new owner gets a list of its own.
  kwl::Script("kwl_Script_palette_list_push")(7, ArrayOf({}), ArrayOf({}));
  EXPECT_EQ(kwl::array_length(Owner(7)).real(), 1);
}

}  // namespace
