// Opening zip archives: finding the end record in the file's tail, reading the
// central directory, choosing among several end records by consistency, and the
// lookups over the entries.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "runtime/data/buffer.h"
#include "runtime/io/zip_format.h"

namespace {

// Names are NUL-terminated texts: a NUL byte stored inside one reads as a blank,
// so the whole name stays visible to lookups and extraction.
std::string StoredName(const char* bytes, size_t length) {
  // Built from the length, so an embedded NUL does not cut it short: the three bytes a, NUL, b
  // become "a b". The length stays the same, which lets Consistency compare it with the length in
  // the local header.
  std::string name(bytes, length);
  std::replace(name.begin(), name.end(), '\0', ' ');
  return name;
}

void SetError(int32_t* out, int32_t code) {
  if (out) *out = code;
}

// A candidate end record and the central directory it describes.
struct Candidate {
  std::vector<ZipCentralEntry> central;
  std::string comment;
  uint32_t directoryOffset = 0;
  uint32_t directorySize = 0;
};

// Parses `count` central headers from `bytes`; false with code 19 when a header
// lacks its signature or does not fit.
bool ParseCentral(const uint8_t* bytes, uint64_t length, uint32_t count, std::vector<ZipCentralEntry>* out,
                  int32_t* error) {
  out->clear();
  out->reserve(count);
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // `at` never exceeds `length`, so the subtraction cannot wrap, and the size test comes first
    // so that the signature is read only from bytes that are there.
    if (length - at < kZipCentralHeaderSize || Zip_Get32(bytes + at) != kZipCentralSignature) {
      *error = ZIP_ER_NOZIP;
      return false;
    }
    const uint8_t* h = bytes + at;
    ZipCentralEntry e;
    e.versionMadeBy = Zip_Get16(h + 4);
    e.versionNeeded = Zip_Get16(h + 6);
    e.flags = Zip_Get16(h + 8);
    e.method = Zip_Get16(h + 10);
    e.dosTime = Zip_Get16(h + 12);
    e.dosDate = Zip_Get16(h + 14);
    e.crc = Zip_Get32(h + 16);
    e.compressedSize = Zip_Get32(h + 20);
    e.size = Zip_Get32(h + 24);
    const uint32_t nameLength = Zip_Get16(h + 28);
    const uint32_t extraLength = Zip_Get16(h + 30);
    const uint32_t commentLength = Zip_Get16(h + 32);
    e.diskStart = Zip_Get16(h + 34);
    e.internalAttributes = Zip_Get16(h + 36);
    e.externalAttributes = Zip_Get32(h + 38);
    e.localOffset = Zip_Get32(h + 42);
    const uint64_t variable = uint64_t(nameLength) + extraLength + commentLength;
    // The fixed 46 bytes were checked above, so this cannot wrap either. The three lengths
    // together reach at most 196605.
    if (length - at - kZipCentralHeaderSize < variable) {
      *error = ZIP_ER_NOZIP;
      return false;
    }
    const char* text = reinterpret_cast<const char*>(h + kZipCentralHeaderSize);
    e.name = StoredName(text, nameLength);
    e.extra.assign(h + kZipCentralHeaderSize + nameLength, h + kZipCentralHeaderSize + nameLength + extraLength);
    e.comment.assign(text + nameLength + extraLength, commentLength);
    out->push_back(std::move(e));
    at += kZipCentralHeaderSize + variable;
  }
  // Bytes left over after the last header are accepted.
  return true;
}

// The span of the entries' data, or a negative error code when the directory
// overlaps the data or a local header disagrees with its central header.
int64_t Consistency(ZipArchive* archive, const Candidate& c) {
  uint64_t lowest = UINT64_MAX, highest = 0;
  for (const ZipCentralEntry& e : c.central) {
    lowest = std::min<uint64_t>(lowest, e.localOffset);
    // End of an entry as far as the central header tells: offset 0, 100 compressed bytes and a
    // 5-byte name give 135. The local extra field is not counted, so the true end may lie further
    // on.
    highest = std::max<uint64_t>(highest, uint64_t(e.localOffset) + e.compressedSize + e.name.size() +
                                              kZipLocalHeaderSize);
  }
  // Without entries highest is 0, so this makes the span 0 instead of a wrapped difference.
  if (c.central.empty()) lowest = 0;
  if (c.directoryOffset < highest) return -ZIP_ER_NOZIP;
  for (const ZipCentralEntry& e : c.central) {
    uint8_t h[kZipLocalHeaderSize];
    int32_t error = 0;
    if (!Zip_ReadAt(archive, e.localOffset, h, sizeof h, &error)) return -error;
    if (Zip_Get32(h) != kZipLocalSignature) return -ZIP_ER_INCONS;
    const uint16_t nameLength = Zip_Get16(h + 26);
    if (Zip_Get16(h + 4) != e.versionNeeded || Zip_Get16(h + 8) != e.method || Zip_Get16(h + 10) != e.dosTime ||
        Zip_Get16(h + 12) != e.dosDate || nameLength != e.name.size())
      return -ZIP_ER_INCONS;
    std::string name(nameLength, '\0');
    if (!Zip_ReadAt(archive, uint64_t(e.localOffset) + kZipLocalHeaderSize, name.data(), nameLength, &error))
      return -error;
    // The local name goes through the same NUL replacement as the central one; otherwise a name
    // with a NUL would never match.
    if (StoredName(name.data(), nameLength) != e.name) return -ZIP_ER_INCONS;
    // With a data descriptor (flag bit 3) the local values may be left 0; the zip
    // tool still fills in the sizes it knows, so a value is either 0 or right.
    const bool descriptor = (Zip_Get16(h + 6) & 8) != 0;
    // With bit 3 set, a local 0 agrees with a central 500, but a local 400 does not. Without the
    // bit only equal values pass.
    const auto agrees = [descriptor](uint32_t local, uint32_t central) {
      return local == central || (descriptor && local == 0);
    };
    if (!agrees(Zip_Get32(h + 14), e.crc) || !agrees(Zip_Get32(h + 18), e.compressedSize) ||
        !agrees(Zip_Get32(h + 22), e.size))
      return -ZIP_ER_INCONS;
  }
  // FindCentralDirectory uses the span as a score: the more entry data a directory covers, the
  // better the candidate.
  return int64_t(highest - lowest);
}

// Reads one candidate at `position` within the tail block (which starts at
// `tailStart` in the input); false with the code when it is not valid.
bool ReadCandidate(ZipArchive* archive, const std::vector<uint8_t>& tail, uint64_t tailStart, size_t position,
                   int32_t flags, Candidate* out, int32_t* error) {
  // The caller has checked that a full 22-byte record fits at `position`, so the fixed fields can
  // be read without further tests.
  const uint8_t* r = tail.data() + position;
  if (Zip_Get16(r + 4) != 0 || Zip_Get16(r + 6) != 0) {
    *error = ZIP_ER_MULTIDISK;
    return false;
  }
  const uint32_t count = Zip_Get16(r + 8);
  // The entry counts for this disk and for the whole archive must match in a one-disk archive.
  if (count != Zip_Get16(r + 10)) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  out->directorySize = Zip_Get32(r + 12);
  out->directoryOffset = Zip_Get32(r + 16);
  const size_t commentLength = Zip_Get16(r + 20);
  // Everything behind the record up to the end of the input. The comment must fit in it; extra
  // bytes after the comment are refused only under kZipCheckConsistency.
  const size_t after = tail.size() - position - kZipEndRecordSize;
  if (after < commentLength) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  if ((flags & kZipCheckConsistency) && after != commentLength) {
    *error = ZIP_ER_INCONS;
    return false;
  }
  out->comment.assign(reinterpret_cast<const char*>(r + kZipEndRecordSize), commentLength);
  // Each header takes at least 46 bytes: a count that cannot fit is a lie.
  if (uint64_t(count) * kZipCentralHeaderSize > out->directorySize) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  // The directory is taken from the tail already in memory, as the bytes just before the end
  // record: with position 1000 and size 200 it is tail bytes 800 to 999. The stored offset is not
  // used on this path.
  if (out->directorySize < position)
    return ParseCentral(tail.data() + position - out->directorySize, out->directorySize, count, &out->central, error);
  // A directory too large for the tail is read through its stored offset, and must end no later
  // than the end record. The sum is made in 64 bits so that two large 32-bit fields cannot wrap.
  const uint64_t end = uint64_t(out->directoryOffset) + out->directorySize;
  if (end > Zip_InputSize(archive) || end > tailStart + position) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  std::vector<uint8_t> bytes(out->directorySize);
  if (!Zip_ReadAt(archive, out->directoryOffset, bytes.data(), bytes.size(), error)) return false;
  return ParseCentral(bytes.data(), bytes.size(), count, &out->central, error);
}

// Tries each end-record signature in the tail, because the same four bytes can also occur in a
// comment or in entry data. The archive's directory fields are filled in only after a candidate
// has won, so a failure leaves them empty.
bool FindCentralDirectory(ZipArchive* archive, int32_t flags, int32_t* error) {
  const uint64_t size = Zip_InputSize(archive);
  // An input shorter than the search window is loaded whole.
  const uint64_t tailLength = std::min<uint64_t>(size, kZipTailSearch);
  std::vector<uint8_t> tail(tailLength);
  if (!Zip_ReadAt(archive, size - tailLength, tail.data(), tailLength, error)) return false;
  Candidate best;
  bool found = false;
  int64_t bestValue = 0;
  bool bestComputed = false;
  int32_t lastError = ZIP_ER_NOZIP;
  // The bound is written as a sum because tail.size() minus 22 would wrap for a tiny input. Such
  // an input has no candidates and ends as ZIP_ER_NOZIP.
  for (size_t at = 0; at + kZipEndRecordSize <= tail.size(); ++at) {
    if (Zip_Get32(tail.data() + at) != kZipEndSignature) continue;
    Candidate c;
    int32_t code = 0;
    if (!ReadCandidate(archive, tail, size - tailLength, at, flags, &c, &code)) {
      // Kept so that, when no candidate is valid, the caller gets the reason the last one was
      // refused.
      lastError = code;
      continue;
    }
    if (!found) {
      best = std::move(c);
      found = true;
      // A lone candidate is accepted without reading the local headers unless the flag asks for
      // it; 0 stands for a score not yet worked out.
      bestComputed = (flags & kZipCheckConsistency) != 0;
      bestValue = bestComputed ? Consistency(archive, best) : 0;
      continue;
    }
    // A second valid candidate forces a real score for the first, since the placeholder 0 cannot
    // be compared with it.
    if (!bestComputed || bestValue < 1) {
      bestValue = Consistency(archive, best);
      bestComputed = true;
    }
    const int64_t value = Consistency(archive, c);
    // Strictly greater, so on equal scores the candidate nearer the start of the input wins.
    if (value > bestValue) {
      best = std::move(c);
      bestValue = value;
    }
  }
  if (!found) {
    *error = lastError;
    return false;
  }
  // Negative scores are negated error codes: -21 is reported as ZIP_ER_INCONS. This is reached
  // only when Consistency was run on the winner.
  if (bestValue < 0) {
    *error = int32_t(-bestValue);
    return false;
  }
  archive->central = std::move(best.central);
  archive->comment = std::move(best.comment);
  archive->slots.resize(archive->central.size());
  for (size_t i = 0; i < archive->slots.size(); ++i) {
    // Slot i starts out paired with central entry i and with a copy of its name. Indexes given to
    // callers are slot indexes, so code must go through slot.central to reach the header.
    archive->slots[i].central = int32_t(i);
    archive->slots[i].name = archive->central[i].name;
  }
  return true;
}

// A new archive with its central directory read (an empty input has none);
// null, the archive freed and the error set, when the directory is damaged.
ZipArchive* WithDirectory(ZipArchive* archive, bool empty, int32_t flags, int32_t* errorOut) {
  // An empty input has no end record to find, so searching it would fail with ZIP_ER_NOZIP.
  if (empty) return archive;
  int32_t error = 0;
  if (!FindCentralDirectory(archive, flags, &error)) {
    SetError(errorOut, error);
    ZipArchive_Free(archive);
    return nullptr;
  }
  return archive;
}

// The pointer goes into the slots vector and is invalid once that vector grows.
ZipSlot* SlotAt(ZipArchive* archive, int32_t index) {
  if (!archive || index < 0 || size_t(index) >= archive->slots.size()) {
    if (archive) archive->error = ZIP_ER_INVAL;
    return nullptr;
  }
  return &archive->slots[size_t(index)];
}

}  // namespace

uint64_t Zip_InputSize(ZipArchive* archive) {
  if (archive->input) return archive->input->usedSize;
  // An archive opened with kZipCreate on a missing path has neither file nor buffer, and counts as
  // empty.
  if (!archive->file) return 0;
  struct stat info {};
  return fstat(fileno(archive->file), &info) == 0 ? uint64_t(info.st_size) : 0;
}

bool Zip_ReadAt(ZipArchive* archive, uint64_t offset, void* out, size_t count, int32_t* error) {
  if (archive->input) {
    const uint64_t used = archive->input->usedSize;
    // Compares with what remains instead of adding offset and count, which could overflow. With
    // 100 bytes used, offset 90 and count 20, only 10 remain and the read fails.
    if (offset > used || used - offset < count) {
      *error = ZIP_ER_EOF;
      return false;
    }
    // A zero count skips memcpy, whose pointers must be valid even when nothing is copied.
    if (count) std::memcpy(out, archive->input->Data() + offset, count);
    return true;
  }
  if (!archive->file) {
    *error = ZIP_ER_INTERNAL;
    return false;
  }
  // Seeking before each read lets several readers share the one FILE without caring where the last
  // one left it. An offset past the end usually passes here and is caught by the short fread.
  if (fseeko(archive->file, off_t(offset), SEEK_SET) != 0) {
    archive->systemError = errno;
    *error = ZIP_ER_SEEK;
    return false;
  }
  if (fread(out, 1, count, archive->file) != count) {
    archive->systemError = errno;
    *error = ferror(archive->file) ? ZIP_ER_READ : ZIP_ER_EOF;
    // Must follow the ferror test above; it stops this failure's flags from being taken for the
    // next read's.
    clearerr(archive->file);
    return false;
  }
  return true;
}

bool Zip_ReadLocalHeader(ZipArchive* archive, const ZipCentralEntry& entry, std::vector<uint8_t>* header,
                         uint64_t* dataOffset, int32_t* error) {
  uint8_t h[kZipLocalHeaderSize];
  if (!Zip_ReadAt(archive, entry.localOffset, h, sizeof h, error) || Zip_Get32(h) != kZipLocalSignature) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  // Uses the local header's own lengths, since its extra field may differ from the central one.
  // With a name of 8 and an extra field of 28 bytes, the data starts 66 bytes after localOffset.
  const uint32_t variable = uint32_t(Zip_Get16(h + 26)) + Zip_Get16(h + 28);
  header->assign(h, h + sizeof h);
  header->resize(sizeof h + variable);
  if (!Zip_ReadAt(archive, uint64_t(entry.localOffset) + sizeof h, header->data() + sizeof h, variable, error)) {
    *error = ZIP_ER_NOZIP;
    return false;
  }
  *dataOffset = uint64_t(entry.localOffset) + sizeof h + variable;
  return true;
}

ZipArchive* ZipArchive_Open(const char* path, int32_t flags, int32_t* errorOut) {
  SetError(errorOut, ZIP_ER_OK);
  if (!path) {
    SetError(errorOut, ZIP_ER_INVAL);
    return nullptr;
  }
  struct stat info {};
  if (stat(path, &info) != 0) {
    if (!(flags & kZipCreate)) {
      SetError(errorOut, ZIP_ER_OPEN);
      return nullptr;
    }
    // Nothing is created on disk here; the archive only remembers the path and has no file.
    auto* archive = new ZipArchive;
    archive->path = path;
    return archive;
  }
  // Matters only for a path that exists, so a missing one still needs kZipCreate.
  if (flags & kZipExclusive) {
    SetError(errorOut, ZIP_ER_EXISTS);
    return nullptr;
  }
  FILE* file = fopen(path, "rb");
  if (!file) {
    SetError(errorOut, ZIP_ER_OPEN);
    return nullptr;
  }
  auto* archive = new ZipArchive;
  archive->path = path;
  archive->file = file;
  return WithDirectory(archive, Zip_InputSize(archive) == 0, flags, errorOut);
}

ZipArchive* ZipArchive_OpenBuffer(IBuffer* input, int32_t flags, int32_t* errorOut, IBuffer* output) {
  SetError(errorOut, ZIP_ER_OK);
  if (!input) {
    SetError(errorOut, ZIP_ER_INVAL);
    return nullptr;
  }
  // Both buffer pointers are kept, so the buffers must outlive the archive.
  auto* archive = new ZipArchive;
  archive->input = input;
  archive->output = output;
  return WithDirectory(archive, input->usedSize == 0, flags, errorOut);
}

int32_t ZipArchive_GetEntryCount(const ZipArchive* archive) { return archive ? int32_t(archive->slots.size()) : -1; }

int32_t ZipArchive_Error(const ZipArchive* archive) { return archive ? archive->error : ZIP_ER_INVAL; }

const char* ZipArchive_GetEntryName(ZipArchive* archive, int32_t index, int32_t flags) {
  ZipSlot* slot = SlotAt(archive, index);
  if (!slot) return nullptr;
  // The returned text belongs to the archive's own string and is not to be freed by the caller.
  if ((flags & kZipUnchanged) && slot->central >= 0) return archive->central[size_t(slot->central)].name.c_str();
  if ((flags & kZipUnchanged) && slot->central < 0) {
    archive->error = ZIP_ER_INVAL;
    return nullptr;
  }
  return slot->name.c_str();
}

int32_t ZipArchive_Locate(ZipArchive* archive, const char* name, int32_t flags) {
  if (!archive) return -1;
  if (!name) {
    archive->error = ZIP_ER_INVAL;
    return -1;
  }
  // A linear search in slot order: with duplicate names the lowest index wins.
  for (size_t i = 0; i < archive->slots.size(); ++i) {
    const ZipSlot& slot = archive->slots[i];
    // Has to come first, as the next line would otherwise index the central directory with -1.
    if ((flags & kZipUnchanged) && slot.central < 0) continue;
    const std::string& full = (flags & kZipUnchanged) ? archive->central[size_t(slot.central)].name : slot.name;
    const char* candidate = full.c_str();
    if (flags & kZipNoDir) {
      // Compares only the part after the last slash, so "maps/a.txt" is found as "a.txt". A
      // directory entry such as "maps/" is left with an empty name.
      const char* slash = std::strrchr(candidate, '/');
      if (slash) candidate = slash + 1;
    }
    const bool same = (flags & kZipNoCase) ? strcasecmp(candidate, name) == 0 : std::strcmp(candidate, name) == 0;
    if (same) return int32_t(i);
  }
  // A failed lookup replaces the archive's last error code, even if the caller was only probing.
  archive->error = ZIP_ER_NOENT;
  return -1;
}

int32_t ZipArchive_StatIndex(ZipArchive* archive, int32_t index, int32_t flags, ZipStat* out) {
  ZipSlot* slot = SlotAt(archive, index);
  if (!slot || !out) {
    if (archive) archive->error = ZIP_ER_INVAL;
    return -1;
  }
  *out = ZipStat{};
  out->index = index;
  // The same test as in ZipEntry_OpenIndex: content from a source has no central header to report,
  // so crc and compressedSize stay 0.
  if (slot->central < 0 || (slot->source && !(flags & kZipUnchanged))) {
    out->name = slot->name.c_str();
    out->size = slot->source ? uint32_t(slot->source->length) : 0;
    out->modified = slot->source ? slot->source->modified : 0;
    out->method = 8;
    return 0;
  }
  const ZipCentralEntry& e = archive->central[size_t(slot->central)];
  out->name = (flags & kZipUnchanged) ? e.name.c_str() : slot->name.c_str();
  out->size = e.size;
  out->compressedSize = e.compressedSize;
  out->modified = Zip_FromDosTime(e.dosTime, e.dosDate);
  out->crc = e.crc;
  out->method = e.method;
  // Bit 0 marks an encrypted entry and gives 1; if bit 6 is set as well the result is -1. Bit 6
  // alone counts as not encrypted.
  out->encryption = (e.flags & 1) ? ((e.flags & 0x40) ? -1 : 1) : 0;
  out->hostSystem = uint8_t(e.versionMadeBy >> 8);
  out->externalAttributes = e.externalAttributes;
  return 0;
}

int32_t ZipArchive_Stat(ZipArchive* archive, const char* name, int32_t flags, ZipStat* out) {
  const int32_t index = ZipArchive_Locate(archive, name, flags);
  return index < 0 ? -1 : ZipArchive_StatIndex(archive, index, flags, out);
}

// Time packs hour, minute and half-seconds as 5, 6 and 5 bits; date packs years since 1980, month
// and day as 7, 4 and 5. So 0x6DAF is 13:45:30 and 0x5869 is 9 March 2024.
time_t Zip_FromDosTime(uint16_t time, uint16_t date) {
  struct tm t {};
  t.tm_sec = (time & 31) * 2;
  t.tm_min = (time >> 5) & 63;
  t.tm_hour = time >> 11;
  t.tm_mday = date & 31;
  t.tm_mon = ((date >> 5) & 15) - 1;
  t.tm_year = (date >> 9) + 80;
  // Dos times are local times with no daylight-saving mark, so mktime is left to work it out.
  t.tm_isdst = -1;
  return mktime(&t);
}

void Zip_ToDosTime(time_t when, uint16_t* time, uint16_t* date) {
  struct tm t {};
  localtime_r(&when, &t);
  // Years before 1980 cannot be stored, so such times become midnight on 1 January 1980. Seconds
  // are kept in steps of two: 31 is stored as 15 and reads back as 30.
  if (t.tm_year < 80) t = tm{0, 0, 0, 1, 0, 80, 0, 0, 0, 0, nullptr};
  *time = uint16_t((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  *date = uint16_t(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}
