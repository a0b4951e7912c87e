// The game's asset header: every asset of the catalogue under its own name, so
// that the game's code names an index only through the table that gives it.
#include <cctype>
#include <string>

#include "game/catalogue/catalogue.h"

namespace orvgame {

namespace {

// Whether a name can stand as a constant: an identifier the language leaves to
// programs (no double underscore, no leading underscore and capital).
bool PlainIdentifier(const std::string& name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  if (name.find("__") != std::string::npos) return false;
  return !(name[0] == '_' && name.size() > 1 && std::isupper(static_cast<unsigned char>(name[1])));
}

class Writer {
 public:
  void Open(const char* kind) {
    out_ += std::string("\nnamespace ") + kind + " {\n";
    kind_ = kind;
  }
  void Add(const std::string& name, int index) {
    if (!PlainIdentifier(name))
      throw CatalogueError(kind_ + " " + std::to_string(index) + " \"" + name + "\" is no name the game's code can use");
    out_ += "inline constexpr int32_t " + name + " = " + std::to_string(index) + ";\n";
  }
  void Close() { out_ += "}  // namespace " + kind_ + "\n"; }
  std::string& text() { return out_; }

 private:
  std::string out_, kind_;
};

}  // namespace

std::string AssetHeaderSource(const Catalogue& c) {
  Writer w;
  w.text() =
      "// Generated from game/data by orvolith-catalogue: do not edit.\n"
      "// Every asset's index under its catalogue name, one namespace per kind: the game's\n"
      "// code takes its asset indices from here (game::sprite::spr_black, ...).\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace game {\n";
  w.Open("object");
  for (const ObjectEntry& o : c.objects) w.Add(o.name, o.index);
  w.Close();
  w.Open("sprite");
  for (const SpriteEntry& s : c.sprites) w.Add(s.name, s.index);
  w.Close();
  w.Open("sound");
  for (const SoundEntry& s : c.sounds) w.Add(s.name, s.index);
  w.Close();
  w.Open("room");
  for (const RoomEntry& r : c.rooms) w.Add(r.name, r.index);
  w.Close();
  w.Open("font");
  for (size_t i = 0; i < FontNames().size(); ++i) w.Add(FontNames()[i], int(i));
  w.Close();
  w.Open("shader");
  for (size_t i = 0; i < ShaderNames().size(); ++i) w.Add(ShaderNames()[i], int(i));
  w.Close();
  w.Open("particle");
  for (const ParticleEntry& p : c.particles) w.Add(p.name, p.index);
  w.Close();
  // Scripts by their index in the script list (row order), under the row's name
  // without "kwl_Script_"; constructors and methods ("___struct___N@...",
  // "anon@N@...") are no scripts the code calls by name.
  w.Open("script");
  int index = 0;
  for (const CodeRow& row : c.code.rows) {
    if (row.kind != CodeKind::Script) continue;
    const std::string name = row.name.substr(std::string("kwl_Script_").size());
    if (PlainIdentifier(name)) w.Add(name, index);
    ++index;
  }
  w.Close();
  w.text() += "\n}  // namespace game\n";
  return w.text();
}

}  // namespace orvgame
