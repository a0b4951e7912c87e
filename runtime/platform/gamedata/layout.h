// Byte layout of the game data file ("assets/game.unx"): chunk tags, record sizes,
// field offsets, flag bits and version numbers. The runtime's chunk readers and the
// data-file builder (tools/builder) both use these constants, so the writer and the
// readers cannot drift apart. Plain constants only: no code, no runtime types.
//
// Conventions of the whole file: little-endian integers; every offset inside a chunk
// is a u32 counted from the first byte of the file, 0 meaning none; a text offset
// points at the first character of a NUL-terminated text. A "list" is a u32 offset to
// {u32 count, count x u32 offsets}.
//
// Choices the writer makes where the readers leave the layout open are marked
// "Writer choice" below; readers must accept them.
#pragma once

#include <cstdint>

namespace gamedata {

// Tag of a chunk: its four ASCII characters read as a little-endian u32.
constexpr uint32_t MakeTag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
         uint32_t(uint8_t(d)) << 24;
}

// ---------------------------------------------------------------------------------
// Container
// ---------------------------------------------------------------------------------
constexpr uint32_t TAG_FORM = MakeTag('F', 'O', 'R', 'M');
constexpr uint32_t FORM_HEADER_SIZE = 8;   // tag, u32 length L; file size must be L + 8
constexpr uint32_t CHUNK_HEADER_SIZE = 8;  // tag, u32 length N, then N bytes

constexpr uint32_t TAG_GEN8 = MakeTag('G', 'E', 'N', '8');
constexpr uint32_t TAG_GEN7 = MakeTag('G', 'E', 'N', '7');  // pre-scan only; unknown to the dispatcher
constexpr uint32_t TAG_GENL = MakeTag('G', 'E', 'N', 'L');  // pre-scan only; unknown to the dispatcher
constexpr uint32_t TAG_OPTN = MakeTag('O', 'P', 'T', 'N');
constexpr uint32_t TAG_LANG = MakeTag('L', 'A', 'N', 'G');
constexpr uint32_t TAG_EXTN = MakeTag('E', 'X', 'T', 'N');
constexpr uint32_t TAG_SOND = MakeTag('S', 'O', 'N', 'D');
constexpr uint32_t TAG_AGRP = MakeTag('A', 'G', 'R', 'P');
constexpr uint32_t TAG_SPRT = MakeTag('S', 'P', 'R', 'T');
constexpr uint32_t TAG_BGND = MakeTag('B', 'G', 'N', 'D');
constexpr uint32_t TAG_PATH = MakeTag('P', 'A', 'T', 'H');
constexpr uint32_t TAG_SCPT = MakeTag('S', 'C', 'P', 'T');
constexpr uint32_t TAG_GLOB = MakeTag('G', 'L', 'O', 'B');
constexpr uint32_t TAG_GMEN = MakeTag('G', 'M', 'E', 'N');
constexpr uint32_t TAG_SHDR = MakeTag('S', 'H', 'D', 'R');
constexpr uint32_t TAG_FONT = MakeTag('F', 'O', 'N', 'T');
constexpr uint32_t TAG_TMLN = MakeTag('T', 'M', 'L', 'N');
constexpr uint32_t TAG_OBJT = MakeTag('O', 'B', 'J', 'T');
constexpr uint32_t TAG_FEDS = MakeTag('F', 'E', 'D', 'S');
constexpr uint32_t TAG_ACRV = MakeTag('A', 'C', 'R', 'V');
constexpr uint32_t TAG_SEQN = MakeTag('S', 'E', 'Q', 'N');
constexpr uint32_t TAG_TAGS = MakeTag('T', 'A', 'G', 'S');
constexpr uint32_t TAG_ROOM = MakeTag('R', 'O', 'O', 'M');
constexpr uint32_t TAG_DAFL = MakeTag('D', 'A', 'F', 'L');
constexpr uint32_t TAG_EMBI = MakeTag('E', 'M', 'B', 'I');
constexpr uint32_t TAG_TPAG = MakeTag('T', 'P', 'A', 'G');
constexpr uint32_t TAG_TGIN = MakeTag('T', 'G', 'I', 'N');
constexpr uint32_t TAG_CODE = MakeTag('C', 'O', 'D', 'E');
constexpr uint32_t TAG_VARI = MakeTag('V', 'A', 'R', 'I');
constexpr uint32_t TAG_FUNC = MakeTag('F', 'U', 'N', 'C');
constexpr uint32_t TAG_FEAT = MakeTag('F', 'E', 'A', 'T');
constexpr uint32_t TAG_STRG = MakeTag('S', 'T', 'R', 'G');
constexpr uint32_t TAG_TXTR = MakeTag('T', 'X', 'T', 'R');
constexpr uint32_t TAG_AUDO = MakeTag('A', 'U', 'D', 'O');
constexpr uint32_t TAG_PSYS = MakeTag('P', 'S', 'Y', 'S');
constexpr uint32_t TAG_PSEM = MakeTag('P', 'S', 'E', 'M');
constexpr uint32_t TAG_UILR = MakeTag('U', 'I', 'L', 'R');
constexpr uint32_t TAG_NINE = MakeTag('N', 'I', 'N', 'E');
constexpr uint32_t TAG_HELP = MakeTag('H', 'E', 'L', 'P');
constexpr uint32_t TAG_RASP = MakeTag('R', 'A', 'S', 'P');
constexpr uint32_t TAG_PSPS = MakeTag('P', 'S', 'P', 'S');
constexpr uint32_t TAG_STAT = MakeTag('S', 'T', 'A', 'T');

// Writer choice: the fixed chunk order of every file the builder writes. The readers
// need TPAG and TGIN before TXTR (TXTR patches both) and SOND before AGRP and AUDO;
// the rest is one fixed order so files are reproducible. GEN7/GENL are never
// written; PATH, GMEN and TMLN only when there are paths, game-end code or time lines.
constexpr uint32_t WRITE_ORDER[] = {
    TAG_GEN8, TAG_OPTN, TAG_EXTN, TAG_SOND, TAG_AGRP, TAG_SPRT, TAG_BGND, TAG_PATH, TAG_SCPT,
    TAG_GLOB, TAG_GMEN, TAG_SHDR, TAG_FONT, TAG_TMLN, TAG_OBJT, TAG_ROOM, TAG_EMBI, TAG_TPAG,
    TAG_TGIN, TAG_CODE, TAG_VARI, TAG_FUNC, TAG_STRG, TAG_TXTR, TAG_AUDO,
};

// Writer choice: records, lists and chunk bodies start on 4-byte boundaries; chunk
// lengths are padded to a multiple of 4 (the padding is zero and lies inside the
// chunk, so the next chunk is still at +N+8).
constexpr uint32_t RECORD_ALIGN = 4;

// ---------------------------------------------------------------------------------
// Format version (GEN8 byte 1): selects the record forms every reader takes.
// ---------------------------------------------------------------------------------
constexpr uint8_t FORMAT_VERSION = 17;              // what the builder writes
constexpr uint8_t VERSION_NEW_CODE_FORMS = 15;      // > 14: new CODE/VARI/FUNC forms
constexpr uint8_t VERSION_GEN8_SPEED = 14;          // >= 14: debugger port, game speed
constexpr uint8_t VERSION_FONT_NEWER = 17;          // > 16: newer FONT record
constexpr uint8_t VERSION_OBJT_PHYSICS_FULL = 9;    // >= 9: friction, awake, kinematic
constexpr uint8_t VERSION_PHYSICS = 6;              // >= 6: object and room physics fields
constexpr uint8_t VERSION_OPTION_FLAGS = 12;        // >= 12: header option flags word
constexpr uint8_t VERSION_WINDOW = 8;               // >= 8: window size and flags
constexpr uint8_t VERSION_DISPLAY_NAME = 10;        // >= 10: display name

// ---------------------------------------------------------------------------------
// GEN8: game header
// ---------------------------------------------------------------------------------
constexpr uint32_t GEN8_FLAGS = 0;            // u8; bit 0 = build without debugging
constexpr uint8_t GEN8_FLAG_NO_DEBUG = 0x1;
constexpr uint32_t GEN8_VERSION = 1;          // u8
constexpr uint32_t GEN8_CONFIG_NAME = 8;      // text ("Default" when 0)
constexpr uint32_t GEN8_ID_COUNTER = 12;      // u32 highest instance id used by rooms
constexpr uint32_t GEN8_SECOND_COUNTER = 16;  // u32
constexpr uint32_t GEN8_GAME_ID = 20;         // u32
constexpr uint32_t GEN8_PROJECT_NAME = 40;    // text
constexpr uint32_t GEN8_WINDOW_WIDTH = 60;    // u32
constexpr uint32_t GEN8_WINDOW_HEIGHT = 64;   // u32
constexpr uint32_t GEN8_WINDOW_FLAGS = 68;    // u32
constexpr uint32_t GEN8_DISPLAY_NAME = 100;   // text
constexpr uint32_t GEN8_OPTION_FLAGS = 112;   // u64
constexpr uint32_t GEN8_DEBUGGER_PORT = 124;  // u32
constexpr uint32_t GEN8_ROOM_COUNT = 128;     // u32 n, then n u32 room indices (v >= 14)
constexpr uint32_t GEN8_FIXED_SIZE = 128;
// After the room indices: u64, four u64 (unread, zero), then f32 frames per second.
constexpr uint32_t GEN8_AFTER_ROOMS_UNREAD = 40;
constexpr uint32_t Gen8FpsOffset(uint32_t roomCount) { return GEN8_ROOM_COUNT + 44 + 4 * roomCount; }
constexpr uint32_t Gen8Size(uint32_t roomCount) { return Gen8FpsOffset(roomCount) + 4; }
// Offset of the room count for older header versions (read-side only).
constexpr uint32_t Gen8RoomCountOffset(uint8_t v) {
  return v <= 7 ? 44 : v <= 9 ? 100 : v == 10 ? 104 : v == 11 ? 112 : v == 12 ? 120 : v == 13 ? 124 : 128;
}

constexpr uint32_t WINDOW_FULLSCREEN = 0x1;
constexpr uint32_t WINDOW_SWAP_INTERVAL = 0x2;
constexpr uint32_t WINDOW_RESIZABLE = 0x40;
constexpr uint32_t WINDOW_F11_TOGGLES = 0x80;
constexpr uint32_t WINDOW_STORE = 0x1000;
constexpr uint32_t WINDOW_EXTENSIONS = 0x10000;

// ---------------------------------------------------------------------------------
// OPTN: options
// ---------------------------------------------------------------------------------
constexpr uint32_t OPTN_MARKER = 0;              // i32, 0x80000000 for this form
constexpr uint32_t OPTN_MARKER_VALUE = 0x80000000u;
constexpr uint32_t OPTN_VERSION = 4;             // u32, must be 2
constexpr uint32_t OPTN_VERSION_VALUE = 2;
constexpr uint32_t OPTN_BITS = 8;                // u64 option bits
constexpr uint32_t OPTN_WINDOW_COLOUR = 20;      // u32
constexpr uint32_t OPTN_CONSTANT_COUNT = 60;     // u32 c
constexpr uint32_t OPTN_CONSTANTS = 64;          // c x {text name, text value}
constexpr uint32_t OPTN_FIXED_SIZE = 64;

constexpr int OPTION_SHOW_CURSOR = 4;
constexpr int OPTION_BIT9 = 9;
constexpr int OPTION_SHOW_ERRORS = 21;
constexpr int OPTION_INCLUSIVE_COLLISION = 27;
constexpr int OPTION_SAVE_PATHS_AS_GIVEN = 28;
constexpr int OPTION_ARRAYS_COPY_ON_WRITE = 29;
// Writer choice: without explicit option bits the builder writes the bits the
// runtime's option reset sets (show cursor, bit 9), show errors and arrays copy
// on write (on in this game, and the language's state before any options are
// read), and its window colour, so an options chunk with nothing chosen changes
// nothing.
constexpr uint64_t OPTION_DEFAULT_BITS = (1ull << OPTION_SHOW_CURSOR) | (1ull << OPTION_BIT9) |
                                         (1ull << OPTION_SHOW_ERRORS) | (1ull << OPTION_ARRAYS_COPY_ON_WRITE);
constexpr uint32_t OPTION_DEFAULT_WINDOW_COLOUR = 0xFFFFFF;

// ---------------------------------------------------------------------------------
// EXTN: native extension packages (read by the pre-scan only)
// ---------------------------------------------------------------------------------
constexpr uint32_t EXTN_PACKAGE_SIZE = 24;  // identifier, name, version, fourth text, file list, option list
constexpr uint32_t EXTN_PACKAGE_IDENTIFIER = 0;
constexpr uint32_t EXTN_PACKAGE_NAME = 4;
constexpr uint32_t EXTN_PACKAGE_VERSION = 8;
constexpr uint32_t EXTN_PACKAGE_FOURTH = 12;
constexpr uint32_t EXTN_PACKAGE_FILES = 16;    // list (never 0)
constexpr uint32_t EXTN_PACKAGE_OPTIONS = 20;  // list (never 0)
constexpr uint32_t EXTN_FILE_NAME = 0;
constexpr uint32_t EXTN_FILE_FINAL = 4;
constexpr uint32_t EXTN_FILE_INIT = 8;
constexpr uint32_t EXTN_FILE_KIND = 12;
constexpr uint32_t EXTN_FILE_FUNCTION_COUNT = 16;  // then count x offset of function records
constexpr uint32_t EXTN_FILE_FIXED_SIZE = 20;
constexpr uint32_t EXTN_FUNCTION_NAME = 0;
constexpr uint32_t EXTN_FUNCTION_ID = 4;
constexpr uint32_t EXTN_FUNCTION_CALL_KIND = 8;
constexpr uint32_t EXTN_FUNCTION_RESULT_KIND = 12;
constexpr uint32_t EXTN_FUNCTION_EXTERNAL_NAME = 16;
constexpr uint32_t EXTN_FUNCTION_ARG_COUNT = 20;  // then count x u32 argument kinds
constexpr uint32_t EXTN_FUNCTION_FIXED_SIZE = 24;
constexpr uint32_t EXTN_MAX_STORED_ARGS = 16;
constexpr uint32_t EXTN_OPTION_SIZE = 12;  // name, base64 value text, kind
constexpr int EXTN_KIND_STRING = 1;
constexpr int EXTN_KIND_REAL = 2;
constexpr int EXTN_CALL_KIND_CDECL = 12;
constexpr int EXTN_FILE_KIND_NATIVE = 1;
constexpr int EXTN_FILE_KIND_NOT_CALLED = 5;
constexpr int EXTN_OPTION_BOOL = 0;
constexpr int EXTN_OPTION_REAL = 1;
constexpr int EXTN_OPTION_STRING = 2;
constexpr int EXTN_FIRST_FUNCTION_ID = 1;  // function index 500000 itself is invalid
constexpr const char* EXTN_MAKER_IDENTIFIER = "Orvolith";  // such a package gets no libraries

// ---------------------------------------------------------------------------------
// SCPT, GLOB, CODE, VARI, FUNC, STRG: code and names
// ---------------------------------------------------------------------------------
constexpr uint32_t SCPT_RECORD_SIZE = 8;  // text name, u32 code index
constexpr uint32_t SCPT_NAME = 0;
constexpr uint32_t SCPT_CODE_INDEX = 4;
constexpr uint32_t SCPT_CONSTRUCTOR_BIT = 0x80000000u;

// GLOB body: u32 count, count x u32 code indices, run in that order.

// CODE entry (format version > 14). Writer choice: a row without bytecode gets
// the names-only form (length 0, no locals, no arguments, bytecode position 0,
// start offset 0); a row with bytecode gets its own block, placed after the
// entries in the same chunk (4-byte aligned), start offset 0.
constexpr uint32_t CODE_ENTRY_SIZE = 20;
constexpr uint32_t CODE_NAME = 0;
constexpr uint32_t CODE_LENGTH = 4;
constexpr uint32_t CODE_LOCALS = 8;        // u16
constexpr uint32_t CODE_ARGS_FLAGS = 10;   // u16: low 13 bits argument count, top 3 flag bits
constexpr uint32_t CODE_BYTECODE_REL = 12; // s32, relative to this field
constexpr uint32_t CODE_START_OFFSET = 16;

// VARI (format version > 14): header {global count, instance count, most locals},
// then 20-byte entries {text name, i32, i32, u32 occurrences, u32 first occurrence}.
// A chunk of 31 bytes or less means no variables. Writer choice: global count =
// instance count = number of entries, most locals 0, both i32 fields 0; the
// declared variables first, then the names bytecode uses in order of first use,
// each bytecode name's operand words chained in file order (the first
// occurrence given 4 bytes before its word, bits 28-31 of each word its
// reference flags, bits 27-0 the distance to the next; the last 0).
constexpr uint32_t VARI_HEADER_SIZE = 12;
constexpr uint32_t VARI_ENTRY_SIZE = 20;
constexpr uint32_t VARI_MIN_SIZE = 32;
// FUNC (format version > 14): u32 count, then 12-byte entries {text name, u32
// occurrences, u32 first occurrence}. Writer choice: the declared functions, then
// the names bytecode calls, each chained like VARI's (whole words, first
// occurrence at its word).
constexpr uint32_t FUNC_ENTRY_SIZE = 12;

// STRG: u32 count, count x offset of entries {u32 length, text, NUL}. A STRG table
// offset points at the length; every other text reference points at the text, 4
// bytes further. Writer choice: every text of the file lives in the STRG chunk
// (deduplicated); strings given an explicit index come first in the table, then
// every other text in the order of first use.
constexpr uint32_t STRG_TEXT_OFFSET = 4;

// ---------------------------------------------------------------------------------
// OBJT: objects and their events
// ---------------------------------------------------------------------------------
constexpr uint32_t OBJT_NAME = 0;
constexpr uint32_t OBJT_SPRITE = 4;
constexpr uint32_t OBJT_VISIBLE = 8;
constexpr uint32_t OBJT_MANAGED = 12;
constexpr uint32_t OBJT_SOLID = 16;
constexpr uint32_t OBJT_DEPTH = 20;
constexpr uint32_t OBJT_PERSISTENT = 24;
constexpr uint32_t OBJT_PARENT = 28;
constexpr uint32_t OBJT_MASK = 32;
constexpr uint32_t OBJT_USES_PHYSICS = 36;
constexpr uint32_t OBJT_SENSOR = 40;
constexpr uint32_t OBJT_SHAPE = 44;
constexpr uint32_t OBJT_DENSITY = 48;
constexpr uint32_t OBJT_RESTITUTION = 52;
constexpr uint32_t OBJT_GROUP = 56;
constexpr uint32_t OBJT_LINEAR_DAMPING = 60;
constexpr uint32_t OBJT_ANGULAR_DAMPING = 64;
constexpr uint32_t OBJT_VERTEX_COUNT = 68;
constexpr uint32_t OBJT_FRICTION = 72;
constexpr uint32_t OBJT_AWAKE = 76;
constexpr uint32_t OBJT_KINEMATIC = 80;
constexpr uint32_t OBJT_FIXED_SIZE = 84;  // then V x (f32, f32), u32 T, T x list offset
// Writer choice: objects without physics carry shape 1 (box), density 0.5,
// restitution 0.1, damping 0.1, friction 0.2 and awake 1 (the reader's pre-physics
// defaults for the last two); uses physics 0, so nothing reads the others.
constexpr uint32_t OBJT_EVENT_TYPE_COUNT = 15;  // Writer choice: always types 0..14

// Event type list: i32 count M, M x offset of event records.
// Event record: i32 event number, then its action list {u32 count, count x offset of
// action records}. The event reader is handed the record after its event number, so
// the "second word" it reads is the first action's offset. Writer choice: exactly one
// action per event.
constexpr uint32_t EVENT_NUMBER = 0;
constexpr uint32_t EVENT_ACTION_COUNT = 4;
constexpr uint32_t EVENT_FIRST_ACTION = 8;
// Action record: 36 bytes; only the i32 code index at +32 is read. Writer choice: the
// other 32 bytes are zero.
constexpr uint32_t ACTION_RECORD_SIZE = 36;
constexpr uint32_t ACTION_CODE_INDEX = 32;

enum EventType : int32_t {
  EV_CREATE = 0,
  EV_DESTROY = 1,
  EV_ALARM = 2,
  EV_STEP = 3,
  EV_COLLISION = 4,
  EV_KEYBOARD = 5,
  EV_MOUSE = 6,
  EV_OTHER = 7,
  EV_DRAW = 8,
  EV_KEYPRESS = 9,
  EV_KEYRELEASE = 10,
  EV_CLEANUP = 12,
  EV_GESTURE = 13,
  EV_PRECREATE = 14,
};

// ---------------------------------------------------------------------------------
// ROOM: rooms, views, instances, layers, tilemaps
// ---------------------------------------------------------------------------------
constexpr uint32_t ROOM_NAME = 0;
constexpr uint32_t ROOM_CAPTION = 4;
constexpr uint32_t ROOM_WIDTH = 8;
constexpr uint32_t ROOM_HEIGHT = 12;
constexpr uint32_t ROOM_SPEED = 16;
constexpr uint32_t ROOM_PERSISTENT = 20;
constexpr uint32_t ROOM_CREATION_CODE = 32;  // i32 code index, -1 none
constexpr uint32_t ROOM_FLAGS = 36;
constexpr uint32_t ROOM_BACKGROUNDS = 40;    // list; must be empty
constexpr uint32_t ROOM_VIEWS = 44;          // list of view records, at most 8
constexpr uint32_t ROOM_INSTANCES = 48;      // list of instance entries
constexpr uint32_t ROOM_TILES = 52;          // list; must be empty
constexpr uint32_t ROOM_CREATION_ORDER = 56; // offset of {u32 count, count x i32 ids}
constexpr uint32_t ROOM_PHYSICS = 60;
constexpr uint32_t ROOM_GRAVITY_X = 80;      // f32
constexpr uint32_t ROOM_GRAVITY_Y = 84;      // f32
constexpr uint32_t ROOM_PIXELS_TO_METRES = 88;
constexpr uint32_t ROOM_LAYERS = 92;         // offset of the layer list
constexpr uint32_t ROOM_SEQUENCES = 96;      // list
constexpr uint32_t ROOM_RECORD_SIZE = 100;
constexpr uint32_t ROOM_FLAG_VIEWS_ENABLED = 0x1;
constexpr uint32_t ROOM_FLAG_VIEW_CLEAR = 0x2;
constexpr uint32_t ROOM_FLAG_NO_DISPLAY_CLEAR = 0x4;
constexpr uint32_t ROOM_VERSION_SHIFT = 16;
constexpr uint32_t ROOM_RECORD_VERSION = 4;  // what the builder writes: layers, sequences, creation order
constexpr uint32_t ROOM_MAX_VIEWS = 8;
// Writer choice: the legacy background and tile lists and the sequence list point at
// one shared empty list {u32 0} rather than 0, since their readers dereference them.
// Writer choice: instance ids of placed instances are 100000 or more (smaller values
// read as object indices where an instance is named), and GEN8's id counter is the
// highest placed id (100000 when no room places any).
constexpr int32_t FIRST_INSTANCE_ID = 100000;

constexpr uint32_t VIEW_RECORD_SIZE = 56;  // enabled, view x/y/w/h, port x/y/w/h, border x/y, speed x/y, follow
constexpr uint32_t VIEW_ENABLED = 0;
constexpr uint32_t VIEW_X = 4;
constexpr uint32_t VIEW_PORT_X = 20;
constexpr uint32_t VIEW_BORDER_X = 36;
constexpr uint32_t VIEW_SPEED_X = 44;
constexpr uint32_t VIEW_FOLLOW = 52;

constexpr uint32_t INSTANCE_ENTRY_SIZE = 48;
constexpr uint32_t INSTANCE_X = 0;
constexpr uint32_t INSTANCE_Y = 4;
constexpr uint32_t INSTANCE_OBJECT = 8;
constexpr uint32_t INSTANCE_ID = 12;
constexpr uint32_t INSTANCE_CREATION_CODE = 16;
constexpr uint32_t INSTANCE_SCALE_X = 20;
constexpr uint32_t INSTANCE_SCALE_Y = 24;
constexpr uint32_t INSTANCE_IMAGE_SPEED = 28;
constexpr uint32_t INSTANCE_FRAME = 32;
constexpr uint32_t INSTANCE_COLOUR = 36;
constexpr uint32_t INSTANCE_ANGLE = 40;
constexpr uint32_t INSTANCE_PRE_CREATION_CODE = 44;

// Layer list: i32 count, count x offset of layer records.
constexpr uint32_t LAYER_NAME = 0;
constexpr uint32_t LAYER_ID = 4;
constexpr uint32_t LAYER_KIND = 8;
constexpr uint32_t LAYER_DEPTH = 12;
constexpr uint32_t LAYER_X = 16;
constexpr uint32_t LAYER_Y = 20;
constexpr uint32_t LAYER_HSPEED = 24;
constexpr uint32_t LAYER_VSPEED = 28;
constexpr uint32_t LAYER_VISIBLE = 32;
constexpr uint32_t LAYER_EFFECT_ENABLED = 36;
constexpr uint32_t LAYER_EFFECT_TYPE = 40;
constexpr uint32_t LAYER_EFFECT_PARAM_COUNT = 44;
constexpr uint32_t LAYER_EFFECT_PARAMS = 48;  // n x 12 bytes, then the kind's data
constexpr uint32_t LAYER_EFFECT_PARAM_SIZE = 12;
constexpr uint32_t LAYER_FIXED_SIZE = 48;
enum LayerKind : int32_t {
  LAYER_BACKGROUND = 1,
  LAYER_INSTANCES = 2,
  LAYER_ASSETS = 3,
  LAYER_TILEMAP = 4,
  LAYER_PATH = 5,
  LAYER_EFFECT = 6,
};
// Background data: visible, foreground, sprite, htiled, vtiled, stretch, u32 colour,
// f32 image index, f32 image speed, i32 speed type.
constexpr uint32_t LAYER_BACKGROUND_SIZE = 40;
// Assets data: five lists (tiles, sprites, sequences, particle systems, texts).
constexpr uint32_t LAYER_ASSET_LIST_COUNT = 5;
constexpr uint32_t ASSET_TILE_SIZE = 48;
constexpr uint32_t ASSET_SPRITE_SIZE = 44;
constexpr uint32_t ASSET_SEQUENCE_SIZE = 44;
constexpr uint32_t ASSET_PARTICLE_SIZE = 36;
constexpr uint32_t ASSET_TEXT_SIZE = 80;
// Tilemap data: i32 tileset, i32 width, i32 height, then run-length packed cells.
constexpr uint32_t TILEMAP_FIXED_SIZE = 12;
constexpr uint8_t TILE_RUN_REPEAT = 0x80;   // control byte: (b & 0x7F) + 1 copies of one u32
constexpr uint32_t TILE_RUN_MAX_REPEAT = 128;
constexpr uint32_t TILE_RUN_MAX_LITERAL = 127;  // control byte: b literal u32 cells
constexpr uint32_t TILE_INDEX_MASK = 0x7FFFF;
constexpr uint32_t TILE_MIRROR = 0x10000000;
constexpr uint32_t TILE_FLIP = 0x20000000;
constexpr uint32_t TILE_ROTATE = 0x40000000;

// ---------------------------------------------------------------------------------
// SPRT: sprites and collision masks
// ---------------------------------------------------------------------------------
constexpr uint32_t SPRT_NAME = 0;
constexpr uint32_t SPRT_WIDTH = 4;
constexpr uint32_t SPRT_HEIGHT = 8;
constexpr uint32_t SPRT_BBOX_LEFT = 12;
constexpr uint32_t SPRT_BBOX_RIGHT = 16;
constexpr uint32_t SPRT_BBOX_BOTTOM = 20;
constexpr uint32_t SPRT_BBOX_TOP = 24;
constexpr uint32_t SPRT_TRANSPARENT = 28;
constexpr uint32_t SPRT_SMOOTH = 32;
constexpr uint32_t SPRT_PRELOAD = 36;
constexpr uint32_t SPRT_BBOX_MODE = 40;
constexpr uint32_t SPRT_COLLISION_KIND = 44;
constexpr uint32_t SPRT_ORIGIN_X = 48;
constexpr uint32_t SPRT_ORIGIN_Y = 52;
constexpr uint32_t SPRT_MARKER = 56;  // -1: versioned layout
constexpr int32_t SPRT_MARKER_VERSIONED = -1;
constexpr uint32_t SPRT_RECORD_VERSION = 60;
constexpr uint32_t SPRT_KIND = 64;
constexpr uint32_t SPRT_SPEED = 68;       // f32
constexpr uint32_t SPRT_SPEED_TYPE = 72;
constexpr uint32_t SPRT_SEQUENCE = 76;    // version >= 2
constexpr uint32_t SPRT_NINE_SLICE = 80;  // version >= 3
// Writer choice: record version 1 (no sequence, no nine-slice): the bitmap payload
// {i32 F, F x TPAG offset, i32 M, M masks} starts at 76.
constexpr int32_t SPRT_WRITTEN_VERSION = 1;
// Sprites with nine-slice settings: version 3, {u32 sequence = 0, u32 nine-slice
// offset} then the payload at 84; the record {4 x i32 insets, u32 enabled,
// 5 x i32 tile modes} follows the sprite's own record.
constexpr int32_t SPRT_NINE_SLICE_VERSION = 3;
constexpr uint32_t SprtPayloadOffset(int32_t version) { return version <= 1 ? 76 : version == 2 ? 80 : 84; }
enum SpriteKind : int32_t { SPRITE_BITMAP = 0, SPRITE_VECTOR_SWF = 1, SPRITE_SKELETON = 2, SPRITE_VECTOR_SVG = 3 };
enum BBoxMode : int32_t { BBOX_AUTOMATIC = 0, BBOX_FULL_IMAGE = 1, BBOX_MANUAL = 2 };
enum CollisionKind : int32_t { COLLISION_BOX = 0, COLLISION_PRECISE = 1, COLLISION_ROTATED_BOX = 2, COLLISION_SKELETON = 3 };
// Mask: ((right - left + 1 + 7) / 8) bytes per row, (bottom - top + 1) rows, covering
// the box only; the most significant bit is the leftmost pixel. Writer choice: masks
// are stored for precise sprites only; one per frame (M = F) with separate masks, or
// one mask that is the union of every frame without; a bit is set where the frame's
// alpha is above 0. The automatic box is the union of every frame's pixels with alpha
// above 0 (0,0,0,0 when no pixel is).
constexpr uint32_t MaskRowBytes(int32_t left, int32_t right) { return uint32_t(right - left + 1 + 7) / 8; }

// ---------------------------------------------------------------------------------
// TPAG, TXTR, TGIN, EMBI: texture pages
// ---------------------------------------------------------------------------------
constexpr uint32_t TPAG_ENTRY_SIZE = 22;  // eleven i16
constexpr uint32_t TPAG_SOURCE_X = 0;
constexpr uint32_t TPAG_SOURCE_Y = 2;
constexpr uint32_t TPAG_SOURCE_W = 4;
constexpr uint32_t TPAG_SOURCE_H = 6;
constexpr uint32_t TPAG_TARGET_X = 8;
constexpr uint32_t TPAG_TARGET_Y = 10;
constexpr uint32_t TPAG_TARGET_W = 12;
constexpr uint32_t TPAG_TARGET_H = 14;
constexpr uint32_t TPAG_FRAME_W = 16;
constexpr uint32_t TPAG_FRAME_H = 18;
constexpr uint32_t TPAG_TEXTURE = 20;  // TXTR index in the file, texture id after load
// Writer choice: sprite frames are cropped to their pixels with alpha above 0 (target
// offset = crop position, a frame with no such pixel gets a 1 x 1 entry at 0,0); font
// sheets and tileset images are never cropped. Images are placed by a shelf packer
// with PAGE_PADDING transparent pixels between them, tallest first; pages are at most
// the header's page size (default PAGE_MAX_SIZE) square and as large as their content.
constexpr uint32_t PAGE_MAX_SIZE = 2048;
constexpr uint32_t PAGE_PADDING = 1;

constexpr uint32_t TXTR_ENTRY_SIZE = 28;
constexpr uint32_t TXTR_FLAGS = 0;       // bit 0: the page may be shrunk by the texture scale
constexpr uint32_t TXTR_FLAG_SHRINKABLE = 0x1;
constexpr uint32_t TXTR_MIPS = 4;        // Writer choice: always 0 (read as a scale value by one reader, a mip count by another)
constexpr uint32_t TXTR_DATA_SIZE = 8;
constexpr uint32_t TXTR_WIDTH = 12;
constexpr uint32_t TXTR_HEIGHT = 16;
constexpr uint32_t TXTR_INDEX_IN_GROUP = 20;
constexpr uint32_t TXTR_DATA = 24;       // 0 = external page file
// Writer choice: pages are PNG images (RGBA, 8 bits per channel, no timestamp or
// text chunks) unless their texture group names another page format (qoif, qoz2,
// JPEG, GIF); flags 0 (exact size).

constexpr uint32_t TGIN_VERSION_VALUE = 1;  // body: u32 version, u32 count, count x offset
constexpr uint32_t TGIN_ENTRY_SIZE = 32;
constexpr uint32_t TGIN_NAME = 0;
constexpr uint32_t TGIN_DIRECTORY = 4;
constexpr uint32_t TGIN_EXTENSION = 8;
constexpr uint32_t TGIN_LOAD_TYPE = 12;
constexpr uint32_t TGIN_PAGES = 16;     // offset of {u32 count, count x i32 TXTR index}
constexpr uint32_t TGIN_SPRITES = 20;
constexpr uint32_t TGIN_FONTS = 24;
constexpr uint32_t TGIN_TILESETS = 28;
enum TextureLoadType : int32_t { TEXGROUP_DEFAULT = 0, TEXGROUP_WHOLE = 1, TEXGROUP_PAGED = 2 };
// Page files of dynamic groups: "<directory>/<group>_<index in group><extension>", or
// "<group>_<index in group><extension>" without a directory.
constexpr uint32_t EMBI_VERSION_VALUE = 1;  // body: u32 version, u32 count, count x {text name, TPAG offset}

// ---------------------------------------------------------------------------------
// BGND: tilesets (what tilemap layers draw from)
// ---------------------------------------------------------------------------------
constexpr uint32_t BGND_NAME = 0;
constexpr uint32_t BGND_TRANSPARENT = 4;
constexpr uint32_t BGND_SMOOTH = 8;
constexpr uint32_t BGND_PRELOAD = 12;
constexpr uint32_t BGND_TPAG = 16;
constexpr uint32_t BGND_VERSION = 20;       // >= 2: tile fields present
constexpr uint32_t BGND_TILE_WIDTH = 24;
constexpr uint32_t BGND_TILE_HEIGHT = 28;
constexpr uint32_t BGND_SEPARATOR_X = 32;
constexpr uint32_t BGND_SEPARATOR_Y = 36;
constexpr uint32_t BGND_BORDER_X = 40;
constexpr uint32_t BGND_BORDER_Y = 44;
constexpr uint32_t BGND_COLUMNS = 48;
constexpr uint32_t BGND_FRAMES_PER_TILE = 52;
constexpr uint32_t BGND_TILE_COUNT = 56;
constexpr uint32_t BGND_SPRITE = 60;
constexpr uint32_t BGND_FRAME_LENGTH = 64;  // i64 microseconds
constexpr uint32_t BGND_TILE_FRAMES = 72;   // tile count x frames per tile x u32
constexpr uint32_t BGND_WRITTEN_VERSION = 2;

// ---------------------------------------------------------------------------------
// SHDR: shaders
// ---------------------------------------------------------------------------------
// Entry words: 0 name, 1 type (bit 31: blob block present), 2..9 eight source texts,
// 10 attribute count A, 11.. A attribute names, [blob word and four pairs].
constexpr uint32_t SHDR_NAME = 0;
constexpr uint32_t SHDR_TYPE = 4;
constexpr uint32_t SHDR_TEXTS = 8;
constexpr uint32_t SHDR_TEXT_COUNT = 8;
constexpr uint32_t SHDR_VERTEX_TEXT = 2;    // the two texts the GL back end compiles, as-is
constexpr uint32_t SHDR_FRAGMENT_TEXT = 3;
constexpr uint32_t SHDR_ATTRIBUTE_COUNT = 40;
constexpr uint32_t SHDR_ATTRIBUTES = 44;
constexpr uint32_t SHDR_TYPE_HAS_BLOBS = 0x80000000u;
// Writer choice: the six other texts point at an empty text, no blob block, type word
// as given (default 0).

// ---------------------------------------------------------------------------------
// FONT: fonts (newer record form, format version > 16)
// ---------------------------------------------------------------------------------
constexpr uint32_t FONT_NAME = 0;
constexpr uint32_t FONT_FACE_NAME = 4;
constexpr uint32_t FONT_SIZE = 8;        // f32
constexpr uint32_t FONT_BOLD = 12;
constexpr uint32_t FONT_ITALIC = 16;
constexpr uint32_t FONT_RANGE = 20;      // bits 0-15 first, 16-23 charset, 24-31 anti-alias + 1
constexpr uint32_t FONT_LAST = 24;
constexpr uint32_t FONT_TPAG = 28;
constexpr uint32_t FONT_SCALE_X = 32;    // f32
constexpr uint32_t FONT_SCALE_Y = 36;    // f32
constexpr uint32_t FONT_TOP_OFFSET = 40;
constexpr uint32_t FONT_BASELINE = 44;
constexpr uint32_t FONT_SDF_SPREAD = 48;
constexpr uint32_t FONT_LINE_HEIGHT = 52;
constexpr uint32_t FONT_GLYPH_COUNT = 56;
constexpr uint32_t FONT_GLYPHS = 60;     // N x offset of glyph records, sorted by code
constexpr uint32_t FONT_FIXED_SIZE = 60;
// Glyph: nine 16-bit words {code, x, y, width, height, shift, x offset, y offset, N}
// then N kerning pairs {u16 preceding code, i16 adjustment} sorted by code. x and y
// are relative to the font's TPAG entry.
constexpr uint32_t GLYPH_FIXED_SIZE = 18;
constexpr uint32_t GLYPH_KERNING_SIZE = 4;
// Writer choice: fonts are rasterised with FreeType at build time into one sheet (one
// uncropped TPAG entry); glyph y offset = ascender - bitmap top, line height = the
// face's ascender - descender at that size, baseline = ascender, top offset 0, SDF
// spread 0, charset 0, anti-alias level 1 (range word bits 24-31 = 2).

// ---------------------------------------------------------------------------------
// SOND, AGRP, AUDO: sounds
// ---------------------------------------------------------------------------------
constexpr uint32_t SOND_RECORD_SIZE = 40;
constexpr uint32_t SOND_NAME = 0;
constexpr uint32_t SOND_KIND = 4;
constexpr uint32_t SOND_FILE_NAME = 12;   // read only for kind 100
constexpr uint32_t SOND_GAIN = 20;        // f32
constexpr uint32_t SOND_GROUP = 28;
constexpr uint32_t SOND_ENTRY = 32;       // position among the group's AUDO entries
constexpr uint32_t SOND_DURATION = 36;    // f32 seconds
constexpr int32_t SOUND_KIND_WAV = 0;
constexpr int32_t SOUND_KIND_OGG_FILE = 100;     // Ogg Vorbis streamed from its own file
constexpr int32_t SOUND_KIND_OGG_MEMORY = 102;   // Ogg Vorbis in AUDO, decoded while it plays
constexpr int32_t SOUND_KIND_OGG_DECODED = 103;  // Ogg Vorbis in AUDO, decoded whole when loaded
constexpr uint32_t AGRP_RECORD_SIZE = 8;  // text name, text file name
// AUDO entry: u32 byte length, then the bytes (WAV: RIFF/WAVE, PCM tag 1, 8 or 16
// bits, 1 or 2 channels, "fmt " before "data"; kinds 102 and 103: an Ogg Vorbis
// stream). Group 0's entries are in the AUDO
// chunk; every other group's in its own file: FORM, length, "AUDO", length, u32 n,
// n x offset from the start of that file. Writer choice: entries are 4-byte aligned
// and ordered by sound index; a file with sounds always has audio group 0 (named
// "audiogroup_default" when not given), since group 0's sounds are otherwise never
// prepared.
constexpr const char* DEFAULT_AUDIO_GROUP_NAME = "audiogroup_default";
constexpr const char* DEFAULT_AUDIO_GROUP_FILE = "audiogroup_default.dat";

}  // namespace gamedata
