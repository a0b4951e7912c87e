// The "Orvo.." family: the GUI layer's size, URLs, OS queries, the pause event
// and the registration order of the two families built here.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "io/io_test_support.h"
#include "runtime/boot/init_functions.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_tables.h"
#include "runtime/input/input_state.h"
#include "runtime/io/builtins/file_functions.h"
#include "runtime/io/gui_display.h"
#include "runtime/io/builtins/orvo_functions.h"
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/os_services.h"
#include "runtime/platform/platform_hooks.h"
#include "runtime/platform/window.h"
#include "runtime/platform/x11_events.h"
#include "runtime/script/arguments.h"
#include "support/capture_console.h"
#include "support/child_stderr.h"
#include "support/file_areas.h"

namespace {

using namespace io_test;

class OsBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnableRaising();
    savedWidth_ = g_WindowWidth;
    savedHeight_ = g_WindowHeight;
    GuiDisplay_Reset();
  }
  void TearDown() override {
    g_WindowWidth = savedWidth_;
    g_WindowHeight = savedHeight_;
    GuiDisplay_Reset();
  }
  int32_t savedWidth_ = 0, savedHeight_ = 0;
};

TEST_F(OsBuiltinsTest, GuiSizeSettingsTable) {
  g_WindowWidth = 1000;
  g_WindowHeight = 600;
  const struct {
    BuiltinFn set;
    std::vector<RValue> args;
    double width, height;
  } cases[] = {
      {F_DisplaySetGuiSize, {Real(1280), Real(720)}, 1280, 720},           // whatever the window size
      {F_DisplaySetGuiMaximise, {}, 1000, 600},                            // the window
      {F_DisplaySetGuiMaximise, {Real(-1), Real(-1)}, 1000, 600},         // (-1, -1) keeps the scales at 1
      {F_DisplaySetGuiMaximise, {Real(2), Real(4)}, 500, 150},
      {F_DisplaySetGuiMaximise, {Real(-1)}, -1000, 600},                  // one argument is the x scale
      {F_DisplaySetGuiMaximise, {Real(0), Real(0)}, 1000, 600},           // a zero scale counts as 1
      // Scales that leave no integer quotient: the integer range's ends, or 0.
      {F_DisplaySetGuiMaximise, {Real(1e-30), Real(-1e-30)}, 2147483647, -2147483648.0},
      {F_DisplaySetGuiMaximise, {Real(std::nan("")), Real(1)}, 0, 600},
  };
  for (const auto& c : cases) {
    Call(c.set, c.args);
    EXPECT_EQ(Call(F_DisplayGetGuiWidth).real(), c.width);
    EXPECT_EQ(Call(F_DisplayGetGuiHeight).real(), c.height);
  }
}

TEST_F(OsBuiltinsTest, MousePositionsThroughTheGuiTransform) {
  g_WindowWidth = 800;
  g_WindowHeight = 600;
  g_MouseWindowX[0] = 101;
  g_MouseWindowY[0] = 51;
  Call(F_DisplaySetGuiMaximise, {Real(2), Real(2), Real(10), Real(20)});
  // Outside the GUI pass a change waits for the next pass to build the transform.
  EXPECT_EQ(Call(F_DeviceMouseXToGui, {Real(0)}).real(), 101);
  Display_BuildGuiTransform();  // what the GUI pass does when it starts
  // (101 - 10) / 2 and (51 - 20) / 2, rounded down.
  EXPECT_EQ(Call(F_DeviceMouseXToGui, {Real(0)}).real(), 45);
  EXPECT_EQ(Call(F_DeviceMouseYToGui, {Real(0)}).real(), 15);
  // During the pass a change takes effect at once.
  g_GuiPassRunning = true;
  Call(F_DisplaySetGuiMaximise, {Real(1), Real(1)});
  g_GuiPassRunning = false;
  EXPECT_EQ(Call(F_DeviceMouseXToGui, {Real(0)}).real(), 101);
  EXPECT_EQ(Call(F_DeviceMouseXToGui, {Real(10)}).kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Call(F_DeviceMouseRawX, {Real(0)}).real(), 101);
  EXPECT_EQ(Call(F_DeviceMouseRawY, {Real(10)}).real(), 0);
}

TEST_F(OsBuiltinsTest, UrlsThatCannotBeOpenedRaise) {
  const struct {
    std::vector<RValue> args;
    const char* error;
  } cases[] = {
      {{Str("JavaScript:alert(1)")}, "Requested URI protocol is not supported."},
      {{Str("FILE:/etc/passwd")}, "Requested URI protocol is not supported."},
      {{Str("c:missing.txt")}, "Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                               "saved or included file."},
      {{Str("no_such_file.html")}, "Protocol missing from URL. Should start with http, https, mailto etc or reference "
                                   "a saved or included file."},
      {{Real(1)}, "Illegal argument type"},
      {{Str("a"), Str("b")}, "Illegal argument count"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args = c.args;
    EXPECT_EQ(ErrorOf([&] { Call(F_UrlOpen, args); }), c.error);
  }
  EXPECT_EQ(ErrorOf([] { Call(F_UrlOpenExt, {}); }), "Illegal argument count");
  EXPECT_EQ(Call(F_UrlGetDomain, {Str("")}).text(), "localhost");
}

// A link on a machine where no opener program exists: the forked child prints
// the program's error, and nothing else is said (no console line, no message).
TEST_F(OsBuiltinsTest, ALinkNoProgramOpensIsReportedOnlyByTheChild) {
  const char* program = Platform_URLOpenerProgram();
  if (access(program, F_OK) == 0) GTEST_SKIP() << "this machine opens links";
  const int32_t queued = Http_QueueCount();
  CaptureConsole console;
  ChildStderr children;
  Call(F_UrlOpen, {Str("https://example.com/club")});
  EXPECT_EQ(children.Text(), std::string(program) + ": No such file or directory\n");
  EXPECT_EQ(console.text, "");
  EXPECT_EQ(Http_QueueCount(), queued);
}

TEST_F(OsBuiltinsTest, OsQueries) {
  Result connected = Call(F_OsIsNetworkConnected);
  EXPECT_EQ(connected.kind(), VALUE_BOOL);
  EXPECT_EQ(connected.real(), 1);
  EXPECT_EQ(Call(F_OsIsNetworkConnected, {Real(3)}).real(), 1);
  EXPECT_EQ(ErrorOf([] { Call(F_OsIsNetworkConnected, {Real(4)}); }),
            "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
  EXPECT_EQ(Call(F_OsGetRegion).text(), "us");
  EXPECT_EQ(Call(F_OsGetConfig).text(), "Default");
  EXPECT_LE(Call(F_OsGetLanguage).text().size(), 2u);
  EXPECT_EQ(Call(F_ExtensionStubfuncString).text(), "");

  Result info = Call(F_OsGetInfo);
  ASSERT_EQ(info.kind(), VALUE_REF);
  EXPECT_EQ(int32_t(uint64_t(info.v.i64) >> 32), RefType_FindTag("ds_map"));
  const int32_t map = int32_t(uint32_t(info.v.bits));
  EXPECT_EQ(DsMap_GetReal(map, "is64bit"), 1);
  EXPECT_NE(DsMap_Find(map, "gl_vendor_string"), nullptr);
  DestroyDsMap(map, false);

  Result position = Call(F_ApplicationGetPosition);
  ASSERT_EQ(position.kind(), VALUE_ARRAY);
  EXPECT_EQ(position.v.arr->length, 4);
}

TEST_F(OsBuiltinsTest, CloudSavesCheckTheirArgumentsAndKeepNothing) {
  EXPECT_EQ(ErrorOf([] { Call(F_CloudStringSave, {Str("x")}); }), "Illegal argument count");
  EXPECT_EQ(ErrorOf([] { Call(F_CloudStringSave, {Real(1), Real(2)}); }), "Illegal argument type");
  CaptureConsole console;
  EXPECT_EQ(Call(F_CloudFileSave, {Str("nowhere.sav"), Str("desc")}).real(), 0);
  EXPECT_NE(console.text.find("ERROR!!! :: Failed to open file: nowhere.sav\n"), std::string::npos);
  EXPECT_EQ(Call(F_CloudStringSave, {Str("data"), Str("desc")}).real(), Call(F_CloudSynchronise).real());
}

// A file that is there but cannot be opened is named by its resolved path, and
// the answer stays 0. The file is made unreadable (mode 000) and, where the
// process could read it anyway (root), the override is set aside for the call.
// Running out of descriptors would stop root too, but then the sanitizers
// cannot check a virtual call either.
class CloudFileSave : public FileAreasTest {};

// The effective capabilities of this thread without those that read past a
// file's mode, for its lifetime.
class NoReadOverride {
 public:
  NoReadOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~NoReadOverride() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  NoReadOverride(const NoReadOverride&) = delete;
  NoReadOverride& operator=(const NoReadOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};

TEST_F(CloudFileSave, ReadsTheFileOrNamesThePathItCouldNotOpen) {
  EnableRaising();
  Put("save", "slot.sav", "progress");
  Put("bundle", "shipped.sav", "shipped");
  for (const char* name : {"slot.sav", "shipped.sav"}) {
    EXPECT_EQ(Call(F_CloudFileSave, {Str(name), Str("desc")}).real(), Call(F_CloudSynchronise).real()) << name;
  }
  const std::string locked = root_ + "/save/slot.sav";
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  double answer = -1;
  CaptureConsole console;
  {
    const NoReadOverride unprivileged;
    if (FILE* probe = std::fopen(locked.c_str(), "rb")) {
      std::fclose(probe);
      GTEST_SKIP() << "this process reads a file of mode 000";
    }
    answer = Call(F_CloudFileSave, {Str("slot.sav"), Str("desc")}).real();
  }
  chmod(locked.c_str(), 0644);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(console.text, "ERROR!!! :: Failed to open file: " + locked + "\n");
}

TEST_F(OsBuiltinsTest, APauseEventLastsOneTick) {
  CaptureConsole console;
  g_PauseRequested = true;
  Platform_UpdatePauseEvent();
  EXPECT_EQ(Call(F_OsIsPaused).real(), 1);
  Platform_UpdatePauseEvent();
  EXPECT_EQ(Call(F_OsIsPaused).real(), 0);
  Platform_UpdatePauseEvent();
  EXPECT_EQ(console.text, "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(OsBuiltinsTest, ReleaseModeSwitchesTheCheckedMode) {
  Call(F_KwlReleaseMode, {Real(1)});
  EXPECT_TRUE(Runner_GetReleaseMode());
  EXPECT_FALSE(DS_CheckedMode);  // grid builtins take their unchecked bodies
  Call(F_KwlReleaseMode, {Real(0.4)});
  EXPECT_FALSE(Runner_GetReleaseMode());
  EXPECT_TRUE(DS_CheckedMode);
}

// The families are registered as the runner registers them, once for the
// table: a family registered alone would be registered again by the next game's
// pre-scan, which raises for every name it meets twice.
TEST(FamilyRegistrationTest, FileAndOrvoFamiliesKeepTheirOrder) {
  InitKwLFunctions();
  const int32_t first = Function_FindBuiltin("file_bin_open");
  const struct {
    const char* name;
    int32_t offset;
  } file[] = {{"environment_get_variable", 40}, {"ini_open_from_string", 41}, {"http_post_string", 52},
              {"json_encode", 60},              {"json_parse", 63},           {"zip_unzip", 64},
              {"load_csv", 69}};
  for (const auto& f : file) EXPECT_EQ(Function_FindBuiltin(f.name) - first, f.offset) << f.name;
  BuiltinFn fn = nullptr;
  int32_t argc = 0;
  Function_GetBuiltin(Function_FindBuiltin("json_stringify"), nullptr, &fn, &argc);
  EXPECT_EQ(argc, -1);
  EXPECT_LT(Function_FindBuiltin("url_open"), Function_FindBuiltin("sha1_file"));
}

// Game code written for other platforms finds their services: each answers its
// fixed real whatever it is given, and after the platform's own services.
TEST(FamilyRegistrationTest, OtherPlatformsServicesAnswerTheirFixedReal) {
  InitKwLFunctions();
  const struct {
    const char* name;
    double answer;
  } rows[] = {{"push_local_notification", 0},   {"achievement_login_status", 0}, {"clickable_set_style", 0},
              {"analytics_event_ext", 0},        {"winphone_tile_wide_content", 0}, {"extension_stubfunc_real", 0},
              {"psn_tick", -1},                  {"switch_get_operation_mode", -1}, {"xboxone_get_user_count", -1},
              {"xboxlive_chat_remove_user", -1}, {"uwp_check_privilege", -1},       {"matchmaking_join_invite", -1},
              {"ps5_get_game_presets", -1},      {"ps4_gamepad_reset_colour", -1},  {"switch_mask_profanity", -1},
              // the browser target's own services
              {"browser_rewarded_ad_load", 0},   {"browser_rewarded_ad_ready", 0},  {"browser_rewarded_ad_show", 0},
              {"browser_files_sync", 0},         {"browser_share_link", 0},         {"browser_movie_record_start", 0},
              {"browser_movie_record_stop", 0}};
  for (const auto& row : rows) {
    const int32_t index = Function_FindBuiltin(row.name);
    ASSERT_GE(index, 0) << row.name;
    EXPECT_GT(index, Function_FindBuiltin("sha1_file")) << row.name;
    BuiltinFn fn = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(index, nullptr, &fn, &argc);
    ASSERT_NE(fn, nullptr) << row.name;
    for (const std::vector<RValue>& args : {std::vector<RValue>{}, {Str("title"), Real(5), Str(""), Real(-1)}}) {
      Result r = Call(fn, args);
      EXPECT_EQ(r.kind(), VALUE_REAL) << row.name;
      EXPECT_EQ(r.real(), row.answer) << row.name;
    }
  }
}

}  // namespace
