// Saving the settings: the file's bytes, the backup of the previous file, members
// the game does not know, a write that fails and a writer killed while saving.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../record_files.h"
#include "support/pending_messages.h"
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "runtime/script/variable_access.h"

void kwl_Object_obj_config_Other_3(CInstance* self, CInstance* other);

namespace {

using game::settings::DecodeSettingsBytes;
using game::settings::EncodeSettingsText;

using gametest::ReadFile;
using gametest::WriteFile;

TEST(SettingsBytes, PaddedToAPowerOfTwoAndCombinedWithTheKey) {
  struct Case {
    size_t textLength;
    size_t fileLength;
  };
  const Case cases[] = {{0, 4}, {3, 4}, {4, 8}, {7, 8}, {900, 1024}, {1023, 1024}, {1024, 2048}};
  for (const Case& c : cases) {
    const std::string text(c.textLength, 'q');
    const std::string bytes = EncodeSettingsText(text);
    EXPECT_EQ(bytes.size(), c.fileLength) << c.textLength;
    // Stored bytes are not the plain text, and everything after it decodes to 0.
    if (c.textLength > 0) {
      EXPECT_NE(bytes[0], 'q');
    }
    for (size_t i = c.textLength; i < bytes.size(); ++i) {
      ASSERT_EQ(static_cast<unsigned char>(bytes[i]) ^ game::settings::kFileKey, 0u) << c.textLength << " " << i;
    }
    EXPECT_EQ(DecodeSettingsBytes(bytes), text);
  }
  // A file without any 0 byte is all text.
  std::string unpadded = EncodeSettingsText("{}");
  unpadded.resize(2);
  EXPECT_EQ(DecodeSettingsBytes(unpadded), "{}");
}

class SettingsSaveTest : public ::testing::Test {
 protected:
  std::string MainPath() const { return m_session.SaveArea() + "/1.bson"; }
  std::string BackupPath() const { return m_session.SaveArea() + "/1.bson.bak"; }
  void Save() {
    CInstance* config = Instance_Resolve(game::settings::obj_config);
    ASSERT_NE(config, nullptr);
    kwl::Frame frame("settings test", config, config);
    const game::settings::Config view(config);
    kwl::CallMethod(view.save.value());
  }
  void TearDown() override { m_session.End(); }
  gametest::GameSession m_session;
};

TEST_F(SettingsSaveTest, KeepsThePreviousFileAsBackupAndMembersItDoesNotKnow) {
  const std::string before = EncodeSettingsText(
      "{\"screenMode\":1.0,\"nickname\":\"abcdefghijklmnopqrst\",\"ip\":\"a/b\",\"showFps\":false,\"showPing\":true,"
      "\"left\":37.0,\"right\":39.0,\"up\":38.0,\"down\":40.0,\"a\":90.0,\"b\":88.0,\"c\":67.0,\"em1\":65.0,"
      "\"em2\":83.0,\"em3\":68.0,\"hide\":162.0,\"plist\":9.0,\"idle\":87.0,\"extra\":\"kept\","
      "\"gampadTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,\"opacity\":0.5},\"zTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,"
      "\"opacity\":0.5},\"xTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,\"opacity\":0.5},\"cTouch\":{\"xx\":1,\"yy\":2,"
      "\"scale\":1,\"opacity\":0.5},\"aTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,\"opacity\":0.5},\"sTouch\":{\"xx\":1,"
      "\"yy\":2,\"scale\":1,\"opacity\":0.5},\"dTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,\"opacity\":0.5},"
      "\"gTouch\":{\"xx\":1,\"yy\":2,\"scale\":1,\"opacity\":0.5}}");
  WriteFile(MainPath(), before);
  ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
  // A stored name is cut to 15 characters.
  EXPECT_EQ(std::string(QkGetString(&static_cast<const RValue&>(game::global.nickname.value()), 0)),
            "abcdefghijklmno");
  EXPECT_EQ(ReadFile(BackupPath()), "<missing>");

  game::global.KeyA = 75;
  game::global.nickname = "carol";
  Save();
  const std::string text = DecodeSettingsBytes(ReadFile(MainPath()));
  EXPECT_NE(text.find("\"a\":75.0"), std::string::npos) << text;
  EXPECT_NE(text.find("\"nickname\":\"carol\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"extra\":\"kept\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"ip\":\"a\\/b\""), std::string::npos) << text;
  // Button W, missing from the file, is written with its defaults.
  EXPECT_NE(text.find("\"wTouch\""), std::string::npos) << text;
  EXPECT_EQ(ReadFile(BackupPath()), before);

  // A second save moves the first save's file to the backup.
  const std::string first = ReadFile(MainPath());
  game::global.KeyA = 76;
  Save();
  EXPECT_EQ(ReadFile(BackupPath()), first);
  EXPECT_NE(DecodeSettingsBytes(ReadFile(MainPath())).find("\"a\":76.0"), std::string::npos);
}

TEST_F(SettingsSaveTest, AFailedWriteKeepsBothFilesAndSaysSo) {
  ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
  const std::string main = ReadFile(MainPath());
  ASSERT_NE(main, "<missing>");
  // The backup's place is taken by a directory: the backup cannot be written.
  std::filesystem::create_directories(BackupPath() + "/inside");
  game::global.KeyA = 75;
  Save();
  EXPECT_EQ(ReadFile(MainPath()), main);
  const std::vector<std::string> messages = testsupport::PendingMessages();
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.find("Failed to save file (1.bson)") != std::string::npos; }),
            messages.end())
      << testing::PrintToString(messages);
}

// At the game's end a record that can no longer take the settings (its place
// holds a number) is reported in the save's words, and the end goes on.
TEST_F(SettingsSaveTest, AnErrorWhileTheRecordIsBroughtUpToDateAtTheEndIsShown) {
  ASSERT_TRUE(m_session.Start()) << m_session.ConsoleText();
  CInstance* config = Instance_Resolve(game::settings::obj_config);
  ASSERT_NE(config, nullptr);
  const std::string main = ReadFile(MainPath());
  {
    kwl::Frame frame("settings test", config, config);
    game::settings::Config(config).buffer = 5;
  }
  EXPECT_NO_THROW(kwl_Object_obj_config_Other_3(config, config));
  const std::vector<std::string> messages = testsupport::PendingMessages();
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const std::string& m) {
                           return m.find("Failed to save file (1.bson) (report to dev):\n") != std::string::npos;
                         }),
            messages.end())
      << testing::PrintToString(messages);
  EXPECT_EQ(ReadFile(MainPath()), main);
}

// A writer killed at any moment of a save leaves a main file that holds one of
// the two records whole, and a backup that does too.
TEST(SettingsKill, AWriterKilledWhileSavingLeavesAWholeFile) {
  char pattern[] = "/tmp/orv_settings_kill.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  LoadSave_SetSaveArea((dir + "/").c_str());
  const std::string one = EncodeSettingsText(std::string(3000, 'a'));
  const std::string two = EncodeSettingsText(std::string(3000, 'b'));
  std::string reason;
  ASSERT_TRUE(game::settings::WriteSettingsFiles(one, &reason)) << reason;
  for (int round = 0; round < 5; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string why;
      for (int i = 0;; ++i) game::settings::WriteSettingsFiles(i % 2 == 0 ? two : one, &why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string main = ReadFile(dir + "/1.bson");
    EXPECT_TRUE(main == one || main == two) << "round " << round << ": main file of " << main.size() << " bytes";
    const std::string backup = ReadFile(dir + "/1.bson.bak");
    if (backup != "<missing>") {
      EXPECT_TRUE(backup == one || backup == two) << "round " << round;
    }
  }
  LoadSave_SetSaveArea(nullptr);
  std::filesystem::remove_all(dir);
}

}  // namespace
