// Scripts call builtins with whatever their variables hold, and hand the results
// of one call to the next: a vertex buffer begun is written to, a node made is
// read back, a handle freed is used again. Each input is such a script, played on
// a game of its own: the game's default data file beside this program is started
// as the runner starts a pass (with an X display on a window and a graphics
// device, so that drawing, surfaces and shaders run for real), the script runs
// in its first room, and the game ends as a pass ends, so that what the script
// made and left is freed by the game's own end and a finding replays from its
// input alone. A script is a sequence of calls, each naming a registered builtin
// (by name, or by a number into the list of builtins) and its arguments, drawn
// from small numbers, the values earlier calls returned, short texts, arrays, the
// calling instance and NaN, the infinities, +-1e300, +-2^31, +-2^63 and the like;
// now and then a whole frame runs between calls. A script error the builtins
// raise is theirs to raise; a sanitizer report, a signal, a hang or a leak is a
// finding.
//
// ORV_BUILTIN_CALLS_TRACE=1 prints each call as it is made.
// ORV_BUILTIN_CALLS_SEEDS=<dir> writes the seed scripts of kSeeds (below) there as
// inputs and ends the program: the committed corpus is made that way.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "runtime/boot/area_table.h"
#include "runtime/boot/startup.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/input/input_state.h"
#include "runtime/io/dll_binding.h"
#include "runtime/io/extension_main.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/display.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/random.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/window.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/arguments.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
#include "tests/support/loaded_game.h"

// Xlib last: its macros would clash with the runtime's names.
#include <X11/Xlib.h>

namespace {

// ---- What a script may call ------------------------------------------------------

// Left out: builtins that end or replace the game, wait for a person, reach
// beyond this machine, or load native code a text names. Nothing else is.
bool LeftOut(const std::string& name) {
  static const char* const kWhole[] = {"game_end", "game_restart", "game_change", "game_load", "game_load_buffer",
                                       "debug_event", "rollback_create_game", "rollback_join_game",
                                       "rollback_start_game"};
  for (const char* whole : kWhole) {
    if (name == whole) return true;
  }
  static const char* const kPrefixes[] = {"show_", "get_string", "get_integer", "get_login", "get_open_filename",
                                          "get_save_filename", "url_", "http_", "network_", "clipboard_",
                                          "external_", "extension_"};
  for (const char* prefix : kPrefixes) {
    if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
  }
  return false;
}

std::vector<int32_t> g_callable;  // builtin indices, in registration order

// ---- The game the scripts run on ----------------------------------------------------

std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  const std::string p(path);
  return p.substr(0, p.rfind('/'));
}

std::vector<uint8_t> g_gameFile;  // the data file, read once
std::string g_saveArea;  // files the scripts write go here, emptied after every input
Display* g_keeper = nullptr;  // keeps the X server from resetting when the window closes
bool g_window = false;

// A window when there is a display to open it on. The device on it starts again
// at every pass, as the runner starts it for every game.
void OpenWindow() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return;
  g_keeper = XOpenDisplay(nullptr);
  if (g_keeper == nullptr) return;
  MemoryManager::Init();
  g_WindowSettings = WindowSettings{};
  g_WindowSettings.windowWidth = 480;
  g_WindowSettings.windowHeight = 270;
  g_WindowSettings.displayName = "fuzz_builtin_calls";
  Display_Open(480, 270);
  g_window = g_Window.display != nullptr;
}

void CloseWindow() {
  if (g_window) Window_Destroy();
  if (g_keeper != nullptr) XCloseDisplay(g_keeper);
  g_keeper = nullptr;
  g_window = false;
}

bool ReadGame() {
  g_CommandLine.headless = true;
  g_CommandLine.codeExecution = true;
  g_CommandLine.trace = false;
  g_RunTiming.pacingEnabled = false;
  Thread_MarkMainThread();
  char area[] = "/tmp/fuzz_builtin_calls.XXXXXX";
  if (mkdtemp(area) == nullptr) return false;
  g_saveArea = area;
  std::ifstream in(ProgramDir() + "/assets/game.unx", std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size <= 0) return false;
  g_gameFile.resize(size_t(size));
  in.seekg(0);
  return bool(in.read(reinterpret_cast<char*>(g_gameFile.data()), size));
}

// One game, from the areas' start to the first room, as the runner starts a pass.
LoadedGame* StartGame() {
  MemoryManager::Init();
  if (g_window && !Graphics::IsInitialised()) GR_D3D_Init(g_Window.display, 480, 270, 0);
  Boot_StartAreas();
  IO_Init();
  LoadSave_SetBundleRoot((ProgramDir() + "/assets/").c_str());
  LoadSave_SetSaveArea((g_saveArea + "/").c_str());
  auto* game = new LoadedGame;
  if (!game->Load(g_gameFile) || !PrepareGame() || !game->Start()) {
    delete game;
    return nullptr;
  }
  // Every game draws the same numbers, whatever the input before it drew.
  Random_SetSeed(1);
  return game;
}

// The game's end as the runner has it, and the state a new process would have
// for the next: what one input made and left goes with its game, so a finding
// replays from its input alone.
void EndGame(LoadedGame* game) {
  game->EndPass();
  Extension_Free();
  DLL_FreeAll();
  Runner_ResetGlobals();
  delete game;
  LoadSave_SetSaveArea(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(g_saveArea, ignored);
  std::filesystem::create_directory(g_saveArea, ignored);
}

void AtExit() {
  CloseWindow();
  std::error_code ignored;
  if (!g_saveArea.empty()) std::filesystem::remove_all(g_saveArea, ignored);
}

// ---- The script's values ------------------------------------------------------------

// The results of the latest calls, for later calls to pass on. They are roots of
// any collection a call starts, as a script's variables would be.
constexpr int kKept = 16;
RValue g_kept[kKept];
void (*g_previousRoots)() = nullptr;
void KeptRoots() {
  if (g_previousRoots != nullptr) g_previousRoots();
  for (const RValue& v : g_kept) GC_MarkValue(&v, nullptr);
}

const double kExtremes[] = {std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            1e300,
                            -1e300,
                            2147483648.0,
                            -2147483649.0,
                            4294967296.0,
                            9223372036854775808.0,
                            -9223372036854775808.0,
                            1e-300,
                            0.5,
                            -0.5,
                            65536.0,
                            -1.0};
constexpr int kExtremeCount = int(sizeof kExtremes / sizeof kExtremes[0]);

class Script {
 public:
  Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_at < m_size; }
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::string Name() {
    std::string name;
    while (m_at < m_size && m_data[m_at] != 0 && name.size() < 64) name += char(m_data[m_at++]);
    if (m_at < m_size) ++m_at;
    return name;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

RValue Real(double d) {
  RValue v;
  RValue_SetReal(&v, d);
  return v;
}

// An argument: its kind from one byte, its value from the bytes after it.
RValue Argument(Script& s, CInstance* self) {
  RValue v;
  RValue_SetUndefined(&v);
  switch (s.Byte() % 10) {
    case 0:
      return Real(double(int8_t(s.Byte())));
    case 1:
      return Real(kExtremes[s.Byte() % kExtremeCount]);
    case 2:
      RValue_Assign(&v, &g_kept[s.Byte() % kKept]);
      return v;
    case 3: {
      std::string text;
      for (int n = s.Byte() % 32; n > 0; --n) text += char(s.Byte());
      Result_SetText(v, text.data(), text.size());
      return v;
    }
    case 4:
      return Real(double(s.Byte()));
    case 5:
      return v;
    case 6:
      Result_SetBool(v, (s.Byte() & 1) != 0);
      return v;
    case 7:
      return Real(self != nullptr ? double(self->i_id) : -1.0);
    case 8: {
      const int n = s.Byte() % 4;
      RValue items[3];
      for (int i = 0; i < n; ++i) items[i] = Real(double(int8_t(s.Byte())));
      Array_CreateLiteral(&v, nullptr, n, &items[0], &items[1], &items[2]);
      return v;
    }
    default: {
      uint8_t bytes[8];
      for (uint8_t& b : bytes) b = s.Byte();
      double d;
      std::memcpy(&d, bytes, sizeof d);
      return Real(d);
    }
  }
}

int32_t g_selfId = -1;
CInstance* Self() {
  CInstance* self = CInstance_Find(g_selfId);
  if (self == nullptr) {
    self = Instance_CreateDepth(0, 0, nullptr, nullptr, 16.0f, 16.0f);
    g_selfId = self != nullptr ? self->i_id : -1;
  }
  return self;
}

// One frame of the game (its step, then its drawing, then a pending room
// change), where a script error that escapes an event is caught as a script's
// own try would, rather than ending the process as the runner's frame does.
void Frame() {
  try {
    GR_D3D_StartFrame();
    Run_GameTick();
    GR_D3D_EndFrame(true);
  } catch (...) {
  }
  try {
    Run_ApplyRoomChange();
  } catch (...) {
  }
}

// ORV_BUILTIN_CALLS_TRACE=1 prints each call before it is made, to read a finding by.
const bool g_trace = std::getenv("ORV_BUILTIN_CALLS_TRACE") != nullptr;
void Trace(int32_t index, int argc, const RValue* args) {
  const char* name = nullptr;
  Function_GetBuiltin(index, &name, nullptr, nullptr);
  std::string line = std::string(name != nullptr ? name : "?") + "(";
  for (int i = 0; i < argc; ++i) {
    if (i > 0) line += ", ";
    const RValue& a = args[i];
    switch (RValue_Kind(&a)) {
      case VALUE_REAL:
        line += std::to_string(a.real);
        break;
      case VALUE_STRING:
        line += "'" + std::string(a.str != nullptr && a.str->text != nullptr ? a.str->text : "") + "'";
        break;
      case VALUE_REF:
        line += "ref " + std::to_string(int32_t(a.i64));
        break;
      default:
        line += RValue_GetKindName(&a);
        break;
    }
  }
  std::fprintf(stderr, "call %s)\n", line.c_str());
}

constexpr int kMaxCalls = 48;
constexpr int kMaxArguments = 16;

void Play(Script& s) {
  for (int call = 0; call < kMaxCalls && s.More(); ++call) {
    const uint8_t first = s.Byte();
    if (first == 0xFE) {
      if (g_trace) std::fprintf(stderr, "frame\n");
      Frame();
      continue;
    }
    int32_t index = -1;
    if (first == 0xFF) {
      const std::string name = s.Name();
      index = LeftOut(name) ? -1 : Function_FindBuiltin(name.c_str());
    } else {
      index = g_callable[((size_t(first) << 8) | s.Byte()) % g_callable.size()];
    }
    const uint8_t count = s.Byte();
    if (index < 0) continue;
    int32_t declared = 0;
    Function_GetBuiltin(index, nullptr, nullptr, &declared);
    const int argc = declared < 0 ? count % 8 : std::min(int(declared), kMaxArguments);
    CInstance* self = Self();
    RValue args[kMaxArguments];
    for (int i = 0; i < argc; ++i) args[i] = Argument(s, self);
    if (g_trace) Trace(index, argc, args);
    RValue result;
    RValue_SetUndefined(&result);
    try {
      Function_CallBuiltin(index, result, self, self, argc, args);
    } catch (...) {
    }
    for (int i = 0; i < argc; ++i) RValue_Free(&args[i]);
    RValue_Free(&g_kept[call % kKept]);
    g_kept[call % kKept] = result;
  }
  // Released and emptied: the next game must not find this one's objects.
  for (RValue& v : g_kept) {
    RValue_Free(&v);
    RValue_SetUndefined(&v);
  }
}

// ---- Seeds ---------------------------------------------------------------------------

// Each seed is a script of calls "name(arguments)" separated by ";": numbers,
// nan, inf, -inf, $k (the result of the call k places back; $1 the last),
// 'text', self, undefined, true and false; "frame" runs one frame.
const char* const kSeeds[] = {
    "vertex_format_begin(); vertex_format_add_position(); vertex_format_add_colour(); vertex_format_end();"
    "vertex_create_buffer(); vertex_begin($1, $2); vertex_position($2, nan, inf); vertex_colour($3, 255, nan);"
    "vertex_colour($4, 255, 1e300); vertex_end($5); vertex_submit($6, 4, -1); vertex_delete_buffer($7)",
    "shader_set(0); shader_get_uniform(0, 'u'); shader_set_uniform_i($1, nan, inf, -1e300);"
    "shader_set_uniform_i_array($2, 0); shader_reset()",
    "flexpanel_create_node(undefined); flexpanel_node_style_set_width($1, nan, 1); flexpanel_node_get_struct($2);"
    "flexpanel_node_style_set_height($3, 1e300, 1); flexpanel_calculate_layout($4, 100, 100, 0);"
    "flexpanel_node_get_struct($5); flexpanel_delete_node($6, false)",
    "draw_text_colour(0, 0, 'a', 255, 255, 255, 255, nan); draw_text_colour(0, 0, 'b', 0, 0, 0, 0, 1e300);"
    "draw_text_ext_colour(0, 0, 'c', -1, 100, 255, 255, 255, 255, inf); frame",
    "draw_sprite_tiled_ext(0, 0, 0, 0, 0.0002, 0.0002, 16777215, 1); draw_sprite_tiled_ext(0, nan, 0, 0, 1, 1, 0, 1);"
    "draw_sprite_ext(0, nan, 0, 0, 1, 1, 0, 16777215, 1); draw_sprite(0, inf, 0, 0); frame",
    "layer_create(0, 'fuzz'); layer_script_begin($1, -99990); layer_script_end($2, -99990); frame; frame",
    "surface_create(64, 64); surface_create(64, 64); surface_set_target($2); surface_set_target($3);"
    "surface_set_target_ext(1, $3); surface_reset_target(); surface_reset_target(); draw_rectangle(0, 0, 9, 9, false);"
    "surface_free($8); surface_free($8)",
    "buffer_create(16, 1, 1); buffer_write($1, 5, 1e300); buffer_compress($2, 0, 16); buffer_decompress($1);"
    "buffer_delete($4)",
    "ds_map_create(); ds_map_create(); ds_map_add($1, 2, 3); ds_map_add_map($3, 1, $2); json_encode($4);"
    "ds_map_destroy($5)",
    "method(undefined, 0); variable_struct_set($1, 'length', inf); method_call($2, undefined);"
    "variable_struct_set($3, 'length', 1e9); method_call($4, undefined)",
    "rollback_define_input(undefined); rollback_define_extra_network_latency(600000000);"
    "rollback_define_player(nan, 'x'); rollback_display_events(nan)",
    "file_bin_open('a.bin', 2); file_bin_seek($1, 2147483647); file_bin_write_byte($2, 1); file_bin_close($3)",
    "sequence_create(); sequence_get($1); instance_create_depth(0, 0, 0, 0); alarm_set(0, inf);"
    "array_create(3, 0); array_set($1, nan, 1); array_get($2, inf)",
    "room_goto(999); scheduler_resolution_set(); draw_highscore(0, -1e300, 0, 1e300);"
    "texture_get_uvs(0); sprite_get_texture(0, nan); frame",
    // Left to the game's end: an open GIF, a stage target bound without a stack entry.
    "gif_open(8, 4); surface_create(64, 64); surface_set_target_ext(1, $1); draw_rectangle(0, 0, 9, 9, false)",
};

class SeedWriter {
 public:
  explicit SeedWriter(const char* text) : m_text(text) {}
  std::vector<uint8_t> Bytes() {
    std::vector<std::string> calls;
    for (const char* p = m_text;; ++p) {
      std::string call;
      while (*p != '\0' && *p != ';') call += *p++;
      calls.push_back(call);
      if (*p == '\0') break;
    }
    for (size_t k = 0; k < calls.size(); ++k) Call(calls[k], int(k));
    return m_out;
  }

 private:
  static std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
  void Call(const std::string& text, int position) {
    const std::string call = Trim(text);
    if (call == "frame") {
      m_out.push_back(0xFE);
      return;
    }
    const size_t open = call.find('(');
    m_out.push_back(0xFF);
    for (char c : call.substr(0, open)) m_out.push_back(uint8_t(c));
    m_out.push_back(0);
    std::vector<std::string> args;
    const std::string inside = call.substr(open + 1, call.rfind(')') - open - 1);
    std::string arg;
    bool quoted = false;
    for (char c : inside) {
      if (c == '\'') quoted = !quoted;
      if (c == ',' && !quoted) {
        args.push_back(Trim(arg));
        arg.clear();
      } else {
        arg += c;
      }
    }
    if (!Trim(arg).empty()) args.push_back(Trim(arg));
    m_out.push_back(uint8_t(args.size()));
    for (const std::string& a : args) Argument(a, position);
  }
  void Argument(const std::string& a, int position) {
    if (a[0] == '$') {
      // Results are kept at the call's place in the ring.
      m_out.push_back(2);
      m_out.push_back(uint8_t((position - std::atoi(a.c_str() + 1) + kKept) % kKept));
      return;
    }
    if (a[0] == '\'') {
      const std::string text = a.substr(1, a.size() - 2);
      m_out.push_back(3);
      m_out.push_back(uint8_t(text.size()));
      for (char c : text) m_out.push_back(uint8_t(c));
      return;
    }
    if (a == "self") return m_out.push_back(7);
    if (a == "undefined") return m_out.push_back(5);
    if (a == "true" || a == "false") {
      m_out.push_back(6);
      m_out.push_back(a == "true" ? 1 : 0);
      return;
    }
    const double d = a == "nan" ? std::nan("") : a == "inf" ? HUGE_VAL : a == "-inf" ? -HUGE_VAL : std::atof(a.c_str());
    m_out.push_back(9);
    uint8_t bytes[8];
    std::memcpy(bytes, &d, sizeof d);
    m_out.insert(m_out.end(), bytes, bytes + 8);
  }
  const char* m_text;
  std::vector<uint8_t> m_out;
};

void WriteSeeds(const char* dir) {
  int n = 0;
  for (const char* seed : kSeeds) {
    const std::vector<uint8_t> bytes = SeedWriter(seed).Bytes();
    char name[64];
    std::snprintf(name, sizeof name, "/seed-%02d", n++);
    std::ofstream(std::string(dir) + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("ORV_BUILTIN_CALLS_SEEDS")) {
    WriteSeeds(dir);
    std::exit(0);
  }
  static DummyConsole quiet;  // warnings would only slow the search
  OpenWindow();
  LoadedGame* game = ReadGame() ? StartGame() : nullptr;
  if (game == nullptr) {
    std::fprintf(stderr, "fuzz_builtin_calls: the game's data file could not be started\n");
    std::abort();
  }
  g_Console = &quiet;
  // The registry is the same at every pass: the list is made once.
  for (int32_t index = 0; index < Function_Count(); ++index) {
    const char* name = nullptr;
    Function_GetBuiltin(index, &name, nullptr, nullptr);
    if (name != nullptr && !LeftOut(name)) g_callable.push_back(index);
  }
  EndGame(game);
  for (RValue& v : g_kept) RValue_SetUndefined(&v);
  std::atexit(AtExit);
  std::fprintf(stderr, "fuzz_builtin_calls: %zu builtins%s\n", g_callable.size(),
               g_window ? ", with a window and a graphics device" : ", headless");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadedGame* game = StartGame();

  if (game == nullptr) std::abort();
  // The collector finds the kept results beside the game's own roots.
  g_previousRoots = g_GCRootProvider;
  g_GCRootProvider = KeptRoots;
  g_selfId = -1;
  Script script(data, size);
  Play(script);
  g_GCRootProvider = g_previousRoots;
  EndGame(game);
  return 0;
}
