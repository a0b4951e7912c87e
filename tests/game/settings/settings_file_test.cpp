// The settings file at start-up: a table of the files found in the save area and
// the settings in force with the files left on disk; saving with a backup; a
// writer killed while saving; random settings of every field written by the
// game's save and loaded back equal; the decoder's numbers and texts that must
// load, and their key bindings read as one key by every reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../game_session.h"
#include "../record_files.h"
#include "../round_trip.h"
#include "support/pending_messages.h"
#include "game/globals/globals.h"
#include "game/hud/key_hints.h"
#include "game/settings/settings.h"
#include "game/settings/touch.h"
#include "runtime/input/input_state.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/arguments.h"
#include "runtime/script/variable_access.h"
#include "settings_json.h"

namespace {

using game::settings::DecodeSettingsBytes;
using game::settings::EncodeSettingsText;
using gametest::RecordJson;

// An absent file gives the marker "<missing>", while an empty file gives an empty string, so the
// checks below can tell the two apart.
std::string ReadSettingsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The unnamed stream is closed at the end of the statement, so the bytes are written out before
// the game is started on them.
void WriteSettingsFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A variable of the settings object as text (numbers as the runtime prints them).
std::string ConfigVar(const char* name) {
  // Without the object, the marker text makes the comparison fail with a readable message instead
  // of reading through a null instance.
  CInstance* config = Instance_Resolve(game::settings::obj_config);
  if (config == nullptr) return "<no obj_config>";
  KwlValue scratch;
  const kwl::Value v = kwl::Value::Of(*kwl::Place::Self(config).Peek(kwl::Var(name), &scratch));
  return QkGetString(&v, 0);
}
std::string GlobalVar(const char* name) {
  KwlValue scratch;
  const kwl::Value v = kwl::Value::Of(*kwl::Place::Global().Peek(kwl::Var(name), &scratch));
  return QkGetString(&v, 0);
}

// One row of the start-up table: the files put on disk, then what must hold once the game has
// started. Because an empty string means that no file is written, a row cannot describe a file of
// zero bytes.
struct FileCase {
  const char* what;
  std::string main;    // bytes of 1.bson ("" = no file)
  std::string backup;  // bytes of 1.bson.bak ("" = no file)
  // Settings in force afterwards.
  const char* ip;
  // Settings are compared as the runtime's text, so a binding stored as 37.0 is expected as "37".
  const char* keyLeft;
  const char* keyIdle;
  const char* bWX;
  // Files afterwards: "same" (untouched), "none", or a setting the file's JSON holds.
  const char* mainAfter;
  // Use "same" only where the row writes that file. With no file, the comparison would be between
  // an empty string and "<missing>", and would fail.
  const char* backupAfter;
  const char* message;  // a message box expected ("" = none of the two messages)
};

std::string Encoded(const std::string& json) { return EncodeSettingsText(json); }
// Integer division rounds down, so 101 bytes are cut to the first 50.
std::string CutInHalf(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

class SettingsFileTest : public ::testing::TestWithParam<FileCase> {};

// The session comes first because it supplies the save area; the files must then be in place
// before Start, which is when the game reads them. Files are compared before End, so the result
// shows what start-up did to them and not what closing the game may do.
TEST_P(SettingsFileTest, StartUpUsesTheGoodFileAndKeepsTheDamagedOne) {
  const FileCase& c = GetParam();
  gametest::GameSession session;
  const std::string main = session.SaveArea() + "/1.bson";
  const std::string backup = session.SaveArea() + "/1.bson.bak";
  if (!c.main.empty()) WriteSettingsFile(main, c.main);
  if (!c.backup.empty()) WriteSettingsFile(backup, c.backup);
  ASSERT_TRUE(session.Start()) << session.ConsoleText();

  EXPECT_EQ(ConfigVar("ip"), c.ip);
  EXPECT_EQ(GlobalVar("KeyLeft"), c.keyLeft);
  EXPECT_EQ(GlobalVar("KeyIdle"), c.keyIdle);
  EXPECT_EQ(ConfigVar("bWX"), c.bWX);

  // The ASSERT in this lambda leaves only the lambda, so after a failure on the main file the
  // backup and the messages are still checked.
  auto expectFile = [&](const std::string& path, const std::string& before, const std::string& after) {
    const std::string now = ReadSettingsFile(path);
    if (after == "same") {
      EXPECT_EQ(now, before) << path;
    } else if (after == "none") {
      EXPECT_EQ(now, "<missing>") << path;
    } else {
      ASSERT_NE(now, "<missing>") << path;
      // Looks for a fragment of the decoded JSON, such as "ip":"localhost", so the rest of a
      // rewritten file is free to differ.
      EXPECT_NE(DecodeSettingsBytes(now).find(after), std::string::npos) << path << "\n" << DecodeSettingsBytes(now);
    }
  };
  expectFile(main, c.main, c.mainAfter);
  expectFile(backup, c.backup, c.backupAfter);
  const std::vector<std::string> messages = testsupport::PendingMessages();
  // An expected notice must match one pending message in full, and other messages may stand beside
  // it. With none expected, a search for "corrupted" is enough, since both notices contain that
  // word.
  if (*c.message != '\0') {
    EXPECT_NE(std::find(messages.begin(), messages.end(), c.message), messages.end())
        << testing::PrintToString(messages);
  } else {
    EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  }
  session.End();
}

// The values the table looks at differ from the defaults: left is 65 and not 37, idle 81 and not
// 87, button W at 300 and not 466. A silent fall back to the defaults therefore shows in the row.
const std::string kChanged = RecordJson({{"screenMode", "2.0"},
                                         {"nickname", "\"alice\""},
                                         {"ip", "\"10.1.2.3:7606\""},
                                         {"showFps", "true"},
                                         {"left", "65.0"},
                                         {"idle", "81.0"},
                                         {"wTouch", R"({"xx":300.0,"yy":20.0,"scale":2.0,"opacity":1.0})"}});
const std::string kDefaultFile = RecordJson();
// The notices, word for word, each a message box of its own.
constexpr const char* kMainDamaged =
    "Save file (1.bson) appears to be corrupted (due to blackout or game's crash)\n"
    "The game will now load a backup save.";
constexpr const char* kBackupDamaged =
    "Backup file (1.bson.bak) seems to be corrupted too. Loading default configuration then!";

// Rows follow the member order of FileCase. Two similar rows end differently: a wTouch with only
// xx loads without a notice and gives bWX 466, not its own 300, whereas a gTouch with only xx gets
// the whole file refused. A refused main file with no backup keeps its bytes; with a good backup,
// it afterwards holds the backup's ip.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    ::testing::Values(
        FileCase{"missing", "", "", "localhost", "37", "87", "466", "\"ip\":\"localhost\"", "none", ""},
        FileCase{"default", Encoded(kDefaultFile), "", "localhost", "37", "87", "466", "same", "none", ""},
        FileCase{"every field changed", Encoded(kChanged), "", "10.1.2.3:7606", "65", "81", "300", "same", "none",
                 ""},
        FileCase{"older file without idle and button W", Encoded(RecordJson({{"idle", ""}, {"wTouch", ""}})), "",
                 "localhost", "37", "87", "466", "same", "none", ""},
        FileCase{"damaged, no backup", "\x01\x02garbage\xff", "", "localhost", "37", "87", "466", "same", "none",
                 kMainDamaged},
        FileCase{"cut in half, good backup", CutInHalf(Encoded(kChanged)), Encoded(kChanged), "10.1.2.3:7606", "65",
                 "81", "300", "\"ip\":\"10.1.2.3:7606\"", "same", kMainDamaged},
        // Values of another kind pass on as they stand (a nickname becomes its
        // text); only one the game cannot read where it reads it is refused.
        FileCase{"values of other kinds",
                 Encoded(RecordJson({{"left", "\"39\""}, {"ip", "42"}, {"showFps", "1"}, {"nickname", "123"},
                                     {"idle", "\"81\""}})),
                 "", "42", "39", "81", "466", "same", "none", ""},
        FileCase{"button W without a member", Encoded(RecordJson({{"wTouch", R"({"xx":300.0})"}})), "", "localhost",
                 "37", "87", "466", "same", "none", ""},
        FileCase{"a key code that is no number", Encoded(RecordJson({{"left", "\"abc\""}})), "", "localhost", "37",
                 "87", "466", "same", "none", kMainDamaged},
        FileCase{"a read-out that is no truth", Encoded(RecordJson({{"showPing", "[1]"}})), "", "localhost", "37",
                 "87", "466", "same", "none", kMainDamaged},
        FileCase{"placement without a member", Encoded(RecordJson({{"gTouch", R"({"xx":1.0})"}})), "",
                 "localhost", "37", "87", "466", "same", "none", kMainDamaged},
        FileCase{"not a record", Encoded("[1, 2, 3]"), "", "localhost", "37", "87", "466", "same", "none",
                 kMainDamaged},
        FileCase{"both damaged", Encoded("{\"ip\":"), Encoded("{}"), "localhost", "37", "87", "466", "same", "same",
                 kBackupDamaged},
        FileCase{"main lost, backup kept", "", Encoded(kChanged), "10.1.2.3:7606", "65", "81", "300",
                 "\"ip\":\"10.1.2.3:7606\"", "same", ""}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique, so two descriptions must not differ in punctuation alone. "both damaged" becomes
      // "both_damaged". The cast matters because isalnum is undefined for negative char values.
      std::string name;
      for (const char* p = info.param.what; *p != '\0'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace

namespace settings_round_trip {

const kwl::Script kInitTouch("kwl_Script_scr_controls_init_touch");

using game::settings::Config;

// Looked up at each call and not kept, because the tests start the game more than once and need
// the instance of the current run.
CInstance* ConfigInstance() { return Instance_Resolve(game::settings::obj_config); }

// The "Key" prefix is what IsKey goes by: Put sends such names to the globals and other names to
// the settings object. A binding added here needs that prefix.
const char* const kKeys[] = {"KeyLeft", "KeyRight", "KeyUp",  "KeyDown", "KeyA",     "KeyB",    "KeyC",
                             "KeyEm1",  "KeyEm2",   "KeyEm3", "KeyHide", "KeyPList", "KeyIdle"};
// Names stand in groups of four, always x, y, scale, opacity, and Draw walks them four at a time.
// A new control must add all four in this order, or later names get values from the wrong range.
const char* const kPlacements[] = {"dpadX", "dpadY", "jScale",    "jOpacity", "bAX", "bAY", "bAScale", "bAOpacity",
                                   "bBX",   "bBY",   "bBScale",   "bBOpacity", "bCX", "bCY", "bCScale", "bCOpacity",
                                   "bDX",   "bDY",   "bDScale",   "bDOpacity", "bEX", "bEY", "bEScale", "bEOpacity",
                                   "bFX",   "bFY",   "bFScale",   "bFOpacity", "bGX", "bGY", "bGScale", "bGOpacity",
                                   "bWX",   "bWY",   "bWScale",   "bWOpacity"};

// The settings as the object's variables and the globals hold them.
struct Settings {
  double screenMode = 0;
  std::string nickname, ip;
  bool showFps = false, showPing = true;
  std::map<std::string, double> numbers;  // key bindings and placements
  // Compares the doubles exactly, with no tolerance, so a placement that loses even its last bit
  // on the way through the file counts as a difference.
  bool operator==(const Settings&) const = default;
};

// GoogleTest finds this operator through the namespace of Settings and uses it to print both sides
// of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Settings& s) {
  out << "{mode " << s.screenMode << ", \"" << s.nickname << "\", \"" << s.ip << "\"";
  for (const auto& [name, v] : s.numbers) out << ", " << name << " " << v;
  return out << "}";
}

// Takes its values from the generator in a fixed order, so one seed gives one series of settings.
// Adding, removing or moving a draw changes the values that follow, in this and in later settings.
Settings Draw(gametest::Draws& d) {
  Settings s;
  s.screenMode = double(d.Int(0, 3));
  // A typed name: at most 15 characters, with something besides blanks.
  s.nickname = "n" + d.Name(14);
  s.ip = d.Int(0, 1) == 0 ? d.Name(30) : std::to_string(d.Int(0, 255)) + ".0.0.1:" + std::to_string(d.Int(1, 65535));
  s.showFps = d.Bool();
  s.showPing = d.Bool();
  for (const char* key : kKeys) s.numbers[key] = double(d.Int(0, 255));
  // Positions are whole about as often as fractional, so that both forms of number pass through
  // the file.
  for (size_t i = 0; i < std::size(kPlacements); i += 4) {
    s.numbers[kPlacements[i]] = d.Int(0, 1) == 0 ? double(d.Int(0, 480)) : d.Real(0, 480);
    s.numbers[kPlacements[i + 1]] = d.Int(0, 1) == 0 ? double(d.Int(0, 270)) : d.Real(0, 270);
    s.numbers[kPlacements[i + 2]] = d.Real(0.25, 3);
    // The cast comes before the division: 3 gives 0.6, where integer division would give 0. Fifths
    // such as 0.2 have no exact binary form, which makes them a good test of how numbers are
    // written.
    s.numbers[kPlacements[i + 3]] = d.Int(0, 1) == 0 ? double(d.Int(0, 5)) / 5 : d.Real(0, 1);
  }
  return s;
}

// Starting the backward search at position 0 makes this a plain prefix test.
bool IsKey(const std::string& name) { return name.rfind("Key", 0) == 0; }

// Mirrors Get: the nickname and the key bindings live in the globals, the rest in the settings
// object. A new setting has to be added to both functions and to Draw.
void Put(const Config& c, const Settings& s) {
  c.screenMode = s.screenMode;
  game::global.nickname = s.nickname.c_str();
  c.ip = s.ip.c_str();
  c.showFps = s.showFps;
  c.showPing = s.showPing;
  for (const auto& [name, v] : s.numbers) {
    kwl::Value value(v);
    (IsKey(name) ? kwl::Place::Global() : c.place()).Set(kwl::Var(name.c_str()), &value);
  }
}

std::string Text(const kwl::Value& v) { return QkGetString(&v, 0); }

// Flags are read by their truth and numbers as reals, so what counts is the meaning of a loaded
// value and not the kind it is stored as.
Settings Get(const Config& c) {
  Settings s;
  s.screenMode = c.screenMode.num().real();
  s.nickname = Text(game::global.nickname.value());
  s.ip = Text(c.ip.value());
  s.showFps = c.showFps.value().truthy();
  s.showPing = c.showPing.value().truthy();
  for (const char* name : kKeys) {
    KwlValue scratch;
    s.numbers[name] = kwl::Value::Of(*kwl::Place::Global().Peek(kwl::Var(name), &scratch)).num().real();
  }
  for (const char* name : kPlacements) {
    KwlValue scratch;
    s.numbers[name] = kwl::Value::Of(*c.place().Peek(kwl::Var(name), &scratch)).num().real();
  }
  return s;
}

class SettingsRoundTrip : public gametest::RecordFileTest {
 protected:
  SettingsRoundTrip() : RecordFileTest("1.bson", game::settings::obj_config) {}
  // Runs a method of the settings object with that object as both self and other. A null argument
  // means the method is called with no argument at all.
  void Call(const kwl::Value& method, const char* argument = nullptr) {
    kwl::Frame frame("round trip", ConfigInstance(), ConfigInstance());
    if (argument != nullptr) {
      kwl::CallMethod(method, argument);
    } else {
      kwl::CallMethod(method);
    }
  }
};

TEST_F(SettingsRoundTrip, EverySettingTheGameWritesLoadsBackEqual) {
  constexpr uint32_t kSeed = 28102;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  gametest::Draws draws(kSeed);
  StartWith("", "");
  const Config c(ConfigInstance());
  Settings previous;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("settings " + std::to_string(k));
    const Settings s = Draw(draws);
    kwl::Frame frame("round trip", ConfigInstance(), ConfigInstance());
    Put(c, s);
    // Saving is checked first for leaving the settings in force alone; otherwise a later mismatch
    // could come from the save as well as from the load.
    Call(c.save.value());
    ASSERT_EQ(Get(c), s) << "a save changes nothing it holds";
    // Overwrites the settings with another draw, so the next comparison can pass only if the load
    // really brings the saved values back.
    Put(c, Draw(draws));
    Call(c.load.value(), "1.bson");
    EXPECT_EQ(Get(c), s);
    // The first round has no earlier save to compare with. From the second on, the backup must
    // hold the settings of the round before.
    if (k > 0) {
      Call(c.load.value(), "1.bson.bak");
      EXPECT_EQ(Get(c), previous) << "the backup holds the save before";
    }
    // Reading the backup has put the older settings in force, so the main file is loaded again to
    // return to the latest ones.
    Call(c.load.value(), "1.bson");
    previous = s;
  }
  EXPECT_EQ(testsupport::PendingMessagesWith("Failed to save"), std::vector<std::string>());
  // Both files are read before the restart and handed to it. The new run must then come up with
  // the last settings drawn and leave the main file's bytes as they were.
  const std::string main = gametest::ReadFile(MainPath()), backup = gametest::ReadFile(BackupPath());
  StartWith(main, backup);
  // Builds a new Config because c still refers to the settings object of the run before.
  EXPECT_EQ(Get(Config(ConfigInstance())), previous);
  EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
  EXPECT_EQ(gametest::ReadFile(MainPath()), main);
}

// A file as another writer or a hand may leave it: true and false, whole
// numbers without a fraction and numbers' texts where the settings read
// numbers. Each loads, and every reader takes the binding as the same key: the
// touch button presses it and the key hints name it.
TEST_F(SettingsRoundTrip, TheDecodersNumbersAndTextsLoadAndReadAsOneKey) {
  // Two fields switch checks off: a negative key skips the checks for a held key, and a null name
  // skips the comparison of the hint. The load, the press and the release take place in either
  // case.
  struct Case {
    const char* what;
    std::map<std::string, std::string> changes;
    int key;           // the key the jump binding presses (-1: none of the keyboard's)
    const char* name;  // as the key hints name it
  };
  // Texts are read as numbers: "0x28" is 2 * 16 + 8 = 40, the down arrow, and " 37" is 37 despite
  // its blank. ".5" ends up as key 0, and a plain true as key 1.
  const Case cases[] = {
      {"a key below the keyboard's", {{"a", R"("-1")"}}, -1, "???"},
      {"a key's text with a blank first", {{"a", R"(" 37")"}}, 37, "left"},
      {"a key's text", {{"a", R"("90")"}, {"screenMode", R"("1")"}}, 90, "z"},
      {"a key's hexadecimal text", {{"a", R"("0x28")"}}, 40, "down"},
      {"a fraction's text", {{"a", R"(".5")"}}, 0, nullptr},
      {"an endless number's text", {{"a", R"("inf")"}}, -1, nullptr},
      {"true and whole numbers",
       {{"a", "true"}, {"left", "39"}, {"showFps", "1"}, {"showPing", R"("false")"}, {"screenMode", "true"},
        {"zTouch", R"({"xx":"300","yy":true,"scale":2,"opacity":"0.4"})"}},
       1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith(game::settings::EncodeSettingsText(gametest::RecordJson(c.changes)), "");
    EXPECT_EQ(testsupport::PendingMessagesWith("corrupted"), std::vector<std::string>());
    CInstance* controls = Instance_Resolve(game::settings::obj_controls);
    ASSERT_NE(controls, nullptr);
    // The frame makes the controls object self and other, as the touch set-up and the button's
    // method are run for that object.
    kwl::Frame frame("decoded settings", controls, controls);
    // The touch layer's buttons, as a first touch sets them up.
    kInitTouch();
    // Action 1 is the jump button, whose method takes true for a press and false for a release. It
    // has to be fetched after kInitTouch, which sets the buttons up.
    const kwl::Value jump = game::settings::TouchState(controls).Action(1).value();
    kwl::CallMethod(jump, true);
    // Key state is read after an input update, so each press or release is followed by one before
    // IO_KeyHeld is asked.
    IO_StepInput();
    if (c.key >= 0) {
      EXPECT_TRUE(IO_KeyHeld(c.key)) << "the touch button presses the binding's key";
    }
    // Released in each case, including those with no key to check, before the settings are saved
    // and loaded again.
    kwl::CallMethod(jump, false);
    IO_StepInput();
    if (c.key >= 0) {
      EXPECT_FALSE(IO_KeyHeld(c.key));
    }
    // The hint text replaces "{a}" with the name of the jump binding's key, so a binding of "90"
    // must come out as "z", the same key the touch button pressed.
    const std::string hint = game::hud::KeyHintText("{a}");
    if (c.name != nullptr) {
      EXPECT_EQ(hint, c.name);
    }
    // Saved back, it loads again as it stands.
    const Config config(ConfigInstance());
    Call(config.save.value());
    Call(config.load.value(), "1.bson");
  }
}

}  // namespace settings_round_trip
