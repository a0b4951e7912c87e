// The high-score builtins over the ten-place table, the table's file, and the
// interaction entries this platform does not support.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "io/io_test_support.h"
#include "runtime/input/input_state.h"
#include "runtime/input/builtins/interaction_builtins.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/run/high_score.h"
#include "support/capture_console.h"
#include "support/read_file.h"

namespace {

using namespace io_test;

// Looking up one name tells whether the family is registered, so the first test to need it
// registers it and later ones reuse it.
BuiltinFn HighscoreBuiltin(const char* name) {
  if (Function_FindBuiltin("highscore_add") < 0) Interaction_RegisterBuiltins();
  BuiltinFn fn = nullptr;
  Function_GetBuiltin(Function_FindBuiltin(name), nullptr, &fn, nullptr);
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// Points the save area at a temporary directory, so the table's file is created and removed there
// and the tests do not touch a real one.
class HighScores : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    // The process id keeps test processes that run at the same time out of each other's directory.
    m_root = std::filesystem::temp_directory_path() / ("orv_hiscore_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    // Copied into a string before the area is changed, so that TearDown can put it back.
    m_oldSave = LoadSave_GetSaveArea();
    LoadSave_SetSaveArea((m_root.string() + "/").c_str());
    HighScore_Load();  // no file yet: only forgets changes of earlier tests
    Call(HighscoreBuiltin("highscore_clear"));
  }
  void TearDown() override {
    HighScore_Clear();
    LoadSave_SetSaveArea(m_oldSave.c_str());
    std::filesystem::remove_all(m_root);
  }
  void Add(const char* name, int score) { Call(HighscoreBuiltin("highscore_add"), {Str(name), Real(score)}); }
  // Reads through the builtin, whose places count from 1.
  std::vector<int> Scores() {
    std::vector<int> out;
    for (int place = 1; place <= kHighScorePlaces; ++place)
      out.push_back(int(Call(HighscoreBuiltin("highscore_value"), {Real(place)}).real()));
    return out;
  }
  std::string Name(int place) { return Call(HighscoreBuiltin("highscore_name"), {Real(place)}).text(); }
  // Gives no bytes when the file does not exist, which the save test uses to show that nothing was
  // written.
  std::vector<uint8_t> FileBytes() {
    return testsupport::ReadFileBytes(m_root / kHighScoreFile);
  }
  void WriteFile(const std::vector<uint8_t>& bytes) {
    std::ofstream out(m_root / kHighScoreFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  std::filesystem::path m_root;
  std::string m_oldSave;
};

TEST_F(HighScores, InsertionKeepsTheTableOrdered) {
  using V = std::vector<int>;
  // A score is entered only above a strictly lower one, so ties go below the older entry. In the
  // sixth case 55 passes 60 at place 5, takes place 6, and pushes 10 out of the table. Empty
  // places count as 0, so 0 and -3 are not entered.
  const struct {
    const char* what;
    V start;  // scores added first, in order
    int score;
    V scores;
    int place;  // where the new name lands, 0 when it is not entered
  } cases[] = {
      {"clear then add fills place 1", {}, 7, {7, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"a score of 0 beats nothing", {}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"ten scores of 10, then 5", V(10, 10), 5, V(10, 10), 0},
      {"ten scores of 5, then an equal 5", V(10, 5), 5, V(10, 5), 0},
      {"ten scores of 5, then 6 takes place 1", V(10, 5), 6, {6, 5, 5, 5, 5, 5, 5, 5, 5, 5}, 1},
      {"goes between and the tenth drops", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 55,
       {100, 90, 80, 70, 60, 55, 50, 40, 30, 20}, 6},
      {"an equal score goes below the older one", {30, 20, 10}, 20, {30, 20, 20, 10, 0, 0, 0, 0, 0, 0}, 3},
      {"a negative score only beats nothing", {}, -3, V(10, 0), 0},
  };
  for (const auto& c : cases) {
    Call(HighscoreBuiltin("highscore_clear"));
    for (int s : c.start) Add("old", s);
    // The name differs from the one used for the starting scores, so the search below finds this
    // entry even among equal scores.
    Add("new", c.score);
    EXPECT_EQ(Scores(), c.scores) << c.what;
    int landed = 0;
    for (int place = 1; place <= kHighScorePlaces; ++place) {
      if (Name(place) == "new") landed = place;
    }
    EXPECT_EQ(landed, c.place) << c.what;
  }
  Call(HighscoreBuiltin("highscore_clear"));
  // An empty place inside the table has a placeholder name, while places 0 and 11 lie outside it
  // and give an empty text. A value outside the table is 0.
  EXPECT_EQ(Name(1), "<nobody>");
  EXPECT_EQ(Name(0), "");
  EXPECT_EQ(Name(11), "");
  EXPECT_EQ(Call(HighscoreBuiltin("highscore_value"), {Real(-1)}).real(), 0);
}

TEST_F(HighScores, TheFileKeepsNamesScoresAndPadding) {
  // The clear in SetUp alone does not make the table worth saving.
  HighScore_Save();
  EXPECT_TRUE(FileBytes().empty()) << "a table that was only cleared is not written";
  Add("abcde", 50);
  Add("abcd", -2);  // goes nowhere: no stored score below it
  Add("wxyz", 40);
  HighScore_Save();
  const std::vector<uint8_t> bytes = FileBytes();
  // Guards the fixed offsets below: 8 header bytes, 16 for place 1 and 12 for place 2 make 36, and
  // place 3 needs at least its 4-byte length.
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
  // The low two bytes of the stored length, low byte first, cover the whole file including the
  // header.
  EXPECT_EQ(bytes[4] | bytes[5] << 8, int(bytes.size()));
  // Place 1: length 5, the name, three pad bytes, the score.
  const std::vector<uint8_t> first(bytes.begin() + 8, bytes.begin() + 24);
  // Names are padded to a multiple of four with 0xF0: 4 length bytes, 5 of name, 3 of padding and
  // 4 of score make 16, so place 2 starts at byte 24.
  EXPECT_EQ(first, (std::vector<uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 50, 0, 0, 0}));
  // Place 2: a four-byte name has no padding.
  const std::vector<uint8_t> second(bytes.begin() + 24, bytes.begin() + 36);
  EXPECT_EQ(second, (std::vector<uint8_t>{4, 0, 0, 0, 'w', 'x', 'y', 'z', 40, 0, 0, 0}));

  // Emptied first, so the names and scores checked next can only come from the file.
  HighScore_Clear();
  HighScore_Load();
  EXPECT_EQ(HighScore_Name(1), "abcde");
  EXPECT_EQ(HighScore_Value(2), 40);
  EXPECT_EQ(HighScore_Name(3), "<nobody>");
  // A table just loaded matches its file, so it does not count as changed.
  EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScores, ADamagedFileLeavesTheTableAsItWas) {
  Add("kept", 9);
  HighScore_Save();
  const std::vector<uint8_t> good = FileBytes();
  std::vector<uint8_t> longerThanFile = good;
  // Claims one byte more than the file has, while everything else stays valid.
  longerThanFile[4] = uint8_t(good.size() + 1);
  std::vector<uint8_t> foreign = good;
  foreign[0] = 'X';
  std::vector<uint8_t> nameTooLong = good;
  // Low byte first, 1 + 1 * 256 = 257, one more than the longest name accepted.
  nameTooLong[8] = 0x01, nameTooLong[9] = 0x01;  // 257 bytes
  // 14 bytes are the 8-byte header, the 4-byte name length and only two of the four name bytes.
  const std::vector<uint8_t> truncatedEntry(good.begin(), good.begin() + 14);
  std::vector<uint8_t> shortButConsistent = truncatedEntry;
  // The stored length is corrected to 14, so the length check passes and the load gets as far as
  // the cut entry.
  shortButConsistent[4] = uint8_t(shortButConsistent.size()), shortButConsistent[5] = 0;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"stored length beyond the file", longerThanFile},
      {"not a table file", foreign},
      {"a name over 256 bytes", nameTooLong},
      {"an entry cut off", shortButConsistent},
      {"too short for a header", {'H', 'I', 'S'}},
  };
  for (const auto& c : cases) {
    HighScore_Clear();
    // Neither the file's "kept" nor an empty table matches this entry, so a partial load or a load
    // that clears first would show.
    HighScore_Add("mine", 3);
    WriteFile(c.bytes);
    HighScore_Load();
    EXPECT_EQ(HighScore_Name(1), "mine") << c.what;
    EXPECT_EQ(HighScore_Value(1), 3) << c.what;
  }
}

// Rows as far apart as whole numbers go: the span between them is worked in a
// width that holds it, not wrapped (which the sanitizer stops at).
TEST_F(HighScores, FarApartRowsAreDrawnWithoutOverflow) {
  Add("far", 3);
  // The first two spans lie outside 32 bits. The last fits, but the distance from -2147483647 to
  // 2147483647 is 4294967294, which does not. Each span is drawn in both directions, so the
  // difference is taken with either sign.
  for (double span : {1e300, 3e9, 2147483647.0}) {
    Call(HighscoreBuiltin("draw_highscore"), {Real(0), Real(-span), Real(0), Real(span)});
    Call(HighscoreBuiltin("draw_highscore"), {Real(0), Real(span), Real(0), Real(-span)});
  }
  EXPECT_EQ(Name(1), "far");
}

TEST(InteractionUnsupported, InfoBuiltinsOnlySayTheyAreNotSupported) {
  CaptureConsole console;
  IO_Clear();
  IO_StepInput();  // the first step takes no events
  IO_KeyDownCode('A');
  IO_StepInput();
  ASSERT_TRUE(IO_KeyboardCheck('A'));
  Result shown = Call(HighscoreBuiltin("show_info"));
  EXPECT_FALSE(IO_KeyboardCheck('A')) << "show_info clears input";
  Result loaded = Call(HighscoreBuiltin("load_info"), {Str("game.info")});
  // The unsupported call still answers a number, 0, rather than undefined.
  EXPECT_EQ(loaded.kind(), VALUE_REAL);
  EXPECT_EQ(loaded.real(), 0);
  EXPECT_EQ(console.text, "show_info(str) not supported\nload_info(str) not supported\n");
}

// A desktop window always has the input: capturing it does nothing and says nothing.
TEST(InteractionUnsupported, BrowserInputCaptureDoesNothing) {
  CaptureConsole console;
  IO_Clear();
  IO_StepInput();  // the first step takes no events
  IO_KeyDownCode('A');
  IO_StepInput();
  Call(HighscoreBuiltin("browser_input_capture"), {Real(1)});
  // Unlike show_info, this call leaves held keys alone.
  EXPECT_TRUE(IO_KeyboardCheck('A'));
  EXPECT_EQ(console.text, "");
  // There is no fixture here to reset the input, so the held key is dropped by hand before other
  // tests run.
  IO_Clear();
}

}  // namespace
