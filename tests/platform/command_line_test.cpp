// Joining process arguments and parsing the runner's command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/audio.h"
#include "runtime/boot/command_line_apply.h"
#include "runtime/builtins/store_flag.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/input/input_frames.h"
#include "runtime/io/dll_binding.h"
#include "runtime/net/network_settings.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"

namespace {

// Every setting back to its start-up value, so each case sees only its own switches.
void ResetSettings() {
  // Both strings go before the struct is overwritten, since the assignment below drops the only
  // pointers to them held here.
  EngineString_Free(g_CommandLine.gamePath);
  EngineString_Free(g_CommandLine.exitFile);
  g_CommandLine = CommandLineSettings{};
  g_NoAudio = false;
  g_StoreFlag = false;
  OverlayFlags = OverlayCollapsedFlags = 0;
  g_GR_IntelClearWorkaround = g_GR_IntelWorkaround = false;
  g_IO_Record = g_IO_Playback = g_IO_NoDirectInput = false;
  g_IO_RecordFileName.clear();
  g_ExtensionCallsDisabled = false;
  g_NetworkDebug = false;
  // The start-up margin is not zero, so a case for -sleepmargin has to pick a number other than 10
  // to prove anything.
  g_SleepMargin = 10;
  g_ProfileDumpFile.clear();
  g_ProfileDumpCount = 0;
  g_OutputFile = ConsoleFileSetting{};
}

std::vector<std::string> Parameters() {
  std::vector<std::string> list;
  // Copies each string, so a list taken here stays valid when a later parse refills the table.
  for (int i = 0; i < CommandLine_ParameterCount(); ++i) list.push_back(CommandLine_ParameterString(i));
  return list;
}

// Parses quietly (the parser's banner goes to standard output) and hands the
// settings to the areas that read them, as every pass of the runner does.
void Parse(const char* text) {
  testing::internal::CaptureStdout();
  Runner_ParseCommandLine(text);
  // Must follow the parse: switches such as -noaudio are checked through globals outside
  // g_CommandLine, and this call is the step that hands settings over to their areas.
  Boot_ApplyCommandLine();
  testing::internal::GetCapturedStdout();
}

class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override { ResetSettings(); }
  // Resets again afterwards, so tests that share the process do not inherit switches from the last
  // case.
  void TearDown() override { ResetSettings(); }
};

// One call of CommandLine_Join. The block size includes the terminator, and leftOut counts the
// arguments that did not get in.
struct JoinCase {
  std::vector<std::string> args;  // without the program name
  size_t blockSize;
  std::string joined;
  int leftOut;
};

TEST_F(CommandLineTest, JoinsArgumentsQuotingThoseWithBlanksOrTabs) {
  const std::string big(100, 'x');
  std::string bigJoined;
  // An 82nd argument would bring the text to 8282 bytes, so 100 - 81 = 19 are left out.
  for (int i = 0; i < 81; ++i) bigJoined += big + " ";  // 81 * 101 = 8181 < 8192

  // Each argument is followed by a blank, the last one too. Joining ends at the first argument
  // that does not fit: in the six-byte block the quoted "a b" needs 6 bytes plus the terminator,
  // and the short "c" after it is left out as well although it would fit, which makes 2.
  const JoinCase cases[] = {
      {{}, 8192, "", 0},
      {{"-game", "x.unx"}, 8192, "-game x.unx ", 0},
      {{"a", "b c", "d\te"}, 8192, "a \"b c\" \"d\te\" ", 0},
      {{"say\"hi\""}, 8192, "say\"hi\" ", 0},  // embedded quotes are not escaped
      {{""}, 8192, " ", 0},
      // Exactly full: 9 characters and the terminator.
      {{"abcd", "efg"}, 10, "abcd efg ", 0},
      // One byte short: the second argument is refused whole.
      {{"abcd", "efgh"}, 10, "abcd ", 1},
      // Quotes count: "a b" needs 6 bytes with its blank.
      {{"a b", "c"}, 6, "", 2},
      {std::vector<std::string>(100, big), 8192, bigJoined, 19},
  };
  for (const JoinCase& c : cases) {
    // The first entry stands for the program name, which the joined text never contains.
    std::vector<const char*> argv{"orvolith"};
    // The pointers refer to strings in the case table, which outlives the call.
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    // An exactly sized heap block, so any write past it is caught by the sanitizer.
    std::unique_ptr<char[]> block(new char[c.blockSize]);
    int leftOut = CommandLine_Join(static_cast<int>(argv.size()), argv.data(), block.get(), c.blockSize);
    EXPECT_EQ(std::string(block.get()), c.joined) << "block " << c.blockSize;
    EXPECT_EQ(leftOut, c.leftOut) << c.joined;
  }
}

TEST_F(CommandLineTest, JoinedTextParsesBackIntoTheArguments) {
  const char* argv[] = {"orvolith", "-game", "/tmp/my game.unx", "tab\there", "plain"};
  char block[kCommandLineBlockSize];
  // The count of 5 includes the program name, so four parameters are expected back.
  ASSERT_EQ(CommandLine_Join(5, argv, block, sizeof block), 0);
  Parse(block);
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "/tmp/my game.unx", "tab\there", "plain"}));
  EXPECT_STREQ(g_CommandLine.gamePath, "/tmp/my game.unx");
}

// The check runs after the text has been parsed and applied, and looks at the settings that the
// parameter list cannot show.
struct ParseCase {
  const char* text;
  std::vector<std::string> parameters;
  std::function<void()> check;
};

TEST_F(CommandLineTest, SwitchesTokensAndArguments) {
  // Quotes group characters but are not kept, and they may open in the middle of a token: a"b c"d
  // is the one token ab cd. An empty pair of quotes still counts as a parameter, unlike the empty
  // argument of a switch at the end of the text. Names are matched with their case, so -GAME sets
  // nothing yet is listed.
  const ParseCase cases[] = {
      {"-game \"/tmp/my game.unx\" -debug",
       {"-game", "/tmp/my game.unx", "-debug"},
       [] {
         EXPECT_STREQ(g_CommandLine.gamePath, "/tmp/my game.unx");
         EXPECT_EQ(OverlayFlags, 0u);  // -debug after -game does nothing
         EXPECT_EQ(OverlayCollapsedFlags, 0u);
       }},
      {"-debug -game x.unx",
       {"-debug", "-game", "x.unx"},
       [] {
         EXPECT_EQ(OverlayFlags, 0x40000002u);
         EXPECT_EQ(OverlayCollapsedFlags, 0x40000002u);
         EXPECT_STREQ(g_CommandLine.gamePath, "x.unx");
       }},
      {"-debug -audiodebug", {"-debug", "-audiodebug"},
       [] {
         // -audiodebug adds 0x10 to the flags that -debug set, and leaves the collapsed flags as
         // -debug made them.
         EXPECT_EQ(OverlayFlags, 0x40000012u);
         EXPECT_EQ(OverlayCollapsedFlags, 0x40000002u);
       }},
      {"a\"b c\"d", {"ab cd"}, [] {}},
      {"\"a b\"", {"a b"}, [] {}},
      {"\"\" x", {"", "x"}, [] {}},
      // Every byte below "!" separates, control bytes included.
      {"  a\x01"
       "b\nc\r\td  ",
       {"a", "b", "c", "d"}, [] {}},
      {"-game f -noaudio", {"-game", "f", "-noaudio"}, [] { EXPECT_TRUE(g_NoAudio); }},
      {"-unknownswitch 5", {"-unknownswitch", "5"}, [] {}},
      {"-GAME x", {"-GAME", "x"}, [] { EXPECT_EQ(g_CommandLine.gamePath, nullptr); }},
      {"-game a.unx -game b.unx", {"-game", "a.unx", "-game", "b.unx"},
       [] { EXPECT_STREQ(g_CommandLine.gamePath, "b.unx"); }},
      {"-exit \"next game.unx\"", {"-exit", "next game.unx"},
       [] { EXPECT_STREQ(g_CommandLine.exitFile, "next game.unx"); }},
      // A switch at the end gets an empty argument, which is not a parameter.
      {"-game", {"-game"}, [] { EXPECT_STREQ(g_CommandLine.gamePath, ""); }},
      {"-game ", {"-game"}, [] { EXPECT_STREQ(g_CommandLine.gamePath, ""); }},
      {"-profiledump out.txt", {"-profiledump", "out.txt"},
       [] {
         // The count after the file name is optional and stays 0 when the text ends before it.
         EXPECT_EQ(g_ProfileDumpFile, "out.txt");
         EXPECT_EQ(g_ProfileDumpCount, 0);
       }},
      {"-profiledump out.txt 300", {"-profiledump", "out.txt", "300"},
       [] { EXPECT_EQ(g_ProfileDumpCount, 300); }},
      {"-monitor 2", {"-monitor", "2"},
       [] {
         // A number selects choice 1 and is kept as written, span selects 2 and main selects 0.
         EXPECT_EQ(g_CommandLine.monitorChoice, 1);
         EXPECT_EQ(g_CommandLine.monitorNumber, 2);
       }},
      {"-monitor span", {"-monitor", "span"}, [] { EXPECT_EQ(g_CommandLine.monitorChoice, 2); }},
      {"-monitor 3 -monitor main", {"-monitor", "3", "-monitor", "main"},
       [] {
         // The later switch changes the choice alone, so the number from the earlier one remains.
         EXPECT_EQ(g_CommandLine.monitorChoice, 0);
         EXPECT_EQ(g_CommandLine.monitorNumber, 3);
       }},
      {"-record rec.bin", {"-record", "rec.bin"},
       [] {
         EXPECT_TRUE(g_IO_Record);
         EXPECT_FALSE(g_IO_Playback);
         EXPECT_EQ(g_IO_RecordFileName, "rec.bin");
       }},
      {"-record rec.bin -playback play.bin", {"-record", "rec.bin", "-playback", "play.bin"},
       [] {
         EXPECT_TRUE(g_IO_Record);
         EXPECT_TRUE(g_IO_Playback);
         EXPECT_EQ(g_IO_RecordFileName, "play.bin");  // one shared name
       }},
      {"-sleepmargin 7", {"-sleepmargin", "7"}, [] { EXPECT_EQ(g_SleepMargin, 7); }},
      {"-minidumpdir /tmp/d -dir /x -qkdebugpath q.qkdebug",
       {"-minidumpdir", "/tmp/d", "-dir", "/x", "-qkdebugpath", "q.qkdebug"},
       [] {
         EXPECT_EQ(g_CommandLine.miniDumpDir, "/tmp/d");
         EXPECT_EQ(g_CommandLine.dir, "/x");
         EXPECT_EQ(g_CommandLine.qkDebugPath, "q.qkdebug");
       }},
      {"-fullminidump", {"-fullminidump"},
       [] {
         // The full dump switches the plain one on too.
         EXPECT_TRUE(g_CommandLine.miniDump);
         EXPECT_TRUE(g_CommandLine.fullMiniDump);
       }},
      {"-fullminidump -minidump", {"-fullminidump", "-minidump"},
       [] {
         // The later switch wins: a plain -minidump takes the full setting back but keeps dumps
         // on.
         EXPECT_TRUE(g_CommandLine.miniDump);
         EXPECT_FALSE(g_CommandLine.fullMiniDump);
       }},
      {"-output log.txt", {"-output", "log.txt"},
       [] {
         EXPECT_TRUE(g_OutputFile.on);
         EXPECT_EQ(g_OutputFile.path, "log.txt");
       }},
      // A switch's argument is taken as the argument even when it looks like a switch.
      {"-game -noaudio", {"-game", "-noaudio"},
       [] {
         EXPECT_STREQ(g_CommandLine.gamePath, "-noaudio");
         EXPECT_FALSE(g_NoAudio);
       }},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Needed for each case, because many switches stay in force from one parse to the next.
    ResetSettings();
    Parse(c.text);
    EXPECT_EQ(Parameters(), c.parameters);
    c.check();
  }
}

// The flag points at the live global, so it is read after the parse. The expected value is false
// for switches that turn off something that is on at start.
struct FlagCase {
  const char* text;
  bool* flag;
  bool expected;
};

TEST_F(CommandLineTest, FlagSwitches) {
  // A switch that sets two flags, such as -intel or -multivb, has a row for each, since a row
  // looks at a single flag.
  const FlagCase cases[] = {
      {"-trace", &g_CommandLine.trace, true},
      {"-vmtrace", &g_CommandLine.vmTrace, true},
      {"-ext", &g_ExtensionCallsDisabled, true},
      {"-noerrors", &g_CommandLine.errorDialog, false},
      {"-oldexec", &g_CommandLine.codeExecution, false},
      {"-noaudio", &g_NoAudio, true},
      {"-inawindow", &g_CommandLine.inAWindow, true},
      {"-outputdebugstring", &g_CommandLine.outputDebugString, true},
      {"-steam", &g_StoreFlag, true},
      {"-software", &g_CommandLine.softwareRendering, true},
      {"-intel", &g_GR_IntelClearWorkaround, true},
      {"-intel", &g_GR_IntelWorkaround, true},
      {"-networkdebug", &g_NetworkDebug, true},
      {"-vanillaGFX", &g_CommandLine.vanillaGFX, true},
      {"-headless", &g_CommandLine.headless, true},
      {"-multivb", &g_CommandLine.multiVB[0], true},
      {"-multivb", &g_CommandLine.multiVB[1], true},
      {"-novb", &g_CommandLine.noVB[0], true},
      {"-novb", &g_CommandLine.noVB[1], true},
      {"-compresstextures", &g_CommandLine.compressTextures, true},
      {"-manualvsync", &g_CommandLine.manualVSync, true},
      {"-nodirectinput", &g_IO_NoDirectInput, true},
      {"-runTest", &g_CommandLine.runTest, true},
      {"-nosteamrestart", &g_CommandLine.steamRestart, false},
      {"-wallpaper", &g_CommandLine.wallpaper, true},
      {"-jsonErrors", &g_CommandLine.jsonErrors, true},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.text);
    ResetSettings();
    // The start value must differ from the expected one, or the row would pass without the switch
    // doing anything.
    ASSERT_NE(*c.flag, c.expected);
    Parse(c.text);
    EXPECT_EQ(*c.flag, c.expected);
    // The same word inside a longer token is no switch.
    ResetSettings();
    // For -trace this parses -tracex, which must leave the flag at its start value. The reset
    // before it is essential, as the flag was set a moment ago.
    Parse((std::string(c.text) + "x").c_str());
    EXPECT_NE(*c.flag, c.expected);
  }
}

TEST_F(CommandLineTest, EveryParseResetsThePerPassSwitchesOnly) {
  Parse("-ext -noaudio -inawindow -oldexec -record r.bin -playback p.bin -debug -trace -headless -steam");
  // Proves that the first pass took effect; otherwise the checks for cleared switches below would
  // mean nothing.
  ASSERT_TRUE(g_ExtensionCallsDisabled && g_NoAudio && g_CommandLine.inAWindow && g_IO_Record);

  Parse("-game next.unx");
  EXPECT_FALSE(g_ExtensionCallsDisabled);
  EXPECT_FALSE(g_NoAudio);
  EXPECT_FALSE(g_CommandLine.inAWindow);
  // -oldexec had made this false, so being reset means going back to true.
  EXPECT_TRUE(g_CommandLine.codeExecution);
  EXPECT_FALSE(g_IO_Record);
  EXPECT_FALSE(g_IO_Playback);
  EXPECT_EQ(OverlayFlags, 0u);
  // Not reset: they stay in force for the pass after a restart.
  EXPECT_EQ(OverlayCollapsedFlags, 0x40000002u);
  EXPECT_TRUE(g_CommandLine.trace);
  EXPECT_TRUE(g_CommandLine.headless);
  EXPECT_TRUE(g_StoreFlag);
  // The second parse replaces the parameter list instead of adding to it.
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"-game", "next.unx"}));
}

TEST_F(CommandLineTest, EmptyTextOnlyResetsSwitches) {
  Parse("keep these -noaudio");
  // Empty and null text behave alike: the per-pass switches are cleared, but the parameter list of
  // the last real parse survives.
  for (const char* text : {"", static_cast<const char*>(nullptr)}) {
    // Set by hand each time, because the round before has already cleared it.
    g_NoAudio = true;
    Parse(text);
    EXPECT_FALSE(g_NoAudio);
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"keep", "these", "-noaudio"}));
  }
}

TEST_F(CommandLineTest, PrintsTheRunnerVersion) {
  testing::internal::CaptureStdout();
  // Calls the parser directly, since Parse throws the captured banner away.
  Runner_ParseCommandLine("x");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n***************************************\n *     Corvantis v2026.0.999.32908    *\n"
            "***************************************\n");
}

TEST_F(CommandLineTest, ParameterTableKeepsTheFirstHundredTokensAndParsingGoesOn) {
  std::string text;
  // With the switch at the end this makes 151 tokens, of which only t0 to t99 find a place in the
  // table.
  for (int i = 0; i < 150; ++i) text += "t" + std::to_string(i) + " ";
  text += "-noaudio";
  Parse(text.c_str());
  ASSERT_EQ(CommandLine_ParameterCount(), kCommandLineMaxParameters);
  EXPECT_STREQ(CommandLine_ParameterString(0), "t0");
  EXPECT_STREQ(CommandLine_ParameterString(99), "t99");
  EXPECT_EQ(CommandLine_ParameterString(100), nullptr);
  // An index outside the list, on either side, gives null rather than an empty string.
  EXPECT_EQ(CommandLine_ParameterString(-1), nullptr);
  EXPECT_TRUE(g_NoAudio);  // a switch past the table still takes effect
}

TEST_F(CommandLineTest, OverlongTokenIsCutToTheBufferAndTheNextTokenIsIntact) {
  const std::string longToken(5000, 'q');
  Parse(("-game " + longToken + " after").c_str());
  // Three parameters show that the surplus characters are dropped and do not turn into a token of
  // their own.
  ASSERT_EQ(CommandLine_ParameterCount(), 3);
  // One byte of the token buffer is kept for the terminator.
  EXPECT_EQ(std::string(CommandLine_ParameterString(1)), longToken.substr(0, kCommandLineTokenSize - 1));
  EXPECT_EQ(std::strlen(g_CommandLine.gamePath), kCommandLineTokenSize - 1);
  EXPECT_STREQ(CommandLine_ParameterString(2), "after");
}

TEST_F(CommandLineTest, NextTokenReadsOneTokenAndReportsWhereItEnded) {
  Parse("x");  // starts a fresh parameter list of one
  const char* text = "  one \"two three\"  ";
  size_t pos = CommandLine_NextToken(0, text);
  EXPECT_STREQ(CommandLine_Token(), "one");
  // The token fills positions 2 to 4, so reading stops on the blank at 5.
  EXPECT_EQ(pos, 5u);
  pos = CommandLine_NextToken(pos, text);
  EXPECT_STREQ(CommandLine_Token(), "two three");
  // The opening quote is at 6 and the closing one at 16; the position returned is just past it.
  EXPECT_EQ(pos, 17u);
  pos = CommandLine_NextToken(pos, text);
  EXPECT_STREQ(CommandLine_Token(), "");
  // Only blanks were left, so the position goes to the end of the text, and the empty token is not
  // added to the list checked below.
  EXPECT_EQ(pos, std::strlen(text));
  EXPECT_EQ(Parameters(), (std::vector<std::string>{"x", "one", "two three"}));
}

}  // namespace
