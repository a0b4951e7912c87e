// The rows of the "Orvo.." family in registration order.
#include "runtime/io/builtins/orvo_functions.h"

#include "runtime/input/builtins/input_device_builtins.h"
#include "runtime/input/builtins/interaction_builtins.h"
#include "runtime/io/gui_display.h"
#include "runtime/io/builtins/hash_builtins.h"
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/io/builtins/other_platform_services.h"
#include "runtime/script/function_registry.h"

namespace {

const BuiltinFunction kOrvoFunctions[] = {
    {"device_mouse_check_button", F_DeviceMouseCheckButton, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseCheckButtonPressed, 2},
    {"device_mouse_check_button_released", F_DeviceMouseCheckButtonReleased, 2},
    {"device_mouse_x", F_DeviceMouseX, 1},
    {"device_mouse_y", F_DeviceMouseY, 1},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    {"cloud_file_save", F_CloudFileSave, 2},
    {"cloud_string_save", F_CloudStringSave, 2},
    {"cloud_synchronise", F_CloudSynchronise, 0},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"url_open", F_UrlOpen, 1},
    {"url_open_ext", F_UrlOpenExt, 2},
    {"url_open_full", F_UrlOpenExt, 3},
    {"shop_leave_rating", F_ShopLeaveRating, 4},
    {"get_timer", F_GetTimer, 0},
    {"device_get_tilt_x", F_RealZero, 0},
    {"device_get_tilt_y", F_RealZero, 0},
    {"device_get_tilt_z", F_RealZero, 0},
    {"os_get_info", F_OsGetInfo, 0},
    {"os_get_config", F_OsGetConfig, 0},
    {"os_get_language", F_OsGetLanguage, 0},
    {"os_get_region", F_OsGetRegion, 0},
    {"os_request_permission", F_RealZero, 1},
    {"os_check_permission", F_RealZero, 1},
    {"os_is_paused", F_OsIsPaused, 0},
    {"window_has_focus", F_RealOne, 0},
    {"code_is_compiled", F_RealOne, 0},
    {"device_is_keypad_open", F_RealZero, 0},
    {"Orvo_IsKeypadOpen", F_RealZero, 0},
    {"display_get_dpi_x", F_DisplayGetDpiX, 0},
    {"display_get_dpi_y", F_DisplayGetDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
    {"display_set_gui_maximize", F_DisplaySetGuiMaximise, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"device_mouse_raw_x", F_DeviceMouseRawX, 1},
    {"device_mouse_raw_y", F_DeviceMouseRawY, 1},
    {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
    {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
    {"os_is_network_connected", F_OsIsNetworkConnected, -1},
    {"os_powersave_enable", F_LeaveResult, 1},
    {"os_lock_orientation", F_OsLockOrientation, 1},
    {"os_set_orientation_lock", F_OsLockOrientation, 2},
    {"debug_input_record", F_DebugInputRecord, 1},
    {"debug_input_save", F_DebugInputSave, 1},
    {"debug_input_playback", F_DebugInputPlayback, 1},
    {"kwl_release_mode", F_KwlReleaseMode, 1},
    {"application_surface_draw_enable", F_ApplicationSurfaceDrawEnable, 1},
    {"application_surface_is_draw_enabled", F_ApplicationSurfaceIsDrawEnabled, 0},
    {"application_surface_enable", F_ApplicationSurfaceEnable, 1},
    {"application_surface_is_enabled", F_ApplicationSurfaceIsEnabled, 0},
    {"application_get_position", F_ApplicationGetPosition, 0},
    {"extension_stubfunc_string", F_ExtensionStubfuncString, 0},
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
};

}  // namespace

void OrvoFunctions_Init() {
  for (const BuiltinFunction& row : kOrvoFunctions) Function_Add(row.name, row.function, row.argc, false);
  OtherPlatformServices_Init();
}

void OrvoFunctions_Startup() {}
void OrvoFunctions_Shutdown() {}
