#include "runtime/input/gamepad_library_rows.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <set>

#include "runtime/input/gamepad_mapping_rows.h"

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";
// The library's game-controller part (which brings its joystick and event
// parts along).
constexpr uint32_t kGameControllerPart = 0x2000;
// Hints set this way win over the environment.
constexpr int kOverride = 2;
// More rows than any table holds means something is wrong: none are taken.
constexpr int kMaxRows = 1 << 16;

struct Functions {
  int (*setHint)(const char* name, const char* value, int priority);
  int (*initPart)(uint32_t parts);
  int (*rowCount)();
  char* (*rowAt)(int index);
  void (*release)(void* memory);
  void (*quit)();
};

bool Resolve(void* handle, Functions* f) {
  f->setHint = reinterpret_cast<decltype(f->setHint)>(dlsym(handle, "SDL_SetHintWithPriority"));
  f->initPart = reinterpret_cast<decltype(f->initPart)>(dlsym(handle, "SDL_InitSubSystem"));
  f->rowCount = reinterpret_cast<decltype(f->rowCount)>(dlsym(handle, "SDL_GameControllerNumMappings"));
  f->rowAt = reinterpret_cast<decltype(f->rowAt)>(dlsym(handle, "SDL_GameControllerMappingForIndex"));
  f->release = reinterpret_cast<decltype(f->release)>(dlsym(handle, "SDL_free"));
  f->quit = reinterpret_cast<decltype(f->quit)>(dlsym(handle, "SDL_Quit"));
  return f->setHint != nullptr && f->initPart != nullptr && f->rowCount != nullptr && f->rowAt != nullptr &&
         f->release != nullptr && f->quit != nullptr;
}

bool TakeRows(const Functions& f, std::vector<std::string>* rows) {
  // The library must not touch the process's signal handlers, open hidraw
  // nodes or watch udev for this, and must leave the extra mappings to us.
  f.setHint("SDL_NO_SIGNAL_HANDLERS", "1", kOverride);
  f.setHint("SDL_JOYSTICK_HIDAPI", "0", kOverride);
  f.setHint("SDL_JOYSTICK_DISABLE_UDEV", "1", kOverride);
  f.setHint("SDL_GAMECONTROLLERCONFIG", "", kOverride);
  f.setHint("SDL_GAMECONTROLLERCONFIG_FILE", "", kOverride);
  bool taken = false;
  if (f.initPart(kGameControllerPart) == 0) {
    const int count = f.rowCount();
    if (count > 0 && count <= kMaxRows) {
      std::vector<std::string> found;
      found.reserve(size_t(count));
      for (int i = 0; i < count; ++i) {
        char* row = f.rowAt(i);
        if (row == nullptr) continue;
        found.emplace_back(row);
        f.release(row);
      }
      taken = !found.empty();
      if (taken) rows->insert(rows->end(), found.begin(), found.end());
    }
  }
  // Everything the library started stops, and its hints are forgotten.
  f.quit();
  return taken;
}

// A row's GUID field, in lower case: GUIDs match ignoring case.
std::string LowerGuid(const std::string& row) {
  std::string guid = row.substr(0, row.find(','));
  for (char& c : guid) c = char(std::tolower(static_cast<unsigned char>(c)));
  return guid;
}

}  // namespace

bool GamepadLibraryRows_Load(const char* soname, std::vector<std::string>* rows) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) return false;
  Functions f{};
  if (!Resolve(handle, &f)) {
    dlclose(handle);
    return false;
  }
  // A library that ran stays loaded until the process ends: unloading it and
  // the libraries it brought in costs more than keeping them, and their global
  // state outlives the shutdown.
  return TakeRows(f, rows);
}

std::vector<std::string> GamepadMapping_MergeRows(const std::vector<std::string>& own,
                                                  const std::vector<std::string>& library) {
  std::vector<std::string> merged;
  merged.reserve(own.size() + library.size());
  std::set<std::string> ownGuids;
  for (const std::string& row : own) ownGuids.insert(LowerGuid(row));
  if (!own.empty()) merged.insert(merged.end(), own.begin(), own.end() - 1);
  for (const std::string& row : library) {
    if (ownGuids.count(LowerGuid(row)) == 0) merged.push_back(row);
  }
  if (!own.empty()) merged.push_back(own.back());
  return merged;
}

const std::vector<std::string>& GamepadMapping_BuiltInRows() {
  static const std::vector<std::string> rows = [] {
    std::vector<std::string> own;
    for (const char* const* row = kGamepadMappingRows; *row != nullptr; ++row) own.emplace_back(*row);
    std::vector<std::string> library;
    GamepadLibraryRows_Load(kLibrary, &library);
    return GamepadMapping_MergeRows(own, library);
  }();
  return rows;
}
