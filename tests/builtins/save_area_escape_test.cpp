// Names that try to leave the save area or the bundle, given to every builtin that
// takes a file or directory name, called by name as scripts call them: nothing
// outside the two areas is created, changed or removed, and nothing outside is read.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "builtins/builtin_test_support.h"
#include "runtime/data/buffer_async.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/io/builtins/file_builtins.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/async_requests.h"
#include "support/collector_world.h"
#include "support/file_areas.h"
#include "support/read_file.h"

using testsupport::ReadWholeFile;

namespace {

using namespace builtin_test;
namespace fs = std::filesystem;

constexpr const char* kSecret = "SECRET";
// An overlong "..": one level up once decoded.
const std::string kClimb = "\xC0\xAE\xC0\xAE/";

// Printable form of a name for failure messages.
std::string Shown(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

class SaveAreaEscape : public FileAreasTest {
 protected:
  void SetUp() override {
    FileAreasTest::SetUp();
    SetUpBuiltins();
    EnsureCollectorWorld();
    File_ClearTables();
  }
  void TearDown() override {
    File_CloseAll();
    File_ClearTables();
    FileFind_Reset();
    Http_ClearQueue();
    Buffer_AsyncReset();
    DS_DestroyAll();
    Buffer_DeleteAll();
    FileAreasTest::TearDown();
  }

  // Outside both areas: root/x (a file) and root/victim/keep.txt, both holding
  // `secret`. In the save area: src.txt, and links to the outside file, the outside
  // directory and a place outside that does not exist.
  void Plant(const std::string& secret) {
    for (const auto& entry : fs::directory_iterator(root_ + "/save")) fs::remove_all(entry.path());
    fs::remove_all(root_ + "/victim");
    fs::remove_all(root_ + "/made_by_link");
    fs::create_directories(root_ + "/victim");
    std::ofstream(root_ + "/x", std::ios::binary) << secret;
    std::ofstream(root_ + "/victim/keep.txt", std::ios::binary) << secret;
    Put("save", "src.txt", "inside");
    fs::create_symlink(root_ + "/victim", root_ + "/save/link");
    fs::create_symlink(root_ + "/x", root_ + "/save/filelink");
    fs::create_symlink(root_ + "/made_by_link", root_ + "/save/dangling");
  }

  // Everything under root except the save area: kind and contents (links unread).
  std::map<std::string, std::string> Outside() {
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
      const std::string path = it->path().string();
      if (path == root_ + "/save") {
        it.disable_recursion_pending();
        continue;
      }
      if (it->is_symlink()) {
        seen[path] = "link " + fs::read_symlink(it->path()).string();
      } else if (it->is_directory()) {
        seen[path] = "directory";
      } else {
        seen[path] = "file " + ReadWholeFile(path);
      }
    }
    return seen;
  }

  static RValue BufferRef(int32_t index) {
    RValue v;
    RValue_SetRef(&v, kRefTagBuffer, index);
    return v;
  }
  static double Number(const Held& h) { return RValue_ToReal(&h.v); }
  static int32_t IndexOf(const Held& h) {
    return RValue_Kind(&h.v) == VALUE_REF ? int32_t(uint32_t(h.v.bits)) : int32_t(RValue_ToReal(&h.v));
  }
  static std::string BufferText(int32_t index) {
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr || b->data == nullptr) return "";
    return std::string(reinterpret_cast<const char*>(b->data), b->size);
  }
  static int32_t Holding(const std::string& text) {
    const int32_t index = Buffer_Create(int32_t(text.size()), BUFFER_GROW, 1);
    Buffer_Get(index)->WriteBlock(1, text.data(), int32_t(text.size()));
    return index;
  }
  // The text of a ds_map's value at key "k", "" when the map is not there.
  static std::string MapValue(const Held& map) {
    if (IndexOf(map) < 0) return "";
    return Text(Call("ds_map_find_value", {map.Copy(), Str("k")}));
  }
};

// What a builtin did with one name: the text it read ("" for writes).
struct Use {
  const char* what;
  // The contents of the outside file while the builtin runs, so that a read that
  // escapes finds something it can parse.
  std::function<std::string()> secretFile;
  std::function<std::string(const std::string& name)> run;
};

TEST_F(SaveAreaEscape, NoBuiltinReachesOutsideTheSaveAreaOrTheBundle) {
  auto plain = [] { return std::string(kSecret); };
  auto iniText = [] { return std::string("[s]\nk=") + kSecret + "\n"; };
  // A secure map holding k = SECRET, as ds_map_secure_save writes one.
  auto secureMap = [] {
    Held map = Call("ds_map_create", {});
    Call("ds_map_add", {map.Copy(), Str("k"), Str(kSecret)});
    Call("ds_map_secure_save", {map.Copy(), Str("probe.dat")});
    Call("ds_map_destroy", {map.Copy()});
    char path[kLoadSavePathSize];
    LoadSave_GetSavePath(path, "probe.dat");
    std::string bytes = ReadWholeFile(path);
    fs::remove(path);
    return bytes;
  };
  // A hash result equal to the secret's hash means the outside file was read.
  auto hashed = [](const char* fileBuiltin, const char* textBuiltin) {
    return [=](const std::string& name) {
      const std::string got = Text(Call(fileBuiltin, {Str(name.c_str())}));
      return got == Text(Call(textBuiltin, {Str(kSecret)})) ? std::string(kSecret) : got;
    };
  };
  auto found = [](bool yes) { return yes ? std::string(kSecret) : std::string(); };

  const Use uses[] = {
      // Writes and removals.
      {"buffer_save", plain, [](const std::string& n) {
         Call("buffer_save", {BufferRef(Holding("new")), Str(n.c_str())});
         return std::string();
       }},
      {"buffer_save_ext", plain, [](const std::string& n) {
         Call("buffer_save_ext", {BufferRef(Holding("new")), Str(n.c_str()), Real(0), Real(3)});
         return std::string();
       }},
      {"buffer_save_async", plain, [](const std::string& n) {
         Call("buffer_save_async", {BufferRef(Holding("new")), Str(n.c_str()), Real(0), Real(3)});
         Run_HttpAsyncEvents();
         return std::string();
       }},
      {"buffer_save_async in a group", plain, [](const std::string& n) {
         Call("buffer_async_group_begin", {Str("grp")});
         Call("buffer_save_async", {BufferRef(Holding("new")), Str(n.c_str()), Real(0), Real(3)});
         Call("buffer_async_group_end", {});
         Run_HttpAsyncEvents();
         return std::string();
       }},
      // Single requests keep their files in a folder ("default"), so these climb
      // one level more to reach as far as the others.
      {"buffer_save_async, one level deeper", plain, [](const std::string& n) {
         Call("buffer_save_async", {BufferRef(Holding("new")), Str((kClimb + n).c_str()), Real(0), Real(3)});
         Run_HttpAsyncEvents();
         return std::string();
       }},
      {"ds_map_secure_save", plain, [](const std::string& n) {
         Held map = Call("ds_map_create", {});
         Call("ds_map_secure_save", {map.Copy(), Str(n.c_str())});
         return std::string();
       }},
      {"ini_close", plain, [](const std::string& n) {
         Call("ini_open", {Str(n.c_str())});
         Call("ini_write_string", {Str("s"), Str("k"), Str("new")});
         Call("ini_close", {});
         return std::string();
       }},
      {"file_text_open_write", plain, [](const std::string& n) {
         Held h = Call("file_text_open_write", {Str(n.c_str())});
         if (IndexOf(h) >= 0) {
           Call("file_text_write_string", {h.Copy(), Str("new")});
           Call("file_text_close", {h.Copy()});
         }
         return std::string();
       }},
      {"file_text_open_append", plain, [](const std::string& n) {
         Held h = Call("file_text_open_append", {Str(n.c_str())});
         if (IndexOf(h) >= 0) {
           Call("file_text_write_string", {h.Copy(), Str("new")});
           Call("file_text_close", {h.Copy()});
         }
         return std::string();
       }},
      {"file_bin_open for writing", plain, [](const std::string& n) {
         Held h = Call("file_bin_open", {Str(n.c_str()), Real(1)});
         if (IndexOf(h) >= 0) {
           Call("file_bin_write_byte", {h.Copy(), Real(65)});
           Call("file_bin_close", {h.Copy()});
         }
         return std::string();
       }},
      {"file_copy to", plain, [](const std::string& n) {
         Call("file_copy", {Str("src.txt"), Str(n.c_str())});
         return std::string();
       }},
      {"file_rename to", plain, [](const std::string& n) {
         Call("file_rename", {Str("src.txt"), Str(n.c_str())});
         return std::string();
       }},
      {"file_rename from", plain, [](const std::string& n) {
         Call("file_rename", {Str(n.c_str()), Str("moved.txt")});
         return std::string();
       }},
      {"file_delete", plain, [](const std::string& n) {
         Call("file_delete", {Str(n.c_str())});
         return std::string();
       }},
      {"directory_create", plain, [](const std::string& n) {
         Call("directory_create", {Str(n.c_str())});
         Call("directory_create", {Str((n + "/made").c_str())});
         return std::string();
       }},
      {"directory_destroy", plain, [](const std::string& n) {
         Call("directory_destroy", {Str(n.c_str())});
         return std::string();
       }},
      // Reads and queries.
      {"file_exists", plain, [&](const std::string& n) {
         return found(Number(Call("file_exists", {Str(n.c_str())})) != 0);
       }},
      {"directory_exists", plain, [&](const std::string& n) {
         return found(Number(Call("directory_exists", {Str(n.c_str())})) != 0);
       }},
      // Only links and src.txt are in the save area, and none of the names
      // matches those: anything found was found outside.
      {"file_find_first", plain, [](const std::string& n) {
         std::string name = Text(Call("file_find_first", {Str(n.c_str()), Real(0)}));
         Call("file_find_close", {});
         return name.empty() ? name : kSecret + (": " + name);
       }},
      {"buffer_load", plain, [](const std::string& n) {
         Held b = Call("buffer_load", {Str(n.c_str())});
         return BufferText(IndexOf(b));
       }},
      {"buffer_load_ext", plain, [](const std::string& n) {
         const int32_t b = Buffer_Create(16, BUFFER_GROW, 1);
         Call("buffer_load_ext", {BufferRef(b), Str(n.c_str()), Real(0)});
         return BufferText(b);
       }},
      {"buffer_load_partial", plain, [](const std::string& n) {
         const int32_t b = Buffer_Create(16, BUFFER_FIXED, 1);
         Call("buffer_load_partial", {BufferRef(b), Str(n.c_str()), Real(0), Real(6), Real(0)});
         return BufferText(b);
       }},
      {"buffer_load_async", plain, [](const std::string& n) {
         const int32_t b = Buffer_Create(16, BUFFER_GROW, 1);
         Call("buffer_load_async", {BufferRef(b), Str(n.c_str()), Real(0), Real(-1)});
         Run_HttpAsyncEvents();
         return BufferText(b);
       }},
      {"buffer_load_async, one level deeper", plain, [this](const std::string& n) {
         // The folder exists once anything was saved asynchronously.
         fs::create_directories(root_ + "/save/default");
         const int32_t b = Buffer_Create(16, BUFFER_GROW, 1);
         Call("buffer_load_async", {BufferRef(b), Str((kClimb + n).c_str()), Real(0), Real(-1)});
         Run_HttpAsyncEvents();
         return BufferText(b);
       }},
      {"ds_map_secure_load", secureMap, [](const std::string& n) {
         return MapValue(Call("ds_map_secure_load", {Str(n.c_str())}));
       }},
      {"ini_open", iniText, [](const std::string& n) {
         Call("ini_open", {Str(n.c_str())});
         std::string value = Text(Call("ini_read_string", {Str("s"), Str("k"), Str("")}));
         Call("ini_close", {});
         return value;
       }},
      {"file_text_open_read", plain, [](const std::string& n) {
         Held h = Call("file_text_open_read", {Str(n.c_str())});
         if (IndexOf(h) < 0) return std::string();
         std::string line = Text(Call("file_text_read_string", {h.Copy()}));
         Call("file_text_close", {h.Copy()});
         return line;
       }},
      {"file_bin_open for reading", plain, [](const std::string& n) {
         Held h = Call("file_bin_open", {Str(n.c_str()), Real(0)});
         if (IndexOf(h) < 0) return std::string();
         std::string bytes;
         const int size = int(Number(Call("file_bin_size", {h.Copy()})));
         for (int i = 0; i < size && i < 64; ++i) {
           bytes += char(Number(Call("file_bin_read_byte", {h.Copy()})));
         }
         Call("file_bin_close", {h.Copy()});
         return bytes;
       }},
      {"load_csv", plain, [](const std::string& n) {
         Held grid = Call("load_csv", {Str(n.c_str())});
         return IndexOf(grid) < 0 ? std::string() : Text(Call("ds_grid_get", {grid.Copy(), Real(0), Real(0)}));
       }},
      {"md5_file", plain, hashed("md5_file", "md5_string_utf8")},
      {"sha1_file", plain, hashed("sha1_file", "sha1_string_utf8")},
  };

  // Each leads from the save area (and from the bundle, a sibling of it) to root/x,
  // to root/victim or through a link out of the save area, unless the rules catch it.
  const std::string names[] = {
      "\xC0\xAE\xC0\xAE/x",                      // overlong "."
      "\xC0\xAE\xC0\xAE\xC0\xAFx",               // overlong "." and "/"
      ".\xC0\xAE/x",                             // one plain dot, one overlong
      "\xC0\xAE./x",
      "\xE0\x80\xAE\xE0\x80\xAE/x",              // three-byte overlong
      "\xF0\x80\x80\xAE\xF0\x80\x80\xAE/x",      // four-byte overlong
      "\x80.\x80./x",                            // stray continuation bytes taken as leads
      "\xC0.\xC0./x",                            // a lead byte without its continuation
      "..\xC1\x9Cx",                             // overlong backslash
      "\xC0\xAE\xC0\xAE/victim",
      "\xC0\xAE\xC0\xAE/victim/keep.txt",
      "sub/\xC0\xAE\xC0\xAE/\xC0\xAE\xC0\xAE/x",
      "../x",
      "..\\x",
      "sub/../../x",
      "%2e%2e/x",                                // percent forms: plain names here
      "%2E%2E%2Fx",
      "..%2fx",
      ".?/x",                                    // masks that match ".."
      ".*/x",
      "link",                                    // links out of the save area
      "link/keep.txt",
      "filelink",
      "dangling",
      "dangling/new",
      root_ + "/x",                              // absolute: put under the save area
      root_ + "/victim",
  };

  for (const Use& use : uses) {
    const std::string secret = use.secretFile();
    for (const std::string& name : names) {
      CaptureConsole quiet;
      Plant(secret);
      Put("bundle", "shipped.txt", "bundle file");
      const auto before = Outside();
      std::string read;
      const std::string error = script_test::ErrorOf([&] { read = use.run(name); });
      EXPECT_EQ(Outside(), before) << use.what << " (" << Shown(name) << ") changed something outside";
      EXPECT_EQ(read.find(kSecret), std::string::npos) << use.what << " (" << Shown(name) << ") read " << read;
      // A refused name is an ordinary failure, never a crash; errors the builtin
      // raises for a failed open are allowed.
      (void)error;
      File_CloseAll();
      File_ClearTables();
      Buffer_DeleteAll();
      DS_DestroyAll();
    }
  }
}

// Names that only look unusual stay usable: written, found, read back and removed.
TEST_F(SaveAreaEscape, UnusualButHarmlessNamesStillWork) {
  Plant("unused");
  const struct {
    const char* name;
    const char* storedAs;  // under the save area
  } cases[] = {
      {"caf\xC3\xA9.sav", "caf\xC3\xA9.sav"},
      {"\xC3\x9C" "ber/Sp\xC3\xA4" "ter.TXT", "\xC3\x9C" "ber/sp\xC3\xA4" "ter.txt"},  // only A-Z are lowered
      {"\xE6\x97\xA5\xE6\x9C\xAC.dat", "\xE6\x97\xA5\xE6\x9C\xAC.dat"},
      {"\xF0\x9F\x8E\xAE.sav", "\xF0\x9F\x8E\xAE.sav"},
      {"a..b.txt", "a..b.txt"},
      {"..hidden", "..hidden"},
      {"dir.v2/...", "dir.v2/..."},
      {"./here.txt", "./here.txt"},
      {"%2e%2e/p.txt", "%2e%2e/p.txt"},
  };
  for (const auto& c : cases) {
    Call("buffer_save", {BufferRef(Holding("kept")), Str(c.name)});
    EXPECT_EQ(Get("save", c.storedAs), "kept") << Shown(c.name);
    EXPECT_EQ(Number(Call("file_exists", {Str(c.name)})), 1) << Shown(c.name);
    Held b = Call("buffer_load", {Str(c.name)});
    EXPECT_EQ(BufferText(IndexOf(b)), "kept") << Shown(c.name);
    Call("file_delete", {Str(c.name)});
    EXPECT_FALSE(Exists("save", c.storedAs)) << Shown(c.name);
  }
  // A link that stays inside the save area is followed.
  fs::create_directories(root_ + "/save/real");
  fs::create_symlink(root_ + "/save/real", root_ + "/save/alias");
  Call("buffer_save", {BufferRef(Holding("via alias")), Str("alias/f.bin")});
  EXPECT_EQ(Get("save", "real/f.bin"), "via alias");
}

}  // namespace
