// The unlockables object in the started game: the first run's record and file,
// save and load, the start-up recovery from damaged files, and a writer killed
// while saving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../record_files.h"
#include "game/unlockables/unlockables.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/arguments.h"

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

CInstance* RecordInstance() { return Instance_Resolve(game::unlockables::kObjUnlockables); }

std::string Text(const kwl::Value& v) { return QkGetString(&v, 0); }

kwl::Value Entry(const kwl::Value& map, double key) { return kwl::Call(kwl::kFn<"ds_map_find_value">, map, key); }

std::vector<double> Numbers(const kwl::Value& array) {
  std::vector<double> out;
  for (int i = 0; i < int(kwl::array_length(array).real()); ++i) out.push_back(kwl::array_get(array, i).num().real());
  return out;
}

class UnlockablesRecordTest : public gametest::RecordFileTest {
 protected:
  UnlockablesRecordTest() : RecordFileTest("2.bson", game::unlockables::kObjUnlockables) {}
  void Save() {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    kwl::CallMethod(Unlockables(RecordInstance()).save.value());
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
  std::string palettes;
  for (int key : game::unlockables::CharacterKeys())
    palettes += (palettes.empty() ? "\"" : ",\"") + std::to_string(key) + "\":{\"from\":[],\"to\":[]}";
  const std::string text =
      "{\"hats\":\"tall\",\"pet\":1,\"trades\":[],\"petPaletteFrom\":[[],[],[],[],[],[],[]],"
      "\"petPaletteTo\":[[],[],[],[],[],[],[]],\"palettes\":{" + palettes + "}}";
  StartWith(EncodeText(text), "");
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    EXPECT_EQ(Unlockables(RecordInstance()).lobbyIcon.value().kindOf(), uint32_t(VALUE_UNDEFINED));
  }
  EXPECT_EQ(m_session->ConsoleText().find("corrupted"), std::string::npos) << m_session->ConsoleText();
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
  StartWith(damaged, good);
  {
    kwl::Frame frame("unlockables test", RecordInstance(), RecordInstance());
    EXPECT_EQ(Num(Unlockables(RecordInstance()).lobbyIcon), 9);
  }
  // First the error itself in a box the player closes (headless, the console
  // line the box leaves), then the notice, word for word.
  const std::string console = m_session->ConsoleText();
  const size_t box = console.find("ShowMessage: ");
  const size_t notice = console.find(
      "Save file (2.bson) appears to be corrupted (due to blackout or game's crash)\n"
      "The game will now load a backup save.\n");
  ASSERT_NE(box, std::string::npos) << console;
  ASSERT_NE(notice, std::string::npos) << console;
  EXPECT_LT(box, notice) << console;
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
  EXPECT_EQ(m_session->ConsoleText().find("appears to be corrupted"), std::string::npos) << m_session->ConsoleText();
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
  EXPECT_NE(m_session->ConsoleText().find(
                "Backup file (2.bson.bak) seems to be corrupted too. Loading default configuration then!\n"),
            std::string::npos)
      << m_session->ConsoleText();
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
  EXPECT_EQ(m_session->ConsoleText().find("corrupted"), std::string::npos) << m_session->ConsoleText();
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
  EXPECT_EQ(m_session->ConsoleText().find("corrupted"), std::string::npos) << m_session->ConsoleText();
  const kwl::Value document = u.buffer.value();
  ASSERT_TRUE(kwl::Call(kwl::kFn<"ds_exists">, document, 1).truthy());
  EXPECT_EQ(Text(kwl::Call(kwl::kFn<"ds_map_find_value">, document, "hats")), "tall");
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
