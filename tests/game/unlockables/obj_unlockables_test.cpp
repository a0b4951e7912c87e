// The unlockables object in the started game: the first run's record and file,
// save and load, the start-up recovery from damaged files, a writer killed
// while saving, random records of every field written by the game's save and
// loaded back equal, and the decoder's numbers and truths that must load.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../record_files.h"
#include "../round_trip.h"
#include "support/pending_messages.h"
#include "game/unlockables/unlockables.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/arguments.h"
#include "runtime/script/exception.h"

void kwl_Object_obj_unlockables_Destroy_0(CInstance* self, CInstance* other);

namespace {

using game::unlockables::DecodeBytes;
using game::unlockables::EncodeText;
using game::unlockables::PaletteEntry;
using game::unlockables::Record;
using game::unlockables::Unlockables;
using kwl::Num;

using gametest::ReadFile;
using gametest::WriteFile;

CInstance* RecordInstance() { return Instance_Resolve(game::unlockables::obj_unlockables); }

std::string Text(const kwl::Value& v) { return QkGetString(&v, 0); }

kwl::Value Entry(const kwl::Value& map, double key) { return kwl::Call(kwl::kFn<"ds_map_find_value">, map, key); }

// A map's value under a text key.
kwl::Value Member(const kwl::Value& map, const char* key) { return kwl::Call(kwl::kFn<"ds_map_find_value">, map, key); }

// The members of a record's "palettes": `first` (character 1's, or what
// stands in its place), then an empty entry for each other character.
std::string PaletteMembers(const std::string& first = R"("1":{"from":[],"to":[]})") {
  std::string members = first;
  for (int key : game::unlockables::CharacterKeys())
    if (key != 1) members += ",\"" + std::to_string(key) + "\":{\"from\":[],\"to\":[]}";
  return members;
}

std::vector<double> Numbers(const kwl::Value& array) {
  std::vector<double> out;
  for (int i = 0; i < int(kwl::array_length(array).real()); ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}

class UnlockablesRecordTest : public gametest::RecordFileTest {
 protected:
  UnlockablesRecordTest() : RecordFileTest("2.bson", game::unlockables::obj_unlockables) {}
  void Save() {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    kwl::CallMethod(Unlockables(RecordInstance()).save.value());
  }
  // Starts with `text` as the main file, no backup, and checks it was not
  // taken for a damaged one.
  void StartWithText(const std::string& text) {
    StartWith(EncodeText(text), "");
    EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  }
};

TEST_F(UnlockablesRecordTest, FirstRunWritesTheDefaultsWithEveryCharactersPalette) {
  StartWith("", "");
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  EXPECT_EQ(Num(u.lobbyIcon), 0);
  EXPECT_EQ(Num(u.pet), -1);
  EXPECT_EQ(kwl::array_length(u.trades.value()), 0);
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, u.palettes.value()).num(), 16);
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, u.petPallettes.value()).num(), 7);
  for (int key : game::unlockables::CharacterKeys()) {
    const kwl::Value entry = Entry(u.palettes.value(), key);
    ASSERT_EQ(entry.kindOf(), uint32_t(VALUE_OBJECT)) << key;
    const PaletteEntry e(kwl::Place::Of(entry));
    EXPECT_EQ(Text(e.name.value()), "default") << key;
    EXPECT_FALSE(bool(e.custom)) << key;
    EXPECT_EQ(Num(e.character), key);
    EXPECT_EQ(Numbers(e.from.value()), (std::vector<double>{0, 0, 0, 0}));
  }
  const std::string bytes = ReadFile(MainPath());
  EXPECT_EQ(bytes.size() & (bytes.size() - 1), 0u) << bytes.size();
  const std::string text = DecodeBytes(bytes);
  for (const char* member : {"\"lobbyIcon\":0.0", "\"pet\":-1.0", "\"trades\":[]", "\"petPaletteFrom\":[",
                             "\"petPaletteTo\":[", "\"1\":{", "\"26\":{", "\"43\":{", "\"character\":40.0"}) {
    EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
  }
  EXPECT_EQ(ReadFile(BackupPath()), "<missing>");
}

TEST_F(UnlockablesRecordTest, SaveThenRestartGivesEveryFieldBack) {
  StartWith("", "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    const Unlockables u(RecordInstance());
    kwl::Value trades = u.trades.value();
    for (const char* key : {"icon4", "pet2", "texe1"}) kwl::Call(kwl::kFn<"array_push">, trades, key);
    u.lobbyIcon = 4;
    u.pet = 2;
    const PaletteEntry e(kwl::Place::Of(Entry(u.palettes.value(), 21)));
    e.name = "Crimson";
    e.custom = true;
    kwl::Value from = kwl::Call(kwl::kFn<"array_create">, 4, 0.5);
    kwl::Value to = kwl::Call(kwl::kFn<"array_create">, 4, 0.25);
    e.from = from;
    e.to = to;
  }
  Save();
  const std::string saved = ReadFile(MainPath());
  // The first run's file became the backup.
  EXPECT_NE(ReadFile(BackupPath()), "<missing>");
  EXPECT_NE(ReadFile(BackupPath()), saved);
  End();

  m_session = std::make_unique<gametest::GameSession>();
  WriteFile(MainPath(), saved);
  ASSERT_TRUE(m_session->Start()) << m_session->ConsoleText();
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  EXPECT_EQ(Num(u.lobbyIcon), 4);
  EXPECT_EQ(Num(u.pet), 2);
  const kwl::Value trades = u.trades.value();
  ASSERT_EQ(kwl::array_length(trades), 3);
  EXPECT_EQ(Text(kwl::array_get(trades, 0)), "icon4");
  EXPECT_EQ(Text(kwl::array_get(trades, 2)), "texe1");
  // The key is a number again, the flag a truth and the colours as they were.
  const kwl::Value entry = Entry(u.palettes.value(), 21);
  ASSERT_EQ(entry.kindOf(), uint32_t(VALUE_OBJECT));
  const PaletteEntry e(kwl::Place::Of(entry));
  EXPECT_EQ(Text(e.name.value()), "Crimson");
  EXPECT_TRUE(bool(e.custom));
  EXPECT_EQ(Numbers(e.from.value()), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(Numbers(e.to.value()), (std::vector<double>{0.25, 0.25, 0.25, 0.25}));
  // Nothing was damaged: no save at start.
  EXPECT_EQ(ReadFile(MainPath()), saved);
}

TEST_F(UnlockablesRecordTest, AMissingIconLoadsAsUndefinedAndForeignMembersSurviveSaves) {
  const std::string text =
      "{\"hats\":\"tall\",\"pet\":1,\"trades\":[],\"petPaletteFrom\":[[],[],[],[],[],[],[]],"
      "\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{" + PaletteMembers() + "}}";
  StartWith(EncodeText(text), "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    EXPECT_EQ(Unlockables(RecordInstance()).lobbyIcon.value().kindOf(), uint32_t(VALUE_UNDEFINED));
  }
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  Save();
  Save();
  const std::string written = DecodeBytes(ReadFile(MainPath()));
  EXPECT_NE(written.find("\"hats\":\"tall\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"lobbyIcon\":null"), std::string::npos) << written;
  // Every character is written, so the file always reads back whole.
  Record back;
  std::string error;
  ASSERT_TRUE(game::unlockables::ParseDocument(written, &back, &error)) << error;
  EXPECT_EQ(back.palettes.size(), 16u);
}

TEST_F(UnlockablesRecordTest, ADamagedFileTakesTheBackupAndSaysSo) {
  // A good backup from a run of the game.
  StartWith("", "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    Unlockables(RecordInstance()).lobbyIcon = 9;
  }
  Save();
  const std::string good = ReadFile(MainPath());
  const std::string damaged = good.substr(0, good.size() / 2);
  StartWatching(damaged, good);
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    EXPECT_EQ(Num(Unlockables(RecordInstance()).lobbyIcon), 9);
  }
  // First the error itself in a box the player closes (headless, the console
  // line the box leaves, while no notice of the file waits yet), then the
  // notice, word for word, in a box that does not stop the game.
  const auto box = std::find_if(m_lines->lines.begin(), m_lines->lines.end(),
                                [](const auto& line) { return line.text.rfind("ShowMessage: ", 0) == 0; });
  ASSERT_NE(box, m_lines->lines.end()) << m_session->ConsoleText();
  for (const std::string& waiting : box->waiting) EXPECT_EQ(waiting.find("(2.bson"), std::string::npos) << waiting;
  EXPECT_EQ(testsupport::PendingMessagesWith("(2.bson"),
            std::vector<std::string>{"Save file (2.bson) appears to be corrupted (due to blackout or game's crash)\n"
                                     "The game will now load a backup save."});
  // The backup's record was saved at once: the damaged file became the backup.
  EXPECT_EQ(ReadFile(BackupPath()), damaged);
  // The record is written again from what the backup held: the same fields,
  // though their order in the file follows the record's own.
  const std::string rewritten = ReadFile(MainPath());
  EXPECT_EQ(rewritten.size(), good.size());
  StartWith(rewritten, "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    EXPECT_EQ(Num(Unlockables(RecordInstance()).lobbyIcon), 9);
  }
  EXPECT_EQ(testsupport::PendingMessagesWith("appears to be corrupted"), std::vector<std::string>());
}

// The box shows the error value the load raised, so it reads as the error the
// object's load raises on the same file: not a text of the recovery's own.
TEST_F(UnlockablesRecordTest, TheBoxShowsTheErrorTheLoadRaises) {
  for (const std::string& damaged : {EncodeText("[\"not\",\"a\",\"record\"]"), std::string("\x01\x02garbage\xff")}) {
    StartWatching(damaged, "");
    const auto box = std::find_if(m_lines->lines.begin(), m_lines->lines.end(),
                                  [](const auto& line) { return line.text.rfind("ShowMessage: ", 0) == 0; });
    ASSERT_NE(box, m_lines->lines.end()) << m_session->ConsoleText();
    // Without a backup the damaged file stays: the load meets it again.
    ASSERT_EQ(ReadFile(MainPath()), damaged);
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    std::string message;
    try {
      kwl::CallMethod(Unlockables(RecordInstance()).load.value(), "2.bson");
    } catch (QkKwLException& e) {
      const kwl::Value error = kwl::Value::Of(*Code_GetCaughtValue(e));
      RValue_Free(&e.value);
      message = Text(kwl::Call(kwl::kFn<"variable_struct_get">, error, "message"));
    }
    ASSERT_FALSE(message.empty()) << "the load raises";
    EXPECT_NE(box->text.find(message), std::string::npos) << box->text << "\nthe load raises: " << message;
  }
}

TEST_F(UnlockablesRecordTest, DamagedFilesWithoutAGoodBackupGiveTheFirstRunRecordWrittenAsTheMainFile) {
  const std::string damaged = EncodeText("{\"trades\":");
  const std::string hostile = EncodeText("[\"not\",\"a\",\"record\"]");
  StartWith(damaged, hostile);
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    const Unlockables u(RecordInstance());
    EXPECT_EQ(Num(u.pet), -1);
    EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, u.palettes.value()).num(), 16);
  }
  const std::vector<std::string> messages = testsupport::PendingMessages();
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      "Backup file (2.bson.bak) seems to be corrupted too. Loading default configuration then!"),
            messages.end())
      << testing::PrintToString(messages);
  // The first run's file replaced the damaged one; the backup is left as it was.
  Record written;
  std::string error;
  ASSERT_TRUE(game::unlockables::ReadsAsUnlockables(ReadFile(MainPath()), &written, &error)) << error;
  EXPECT_EQ(written.palettes.size(), 16u);
  EXPECT_EQ(written.pet, -1);
  EXPECT_EQ(ReadFile(BackupPath()), hostile);
}

// A record without some character's palette loads as it is (no recovery); the
// skin pages read every character's entry, so that character gets the first
// run's palette. The file stays as it was until the next save.
TEST_F(UnlockablesRecordTest, ARecordWithoutACharactersPaletteLoadsWithTheDefaultForIt) {
  StartWith("", "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    Unlockables(RecordInstance()).lobbyIcon = 9;
  }
  Save();
  const std::string good = ReadFile(MainPath());
  std::string text = DecodeBytes(good);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  const size_t at = text.find("\"23\":{");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t end = text.find('}', at);
  text = text.substr(0, at) + text.substr(end + 2);  // the entry and its comma
  const std::string icon = "\"lobbyIcon\":9.0";
  const size_t at9 = text.find(icon);
  ASSERT_NE(at9, std::string::npos) << text;
  text.replace(at9, icon.size(), "\"lobbyIcon\":5.0");
  const std::string lacking = EncodeText(text);
  StartWith(lacking, good);
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  EXPECT_EQ(Num(u.lobbyIcon), 5);
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_size">, u.palettes.value()).num(), 16);
  const kwl::Value entry = Entry(u.palettes.value(), 23);
  ASSERT_TRUE(kwl::Call(kwl::kFn<"is_struct">, entry).truthy());
  const PaletteEntry e(kwl::Place::Of(entry));
  EXPECT_EQ(Text(e.name.value()), "default");
  EXPECT_EQ(Num(e.character), 23);
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  EXPECT_EQ(ReadFile(MainPath()), lacking);
  EXPECT_EQ(ReadFile(BackupPath()), good);
}

// The document map is a ds_map, as json_decode makes it: members the game does
// not use are there under their names, and purchase keys that are not texts
// load as numbers (true and false as 1 and 0) or undefined (null).
TEST_F(UnlockablesRecordTest, TheDocumentIsAMapAndPurchasesNeedNotBeTexts) {
  std::string palettes;
  for (int key : game::unlockables::CharacterKeys())
    palettes += (palettes.empty() ? "\"" : ",\"") + std::to_string(key) + "\":{\"from\":[1,1,1],\"to\":[]}";
  const std::string text = "{\"hats\":\"tall\",\"trades\":[\"pet2\",7,true,null],\"petPaletteFrom\":[[],[],[],[],[],[],[]],"
                           "\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{" + palettes + "}}";
  StartWith(EncodeText(text), "");
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  const kwl::Value document = u.buffer.value();
  ASSERT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, document, 1).truthy());
  EXPECT_EQ(Text(Member(document, "hats")), "tall");
  const kwl::Value trades = u.trades.value();
  ASSERT_EQ(kwl::array_length(trades), 4);
  EXPECT_EQ(Text(kwl::array_get(trades, 0)), "pet2");
  EXPECT_EQ(kwl::array_get(trades, 1).num(), 7);
  EXPECT_EQ(kwl::array_get(trades, 2).num(), 1);
  EXPECT_EQ(kwl::array_get(trades, 3).kindOf(), uint32_t(VALUE_UNDEFINED));
  // Colour lists of any length are taken as they are.
  const PaletteEntry e(kwl::Place::Of(Entry(u.palettes.value(), 1)));
  EXPECT_EQ(Numbers(e.from.value()), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(kwl::array_length(e.to.value()), 0);
  // A save writes them back as they are, and a new document map replaces the old.
  Save();
  const std::string written = DecodeBytes(ReadFile(MainPath()));
  EXPECT_NE(written.find("\"trades\":[\"pet2\",7.0,1.0,null]"), std::string::npos) << written;
  EXPECT_FALSE(kwl::Call(kwl::kFn<"ds_exists">, document, 1).truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, u.buffer.value(), 1).truthy());
}

// A list or an object as a purchase key or as a palette's name or character is
// what json_decode makes of it: the index of its list or map, which the
// document map holds there; a save writes that number, and it loads back.
TEST_F(UnlockablesRecordTest, ListsAndObjectsAsKeysNamesAndCharactersLoadAsTheirIndices) {
  const std::string palettes = PaletteMembers(R"("1":{"name":["red"],"character":{"n":1},"from":[],"to":[]})");
  const std::string text = R"({"trades":["pet2",[1,2],{"a":3}],"petPaletteFrom":[[],[],[],[],[],[],[]],)"
                           R"("petPaletteTo":[[],[],[],[],[],[],[]],"palettes":{)" + palettes + "}}";
  StartWithText(text);
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  const kwl::Value document = u.buffer.value();
  const kwl::Value decodedTrades = Member(document, "trades");
  const kwl::Value decodedEntry = Member(Member(document, "palettes"), "1");
  struct Held {
    const char* what;
    kwl::Value value, decoded;
    int kind;  // ds_exists: 1 a map, 2 a list
  };
  const kwl::Value trades = u.trades.value();
  ASSERT_EQ(kwl::array_length(trades), 3);
  const PaletteEntry e(kwl::Place::Of(Entry(u.palettes.value(), 1)));
  const Held held[] = {
      {"the list bought", kwl::array_get(trades, 1), kwl::Call(kwl::kFn<"ds_list_find_value">, decodedTrades, 1), 2},
      {"the object bought", kwl::array_get(trades, 2), kwl::Call(kwl::kFn<"ds_list_find_value">, decodedTrades, 2), 1},
      {"the palette's name", e.name.value(), Member(decodedEntry, "name"), 2},
      {"the palette's character", e.character.value(), Member(decodedEntry, "character"), 1},
  };
  std::vector<double> numbers;
  for (const Held& h : held) {
    SCOPED_TRACE(h.what);
    ASSERT_EQ(h.value.kindOf(), uint32_t(VALUE_REAL));
    EXPECT_EQ(h.value.num(), h.decoded.num());
    EXPECT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, h.value, h.kind).truthy()) << h.value.num().real();
    numbers.push_back(h.value.num().real());
  }
  EXPECT_EQ(Text(kwl::array_get(trades, 0)), "pet2");
  // Saved as the numbers they are, not null, and loaded back as those numbers.
  Save();
  const std::string written = DecodeBytes(ReadFile(MainPath()));
  char expected[96];
  std::snprintf(expected, sizeof expected, "\"trades\":[\"pet2\",%.1f,%.1f]", numbers[0], numbers[1]);
  EXPECT_NE(written.find(expected), std::string::npos) << written;
  std::snprintf(expected, sizeof expected, "\"name\":%.1f", numbers[2]);
  EXPECT_NE(written.find(expected), std::string::npos) << written;
  std::snprintf(expected, sizeof expected, "\"character\":%.1f", numbers[3]);
  EXPECT_NE(written.find(expected), std::string::npos) << written;
  kwl::CallMethod(u.load.value(), "2.bson");
  const kwl::Value back = u.trades.value();
  EXPECT_EQ(kwl::array_get(back, 1).num().real(), numbers[0]);
  EXPECT_EQ(kwl::array_get(back, 2).num().real(), numbers[1]);
  const PaletteEntry reloaded(kwl::Place::Of(Entry(u.palettes.value(), 1)));
  EXPECT_EQ(reloaded.name.value().num().real(), numbers[2]);
  EXPECT_EQ(reloaded.character.value().num().real(), numbers[3]);
}

// A purchase key, a palette's name and its character hold what json_decode
// gives for them: NaN and the infinities, written as numbers or as the
// decoder's texts for them, and 64-bit integers are numbers; a reference to no
// type of the game is undefined; other texts stay texts. A save writes each so
// that it loads back the same.
TEST_F(UnlockablesRecordTest, KeysNamesAndCharactersHoldWhatTheDecoderGivesAndLoadBack) {
  const char* const values[] = {"1e999", "-1e999", "NaN", R"("@@nan$$")", R"("@@infinity$$")", R"("@i64@c$i64$")",
                                R"j("@ref hat(1)")j", R"("@i64@zz$i64$")", R"("@@nan")"};
  // The same kind (a number, a text or undefined) and the same value.
  const auto same = [](const kwl::Value& a, const kwl::Value& b) {
    const auto kind = [](const kwl::Value& v) {
      const uint32_t k = v.kindOf();
      return k == VALUE_REAL || k == VALUE_INT64 || k == VALUE_INT32 || k == VALUE_BOOL ? 0u : k;
    };
    if (kind(a) != kind(b)) return false;
    if (kind(a) == 0) {
      const double x = a.num().real(), y = b.num().real();
      return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a.kindOf() != VALUE_STRING || Text(a) == Text(b);
  };
  const auto describe = [](const kwl::Value& v) {
    if (v.kindOf() == VALUE_STRING) return "text " + Text(v);
    if (v.kindOf() == VALUE_UNDEFINED) return std::string("undefined");
    return "number " + std::to_string(v.num().real());
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    const std::string palettes =
        PaletteMembers(std::string(R"("1":{"name":)") + value + R"(,"character":)" + value + R"(,"from":[],"to":[]})");
    const std::string text = std::string(R"({"trades":["pet2",)") + value +
                             R"(],"petPaletteFrom":[[],[],[],[],[],[],[]],"petPaletteTo":[[],[],[],[],[],[],[]],)"
                             R"("palettes":{)" + palettes + "}}";
    StartWithText(text);
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    const Unlockables u(RecordInstance());
    // What json_decode gives for the value, read from the document map.
    const kwl::Value document = u.buffer.value();
    const kwl::Value decoded = kwl::Call(kwl::kFn<"ds_list_find_value">, Member(document, "trades"), 1);
    const kwl::Value decodedName = Member(Member(Member(document, "palettes"), "1"), "name");
    ASSERT_TRUE(same(decodedName, decoded)) << describe(decodedName) << " / " << describe(decoded);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass == 0 ? "loaded" : "saved and loaded back");
      ASSERT_EQ(kwl::array_length(u.trades.value()), 2);
      const PaletteEntry e(kwl::Place::Of(Entry(u.palettes.value(), 1)));
      const kwl::Value held[] = {kwl::array_get(u.trades.value(), 1), e.name.value(), e.character.value()};
      for (const kwl::Value& v : held) EXPECT_TRUE(same(v, decoded)) << describe(v) << ", decoded " << describe(decoded);
      Save();
      kwl::CallMethod(u.load.value(), "2.bson");
    }
    EXPECT_EQ(testsupport::PendingMessagesWith("Failed to save"), std::vector<std::string>());
  }
}

// Two member names of "palettes" that convert to the same number: the load
// sets the entries in the order the decoded map yields its members, so the one
// it yields later stands, whichever comes first in the file.
TEST_F(UnlockablesRecordTest, OfTwoNamesForOneCharacterTheOneTheMapYieldsLaterStands) {
  const std::pair<const char*, const char*> names[] = {
      {"1", "1.0"}, {"1.0", "1"}, {"1", "0x1"}, {"0x1", "1"}, {"01", "0b1"}, {"0b1", "01"}, {"1e0", "1"}, {"1", "1e0"},
  };
  for (const auto& [first, second] : names) {
    SCOPED_TRACE(std::string(first) + " before " + second);
    const std::string palettes =
        PaletteMembers(std::string("\"") + first + R"(":{"name":")" + first + R"(","from":[],"to":[]},")" + second +
                       R"(":{"name":")" + second + R"(","from":[],"to":[]})");
    const std::string text = R"({"trades":[],"petPaletteFrom":[[],[],[],[],[],[],[]],)"
                             R"("petPaletteTo":[[],[],[],[],[],[],[]],"palettes":{)" + palettes + "}}";
    StartWithText(text);
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    const Unlockables u(RecordInstance());
    // The decoded map's own order of the two names.
    const kwl::Value map = Member(u.buffer.value(), "palettes");
    std::string later;
    for (kwl::Value k = kwl::Call(kwl::kFn<"ds_map_find_first">, map); k.kindOf() != VALUE_UNDEFINED;
         k = kwl::Call(kwl::kFn<"ds_map_find_next">, map, k)) {
      if (Text(k) == first || Text(k) == second) later = Text(k);
    }
    ASSERT_FALSE(later.empty());
    const PaletteEntry e(kwl::Place::Of(Entry(u.palettes.value(), 1)));
    EXPECT_EQ(Text(e.name.value()), later);
  }
}

TEST_F(UnlockablesRecordTest, DestroyFreesTheTwoMaps) {
  StartWith("", "");
  kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
  const Unlockables u(RecordInstance());
  const kwl::Value palettes = u.palettes.value();
  const kwl::Value pets = u.petPallettes.value();
  const kwl::Value other = kwl::Call(kwl::kFn<"ds_map_create">);
  kwl_Object_obj_unlockables_Destroy_0(RecordInstance(), RecordInstance());
  EXPECT_FALSE(kwl::Call(kwl::kFn<"ds_exists">, palettes, 1).truthy());
  EXPECT_FALSE(kwl::Call(kwl::kFn<"ds_exists">, pets, 1).truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, other, 1).truthy());
}

// A writer killed at any moment of a save leaves a main file that holds one of
// the two records whole, and a backup that does too.
TEST(UnlockablesKill, AWriterKilledWhileSavingLeavesAWholeFile) {
  char pattern[] = "/tmp/orv_unlockables_kill.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  LoadSave_SetSaveArea((dir + "/").c_str());
  const std::string base =
      "{\"trades\":[],\"petPaletteFrom\":[[],[],[],[],[],[],[]],\"petPaletteTo\":[[],[],[],[],[],[],[]],"
      "\"palettes\":{},\"pad\":\"";
  const std::string one = EncodeText(base + std::string(3000, 'a') + "\"}");
  const std::string two = EncodeText(base + std::string(5000, 'b') + "\"}");
  std::string reason;
  ASSERT_TRUE(game::unlockables::WriteUnlockablesFiles(one, &reason)) << reason;
  for (int round = 0; round < 50; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string why;
      for (int i = 0;; ++i) game::unlockables::WriteUnlockablesFiles(i % 2 == 0 ? two : one, &why);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 + 397 * (round % 17)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string main = ReadFile(dir + "/2.bson");
    EXPECT_TRUE(main == one || main == two) << "round " << round << ": main file of " << main.size() << " bytes";
    const std::string backup = ReadFile(dir + "/2.bson.bak");
    if (backup != "<missing>") {
      EXPECT_TRUE(backup == one || backup == two) << "round " << round;
    }
  }
  LoadSave_SetSaveArea(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace unlockables_round_trip {

using game::unlockables::EncodeText;
using game::unlockables::PaletteEntry;
using game::unlockables::Unlockables;

CInstance* RecordInstance() { return Instance_Resolve(game::unlockables::obj_unlockables); }

struct Colours {
  std::vector<double> from, to;
  bool operator==(const Colours&) const = default;
};
struct Skin {
  std::string name;
  bool custom = false;
  double character = 0;
  Colours colours;
  bool operator==(const Skin&) const = default;
};
// A record as the object's variables hold it.
struct Owned {
  double lobbyIcon = 0, pet = -1;
  std::vector<std::string> trades;
  std::vector<Colours> pets = std::vector<Colours>(game::unlockables::kShopPets);
  std::map<int, Skin> skins;
  bool operator==(const Owned&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Owned& o) {
  out << "{icon " << o.lobbyIcon << ", pet " << o.pet << ", " << o.trades.size() << " trades:";
  for (const std::string& t : o.trades) out << " " << t;
  for (const auto& [key, skin] : o.skins) out << ", " << key << ": " << skin.name << (skin.custom ? " custom" : "");
  return out << "}";
}

// Four numbers from 0 to 1 per colour, as the palette shop's colour picker and
// the palette tables give them.
std::vector<double> DrawColours(gametest::Draws& d) {
  std::vector<double> out;
  const int64_t colours = d.Int(0, 8);
  for (int64_t i = 0; i < 4 * colours; ++i) out.push_back(d.Int(0, 2) == 0 ? double(d.Int(0, 255)) / 255 : d.Real(0, 1));
  return out;
}

Owned Draw(gametest::Draws& d) {
  Owned o;
  o.lobbyIcon = double(d.Int(0, 24));
  // The shop's pets 0 to 6 and the hidden ones the code words give.
  o.pet = double(d.Int(-1, 12));
  const int64_t trades = d.Int(0, 40);
  for (int64_t i = 0; i < trades; ++i) {
    switch (d.Int(0, 3)) {
      case 0: o.trades.push_back("icon" + std::to_string(d.Int(0, 24))); break;
      case 1: o.trades.push_back("pet" + std::to_string(d.Int(0, 6))); break;
      case 2: o.trades.push_back("t" + std::to_string(d.Int(1, 43)) + std::to_string(d.Int(0, 3))); break;
      default: o.trades.push_back(d.Name(20)); break;
    }
  }
  for (Colours& pet : o.pets) pet = {DrawColours(d), DrawColours(d)};
  for (int key : game::unlockables::CharacterKeys()) {
    o.skins[key] = {d.Int(0, 2) == 0 ? "default" : d.Name(20), d.Bool(), double(key), {DrawColours(d), DrawColours(d)}};
  }
  return o;
}

kwl::Value Numbers(const std::vector<double>& numbers) {
  kwl::Value array = kwl::Call(kwl::kFn<"array_create">, 0);
  for (double n : numbers) kwl::Call(kwl::kFn<"array_push">, array, n);
  return array;
}
std::vector<double> NumbersOf(const kwl::Value& array) {
  std::vector<double> out;
  if (array.kindOf() != VALUE_ARRAY) return out;
  for (int i = 0; i < int(kwl::array_length(array).real()); ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}
kwl::Value EntryOf(const kwl::Value& map, double key) { return kwl::Call(kwl::kFn<"ds_map_find_value">, map, key); }

struct PetEntry : kwl::View {
  using View::View;
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

// Into the entries the record holds, as the shops change them.
void Put(const Unlockables& u, const Owned& o) {
  u.lobbyIcon = o.lobbyIcon;
  u.pet = o.pet;
  kwl::Value trades = kwl::Call(kwl::kFn<"array_create">, 0);
  for (const std::string& t : o.trades) kwl::Call(kwl::kFn<"array_push">, trades, t.c_str());
  u.trades = trades;
  for (int i = 0; i < game::unlockables::kShopPets; ++i) {
    const PetEntry pet(kwl::Place::Of(EntryOf(u.petPallettes.value(), i)));
    pet.from = Numbers(o.pets[size_t(i)].from);
    pet.to = Numbers(o.pets[size_t(i)].to);
  }
  for (const auto& [key, skin] : o.skins) {
    const PaletteEntry e(kwl::Place::Of(EntryOf(u.palettes.value(), key)));
    e.name = skin.name.c_str();
    e.custom = skin.custom;
    e.character = skin.character;
    e.from = Numbers(skin.colours.from);
    e.to = Numbers(skin.colours.to);
  }
}

Owned Get(const Unlockables& u) {
  Owned o;
  o.lobbyIcon = u.lobbyIcon.num().real();
  o.pet = u.pet.num().real();
  const kwl::Value trades = u.trades.value();
  for (int i = 0; i < int(kwl::array_length(trades).real()); ++i) {
    const kwl::Value t = kwl::array_get(trades, i);
    o.trades.push_back(QkGetString(&t, 0));
  }
  for (int i = 0; i < game::unlockables::kShopPets; ++i) {
    const PetEntry pet(kwl::Place::Of(EntryOf(u.petPallettes.value(), i)));
    o.pets[size_t(i)] = {NumbersOf(pet.from.value()), NumbersOf(pet.to.value())};
  }
  for (int key : game::unlockables::CharacterKeys()) {
    const kwl::Value entry = EntryOf(u.palettes.value(), key);
    if (entry.kindOf() != VALUE_OBJECT) continue;
    const PaletteEntry e(kwl::Place::Of(entry));
    const kwl::Value name = e.name.value();
    // A file may leave a palette's character out: it is then undefined.
    const kwl::Value character = e.character.value();
    o.skins[key] = {QkGetString(&name, 0), e.custom.value().truthy(),
                    character.kindOf() == VALUE_UNDEFINED ? -1.0 : character.num().real(),
                    {NumbersOf(e.from.value()), NumbersOf(e.to.value())}};
  }
  return o;
}

class UnlockablesRoundTrip : public gametest::RecordFileTest {
 protected:
  UnlockablesRoundTrip() : RecordFileTest("2.bson", game::unlockables::obj_unlockables) {}
  void Call(const kwl::Value& method, const char* argument = nullptr) {
    kwl::Frame frame("round trip", RecordInstance(), RecordInstance());
    if (argument != nullptr) {
      kwl::CallMethod(method, argument);
    } else {
      kwl::CallMethod(method);
    }
  }
};

TEST_F(UnlockablesRoundTrip, EveryRecordTheGameWritesLoadsBackEqual) {
  constexpr uint32_t kSeed = 29103;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  gametest::Draws draws(kSeed);
  StartWith("", "");
  const Unlockables u(RecordInstance());
  Owned previous;
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE("record " + std::to_string(k));
    const Owned o = Draw(draws);
    kwl::Frame frame("round trip", RecordInstance(), RecordInstance());
    Put(u, o);
    Call(u.save.value());
    ASSERT_EQ(Get(u), o) << "a save changes nothing it holds";
    Put(u, Owned{});
    Call(u.load.value(), "2.bson");
    EXPECT_EQ(Get(u), o);
    if (k > 0) {
      Call(u.load.value(), "2.bson.bak");
      EXPECT_EQ(Get(u), previous) << "the backup holds the save before";
    }
    Call(u.load.value(), "2.bson");
    previous = o;
  }
  EXPECT_EQ(testsupport::PendingMessagesWith("Failed to save"), std::vector<std::string>());
  const std::string main = gametest::ReadFile(MainPath()), backup = gametest::ReadFile(BackupPath());
  StartWith(main, backup);
  kwl::Frame frame("round trip", RecordInstance(), RecordInstance());
  EXPECT_EQ(Get(Unlockables(RecordInstance())), previous);
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  EXPECT_EQ(gametest::ReadFile(MainPath()), main);
}

// Numbers equal, or both NaN.
bool SameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool SameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameNumber);
}

// A file as another writer or a hand may leave it, with what the game's
// decoder gives where the record reads a number: true and false as 1 and 0,
// whole numbers without a fraction, texts the script's number conversion reads
// (as the icon and the pet, those that start with a digit), the decoder's texts
// for NaN, the infinities, 64-bit integers and references, numbers too large
// to be finite, and lists and objects, which it makes into structures of their
// own and gives as their indices; and a custom flag given as a truth's text or
// any of these.
TEST_F(UnlockablesRoundTrip, TheDecodersNumbersAndTruthsLoadAsTheGameReadsThem) {
  constexpr double kInf = std::numeric_limits<double>::infinity(), kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    const char* top;      // the icon and the pet
    const char* palette;  // character 1's
    double icon, pet;
    std::vector<double> from;
    bool custom;
    // The icon, the pet, the first two colours and the flag are lists or
    // objects: their numbers are the indices of the structures the document
    // map holds for them.
    bool indices = false;
  };
  const Case cases[] = {
      {"true and false", R"("lobbyIcon":true,"pet":false)",
       R"({"name":"x","custom":0,"character":1,"from":[true,false,1,0],"to":[]})", 1, 0, {1, 0, 1, 0}, false},
      {"whole numbers", R"("lobbyIcon":3,"pet":-1)",
       R"({"name":"x","custom":1,"character":1,"from":[1,0,1,0],"to":[]})", 3, -1, {1, 0, 1, 0}, true},
      {"a number's text as the flag", R"("lobbyIcon":2.0,"pet":6.0)",
       R"({"name":"x","custom":"1","character":1,"from":[1.0,0.0,1.0,0.0],"to":[]})", 2, 6, {1, 0, 1, 0}, true},
      {"a small number's text as the flag", R"("lobbyIcon":2.0,"pet":6.0)",
       R"({"name":"x","custom":"0.25","character":1,"from":[],"to":[]})", 2, 6, {}, false},
      {"a truth's word as the flag", R"("lobbyIcon":2.0,"pet":6.0)",
       R"({"name":"x","custom":"true","character":1,"from":[],"to":[]})", 2, 6, {}, true},
      {"numbers' texts led by a digit as icon and pet, numbers' texts as colours", R"("lobbyIcon":"3","pet":"12")",
       R"({"name":"x","custom":"0","character":1,"from":["0.5","1",".25"," 0"],"to":[]})", 3, 12,
       {0.5, 1, 0.25, 0}, false},
      {"texts of other forms the conversion reads", R"("lobbyIcon":"0x10","pet":"1e1")",
       R"({"name":"x","custom":false,"character":1,"from":["-1","0x1","1e-1","inf"],"to":[]})", 16, 10,
       {-1, 1, 0.1, kInf}, false},
      {"the decoder's texts for NaN and the infinities", R"("lobbyIcon":"@@infinity$$","pet":"@@nan$$")",
       R"({"name":"x","custom":"@@nan$$","character":1,"from":["@@-infinity$$","@@nan$$","nan",1],"to":[]})", kInf,
       kNaN, {-kInf, kNaN, kNaN, 1}, false},
      {"numbers past the largest", R"("lobbyIcon":-1e999,"pet":1e999)",
       R"({"name":"x","custom":1e999,"character":1,"from":[1e999,-1e999,0,0],"to":[]})", -kInf, kInf,
       {kInf, -kInf, 0, 0}, true},
      {"the decoder's texts for 64-bit integers and references", R"j("lobbyIcon":"@i64@c$i64$","pet":"@ref sprite(no sprite of the game)")j",
       R"({"name":"x","custom":"@i64@1$i64$","character":1,"from":["@i64@1$i64$",0,0,0],"to":[]})", 12, -1,
       {1, 0, 0, 0}, true},
      {"lists and objects", R"("hats":[],"lobbyIcon":{},"pet":[])",
       R"({"name":"x","custom":[0],"character":1,"from":[[],{},1,0],"to":[]})", 0, 0, {0, 0, 1, 0}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string("{") + c.top +
                             R"(,"trades":["icon3"],"petPaletteFrom":[[true,0,1,0.5],[],[],[],[],[],[]],)"
                             R"("petPaletteTo":[[],[],[],[],[],[],[]],"palettes":{)" +
                             PaletteMembers(std::string(R"("1":)") + c.palette) + "}}";
    StartWith(EncodeText(text), "");
    EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
    kwl::Frame frame("decoded unlockables", RecordInstance(), RecordInstance());
    const Unlockables u(RecordInstance());
    const Owned o = Get(u);
    double icon = c.icon, pet = c.pet;
    std::vector<double> from = c.from;
    if (c.indices) {
      // The indices of live structures (a map 1, a list 2), none of them 0.
      const auto index = [](const kwl::Value& v, int kind) {
        const double n = v.num().real();
        EXPECT_NE(n, 0);
        EXPECT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, n, kind).truthy()) << n;
        return n;
      };
      const kwl::Value document = u.buffer.value();
      const kwl::Value entry = Member(Member(document, "palettes"), "1");
      const kwl::Value list = Member(entry, "from");
      icon = index(Member(document, "lobbyIcon"), 1);
      pet = index(Member(document, "pet"), 2);
      from[0] = index(kwl::Call(kwl::kFn<"ds_list_find_value">, list, 0), 2);
      from[1] = index(kwl::Call(kwl::kFn<"ds_list_find_value">, list, 1), 1);
      index(Member(entry, "custom"), 2);
    }
    EXPECT_PRED2(SameNumber, o.lobbyIcon, icon);
    EXPECT_PRED2(SameNumber, o.pet, pet);
    EXPECT_EQ(o.pets[0].from, (std::vector<double>{1, 0, 1, 0.5}));
    EXPECT_PRED2(SameNumbers, o.skins.at(1).colours.from, from);
    EXPECT_EQ(o.skins.at(1).custom, c.custom);
    // A save writes what was loaded (NaN and the infinities as the decoder's
    // texts for them), and it loads back the same.
    kwl::CallMethod(u.save.value());
    kwl::CallMethod(u.load.value(), "2.bson");
    const Owned back = Get(u);
    EXPECT_PRED2(SameNumber, back.lobbyIcon, icon);
    EXPECT_PRED2(SameNumber, back.pet, pet);
    EXPECT_PRED2(SameNumbers, back.skins.at(1).colours.from, from);
    EXPECT_EQ(back.skins.at(1).custom, c.custom);
    EXPECT_EQ(testsupport::PendingMessagesWith("Failed to save"), std::vector<std::string>());
  }
}

}  // namespace unlockables_round_trip
