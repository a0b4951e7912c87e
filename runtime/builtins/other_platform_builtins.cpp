/*
 * Answers the win8_* and uwp_* script functions with two bodies that do no platform work: each
 * writes its family's message to the console and sets the result to 0. Two constant tables tie
 * every script name to its family's body and to an argument count. The two group functions wrap
 * these tables, and the registration function at the end hands both groups over under one family
 * name. The file keeps no state of its own, but g_Console must exist before one of these functions
 * is called.
 */
#include "runtime/builtins/other_platform_builtins.h"

#include "runtime/builtins/builtin_families.h"
#include "runtime/platform/console.h"

namespace {

// Every call says so: a game that calls one of these wants to know it did nothing.
void F_Win8NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // There is no once-only flag here, so a script that calls one of these in every step writes the
  // line every step. The arguments are never read, which lets rows with 0 to 8 arguments share
  // this body.
  g_Console->Output("Windows8 functionality not supported\n");
  RValue_SetReal(&result, 0.0);
}

// Same contract as the Windows 8 body, with its own text so that the console shows which family
// was called. The result is a real 0, so uwp_device_touchscreen_available, for example, answers 0.
void F_UwpNotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
  g_Console->Output("Windows UWP functionality not supported\n");
  RValue_SetReal(&result, 0.0);
}

// A further name needs only a row here, since the body does not depend on the argument count.
const BuiltinRow kWin8Rows[] = {
    {"win8_livetile_tile_notification", F_Win8NotSupported, 4},
    {"win8_livetile_tile_clear", F_Win8NotSupported, 0},
    {"win8_livetile_badge_notification", F_Win8NotSupported, 1},
    {"win8_livetile_badge_clear", F_Win8NotSupported, 0},
    {"win8_livetile_queue_enable", F_Win8NotSupported, 1},
    {"win8_appbar_enable", F_Win8NotSupported, 1},
    {"win8_appbar_add_element", F_Win8NotSupported, 6},
    {"win8_appbar_remove_element", F_Win8NotSupported, 1},
    {"win8_share_image", F_Win8NotSupported, 3},
    {"win8_share_screenshot", F_Win8NotSupported, 2},
    {"win8_share_file", F_Win8NotSupported, 3},
    {"win8_share_url", F_Win8NotSupported, 3},
    {"win8_share_text", F_Win8NotSupported, 3},
    {"win8_settingscharm_add_entry", F_Win8NotSupported, 2},
    {"win8_settingscharm_add_html_entry", F_Win8NotSupported, 3},
    {"win8_settingscharm_add_xaml_entry", F_Win8NotSupported, 4},
    {"win8_settingscharm_set_xaml_property", F_Win8NotSupported, 4},
    {"win8_settingscharm_get_xaml_property", F_Win8NotSupported, 3},
    {"win8_settingscharm_remove_entry", F_Win8NotSupported, 1},
    {"win8_search_enable", F_Win8NotSupported, 1},
    {"win8_search_disable", F_Win8NotSupported, 0},
    {"win8_search_add_suggestions", F_Win8NotSupported, 1},
    {"win8_device_touchscreen_available", F_Win8NotSupported, 0},
    {"win8_secondarytile_pin", F_Win8NotSupported, 8},
    {"win8_secondarytile_delete", F_Win8NotSupported, 1},
    {"win8_secondarytile_badge_notification", F_Win8NotSupported, 2},
    {"win8_livetile_notification_begin", F_Win8NotSupported, 1},
    {"win8_livetile_notification_secondary_begin", F_Win8NotSupported, 2},
    {"win8_livetile_notification_expiry", F_Win8NotSupported, 1},
    {"win8_livetile_notification_tag", F_Win8NotSupported, 1},
    {"win8_livetile_notification_text_add", F_Win8NotSupported, 1},
    {"win8_livetile_notification_image_add", F_Win8NotSupported, 1},
    {"win8_livetile_notification_end", F_Win8NotSupported, 0},
};

// Not a copy of the win8 table under another prefix: uwp_appbar_add_element takes 7 arguments
// where the win8 one takes 6, and uwp_livetile_notification_template_add has no win8 row.
const BuiltinRow kUwpRows[] = {
    {"uwp_livetile_tile_clear", F_UwpNotSupported, 0},
    {"uwp_livetile_badge_notification", F_UwpNotSupported, 1},
    {"uwp_livetile_badge_clear", F_UwpNotSupported, 0},
    {"uwp_livetile_queue_enable", F_UwpNotSupported, 1},
    {"uwp_secondarytile_pin", F_UwpNotSupported, 8},
    {"uwp_secondarytile_delete", F_UwpNotSupported, 1},
    {"uwp_secondarytile_badge_notification", F_UwpNotSupported, 2},
    {"uwp_secondarytile_tile_clear", F_UwpNotSupported, 1},
    {"uwp_secondarytile_badge_clear", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_begin", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_secondary_begin", F_UwpNotSupported, 2},
    {"uwp_livetile_notification_expiry", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_tag", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_text_add", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_image_add", F_UwpNotSupported, 1},
    {"uwp_livetile_notification_end", F_UwpNotSupported, 0},
    {"uwp_livetile_notification_template_add", F_UwpNotSupported, 1},
    {"uwp_appbar_enable", F_UwpNotSupported, 1},
    {"uwp_appbar_add_element", F_UwpNotSupported, 7},
    {"uwp_appbar_remove_element", F_UwpNotSupported, 1},
    {"uwp_device_touchscreen_available", F_UwpNotSupported, 0},
};

}  // namespace

// The tables have static storage, so their rows stay in place for the whole run.
BuiltinGroup OtherPlatform_Win8Builtins() { return BuiltinGroup_Of(kWin8Rows); }
BuiltinGroup OtherPlatform_UwpBuiltins() { return BuiltinGroup_Of(kUwpRows); }

// The win8 group goes first, which is the registration order the header promises.
void Platform_RegisterOtherPlatformBuiltins() {
  const BuiltinGroup groups[] = {OtherPlatform_Win8Builtins(), OtherPlatform_UwpBuiltins()};
  Builtin_RegisterFamily("OtherPlatform", groups);
}
