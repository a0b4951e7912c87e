// Programs made from a pair of GLSL files, each given the built-in shaders'
// version line, precision defines and header.
#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

// The file from the save area when it is there, else from the bundle, with the
// stage's prefix; null when it cannot be read.
char* StageText(const char* name, bool fragment) {
  if (name == nullptr) return nullptr;
  size_t size = 0;
  char* body = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                            : LoadSave_ReadBundleFile(name, &size);
  if (body == nullptr) return nullptr;
  char* text = Graphics::PrefixShaderText(body, fragment);
  MemoryManager::Free(body);
  return text;
}

}  // namespace

int32_t Shader_CreateProgramFromFiles(const char* vertexFile, const char* fragmentFile) {
  char* vertex = StageText(vertexFile, false);
  char* fragment = vertex != nullptr ? StageText(fragmentFile, true) : nullptr;
  const int32_t index =
      fragment != nullptr ? Shader_CreateProgram(vertex, fragment, nullptr, nullptr, 0, nullptr) : -1;
  MemoryManager::Free(vertex);
  MemoryManager::Free(fragment);
  return index;
}
