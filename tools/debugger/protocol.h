// The debugger link's packets as a debugger program writes and reads them:
// requests {0xBE11C0DE, 44, size, command, arguments} and answers {0xBE11C0DE,
// size, command, body}, little-endian; strings in answers are u32 length + 1,
// the bytes and a zero, in requests u32 length and the bytes; values are a kind
// word and the payload its kind carries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvdbg {

constexpr uint32_t kMagic = 0xBE11C0DEu;

enum Command : uint32_t {
  kUpdate = 1,
  kGameData = 2,
  kPause = 3,
  kResume = 4,
  kStep = 6,
  kInstances = 7,
  kStructs = 8,
  kBreakpoints = 9,
  kWatches = 10,
  kState = 11,
  kArrays = 12,
  kDsContents = 13,
  kRestart = 14,
  kWriteDsValue = 17,
  kBatch = 19,
  kQuit = 20,
  kDebugInformation = 21,
};

enum StepKind : uint32_t { kStepInto = 0, kStepOver = 1, kStepOut = 2 };

// Data-structure kinds of the protocol.
enum DsKind : uint32_t { kDsList = 0, kDsMap = 1, kDsStack = 2, kDsQueue = 3, kDsPriority = 4, kDsGrid = 5 };

class Request {
 public:
  explicit Request(uint32_t command);
  Request& U32(uint32_t v);
  Request& U64(uint64_t v);
  Request& F64(double v);
  Request& String(const std::string& text);
  Request& Bytes(const std::vector<uint8_t>& bytes);
  // The packet with its size filled in.
  const std::vector<uint8_t>& Bytes();

 private:
  std::vector<uint8_t> m_bytes;
};

// A script value as the link sends it.
struct Value {
  uint32_t kind = 0xFFFFFF;  // kind word, top four bits cleared
  double number = 0;         // numbers, bools, int32 and int64
  std::string text;          // strings
  uint64_t reference = 0;    // arrays, pointers, structs, refs
  int32_t objectKind = 0;    // structs

  bool IsNumber() const { return kind == 0 || kind == 7 || kind == 10 || kind == 13; }
  bool IsString() const { return kind == 1; }
  bool IsStruct() const { return kind == 6; }
  bool IsArray() const { return kind == 2; }
  // The value as a person reads it: 12, "gold", {struct ...}.
  std::string Describe() const;
};

// Reads an answer; past its end every field reads as 0 and Ok() turns false.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  explicit Reader(const std::vector<uint8_t>& bytes) : Reader(bytes.data(), bytes.size()) {}
  uint16_t U16();
  uint32_t U32();
  int32_t S32() { return int32_t(U32()); }
  uint64_t U64();
  float F32();
  double F64();
  std::string String();
  Value ReadValue();
  void Skip(size_t bytes);
  size_t Position() const { return m_at; }
  bool Ok() const { return m_ok; }

 private:
  bool Take(void* out, size_t bytes);
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_ok = true;
};

}  // namespace orvdbg
