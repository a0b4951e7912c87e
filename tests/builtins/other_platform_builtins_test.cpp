// The Windows 8 and UWP service builtins: every name is there with its argument
// count, says on the console that the service does not exist here and returns 0.
#include <string>

#include "builtin_test_support.h"

using namespace builtin_test;

namespace {

// One expected registry entry. The tables are plain constant data, so covering another builtin
// takes only a new row.
struct Row {
  const char* name;
  // Compared for equality with the registered count. Functions taking a variable number of
  // arguments are registered with -1, and no row holds that, so such a registration would fail
  // here.
  int32_t argc;
};

const Row kWin8[] = {
    {"win8_livetile_tile_notification", 4}, {"win8_livetile_tile_clear", 0},
    {"win8_livetile_badge_notification", 1}, {"win8_livetile_badge_clear", 0},
    {"win8_livetile_queue_enable", 1}, {"win8_appbar_enable", 1},
    {"win8_appbar_add_element", 6}, {"win8_appbar_remove_element", 1},
    {"win8_share_image", 3}, {"win8_share_screenshot", 2},
    {"win8_share_file", 3}, {"win8_share_url", 3},
    {"win8_share_text", 3}, {"win8_settingscharm_add_entry", 2},
    {"win8_settingscharm_add_html_entry", 3}, {"win8_settingscharm_add_xaml_entry", 4},
    {"win8_settingscharm_set_xaml_property", 4}, {"win8_settingscharm_get_xaml_property", 3},
    {"win8_settingscharm_remove_entry", 1}, {"win8_search_enable", 1},
    {"win8_search_disable", 0}, {"win8_search_add_suggestions", 1},
    {"win8_device_touchscreen_available", 0}, {"win8_secondarytile_pin", 8},
    {"win8_secondarytile_delete", 1}, {"win8_secondarytile_badge_notification", 2},
    {"win8_livetile_notification_begin", 1}, {"win8_livetile_notification_secondary_begin", 2},
    {"win8_livetile_notification_expiry", 1}, {"win8_livetile_notification_tag", 1},
    {"win8_livetile_notification_text_add", 1}, {"win8_livetile_notification_image_add", 1},
    {"win8_livetile_notification_end", 0},
};

// Kept apart from the table above because the expected message differs, and counts can too: the
// appbar_add_element builtin takes 7 arguments here and 6 there.
const Row kUwp[] = {
    {"uwp_livetile_tile_clear", 0}, {"uwp_livetile_badge_notification", 1},
    {"uwp_livetile_badge_clear", 0}, {"uwp_livetile_queue_enable", 1},
    {"uwp_secondarytile_pin", 8}, {"uwp_secondarytile_delete", 1},
    {"uwp_secondarytile_badge_notification", 2}, {"uwp_secondarytile_tile_clear", 1},
    {"uwp_secondarytile_badge_clear", 1}, {"uwp_livetile_notification_begin", 1},
    {"uwp_livetile_notification_secondary_begin", 2}, {"uwp_livetile_notification_expiry", 1},
    {"uwp_livetile_notification_tag", 1}, {"uwp_livetile_notification_text_add", 1},
    {"uwp_livetile_notification_image_add", 1}, {"uwp_livetile_notification_end", 0},
    {"uwp_livetile_notification_template_add", 1}, {"uwp_appbar_enable", 1},
    {"uwp_appbar_add_element", 7}, {"uwp_appbar_remove_element", 1},
    {"uwp_device_touchscreen_available", 0},
};

TEST(OtherPlatformBuiltins, EachNameSaysItsServiceIsMissingAndReturnsZero) {
  SetUpBuiltins();
  // Pairs a table with the one message all its rows must print. The tables differ in length and
  // decay to pointers here, so the count travels along.
  struct Family {
    const Row* rows;
    size_t count;
    const char* text;
  };
  const Family families[] = {
      {kWin8, std::size(kWin8), "Windows8 functionality not supported\n"},
      {kUwp, std::size(kUwp), "Windows UWP functionality not supported\n"},
  };
  for (const Family& family : families) {
    for (size_t i = 0; i < family.count; ++i) {
      const Row& row = family.rows[i];
      const int32_t index = Function_FindBuiltin(row.name);
      // Stops the whole test at a missing name, since a negative index must not reach the entry
      // lookup below. The EXPECT checks let the remaining rows run.
      ASSERT_GE(index, 0) << row.name;
      EXPECT_EQ(Function_GetEntry(index)->argc, row.argc) << row.name;
      // Said on every call, not once: each call is a service the game did not get.
      for (int call = 0; call < 2; ++call) {
        // A fresh capture for each call: a message printed only the first time would leave the
        // second capture without it and fail.
        CaptureConsole console;
        // The same two arguments go to every builtin whatever its count, so a row with 0 and a row
        // with 8 are called alike.
        Held result = Call(row.name, {Real(1), Str("x")});
        // Equality, not a search: extra output or a lost newline fails too.
        EXPECT_EQ(console.text, family.text) << row.name;
        // The kind is checked beside the number, so an undefined or string result fails whatever
        // its real field reads.
        EXPECT_EQ(RValue_Kind(result.get()), uint32_t(VALUE_REAL)) << row.name;
        EXPECT_EQ(result.v.real, 0) << row.name;
      }
    }
  }
}

}  // namespace
