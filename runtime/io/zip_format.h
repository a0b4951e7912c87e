// The on-disk layout of zip records and the archive's private state, shared by
// the reading and the writing halves of the archive code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/io/zip_archive.h"

constexpr uint32_t kZipLocalSignature = 0x04034b50;
constexpr uint32_t kZipCentralSignature = 0x02014b50;
constexpr uint32_t kZipEndSignature = 0x06054b50;
constexpr uint32_t kZipLocalHeaderSize = 30;
constexpr uint32_t kZipCentralHeaderSize = 46;
constexpr uint32_t kZipEndRecordSize = 22;
// End record + the longest comment + 1: the tail searched for the end record.
constexpr uint32_t kZipTailSearch = 22 + 65535 + 1;
constexpr uint32_t kZipBlock = 8192;

inline uint16_t Zip_Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Zip_Get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Zip_Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Zip_Put32(std::vector<uint8_t>& out, uint32_t v) {
  Zip_Put16(out, v & 0xffff);
  Zip_Put16(out, v >> 16);
}

// One central directory header as read (or as built for writing).
struct ZipCentralEntry {
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 20;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint16_t dosTime = 0;
  uint16_t dosDate = 0;
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  uint16_t diskStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localOffset = 0;
  std::string name;
  std::vector<uint8_t> extra;
  std::string comment;
};

struct ZipSource {
  ZipArchive* archive = nullptr;
  const uint8_t* data = nullptr;
  uint64_t length = 0;
  bool freeData = false;
  time_t modified = 0;
};

enum class ZipSlotState : uint8_t { Unchanged, Added };

struct ZipSlot {
  ZipSlotState state = ZipSlotState::Unchanged;
  int32_t central = -1;  // index into the central directory read, -1 for an added entry
  std::string name;
  ZipSource* source = nullptr;
};

struct ZipArchive {
  std::string path;  // file-backed archives
  FILE* file = nullptr;
  IBuffer* input = nullptr;
  IBuffer* output = nullptr;
  std::vector<ZipCentralEntry> central;
  std::vector<ZipSlot> slots;
  std::string comment;
  int32_t error = ZIP_ER_OK;
  int32_t systemError = 0;
  std::vector<ZipEntryReader*> readers;
};

// Bytes of the archive's input (file or buffer) at an absolute offset; false
// (code recorded) when they are not all there.
bool Zip_ReadAt(ZipArchive* archive, uint64_t offset, void* out, size_t count, int32_t* error);
// The input's size in bytes.
uint64_t Zip_InputSize(ZipArchive* archive);
// Reads the local header of a central entry: its data offset and the header's
// name and extra field; false with the code recorded.
bool Zip_ReadLocalHeader(ZipArchive* archive, const ZipCentralEntry& entry, std::vector<uint8_t>* header,
                         uint64_t* dataOffset, int32_t* error);
// Frees the archive's records, readers (marked closed) and sources.
void Zip_Release(ZipArchive* archive);
// Removes a reader from its archive's list.
void Zip_ForgetReader(ZipArchive* archive, ZipEntryReader* reader);
time_t Zip_FromDosTime(uint16_t time, uint16_t date);
void Zip_ToDosTime(time_t when, uint16_t* time, uint16_t* date);
