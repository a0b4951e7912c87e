// The unlockables file's bytes and document, without the game: padding and the
// key, what a reader takes and refuses, and what a write keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "game/settings/settings.h"
#include "game/unlockables/unlockables.h"

namespace {

using game::unlockables::DecodeBytes;
using game::unlockables::EncodeText;
using game::unlockables::ParseDocument;
using game::unlockables::Record;
using game::unlockables::WriteDocument;

// Every character's palette, character 21's a custom red one; `missing`
// leaves one character out.
std::string CharacterPalettes(int missing = -1) {
  std::string out;
  for (int key : game::unlockables::CharacterKeys()) {
    if (key == missing) continue;
    if (!out.empty()) out += ",";
    out += key == 21 ? "\"21\":{\"name\":\"Red\",\"custom\":true,\"character\":21,\"from\":[1,1,1,1],\"to\":[0,0,0,1]}"
                     : "\"" + std::to_string(key) + "\":{\"from\":[],\"to\":[]}";
  }
  return out;
}

// A whole document with one pet list and every character's palette, before
// which `palette` puts one more that the cases change.
std::string Document(const std::string& extra = "", const std::string& pets = "[[1,0,0,1],[],[],[],[],[],[]]",
                     const std::string& palette = "", const std::string& characters = CharacterPalettes()) {
  return "{" + extra + "\"lobbyIcon\":3,\"pet\":2,\"trades\":[\"pet2\",\"icon3\"],\"petPaletteFrom\":" + pets +
         ",\"petPaletteTo\":" + pets + ",\"palettes\":{" + palette + (palette.empty() ? "" : ",") + characters + "}}";
}

const game::unlockables::Palette* PaletteOf(const Record& r, double key) {
  for (const auto& p : r.palettes)
    if (p.key == key) return &p;
  return nullptr;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  return text.replace(text.find(what), what.size(), with);
}

TEST(UnlockablesBytes, PaddedToAPowerOfTwoAndCombinedWithTheSettingsKey) {
  const struct {
    size_t text, file;
  } cases[] = {{700, 1024}, {1023, 1024}, {1024, 2048}, {0, 1}, {1, 2}};
  for (const auto& c : cases) {
    const std::string text(c.text, 'x');
    const std::string bytes = EncodeText(text);
    EXPECT_EQ(bytes.size(), c.file) << c.text;
    for (size_t i = c.text; i < bytes.size(); ++i) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i]), game::settings::kFileKey) << c.text << " at " << i;
    }
    if (c.text > 0) { EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 'x' ^ game::settings::kFileKey); }
    EXPECT_EQ(DecodeBytes(bytes), text);
  }
}

TEST(UnlockablesDocument, ReadsAWholeRecord) {
  Record r;
  std::string error;
  ASSERT_TRUE(ParseDocument(Document(), &r, &error)) << error;
  EXPECT_EQ(r.lobbyIcon, 3);
  EXPECT_EQ(r.pet, 2);
  EXPECT_EQ(r.trades, (std::vector<game::unlockables::Trade>{std::string("pet2"), std::string("icon3")}));
  ASSERT_EQ(r.pets.size(), 7u);
  EXPECT_EQ(r.pets[0].from, (std::vector<double>{1, 0, 0, 1}));
  EXPECT_TRUE(r.pets[1].from.empty());
  ASSERT_EQ(r.palettes.size(), game::unlockables::CharacterKeys().size());
  const game::unlockables::Palette* red = PaletteOf(r, 21);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->name, game::unlockables::Trade(std::string("Red")));
  EXPECT_TRUE(red->custom);
  EXPECT_EQ(red->character, game::unlockables::Trade(21.0));
  EXPECT_EQ(red->colours.to, (std::vector<double>{0, 0, 0, 1}));
}

TEST(UnlockablesDocument, TakesWhatMayBeMissingAndRefusesWhatMayNot) {
  const struct {
    const char* what;
    std::string text;
    bool reads;
  } cases[] = {
      {"no icon or pet", "{\"trades\":[],\"petPaletteFrom\":[[],[],[],[],[],[],[]],"
                         "\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{" + CharacterPalettes() + "}}", true},
      {"a member the game does not know", Document("\"hats\":[1,2],"), true},
      {"more than seven pet lists", Document("", "[[],[],[],[],[],[],[],[5]]"), true},
      {"a palette without name, flag or character", Document("", "[[],[],[],[],[],[],[]]", "\"100\":{\"from\":[],\"to\":[]}"), true},
      {"not JSON", "lobbyIcon=3", false},
      {"a list, not an object", "[1,2,3]", false},
      {"cut short", Document().substr(0, 60), false},
      {"something after the document", Document() + "{}", false},
      {"no purchases", "{\"petPaletteFrom\":[[],[],[],[],[],[],[]],\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{}}", false},
      {"a purchase that is a number", "{\"trades\":[5]" + Document().substr(Document().find(",\"petPaletteFrom")), true},
      {"six pet lists", Document("", "[[],[],[],[],[],[]]"), false},
      {"a pet list holding a text", Document("", "[[\"red\"],[],[],[],[],[],[]]"), false},
      {"a pet pair of two lengths", "{\"trades\":[],\"petPaletteFrom\":[[1,1,1,1],[],[],[],[],[],[]],"
                                   "\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{}}", true},
      {"a colour cut short", Document("", "[[1,1,1],[],[],[],[],[],[]]"), true},
      {"no palettes", "{\"trades\":[],\"petPaletteFrom\":[[],[],[],[],[],[],[]],\"petPaletteTo\":[[],[],[],[],[],[],[]]}", false},
      {"a palette not named by a number", Document("", "[[],[],[],[],[],[],[]]", "\"red\":{\"from\":[],\"to\":[]}"), false},
      {"a palette without its replacements", Document("", "[[],[],[],[],[],[],[]]", "\"100\":{\"from\":[]}"), false},
      {"a palette whose name is a number", Document("", "[[],[],[],[],[],[],[]]", "\"100\":{\"name\":7,\"from\":[],\"to\":[]}"), true},
      {"a palette whose character is a text", Document("", "[[],[],[],[],[],[],[]]", "\"100\":{\"character\":\"x\",\"from\":[],\"to\":[]}"), true},
      {"a character's palette missing", Document("", "[[],[],[],[],[],[],[]]", "", CharacterPalettes(23)), true},
      {"the last character's palette missing", Document("", "[[],[],[],[],[],[],[]]", "", CharacterPalettes(43)), true},
      {"a pet that is a text", Replaced(Document(), "\"pet\":2", "\"pet\":\"dog\""), false},
      {"an endless number", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":1e999"), true},
      {"a reference to no type of the game as the icon", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":\"@ref hat(1)\""), true},
  };
  for (const auto& c : cases) {
    Record r;
    std::string error;
    EXPECT_EQ(ParseDocument(c.text, &r, &error), c.reads) << c.what << ": " << error;
    if (!c.reads) { EXPECT_FALSE(error.empty()) << c.what; }
  }
  Record r;
  std::string error;
  ASSERT_TRUE(ParseDocument(cases[0].text, &r, &error)) << error;
  EXPECT_FALSE(r.lobbyIcon.has_value());
  EXPECT_FALSE(r.pet.has_value());
  // A reference the decoder cannot make is nothing, as a missing icon.
  ASSERT_TRUE(ParseDocument(cases[std::size(cases) - 1].text, &r, &error)) << error;
  EXPECT_FALSE(r.lobbyIcon.has_value());
  // A palette's name and character pass on as the file gives them.
  for (const auto& c : cases) {
    if (std::string(c.what).rfind("a palette whose", 0) != 0) continue;
    Record taken;
    ASSERT_TRUE(ParseDocument(c.text, &taken, &error)) << error;
    const game::unlockables::Palette* p = PaletteOf(taken, 100);
    ASSERT_NE(p, nullptr);
    if (c.what[16] == 'n') {
      EXPECT_EQ(p->name, game::unlockables::Trade(7.0));
    } else {
      EXPECT_EQ(p->character, game::unlockables::Trade(std::string("x")));
    }
  }
}

// A palette's member name becomes its key as the script's `real` converts it:
// every form `real` reads loads, and only a name `real` raises on is refused.
TEST(UnlockablesDocument, APaletteNameIsConvertedAsTheScriptConvertsIt) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    bool reads;
    double key;
  } cases[] = {
      {"0b11", true, 3},   {"ref 3", true, 3},      {"0x1_0", true, 16}, {"1_000", false, 0},
      {"inf", true, kInf}, {"-inf", true, -kInf},   {"nan", true, NAN},  {"2.5", true, 2.5},
      {"0x1p3", false, 0}, {"0x1.8", false, 0},     {"", false, 0},      {"12 ", false, 0},
      {"red", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    std::string error;
    const std::string text =
        Document("", "[[],[],[],[],[],[],[]]", "\"" + std::string(c.name) + "\":{\"from\":[1],\"to\":[]}");
    ASSERT_EQ(ParseDocument(text, &r, &error), c.reads) << error;
    if (!c.reads) {
      EXPECT_NE(error.find(c.name), std::string::npos) << error;
      continue;
    }
    bool found = false;
    for (const auto& p : r.palettes) {
      if (p.colours.from != std::vector<double>{1}) continue;
      found = true;
      if (std::isnan(c.key)) {
        EXPECT_TRUE(std::isnan(p.key));
      } else {
        EXPECT_EQ(p.key, c.key);
      }
    }
    EXPECT_TRUE(found);
  }
}

// Lists and objects where a purchase key, a palette's name or its character
// stand are the structures the decoder makes for them: the record notes where
// they are, to take their indices from the decoded document.
TEST(UnlockablesDocument, ListsAndObjectsAsKeysNamesAndCharactersAreNoted) {
  Record r;
  std::string error;
  const std::string text =
      Replaced(Document("", "[[],[],[],[],[],[],[]]", "\"100\":{\"name\":[1],\"character\":{},\"from\":[],\"to\":[]}"),
               "\"trades\":[\"pet2\",\"icon3\"]", "\"trades\":[\"pet2\",[],{\"a\":1}]");
  ASSERT_TRUE(ParseDocument(text, &r, &error)) << error;
  std::vector<std::string> paths;
  for (const game::unlockables::Nested& n : r.nested) {
    std::string path;
    for (const auto& step : n.path) {
      if (const auto* name = std::get_if<std::string>(&step)) path += "/" + *name;
      else path += "/" + std::to_string(std::get<size_t>(step));
    }
    paths.push_back(path);
    n.put(&r, 40 + double(paths.size()));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/trades/1", "/trades/2", "/palettes/100/name", "/palettes/100/character"}));
  EXPECT_EQ(r.trades, (std::vector<game::unlockables::Trade>{std::string("pet2"), 41.0, 42.0}));
  const game::unlockables::Palette* p = PaletteOf(r, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->name, game::unlockables::Trade(43.0));
  EXPECT_EQ(p->character, game::unlockables::Trade(44.0));
}

// What stays refused: values on which the game's first reader of them raises,
// which the file would bring back at every start.
TEST(UnlockablesDocument, RefusesOnlyWhatItsReaderRaisesOn) {
  const std::string pets = "[[],[],[],[],[],[],[]]";
  const auto colour = [&](const std::string& element) {
    return Document("", "[[" + element + ",0,0,1],[],[],[],[],[],[]]");
  };
  const auto custom = [&](const std::string& flag) {
    return Document("", pets, "\"100\":{\"custom\":" + flag + ",\"from\":[],\"to\":[]}");
  };
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      // The identity message at a join writes the icon and the pet as bytes,
      // and buffer_write takes a text only when it starts with a digit.
      {"an icon's text led by a sign", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":\"-1\"")},
      {"a pet's text led by a blank", Replaced(Document(), "\"pet\":2", "\"pet\":\" 3\"")},
      {"a pet's text led by a point", Replaced(Document(), "\"pet\":2", "\"pet\":\".5\"")},
      {"an empty text as the icon", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":\"\"")},
      {"a word as the pet", Replaced(Document(), "\"pet\":2", "\"pet\":\"nan\"")},
      {"a malformed 64-bit text as the icon", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":\"@i64@zz$i64$\"")},
      // The lobby's frame, the shops' comparisons and the palettes' sending
      // convert the text as the script does, and raise on one that is no number.
      {"an icon's text led by a digit that is no number", Replaced(Document(), "\"lobbyIcon\":3", "\"lobbyIcon\":\"3x\"")},
      {"a pet's text with digit groups", Replaced(Document(), "\"pet\":2", "\"pet\":\"1_000\"")},
      // The palette swap uploads the colours as numbers, and the shops read
      // them so.
      {"a colour that is a word", colour("\"red\"")},
      {"a colour that is an empty text", colour("\"\"")},
      {"a colour that is null", colour("null")},
      {"a colour that is a reference to no type of the game", colour("\"@ref hat(1)\"")},
      // The load's own bool raises on a text it cannot read.
      {"a custom flag that is a word", custom("\"maybe\"")},
  };
  for (const auto& c : cases) {
    Record r;
    std::string error;
    EXPECT_FALSE(ParseDocument(c.text, &r, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(UnlockablesDocument, AWriteKeepsWhatTheGameDoesNotKnowAndReadsBack) {
  Record r;
  std::string error;
  ASSERT_TRUE(ParseDocument(Document("\"hats\":[1,2],", "[[],[],[],[],[],[],[],[5]]"), &r, &error)) << error;
  r.trades.push_back(std::string("tsonic1"));
  r.lobbyIcon.reset();
  const std::string written = WriteDocument(Document("\"hats\":[1,2],", "[[],[],[],[],[],[],[],[5]]"), r);
  EXPECT_NE(written.find("\"hats\":[1,2]"), std::string::npos) << written;
  EXPECT_NE(written.find("[5]"), std::string::npos) << written;
  EXPECT_NE(written.find("\"lobbyIcon\":null"), std::string::npos) << written;
  EXPECT_NE(written.find("\"21\":{"), std::string::npos) << written;
  EXPECT_NE(written.find("\"character\":21.0"), std::string::npos) << written;
  EXPECT_EQ(written.find(' '), std::string::npos) << written;
  Record back;
  ASSERT_TRUE(ParseDocument(written, &back, &error)) << error;
  EXPECT_EQ(back.trades, (std::vector<game::unlockables::Trade>{std::string("pet2"), std::string("icon3"), std::string("tsonic1")}));
  EXPECT_FALSE(back.lobbyIcon.has_value());
  EXPECT_EQ(back.pet, 2);
  ASSERT_NE(PaletteOf(back, 21), nullptr);
  EXPECT_TRUE(PaletteOf(back, 21)->custom);
}

}  // namespace
