// The unlockables object (obj_unlockables): what the player owns and has chosen
// in the shops (purchase keys, lobby icon, pet, each character's palette, each
// shop pet's colours) and its file "2.bson" with the previous copy "2.bson.bak".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "game/kwl/kwl.h"

namespace game::unlockables {

using game::object::obj_unlockables;
// Shop pets 0 to 6 have their own colours in the record.
constexpr int kShopPets = 7;

// The file and its backup, in the save area.
inline constexpr const char* kMainFile = "2.bson";
inline constexpr const char* kBackupFile = "2.bson.bak";
// What a failed save shows, filled with the error's report.
inline constexpr const char* kSaveFailed = "Failed to save file (2.bson) (report to dev):\n{0}";

// The sixteen characters with a palette: survivors 1 to 6, their demon forms 21
// to 26, the killers 40 to 43.
std::vector<int> CharacterKeys();

// A palette pair: four numbers (red, green, blue, alpha) per colour.
struct Colours {
  std::vector<double> from, to;
};

// A value as the file's decoding gives it to the game: a text, a number (true
// and false as 1 and 0, NaN and the infinities, a list or an object as the
// index of the structure the decoder makes for it, see Nested), or unset (null,
// a missing member, anything else). The purchase keys take this form, and so do
// a palette's "name" and "character", which pass on as they stand whatever kind
// the file gives them.
using Trade = std::variant<std::string, double, std::monostate>;

// One character's palette as the file holds it.
struct Palette {
  double key = 0;
  std::string member;  // its member name in the file ("1", "21"), empty for one made by the game
  Trade name = std::monostate{};
  bool custom = false;
  Trade character = std::monostate{};
  Colours colours;
};

struct Record;

// A list or an object where the record reads a number, a purchase key, a
// palette's name or character (or the custom flag):
// json_decode stores the index of the list or map it makes for it, a number
// known only once the document is decoded. `path` leads to it from the
// document map (member names and list positions); `put` stores it in the
// record.
struct Nested {
  std::vector<std::variant<std::string, size_t>> path;
  std::function<void(Record*, double)> put;
};

// The record the file holds. A missing "lobbyIcon" or "pet" stays unset.
// Numbers may be NaN or infinite, as the file's decoding gives them.
struct Record {
  std::optional<double> lobbyIcon = 0;
  std::optional<double> pet = -1;
  std::vector<Trade> trades;
  std::vector<Colours> pets;       // shop pets 0 to 6
  std::vector<Palette> palettes;   // in the file's order
  // The values above that are lists or objects in the file (0 until the
  // document is decoded).
  std::vector<Nested> nested;
};

// The file's bytes for a JSON text: the text, a 0 byte and 0 bytes up to the
// smallest power of two that holds them, each byte combined with the key byte
// the settings file uses. And the text such bytes hold (up to the first 0).
std::string EncodeText(const std::string& text);
std::string DecodeBytes(const std::string& bytes);

// Reads a document: a JSON object with "trades" (a list), "petPaletteFrom" and
// "petPaletteTo" (at least seven colour lists each), "palettes" (members named
// by numbers, each with "from" and "to" colour lists); "lobbyIcon", "pet", a
// palette's "name", "custom" and "character", and any character's palette may
// be missing. Where the game reads a number, a value loads as the number its
// readers make of it: true and false as 1 and 0, the decoder's marker texts
// (NaN, the infinities, 64-bit integers, references) as what they stand for, a
// text the script's number conversion reads as that number (the icon and the
// pet only when it starts with a digit), a list or an object as its index (see
// Nested). Refused, with
// the reason in the player's words, is only what a reader raises on.
bool ParseDocument(const std::string& text, Record* out, std::string* error);
// Whether a file's bytes hold a record a load would take.
bool ReadsAsUnlockables(const std::string& bytes, Record* out, std::string* error);
// The document `previous` (a JSON object's text; anything else counts as an
// empty object) with the record's six members written over its own: members
// the game does not know and the pets' lists after the seventh are kept.
std::string WriteDocument(const std::string& previous, const Record& record);

// The object's variables.
struct Unlockables : kwl::View {
  using View::View;
  Field<"palettes"> palettes{*this};
  Field<"petPallettes"> petPallettes{*this};
  Field<"trades"> trades{*this};
  Field<"lobbyIcon"> lobbyIcon{*this};
  Field<"pet"> pet{*this};
  Field<"_buffer"> buffer{*this};
  Field<"load"> load{*this};
  Field<"save"> save{*this};
};

// A palette entry and a pet palette entry (the structs the record's maps hold).
struct PaletteEntry : kwl::View {
  using View::View;
  Field<"name"> name{*this};
  Field<"custom"> custom{*this};
  Field<"character"> character{*this};
  Field<"from"> from{*this};
  Field<"to"> to{*this};
};

// The first run's record: no icon (0), no pet (-1), nothing bought, the shop
// pets in their own colours (the pet registry's lists) and every character's
// palette "default".
Record FirstRunRecord();
// The Create event's variables before a file is read (fresh maps and lists).
void SetDefaults(const Unlockables& self);
// Record to variables; `document` becomes the document map (`_buffer`, a
// ds_map as json_decode makes it; the one it replaces is destroyed), and the
// record's nested values take the indices it holds for them. A
// character whose palette the record lacks and the map holds none of gets the
// first run's palette, so the skin pages always find one.
void RecordToVariables(const Unlockables& self, const Record& record, const std::string& document);
// The document map (`_buffer`) decoded from a JSON text as json_decode does;
// the map it replaces is destroyed.
void SetDocument(const Unlockables& self, const std::string& text);
// Variables to record; a character or shop pet without an entry gets its
// first-run one, so that what is written can always be read back.
Record RecordFromVariables(const Unlockables& self);

// The file layer of a save: the current main file becomes the backup, then the
// main file is replaced whole; with `keepPrevious` false (the first run's
// file) the main file is replaced and the backup left alone. False with the
// reason when a step fails; the files are then as they were before that step.
bool WriteUnlockablesFiles(const std::string& bytes, std::string* reason, bool keepPrevious = true);
// Reads a file into the variables; false with the reason (nothing changed).
bool LoadUnlockables(const Unlockables& self, const char* file, std::string* error);
// The same as the object's load: the reason raised as a script error.
void LoadOrRaise(const Unlockables& self, const char* file);
// Writes the record (see WriteUnlockablesFiles); false when a step raises,
// the error's report shown to the player.
bool SaveUnlockables(const Unlockables& self);
// The start-up recovery: main file, else backup (then saved, so the damaged
// main file becomes the backup), else the first run's record, written as the
// main file when both files are damaged or on a first run; without a main file
// the backup's record is taken and written. A damaged main file without a
// backup stays on disk, the first run's record in memory.
void RecoverUnlockables(const Unlockables& self);

}  // namespace game::unlockables
