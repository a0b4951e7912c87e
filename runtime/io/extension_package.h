// The records of native extension packages as the game data file describes
// them: packages hold files, files hold functions, packages hold options. Texts
// are engine-memory copies owned by their record; a setter frees the old text.
#pragma once

#include <cstdint>

class CExtensionPackage;

// Argument and result kinds.
constexpr int32_t kExtensionKindString = 1;
constexpr int32_t kExtensionKindReal = 2;  // also any other value
constexpr int32_t kExtensionMaxStoredArgs = 16;

class CExtensionFunction {
 public:
  CExtensionFunction();
  virtual ~CExtensionFunction();
  CExtensionFunction(const CExtensionFunction&) = delete;
  CExtensionFunction& operator=(const CExtensionFunction&) = delete;

  void SetName(const char* name);
  void SetExternalName(const char* name);
  // Kind of argument i: only the first 16 are kept; others read as real.
  int32_t GetArgKind(int32_t i) const { return i >= 0 && i < kExtensionMaxStoredArgs ? m_argKinds[i] : kExtensionKindReal; }
  void SetArgKind(int32_t i, int32_t kind) {
    if (i >= 0 && i < kExtensionMaxStoredArgs) m_argKinds[i] = kind;
  }

  char* m_name = nullptr;          // script-visible name
  char* m_externalName = nullptr;  // name in the library
  int32_t m_callKind = 0;
  int32_t m_id = 0;
  int32_t m_argCount = -1;  // -1: any number
  int32_t m_argKinds[kExtensionMaxStoredArgs];
  int32_t m_resultKind = kExtensionKindReal;
  CExtensionPackage* m_package = nullptr;  // set when the package's libraries load
};

class CExtensionFile {
 public:
  CExtensionFile() = default;
  virtual ~CExtensionFile();
  CExtensionFile(const CExtensionFile&) = delete;
  CExtensionFile& operator=(const CExtensionFile&) = delete;

  void SetFileName(const char* name);
  void SetInitName(const char* name);
  void SetFinalName(const char* name);
  // Deletes the functions from position n on and appends default ones up to n
  // (a negative count counts as 0).
  void SetFunctionCount(int32_t n);
  CExtensionFunction* GetFunction(int32_t i) const { return i >= 0 && i < m_functionCount ? m_functions[i] : nullptr; }

  char* m_fileName = nullptr;
  int32_t m_kind = 0;
  char* m_initName = nullptr;
  char* m_finalName = nullptr;
  CExtensionFunction** m_functions = nullptr;
  int32_t m_functionCount = 0;
};

class CExtensionOption {
 public:
  CExtensionOption() = default;
  virtual ~CExtensionOption();
  CExtensionOption(const CExtensionOption&) = delete;
  CExtensionOption& operator=(const CExtensionOption&) = delete;

  void SetName(const char* name);
  void SetValue(const char* value);

  char* m_name = nullptr;
  char* m_value = nullptr;  // base64 of the value's text, as stored
  int32_t m_kind = 0;       // 0 bool, 1 real, 2 string
};

class CExtensionPackage {
 public:
  // Texts null; identifier "temp" and a number below 999 from the runner's
  // random generator; no files, no options.
  CExtensionPackage();
  virtual ~CExtensionPackage();
  CExtensionPackage(const CExtensionPackage&) = delete;
  CExtensionPackage& operator=(const CExtensionPackage&) = delete;

  void SetName(const char* name);
  void SetVersion(const char* version);
  void SetIdentifier(const char* identifier);
  void SetFourth(const char* text);
  void SetFileCount(int32_t n);
  void SetOptionCount(int32_t n);
  CExtensionFile* GetFile(int32_t i) const { return i >= 0 && i < m_fileCount ? m_files[i] : nullptr; }
  CExtensionOption* GetOption(int32_t i) const { return i >= 0 && i < m_optionCount ? m_options[i] : nullptr; }

  // Files in order, functions in order: the first function whose external name
  // is the text, or else whose script name is; null when none.
  CExtensionFunction* FindFunction(const char* name) const;
  CExtensionFunction* FindFunctionById(int32_t id) const;
  CExtensionOption* FindOption(const char* name) const;

  char* m_name = nullptr;
  char* m_version = nullptr;
  char* m_identifier = nullptr;
  char* m_fourth = nullptr;  // kept; nothing here reads it
  CExtensionFile** m_files = nullptr;
  int32_t m_fileCount = 0;
  CExtensionOption** m_options = nullptr;
  int32_t m_optionCount = 0;
};
