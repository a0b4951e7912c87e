// Names of the builtins whose families are not built yet, by registrar. Each is
// registered as a stub so that game data naming it resolves; the family's own
// registrar replaces its list when the family lands. Lists end with null.
#include "runtime/builtins/builtin_family_stubs.h"

const char* const kStubNamesGame[] = {
    nullptr,
};

const char* const kStubNamesMath[] = {
    "is_layer", "is_cheating",
    nullptr,
};

// After the text rows.
const char* const kStubNamesGraphics[] = {
    "texture_global_scale", "texture_get_uvs",
    "draw_clock",
    "draw_skeleton", "draw_skeleton_instance", "draw_skeleton_collision",
    nullptr,
};

// The resource family, group by group: what its registrar places between the
// groups that are built.
const char* const kStubNamesResourceRoomInfo[] = {
    "room_get_info", nullptr,
};

const char* const kStubNamesResourceSequence[] = {
    "animcurve_get", "animcurve_get_channel", "animcurve_get_channel_index", "animcurve_channel_evaluate",
    "animcurve_create", "animcurve_destroy", "animcurve_exists", "animcurve_channel_new", "animcurve_point_new",
    "sequence_create", "sequence_destroy", "sequence_get", "sequence_exists", "sequence_track_new",
    "sequence_keyframe_new", "sequence_keyframedata_new", "sequence_get_objects",
    "sequence_instance_override_object", "sequence_instance_exists", nullptr,
};

const char* const kStubNamesMatrix[] = {
    // After the matrix and GPU-state rows.
    "draw_set_lighting", "draw_get_lighting", "draw_light_define_ambient", "draw_light_get_ambient",
    "draw_light_define_direction", "draw_light_define_point", "draw_light_enable", "draw_light_get", nullptr,
};

const char* const kStubNamesParticle[] = {
    "part_type_create", "part_type_destroy", "part_type_exists", "part_type_clear", "part_type_shape",
    "part_type_sprite", "part_type_subimage", "part_type_size", "part_type_size_x", "part_type_size_y",
    "part_type_scale", "part_type_life", "part_type_step", "part_type_death", "part_type_speed",
    "part_type_direction", "part_type_orientation", "part_type_gravity", "part_type_color_mix",
    "part_type_color_rgb", "part_type_color_hsv", "part_type_color1", "part_type_color2", "part_type_color3",
    "part_type_alpha1", "part_type_alpha2", "part_type_alpha3", "part_type_blend", "effect_create_below",
    "effect_create_above", "effect_create_layer", "effect_create_depth", "effect_clear", "part_system_drawit",
    "part_system_create", "part_system_create_layer", "part_system_update", "part_type_colour_mix",
    "part_type_colour_rgb", "part_type_colour_hsv", "part_type_colour1", "part_type_colour2",
    "part_type_colour3", "part_system_destroy", "part_system_exists", "part_system_clear",
    "part_system_draw_order", "part_system_depth", "part_system_color", "part_system_colour",
    "part_system_position", "part_system_angle", "part_system_automatic_update", "part_system_automatic_draw",
    "part_system_get_layer", "part_system_layer", "part_system_global_space", "part_system_get_info",
    "part_particles_create", "part_particles_create_color", "part_particles_create_colour",
    "part_particles_burst", "part_particles_clear", "part_particles_count", "part_emitter_create",
    "part_emitter_destroy", "part_emitter_destroy_all", "part_emitter_enable", "part_emitter_exists",
    "part_emitter_clear", "part_emitter_region", "part_emitter_burst", "part_emitter_stream",
    "part_emitter_delay", "part_emitter_interval", "part_emitter_relative", nullptr,
};

const char* const kStubNamesMisc[] = {
    "gesture_drag_time", "gesture_drag_distance", "gesture_tap_count",
    "particle_type", "particle_system_instance", "particle_emitter",
    "particle_system_resource", "debug_get_callstack", nullptr,
};

const char* const kStubNamesTime[] = {
    "time_source_create", "time_source_destroy", "time_source_start", "time_source_stop", "time_source_pause",
    "time_source_resume", "time_source_reset", "time_source_reconfigure", "time_source_get_period",
    "time_source_get_reps_completed", "time_source_get_reps_remaining", "time_source_get_units",
    "time_source_get_time_remaining", "time_source_get_state", "time_source_get_parent",
    "time_source_get_children", "time_source_exists", "time_seconds_to_bpm", "time_bpm_to_seconds",
    "call_later", "call_cancel", nullptr,
};

const char* const kStubNamesPhysics[] = {
    "physics_world_create", "physics_world_gravity", "physics_world_update_speed",
    "physics_world_update_iterations", "physics_world_draw_debug", "physics_pause_enable", "physics_debug",
    "physics_fixture_bind_ext", "physics_joint_delete", "physics_raycast", "physics_test_overlap",
    "physics_remove_fixture", "physics_particle_delete_region_poly", "physics_particle_group_polygon",
    "physics_particle_group_circle", "physics_particle_group_box", "physics_particle_group_add_point",
    "physics_particle_get_data_particle", "physics_fixture_bind", "physics_joint_distance_create", nullptr,
};

// The names the game data gives after the buffer family's own builtins.
const char* const kStubNamesBuffer[] = {
    "buffer_read_s", "buffer_seek_start", "buffer_seek_end", "buffer_seek_relative", "buffer_text", nullptr,
};

const char* const kStubNamesLayer[] = {
    "layer_tile_change", "layer_tile_xscale", "layer_tile_yscale", "layer_tile_blend", "layer_tile_alpha",
    "layer_tile_x", "layer_tile_y", "layer_tile_visible", "layer_tile_region", "layer_sequence_x",
    "layer_sequence_y", "layer_sequence_angle", "layer_sequence_xscale", "layer_sequence_yscale",
    "layer_sequence_alpha", "layer_sequence_blend", "layer_particle_xscale", "layer_particle_yscale",
    "layer_particle_angle", "layer_particle_blend", "layer_particle_alpha", "layer_particle_x",
    "layer_particle_y", "layer_text_y", "layer_sprite_x", "layer_sprite_destroy",
    "layer_instance_get_instance", "layer_sprite_get_y", "layer_particle_get_y", "layer_text_get_wrapmode",
    "layer_sprite_y", "layer_text_yscale", "layer_text_get_y", "layer_tile_get_visible", "layer_text_create",
    "layer_text_font", nullptr,
};

const char* const kStubNamesRollback[] = {
    "rollback_use_manual_start", "rollback_use_late_join", "rollback_chat", "rollback_use_player_prefs",
    "rollback_set_player_prefs", "rollback_get_player_prefs", "rollback_define_player",
    "rollback_define_input", "rollback_define_mock_input", "rollback_define_input_frame_delay",
    "rollback_define_extra_network_latency", "rollback_create_game", "rollback_join_game",
    "rollback_start_game", "rollback_leave_game", "rollback_get_input", "rollback_get_info",
    "rollback_use_random_input", "rollback_display_events", "rollback_sync_on_frame", "rollback_api_server",
    "rollback_event_id", "rollback_event_param", nullptr,
};

const char* const kStubNamesWallpaper[] = {
    "wallpaper_set_config", "wallpaper_set_subscriptions",
    nullptr,
};

