#include "runtime/io/extension_main.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/io/base64.h"
#include "runtime/io/extension_package.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/tagged_allocator.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/struct.h"

namespace {

// The package table, filed under the memory tag of its own.
struct PackageTableTag {
  static constexpr const char* kTag = "Files/Extension/Extension_Main.cpp";
};
std::vector<CExtensionPackage*, TaggedAllocator<CExtensionPackage*, PackageTableTag>> g_Packages;

// The id each name finds (Extension_FindFunctionId), made once per package table:
// the compiled code's fix-up looks up every name it has, and walking every
// function of a large table for each would cost their product.
std::unordered_map<std::string, int32_t> g_FunctionIds;
bool g_FunctionIdsMade = false;

void MakeFunctionIds() {
  g_FunctionIds.clear();
  for (CExtensionPackage* p : g_Packages) {
    if (p == nullptr) continue;
    // Within a package the first function carrying the name decides; a package
    // whose function has no id leaves the name to the packages after it.
    std::unordered_set<std::string> decided;
    for (int32_t f = 0; f < p->m_fileCount; ++f) {
      const CExtensionFile* file = p->m_files[f];
      for (int32_t i = 0; i < file->m_functionCount; ++i) {
        const CExtensionFunction* function = file->m_functions[i];
        for (const char* name : {function->m_externalName, function->m_name}) {
          if (name == nullptr || !decided.insert(name).second) continue;
          if (function->m_id >= 0) g_FunctionIds.emplace(name, function->m_id);
        }
      }
    }
  }
  g_FunctionIdsMade = true;
}

// Function_Find gives extension functions the index 500000 + id.
const bool s_finderInstalled = (g_ExtensionFunctionFinder = &Extension_FindFunctionId, true);

// Reads records anywhere in the game data block; a field outside it reads 0 and
// marks the chunk damaged. Records may be named by many offsets, so every record
// a list makes and every text copied is paid for: the records from the chunk's
// budget, the texts from one of the block's size. A file that names the same
// records or texts again and again runs out instead of multiplying them.
struct BlockReader {
  const uint8_t* block;
  size_t size;
  ChunkBudget records;
  ChunkBudget texts;
  bool damaged = false;

  bool Fits(uint32_t offset, uint64_t bytes) {
    if (offset != 0 && uint64_t(offset) + bytes <= size) return true;
    damaged = true;
    return false;
  }
  bool Spend(uint64_t bytes) {
    if (records.Spend(bytes)) return true;
    damaged = true;
    return false;
  }
  uint32_t U32(uint64_t at) {
    if (at + 4 > size) {
      damaged = true;
      return 0;
    }
    return chunk_le::U32(block, size_t(at));
  }
  // A text to be copied: null (and damaged) when it is not in the block or the
  // texts' budget cannot pay for it.
  const char* Text(uint64_t at) {
    const uint32_t offset = U32(at);
    const char* text = texts.Text(block, size, offset);
    if (text == nullptr && offset != 0) damaged = true;
    return text;
  }
  // The count of a list at offset whose offsets all lie in the block, each entry
  // paying for a record of `recordSize` bytes; 0 (and damaged) when they do not.
  int32_t ListCount(uint32_t offset, uint64_t recordSize) {
    if (!Fits(offset, 4)) return 0;
    const uint32_t count = U32(offset);
    if (!Fits(offset, 4 + uint64_t(count) * 4) || !Spend(4 + uint64_t(count) * recordSize)) return 0;
    return int32_t(count);
  }
};

void ReadFunction(BlockReader& r, uint32_t at, CExtensionFunction* f) {
  if (!r.Fits(at, gamedata::EXTN_FUNCTION_FIXED_SIZE)) return;
  f->SetName(r.Text(at + gamedata::EXTN_FUNCTION_NAME));
  f->m_id = int32_t(r.U32(at + gamedata::EXTN_FUNCTION_ID));
  f->m_callKind = int32_t(r.U32(at + gamedata::EXTN_FUNCTION_CALL_KIND));
  f->m_resultKind = int32_t(r.U32(at + gamedata::EXTN_FUNCTION_RESULT_KIND));
  f->SetExternalName(r.Text(at + gamedata::EXTN_FUNCTION_EXTERNAL_NAME));
  f->m_argCount = int32_t(r.U32(at + gamedata::EXTN_FUNCTION_ARG_COUNT));
  // Only the first 16 kinds are kept; the rest are passed over.
  const uint32_t stored = uint32_t(f->m_argCount) < uint32_t(kExtensionMaxStoredArgs) ? uint32_t(f->m_argCount)
                                                                                      : uint32_t(kExtensionMaxStoredArgs);
  for (uint32_t k = 0; k < stored; ++k) {
    f->SetArgKind(int32_t(k), int32_t(r.U32(uint64_t(at) + gamedata::EXTN_FUNCTION_FIXED_SIZE + 4ull * k)));
  }
}

void ReadFile(BlockReader& r, uint32_t at, CExtensionFile* file) {
  if (!r.Fits(at, gamedata::EXTN_FILE_FIXED_SIZE)) return;
  file->SetFileName(r.Text(at + gamedata::EXTN_FILE_NAME));
  file->SetFinalName(r.Text(at + gamedata::EXTN_FILE_FINAL));
  file->SetInitName(r.Text(at + gamedata::EXTN_FILE_INIT));
  file->m_kind = int32_t(r.U32(at + gamedata::EXTN_FILE_KIND));
  const int32_t count = r.ListCount(at + gamedata::EXTN_FILE_FUNCTION_COUNT, gamedata::EXTN_FUNCTION_FIXED_SIZE);
  file->SetFunctionCount(count);
  for (int32_t i = 0; i < count; ++i) {
    ReadFunction(r, r.U32(uint64_t(at) + gamedata::EXTN_FILE_FIXED_SIZE + 4ull * uint32_t(i)), file->GetFunction(i));
  }
}

void ReadPackage(BlockReader& r, uint32_t at, CExtensionPackage* p) {
  if (!r.Fits(at, gamedata::EXTN_PACKAGE_SIZE)) return;
  p->SetIdentifier(r.Text(at + gamedata::EXTN_PACKAGE_IDENTIFIER));
  p->SetName(r.Text(at + gamedata::EXTN_PACKAGE_NAME));
  p->SetVersion(r.Text(at + gamedata::EXTN_PACKAGE_VERSION));
  p->SetFourth(r.Text(at + gamedata::EXTN_PACKAGE_FOURTH));
  const uint32_t files = r.U32(at + gamedata::EXTN_PACKAGE_FILES);
  const int32_t fileCount = r.ListCount(files, gamedata::EXTN_FILE_FIXED_SIZE);
  p->SetFileCount(fileCount);
  for (int32_t i = 0; i < fileCount; ++i) {
    const uint32_t record = r.U32(uint64_t(files) + 4 + 4ull * uint32_t(i));
    if (record != 0) ReadFile(r, record, p->GetFile(i));
  }
  const uint32_t options = r.U32(at + gamedata::EXTN_PACKAGE_OPTIONS);
  const int32_t optionCount = r.ListCount(options, gamedata::EXTN_OPTION_SIZE);
  p->SetOptionCount(optionCount);
  for (int32_t i = 0; i < optionCount; ++i) {
    const uint32_t record = r.U32(uint64_t(options) + 4 + 4ull * uint32_t(i));
    if (record == 0 || !r.Fits(record, gamedata::EXTN_OPTION_SIZE)) continue;
    CExtensionOption* option = p->GetOption(i);
    option->SetName(r.Text(record));
    option->SetValue(r.Text(record + 4));
    option->m_kind = int32_t(r.U32(record + 8));
  }
}

// The functions of every non-empty package, in package, file and function order.
template <class Visit>
void ForEachFunction(Visit visit) {
  for (CExtensionPackage* p : g_Packages) {
    if (p == nullptr) continue;
    for (int32_t f = 0; f < p->m_fileCount; ++f) {
      const CExtensionFile* file = p->m_files[f];
      for (int32_t i = 0; i < file->m_functionCount; ++i) {
        if (visit(p, file->m_functions[i])) return;
      }
    }
  }
}

void SetString(RValue* out, const char* text) {
  RValue_Free(out);
  RValue_SetString(out, text);
}

}  // namespace

int32_t Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  Extension_FreePackages();
  ChunkReader chunkReader{block, blockSize, chunk, length, "EXTN"};
  uint32_t count = chunkReader.U32(0);
  if (!chunkReader.Has(4, uint64_t(count) * 4)) {
    chunkReader.damaged = true;
    count = 0;
  }
  BlockReader r{block, blockSize, ChunkBudget(length), ChunkBudget::ForBlock(blockSize)};
  g_Packages.assign(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = chunkReader.U32(4 + 4ull * i);
    if (at == 0) continue;
    if (!r.Spend(gamedata::EXTN_PACKAGE_SIZE)) break;
    g_Packages[i] = new CExtensionPackage;
    ReadPackage(r, at, g_Packages[i]);
  }
  chunkReader.damaged = chunkReader.damaged || r.damaged;
  ChunkReader_ReportDamage(chunkReader);
  return 0;
}

int32_t Extension_PackageCount() { return int32_t(g_Packages.size()); }

CExtensionPackage* Extension_GetPackage(int32_t index) {
  return index >= 0 && size_t(index) < g_Packages.size() ? g_Packages[size_t(index)] : nullptr;
}

void Extension_FreePackages() {
  for (CExtensionPackage* p : g_Packages) delete p;
  g_Packages.clear();
  g_FunctionIds.clear();
  g_FunctionIdsMade = false;
}

int32_t Extension_FindPackage(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < g_Packages.size(); ++i) {
    const CExtensionPackage* p = g_Packages[i];
    if (p != nullptr && p->m_name != nullptr && std::strcmp(p->m_name, name) == 0) return int32_t(i);
  }
  return -1;
}

int32_t Extension_FindFunctionId(const char* name) {
  if (name == nullptr) return -1;
  if (!g_FunctionIdsMade) MakeFunctionIds();
  const auto found = g_FunctionIds.find(name);
  return found != g_FunctionIds.end() ? found->second : -1;
}

int32_t Extension_GetFunctionArgCount(int32_t id) {
  int32_t answer = -100;
  for (const CExtensionPackage* p : g_Packages) {
    const CExtensionFunction* f = p != nullptr ? p->FindFunctionById(id) : nullptr;
    if (f == nullptr) continue;
    answer = f->m_argCount;
    // A function taking any number lets a later package say more.
    if (answer != -1) break;
  }
  return answer;
}

const char* Extension_GetFunctionName(int32_t id) {
  const char* name = nullptr;
  ForEachFunction([&](CExtensionPackage*, CExtensionFunction* f) {
    if (f->m_id != id || f->m_name == nullptr || f->m_name[0] == '\0') return false;
    name = f->m_name;
    return true;
  });
  return name;
}

void Extension_GetVersion(int32_t package, RValue* out) {
  const CExtensionPackage* p = Extension_GetPackage(package);
  if (p == nullptr) {
    RValue_Free(out);
    RValue_SetUndefined(out);
    return;
  }
  SetString(out, p->m_version);
}

void Extension_GetOptionCount(int32_t package, RValue* out) {
  RValue_Free(out);
  const CExtensionPackage* p = Extension_GetPackage(package);
  if (p == nullptr) {
    RValue_SetUndefined(out);
    return;
  }
  RValue_SetReal(out, p->m_optionCount);
}

void Extension_GetOptionNames(int32_t package, RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  const CExtensionPackage* p = Extension_GetPackage(package);
  if (p == nullptr) return;
  out->arr = ArrayRef_Create();
  out->flags = 0;
  out->kind = VALUE_ARRAY;
  for (int32_t i = p->m_optionCount; i-- > 0;) {
    RValue name;
    RValue_SetString(&name, p->m_options[i]->m_name);
    ArrayRef_SetElement(out, &name, nullptr, int(i));
    RValue_Free(&name);
  }
}

void Extension_GetOptionValue(int32_t package, const char* option, RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  const CExtensionPackage* p = Extension_GetPackage(package);
  const CExtensionOption* o = p != nullptr ? p->FindOption(option) : nullptr;
  if (o == nullptr) return;
  const char* encoded = o->m_value != nullptr ? o->m_value : "";
  // Zero-filled and larger than any decoding, so the text always ends.
  std::vector<uint8_t> decoded(std::strlen(encoded) * 3 / 4 + 4, 0);
  base64_decode(encoded, decoded.size(), decoded.data(), false);
  const char* text = reinterpret_cast<const char*>(decoded.data());
  switch (o->m_kind) {
    case 2:
      RValue_SetString(out, text);
      break;
    case 1:
      RValue_SetReal(out, double(std::strtof(text, nullptr)));
      break;
    case 0:
      out->real = std::strcmp(text, "True") == 0 ? 1.0 : 0.0;
      out->flags = 0;
      out->kind = VALUE_BOOL;
      break;
    default:
      break;
  }
}

void Extension_GetOptions(int32_t package, RValue* out) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  const CExtensionPackage* p = Extension_GetPackage(package);
  if (p == nullptr) return;
  Struct_Construct(out);
  for (int32_t i = 0; i < p->m_optionCount; ++i) {
    const char* name = p->m_options[i]->m_name;
    if (name == nullptr) continue;
    RValue value;
    RValue_SetUndefined(&value);
    Extension_GetOptionValue(package, name, &value);
    out->obj->AddValueMember(name, &value, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    RValue_Free(&value);
  }
}
