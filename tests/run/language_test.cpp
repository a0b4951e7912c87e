// The language table of the LANG chunk: reading, selection by name and region,
// and damaged chunks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/run/language.h"

namespace {

// A block holding texts (at offsets 1, ...) followed by a LANG chunk body.
struct LangBlock {
  std::vector<uint8_t> bytes{0};
  size_t chunk = 0;

  uint32_t Text(const std::string& text) {
    const uint32_t at = uint32_t(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return at;
  }
  void Word(uint32_t w) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(w >> (8 * i)));
  }
  bool Load(uint32_t length = 0) {
    return LANG_Load(bytes.data() + chunk, length != 0 ? length : uint32_t(bytes.size() - chunk), bytes.data(),
                     bytes.size());
  }
};

// Languages (name, region), two keys "hello" and "bye", texts "<name>-<region>-<key>".
LangBlock Table(const std::vector<std::pair<std::string, std::string>>& languages) {
  LangBlock b;
  const uint32_t hello = b.Text("hello"), bye = b.Text("bye");
  std::vector<std::vector<uint32_t>> offsets;
  for (const auto& [name, region] : languages) {
    offsets.push_back({b.Text(name), region.empty() ? 0u : b.Text(region), b.Text(name + "-" + region + "-hello"),
                       b.Text(name + "-" + region + "-bye")});
  }
  b.chunk = b.bytes.size();
  b.Word(uint32_t(languages.size()));
  b.Word(2);
  b.Word(hello);
  b.Word(bye);
  for (const auto& o : offsets) {
    for (uint32_t w : o) b.Word(w);
  }
  return b;
}

std::string CurrentName() {
  const char* name = nullptr;
  const char* region = nullptr;
  if (!Language_GetCurrent(&name, &region)) return "<none>";
  return std::string(name != nullptr ? name : "") + "/" + (region != nullptr ? region : "");
}

TEST(Language, ReadsKeysAndTextsPerLanguage) {
  LangBlock b = Table({{"en", "GB"}, {"de", "DE"}});
  ASSERT_TRUE(b.Load());
  EXPECT_EQ(Language_Count(), 2);
  EXPECT_EQ(Language_EntryCount(), 2);
  EXPECT_EQ(Language_Current(), 0);
  EXPECT_STREQ(Language_Key(1), "bye");
  EXPECT_STREQ(Language_Text(1, 0), "de-DE-hello");
  EXPECT_EQ(Language_Text(2, 0), nullptr);
  EXPECT_EQ(Language_Key(2), nullptr);
  EXPECT_EQ(CurrentName(), "en/GB");
  Language_Free();
  EXPECT_EQ(Language_Count(), 0);
  EXPECT_EQ(CurrentName(), "<none>");
}

TEST(Language, SelectionByNameAndRegion) {
  LangBlock b = Table({{"en", "GB"}, {"fr", ""}, {"fr", "CA"}, {"fr", "BE"}, {"fr", ""}, {"pt", "PT"}, {"pt", "BR"}});
  ASSERT_TRUE(b.Load());
  const struct {
    const char* name;
    const char* region;
    int32_t selected;
  } cases[] = {
      {"fr", "CA", 2},   // name and region
      {"fr", "CH", 4},   // no such region: the last of the name without one
      {"pt", "AO", 5},   // no region and none without one: the first of the name
      {"es", "ES", 0},   // an unknown name: language 0
      {"FR", "CA", 0},   // names compare exactly
  };
  for (const auto& c : cases) {
    Language_Select("pt", "BR");
    Language_Select(c.name, c.region);
    EXPECT_EQ(Language_Current(), c.selected) << c.name << "/" << c.region;
  }
  Language_Select("pt", "BR");
  Language_Select(nullptr, "BR");
  EXPECT_EQ(Language_Current(), 6) << "a missing argument changes nothing";
  Language_Free();
}

TEST(Language, EmptyAndDamagedChunks) {
  // Languages without entries leave the table empty.
  LangBlock noEntries;
  noEntries.chunk = noEntries.bytes.size();
  noEntries.Word(3);
  noEntries.Word(0);
  ASSERT_TRUE(noEntries.Load());
  EXPECT_EQ(Language_Count(), 0);
  EXPECT_EQ(Language_Current(), -1);
  // A chunk cut short keeps the languages that lie inside it.
  LangBlock b = Table({{"en", "GB"}, {"de", "DE"}});
  ASSERT_TRUE(b.Load(uint32_t(b.bytes.size() - b.chunk - 4)));
  EXPECT_EQ(Language_Count(), 1);
  EXPECT_STREQ(Language_Text(0, 1), "en-GB-bye");
  // Counts far beyond the chunk read nothing outside it.
  LangBlock huge;
  huge.chunk = huge.bytes.size();
  huge.Word(0x7FFFFFFF);
  huge.Word(0x7FFFFFFF);
  huge.Word(5);
  ASSERT_TRUE(huge.Load());
  EXPECT_LE(Language_Count(), 1);
  Language_Free();
}

}  // namespace
