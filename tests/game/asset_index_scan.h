// Reads the game's sources for asset indices written by hand: the generated
// asset header (game/game_assets.h) is the one place the code takes an index
// from. A finding is a number, or a constant of the game's own holding a
// number, where the code passes an asset (the reference makers ObjectRef,
// SpriteRef, ...; the builtins that take an asset; the helpers of a file whose
// parameter reaches one of those; sprite_index, object_index and room), and a
// constant named like an asset (obj_, spr_, snd_, room_, ...) that holds a
// number.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/read_file.h"

namespace asset_scan {

struct Finding {
  std::string file;
  int line = 0;
  std::string what;
};

// Functions whose argument i is an asset of a kind: name -> (i, kind).
using AssetArgs = std::multimap<std::string, std::pair<int, std::string>>;

struct Source {
  std::string name;  // the path shown in a finding
  std::string text;
};

namespace detail {

// Where the builtins and the reference makers take their asset.
inline const AssetArgs& BuiltinAssetArgs() {
  static const AssetArgs args = {
      {"ObjectRef", {0, "object"}},
      {"SpriteRef", {0, "sprite"}},
      {"SoundRef", {0, "sound"}},
      {"RoomRef", {0, "room"}},
      {"ShaderRef", {0, "shader"}},
      {"Target", {0, "object"}},
      {"With", {0, "object"}},
      {"instance_exists", {0, "object"}},
      {"instance_nearest", {2, "object"}},
      {"instance_create_depth", {3, "object"}},
      {"instance_create_layer", {3, "object"}},
      {"instance_number", {0, "object"}},
      {"instance_find", {0, "object"}},
      {"instance_place", {2, "object"}},
      {"instance_place_list", {2, "object"}},
      {"instance_position", {2, "object"}},
      {"place_meeting", {2, "object"}},
      {"position_meeting", {2, "object"}},
      {"collision_circle_list", {3, "object"}},
      {"collision_rectangle", {4, "object"}},
      {"collision_point", {2, "object"}},
      {"collision_line", {4, "object"}},
      {"distance_to_object", {0, "object"}},
      {"audio_play_sound", {0, "sound"}},
      {"audio_stop_sound", {0, "sound"}},
      {"audio_is_playing", {0, "sound"}},
      {"audio_sound_gain", {0, "sound"}},
      {"audio_play_sound_on", {1, "sound"}},
      {"audio_play_sound_at", {0, "sound"}},
      {"draw_sprite", {0, "sprite"}},
      {"draw_sprite_ext", {0, "sprite"}},
      {"draw_sprite_part", {0, "sprite"}},
      {"draw_sprite_part_ext", {0, "sprite"}},
      {"draw_sprite_stretched", {0, "sprite"}},
      {"draw_sprite_stretched_ext", {0, "sprite"}},
      {"draw_sprite_general", {0, "sprite"}},
      {"sprite_get_width", {0, "sprite"}},
      {"sprite_get_height", {0, "sprite"}},
      {"sprite_get_number", {0, "sprite"}},
      {"sprite_get_speed", {0, "sprite"}},
      {"sprite_prefetch", {0, "sprite"}},
      {"layer_background_sprite", {1, "sprite"}},
      {"room_goto", {0, "room"}},
      {"shader_set", {0, "shader"}},
      {"shader_get_uniform", {0, "shader"}},
      {"draw_set_font", {0, "font"}},
  };
  return args;
}

inline bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

inline std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

inline bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The text with comments and string and character literals blanked (lines and
// positions kept); the name inside kFn<"..."> stays, since it says which builtin
// a call makes.
inline std::string Strip(const std::string& text) {
  std::string out = text;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    if (text.compare(i, 2, "//") == 0) {
      size_t j = text.find('\n', i);
      if (j == std::string::npos) j = n;
      std::fill(out.begin() + long(i), out.begin() + long(j), ' ');
      i = j;
    } else if (text.compare(i, 2, "/*") == 0) {
      size_t j = text.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      for (size_t k = i; k < j; ++k)
        if (out[k] != '\n') out[k] = ' ';
      i = j;
    } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !IdentChar(text[i - 1])))) {
      const char quote = text[i];
      size_t j = i + 1;
      while (j < n && text[j] != quote) j += text[j] == '\\' ? 2 : 1;
      const size_t from = i >= 4 ? i - 4 : 0;
      const bool builtin = text.compare(from, i - from, "kFn<") == 0;
      if (!builtin)
        for (size_t k = i + 1; k < std::min(j, n); ++k)
          if (out[k] != '\n') out[k] = ' ';
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// The matching closer of the opener at `open` ('(', '[' or '{'), or npos.
inline size_t Matching(const std::string& t, size_t open) {
  int depth = 0;
  for (size_t i = open; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}')
      if (--depth == 0) return i;
  }
  return std::string::npos;
}

struct Span {
  size_t from, to;
};

// The argument spans of the call whose '(' is at `open`.
inline std::vector<Span> Arguments(const std::string& t, size_t open) {
  std::vector<Span> spans;
  const size_t close = Matching(t, open);
  if (close == std::string::npos) return spans;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = t[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      spans.push_back({start, i});
      start = i + 1;
    }
  }
  if (!Trim(t.substr(start, close - start)).empty() || !spans.empty()) spans.push_back({start, close});
  return spans;
}

// The values an argument may give: both sides of a conditional, the inside of
// a conversion.
inline void Leaves(const std::string& t, size_t from, size_t to, std::vector<Span>& out) {
  while (from < to && std::isspace(static_cast<unsigned char>(t[from]))) ++from;
  while (to > from && std::isspace(static_cast<unsigned char>(t[to - 1]))) --to;
  int depth = 0;
  size_t question = std::string::npos, colon = std::string::npos;
  for (size_t i = from; i < to; ++i) {
    const char c = t[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (depth != 0) continue;
    if (c == '?' && question == std::string::npos) question = i;
    if (c == ':' && question != std::string::npos && colon == std::string::npos && t[i - 1] != ':' &&
        (i + 1 >= to || t[i + 1] != ':'))
      colon = i;
  }
  if (question != std::string::npos && colon != std::string::npos) {
    Leaves(t, question + 1, colon, out);
    Leaves(t, colon + 1, to, out);
    return;
  }
  for (const char* cast : {"int32_t(", "int(", "Num(", "double(", "Value("}) {
    const size_t len = std::char_traits<char>::length(cast);
    if (to - from > len && t.compare(from, len, cast) == 0 && Matching(t, from + len - 1) == to - 1) {
      Leaves(t, from + len, to - 1, out);
      return;
    }
  }
  out.push_back({from, to});
}

struct Call {
  std::string name;
  std::vector<Span> args;
  size_t at;
};

// Every call of a named function in t (member calls but Target left out);
// Call(kFn<"name">, ...) is a call of that builtin.
inline std::vector<Call> Calls(const std::string& t, size_t from = 0, size_t to = std::string::npos) {
  std::vector<Call> calls;
  to = std::min(to, t.size());
  for (size_t i = from; i < to; ++i) {
    if (!IdentChar(t[i]) || (i > 0 && IdentChar(t[i - 1]))) continue;
    size_t j = i;
    while (j < to && IdentChar(t[j])) ++j;
    std::string name = t.substr(i, j - i);
    size_t k = j;
    while (k < to && (t[k] == ' ' || t[k] == '\t')) ++k;
    if (k >= to || t[k] != '(' || std::isdigit(static_cast<unsigned char>(name[0]))) {
      i = j - 1;
      continue;
    }
    const bool member = (i >= 1 && t[i - 1] == '.') || (i >= 2 && t.compare(i - 2, 2, "->") == 0);
    if (member && name != "Target") {
      i = j - 1;
      continue;
    }
    Call call{name, Arguments(t, k), i};
    if (name == "Call" && !call.args.empty()) {
      const std::string first = Trim(t.substr(call.args[0].from, call.args[0].to - call.args[0].from));
      const size_t q = first.find("kFn<\"");
      if (q == std::string::npos) {
        i = j - 1;
        continue;
      }
      const size_t e = first.find('"', q + 5);
      call.name = first.substr(q + 5, e - q - 5);
      call.args.erase(call.args.begin());
    }
    calls.push_back(std::move(call));
    i = j - 1;
  }
  return calls;
}

// The constants the sources define with a number of their own in them:
// integral constexpr or const scalars holding a number and arrays listing one.
inline std::set<std::string> NumberConstants(const std::vector<std::string>& stripped) {
  static const char* const kTypes[] = {"int32_t", "int16_t", "int64_t", "uint32_t", "uint16_t", "int", "short", "long"};
  std::set<std::string> names;
  for (const std::string& t : stripped) {
    for (size_t at = t.find("const"); at != std::string::npos; at = t.find("const", at + 5)) {
      if ((at > 0 && IdentChar(t[at - 1]))) continue;
      size_t p = at + 5;
      if (t.compare(at, 9, "constexpr") == 0) p = at + 9;
      if (p < t.size() && IdentChar(t[p])) continue;
      while (p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
      if (t.compare(p, 5, "std::") == 0) p += 5;
      bool typed = false;
      for (const char* type : kTypes) {
        const size_t len = std::char_traits<char>::length(type);
        if (t.compare(p, len, type) == 0 && p + len < t.size() && !IdentChar(t[p + len])) {
          p += len;
          typed = true;
          break;
        }
      }
      if (!typed) continue;
      // The declarators up to the statement's end.
      int depth = 0;
      size_t start = p;
      for (size_t i = p; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if ((c == ',' && depth == 0) || (c == ';' && depth == 0) || depth < 0) {
          const std::string decl = Trim(t.substr(start, i - start));
          size_t e = 0;
          while (e < decl.size() && IdentChar(decl[e])) ++e;
          const std::string name = decl.substr(0, e);
          const size_t eq = decl.find_first_of("={", e);
          if (!name.empty() && eq != std::string::npos) {
            std::string init = Trim(decl.substr(eq + (decl[eq] == '=' ? 1 : 0)));
            bool number = IsNumber(init);
            if (!number && !init.empty() && init[0] == '{') {
              // a list of numbers (a 0 filler alone says nothing)
              std::string cell;
              for (char c : init + ",") {
                if (c == ',' || c == '{' || c == '}') {
                  cell = Trim(cell);
                  if (IsNumber(cell) && cell != "0") number = true;
                  cell.clear();
                } else {
                  cell += c;
                }
              }
            }
            if (number) names.insert(name);
          }
          start = i + 1;
          if (c != ',') break;
        }
      }
    }
  }
  return names;
}

inline bool AssetStyleName(const std::string& name) {
  for (const char* prefix : {"obj_", "spr_", "snd_", "room_", "fnt_", "sh_", "ps_"})
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

// A leaf that writes an asset by hand: a number, or a constant of the sources
// with a number in it (qualified or indexed as it may be).
inline std::string HandWritten(const std::string& leaf, const std::set<std::string>& constants) {
  if (IsNumber(leaf)) return leaf;
  std::string name = leaf;
  const size_t bracket = name.find('[');
  if (bracket != std::string::npos) name = name.substr(0, bracket);
  const size_t colons = name.rfind("::");
  if (colons != std::string::npos) name = name.substr(colons + 2);
  if (name.empty() || !std::all_of(name.begin(), name.end(), IdentChar)) return std::string();
  return constants.count(name) ? name : std::string();
}

inline int LineOf(const std::string& t, size_t at) { return 1 + int(std::count(t.begin(), t.begin() + long(at), '\n')); }

struct Function {
  std::string name;
  std::vector<std::string> params;
  size_t body_from, body_to;
};

// The function definitions of a text: name(params) [const] { body }.
inline std::vector<Function> Functions(const std::string& t) {
  static const std::set<std::string> kKeywords = {"if", "for", "while", "switch", "catch", "return", "sizeof", "Call"};
  std::vector<Function> out;
  for (const Call& c : Calls(t)) {
    if (kKeywords.count(c.name)) continue;
    size_t open = c.at + c.name.size();
    while (open < t.size() && t[open] != '(') ++open;
    const size_t close = Matching(t, open);
    if (close == std::string::npos) continue;
    size_t k = close + 1;
    while (k < t.size()) {
      while (k < t.size() && std::isspace(static_cast<unsigned char>(t[k]))) ++k;
      if (t.compare(k, 5, "const") == 0 && !IdentChar(t[k + 5])) k += 5;
      else if (t.compare(k, 8, "noexcept") == 0) k += 8;
      else break;
    }
    if (k >= t.size() || t[k] != '{') continue;
    // a definition: a type stands before the name
    size_t b = c.at;
    while (b > 0 && (t[b - 1] == ' ' || t[b - 1] == '\t')) --b;
    if (b == 0 || !(IdentChar(t[b - 1]) || t[b - 1] == '*' || t[b - 1] == '&' || t[b - 1] == '>')) continue;
    Function f{c.name, {}, k, Matching(t, k)};
    if (f.body_to == std::string::npos) continue;
    for (const Span& a : Arguments(t, open)) {
      std::string p = t.substr(a.from, a.to - a.from);
      p = Trim(p.substr(0, p.find('=')));
      size_t e = p.size();
      while (e > 0 && !IdentChar(p[e - 1])) --e;
      size_t s = e;
      while (s > 0 && IdentChar(p[s - 1])) --s;
      f.params.push_back(p.substr(s, e - s));
    }
    out.push_back(std::move(f));
  }
  return out;
}

inline bool Has(const AssetArgs& args, const std::string& name, int index) {
  auto range = args.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.first == index) return true;
  return false;
}

// Grows the table by the functions of the texts whose parameter goes where an
// asset goes, until no more are found.
inline void AddHelpers(AssetArgs& args, const std::vector<const std::string*>& texts) {
  bool grown = true;
  while (grown) {
    grown = false;
    for (const std::string* t : texts) {
      for (const Function& f : Functions(*t)) {
        for (const Call& call : Calls(*t, f.body_from, f.body_to)) {
          std::vector<std::pair<int, std::string>> at;
          for (auto [it, end] = args.equal_range(call.name); it != end; ++it) at.push_back(it->second);
          for (const auto& [index, kind] : at) {
            if (index >= int(call.args.size())) continue;
            std::vector<Span> leaves;
            Leaves(*t, call.args[size_t(index)].from, call.args[size_t(index)].to, leaves);
            for (const Span& leaf : leaves) {
              const std::string value = t->substr(leaf.from, leaf.to - leaf.from);
              for (size_t p = 0; p < f.params.size(); ++p) {
                if (f.params[p].empty() || value != f.params[p] || Has(args, f.name, int(p))) continue;
                args.insert({f.name, {int(p), kind}});
                grown = true;
              }
            }
          }
        }
      }
    }
  }
}

inline void ScanOne(const Source& source, const std::string& t, const AssetArgs& args, const std::set<std::string>& constants,
             std::vector<Finding>& out) {
  auto report = [&](size_t at, const std::string& what) { out.push_back({source.name, LineOf(t, at), what}); };
  auto check = [&](size_t from, size_t to, const std::string& kind, const std::string& where) {
    std::vector<Span> leaves;
    Leaves(t, from, to, leaves);
    for (const Span& leaf : leaves) {
      const std::string value = t.substr(leaf.from, leaf.to - leaf.from);
      const std::string hand = HandWritten(value, constants);
      if (hand.empty()) continue;
      // An instance id is no object index.
      if ((where == "Target" || where == "With") && IsNumber(hand) && hand.size() >= 6) continue;
      report(leaf.from, kind + " " + hand + " written by hand (" + where + ")");
    }
  };
  for (const Call& call : Calls(t)) {
    auto range = args.equal_range(call.name);
    for (auto it = range.first; it != range.second; ++it) {
      const auto& [index, kind] = it->second;
      if (index < int(call.args.size())) check(call.args[size_t(index)].from, call.args[size_t(index)].to, kind, call.name);
    }
  }
  // The asset variables the code sets and compares.
  static const std::pair<const char*, const char*> kVariables[] = {
      {"sprite_index", "sprite"}, {"mask_index", "sprite"}, {"object_index", "object"}, {"room", "room"}};
  for (const auto& [variable, kind] : kVariables) {
    const std::string v = variable;
    for (size_t at = t.find(v); at != std::string::npos; at = t.find(v, at + 1)) {
      if ((at > 0 && IdentChar(t[at - 1]) ) || IdentChar(t[at + v.size()])) continue;
      if (v == "room" && !(at >= 8 && t.compare(at - 8, 8, "builtin.") == 0)) continue;
      size_t p = at + v.size();
      while (p < t.size() && t[p] == ' ') ++p;
      const bool set = t[p] == '=' && t[p + 1] != '=';
      const bool compare = (t[p] == '=' || t[p] == '!') && t[p + 1] == '=';
      if (!set && !compare) continue;
      if (v != "sprite_index" && v != "mask_index" && set) continue;
      p += set ? 1 : 2;
      size_t e = p;
      while (e < t.size() && std::string(";,)&|{}?").find(t[e]) == std::string::npos) ++e;
      check(p, e, kind, v);
    }
  }
}

}  // namespace detail

// The findings of a set of sources read together: the helpers and constants of
// the headers count in every source, those of a .cpp in that file.
inline std::vector<Finding> Scan(const std::vector<Source>& sources) {
  using namespace detail;
  std::vector<std::string> stripped, headers;
  for (const Source& s : sources) {
    stripped.push_back(Strip(s.text));
    if (s.name.size() > 2 && s.name.compare(s.name.size() - 2, 2, ".h") == 0) headers.push_back(stripped.back());
  }
  const std::set<std::string> shared_constants = NumberConstants(headers);
  AssetArgs shared = BuiltinAssetArgs();
  std::vector<const std::string*> header_texts;
  for (const std::string& h : headers) header_texts.push_back(&h);
  AddHelpers(shared, header_texts);
  std::vector<Finding> out;
  for (size_t i = 0; i < sources.size(); ++i) {
    AssetArgs own_args = shared;
    AddHelpers(own_args, {&stripped[i]});
    const std::set<std::string> own = NumberConstants({stripped[i]});
    std::set<std::string> constants = shared_constants;
    constants.insert(own.begin(), own.end());
    ScanOne(sources[i], stripped[i], own_args, constants, out);
    // Constants named like assets that hold a number of their own.
    for (const std::string& name : own) {
      if (!AssetStyleName(name)) continue;
      out.push_back({sources[i].name, LineOf(stripped[i], stripped[i].find(name)),
                     "constant " + name + " holds an index of its own"});
    }
  }
  return out;
}

// Every source of the game's code under root/game, the catalogue excepted.
inline std::vector<Source> GameSources(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<Source> sources;
  const fs::path game = fs::path(root) / "game";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(game)) {
    if (!e.is_regular_file()) continue;
    const fs::path rel = fs::relative(e.path(), root);
    if (rel.string().rfind("game/catalogue/", 0) == 0) continue;
    const std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    sources.push_back({rel.string(), testsupport::ReadWholeFile(e.path().string())});
  }
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
  return sources;
}

}  // namespace asset_scan
