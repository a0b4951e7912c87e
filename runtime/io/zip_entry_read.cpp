// Reading one entry of a zip archive: stored bytes or a raw deflate stream,
// checked against the central header's size and CRC-32. The reader never
// produces more than the size the central header declares, so an entry that
// inflates past it (a lying size, a decompression bomb) stops there and fails.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>

#include "runtime/io/zip_format.h"

namespace {

// Bits kept in ZipEntryReader::state. This one is set once sizeLeft reaches 0 and makes later
// reads return 0 at once.
constexpr uint32_t kAtEnd = 1;
// Set only after inflateInit2 has succeeded, so it also tells ZipEntry_Close that inflateEnd is
// due.
constexpr uint32_t kInflating = 2;
constexpr uint32_t kCheckCrc = 4;

}  // namespace

// Lives on the heap from ZipEntry_OpenIndex to ZipEntry_Close and must stay at one address:
// stream.next_in points into block, and zlib's own state points back at stream.
struct ZipEntryReader {
  // Becomes null when Zip_Release runs first; the reader itself then stays allocated until
  // ZipEntry_Close.
  ZipArchive* archive = nullptr;
  // Sticky: once it is set, every later read returns -1 without touching the input.
  int32_t error = ZIP_ER_OK;
  uint32_t state = 0;
  uint16_t method = 0;
  // Output bytes still to deliver, while compressedLeft counts input bytes still to fetch. For a
  // deflated entry the two shrink at different rates.
  uint64_t sizeLeft = 0;
  uint64_t compressedLeft = 0;
  uint64_t offset = 0;
  uint32_t expectedCrc = 0;
  uint32_t crc = 0;
  uint8_t block[kZipBlock];
  z_stream stream{};
};

namespace {

int64_t Fail(ZipEntryReader* reader, int32_t code) {
  reader->error = code;
  return -1;
}

// Reads the next raw block into the input block; false when none is left.
bool FillInput(ZipEntryReader* reader) {
  const size_t count = size_t(std::min<uint64_t>(reader->compressedLeft, kZipBlock));
  // Leaves error untouched, which is how callers tell the plain end of the data from a failed
  // read. With 10000 compressed bytes the calls fetch 8192, then 1808, then return false here.
  if (count == 0) return false;
  int32_t error = 0;
  if (!Zip_ReadAt(reader->archive, reader->offset, reader->block, count, &error)) {
    reader->error = error;
    return false;
  }
  reader->offset += count;
  reader->compressedLeft -= count;
  reader->stream.next_in = reader->block;
  reader->stream.avail_in = uInt(count);
  return true;
}

}  // namespace

ZipEntryReader* ZipEntry_Open(ZipArchive* archive, const char* name, int32_t flags) {
  const int32_t index = ZipArchive_Locate(archive, name, flags);
  return index < 0 ? nullptr : ZipEntry_OpenIndex(archive, index, flags);
}

// Takes only entries whose bytes are in the input. The reader is registered with the archive as
// the last step, so each earlier failure has to undo its own work and leave the code in the
// archive.
ZipEntryReader* ZipEntry_OpenIndex(ZipArchive* archive, int32_t index, int32_t flags) {
  if (!archive) return nullptr;
  if (index < 0 || size_t(index) >= archive->slots.size()) {
    archive->error = ZIP_ER_INVAL;
    return nullptr;
  }
  const ZipSlot& slot = archive->slots[size_t(index)];
  if (slot.central < 0 || (slot.source && !(flags & kZipUnchanged))) {
    // An added entry has no original to read, so asking for its unchanged form is ZIP_ER_INVAL;
    // other refusals here mean the content now comes from a source.
    archive->error = slot.central < 0 && (flags & kZipUnchanged) ? ZIP_ER_INVAL : ZIP_ER_CHANGED;
    return nullptr;
  }
  const ZipCentralEntry& entry = archive->central[size_t(slot.central)];
  const bool raw = (flags & kZipCompressed) != 0;
  if (!raw && entry.method != 0 && entry.method != 8) {
    archive->error = ZIP_ER_COMPNOTSUPP;
    return nullptr;
  }
  if (!raw && (entry.flags & 1)) {
    archive->error = ZIP_ER_COMPNOTSUPP;
    return nullptr;
  }
  std::vector<uint8_t> header;
  uint64_t dataOffset = 0;
  int32_t error = 0;
  if (!Zip_ReadLocalHeader(archive, entry, &header, &dataOffset, &error)) {
    archive->error = error;
    return nullptr;
  }
  // A stored entry's two sizes must agree; the data must lie inside the input.
  if ((!raw && entry.method == 0 && entry.size != entry.compressedSize) ||
      dataOffset + entry.compressedSize > Zip_InputSize(archive)) {
    archive->error = ZIP_ER_INCONS;
    return nullptr;
  }
  auto* reader = new (std::nothrow) ZipEntryReader;
  if (!reader) {
    archive->error = ZIP_ER_MEMORY;
    return nullptr;
  }
  reader->archive = archive;
  // In raw mode the compressed bytes pass through the stored path as they are, whatever the
  // entry's real method.
  reader->method = raw ? 0 : entry.method;
  reader->offset = dataOffset;
  reader->compressedLeft = entry.compressedSize;
  reader->sizeLeft = raw ? entry.compressedSize : entry.size;
  reader->expectedCrc = entry.crc;
  reader->crc = uint32_t(crc32(0, nullptr, 0));
  // The header's CRC covers the uncompressed data, so it cannot be compared with raw bytes.
  if (!raw) reader->state |= kCheckCrc;
  if (reader->method == 8) {
    // Negative window bits select a bare deflate stream with no zlib header or trailer, which is
    // the form zip entries use.
    if (inflateInit2(&reader->stream, -MAX_WBITS) != Z_OK) {
      delete reader;
      archive->error = ZIP_ER_ZLIB;
      return nullptr;
    }
    reader->state |= kInflating;
    reader->stream.avail_in = 0;
    FillInput(reader);
    // Tests the error, not FillInput's result: an entry with no compressed bytes still opens, and
    // only reading it can fail.
    if (reader->error) {
      inflateEnd(&reader->stream);
      archive->error = reader->error;
      delete reader;
      return nullptr;
    }
  }
  archive->readers.push_back(reader);
  return reader;
}

// Delivers up to `length` bytes and updates the CRC with them. The CRC is compared only by the
// call after the last byte: a 10-byte entry read with a 10-byte buffer returns 10, and a mismatch
// shows up as -1 on the next call. Callers must therefore read until 0 or -1.
int64_t ZipEntry_Read(ZipEntryReader* reader, void* out, uint64_t length) {
  if (!reader) return -1;
  if (reader->error) return -1;
  if (!reader->archive) return Fail(reader, ZIP_ER_ZIPCLOSED);
  if (reader->state & kAtEnd) return 0;
  if (reader->sizeLeft == 0) {
    reader->state |= kAtEnd;
    if ((reader->state & kCheckCrc) && reader->crc != reader->expectedCrc) return Fail(reader, ZIP_ER_CRC);
    return 0;
  }
  auto* dest = static_cast<uint8_t*>(out);
  // The 1 GiB cap keeps counts within zlib's uInt, so one call may return less than was asked even
  // before the end.
  const uint64_t want = std::min<uint64_t>({length, reader->sizeLeft, uint64_t(1) << 30});
  uint64_t produced = 0;
  if (!(reader->state & kInflating)) {
    while (produced < want) {
      const size_t count = size_t(std::min<uint64_t>({want - produced, reader->compressedLeft, uint64_t(1) << 30}));
      if (count == 0) return Fail(reader, ZIP_ER_EOF);
      int32_t error = 0;
      if (!Zip_ReadAt(reader->archive, reader->offset, dest + produced, count, &error)) return Fail(reader, error);
      reader->offset += count;
      reader->compressedLeft -= count;
      produced += count;
    }
  } else {
    while (produced < want) {
      // Refills only when the block is used up, since FillInput overwrites it. Running out of
      // input while output is still owed is an inconsistent entry.
      if (reader->stream.avail_in == 0 && !FillInput(reader))
        return Fail(reader, reader->error ? reader->error : ZIP_ER_INCONS);
      const uInt chunk = uInt(std::min<uint64_t>(want - produced, uint64_t(1) << 30));
      reader->stream.next_out = dest + produced;
      reader->stream.avail_out = chunk;
      const int result = inflate(&reader->stream, Z_SYNC_FLUSH);
      // avail_out holds the unused part of the chunk: with a chunk of 100 and 40 left over, 60
      // bytes were produced.
      produced += chunk - reader->stream.avail_out;
      if (result == Z_STREAM_END) {
        // The stream ended before this call's share was filled, so the entry holds less than its
        // declared size.
        if (produced < want) return Fail(reader, ZIP_ER_EOF);
        break;
      }
      // No progress for lack of input is not fatal to zlib; going round again fetches the next
      // block.
      if (result == Z_BUF_ERROR && reader->stream.avail_in == 0) continue;
      if (result != Z_OK) return Fail(reader, ZIP_ER_ZLIB);
    }
  }
  // Reached only on success; a failed call leaves crc and sizeLeft as they were, although part of
  // `out` may be written.
  reader->crc = uint32_t(crc32(reader->crc, dest, uInt(produced)));
  reader->sizeLeft -= produced;
  return int64_t(produced);
}

int32_t ZipEntry_Error(const ZipEntryReader* reader) { return reader ? reader->error : ZIP_ER_INVAL; }

int32_t ZipEntry_Close(ZipEntryReader* reader) {
  if (!reader) return ZIP_ER_INVAL;
  const int32_t error = reader->error;
  // Must come before the delete, or the archive would keep a dangling pointer that Zip_Release
  // later writes through.
  if (reader->archive) Zip_ForgetReader(reader->archive, reader);
  if (reader->state & kInflating) inflateEnd(&reader->stream);
  delete reader;
  return error;
}

void Zip_ForgetReader(ZipArchive* archive, ZipEntryReader* reader) {
  auto& list = archive->readers;
  list.erase(std::remove(list.begin(), list.end(), reader), list.end());
}

void Zip_Release(ZipArchive* archive) {
  // Readers belong to their callers, so they are only detached here. Each still needs
  // ZipEntry_Close, which skips Zip_ForgetReader when archive is null.
  for (ZipEntryReader* reader : archive->readers) {
    reader->archive = nullptr;
    reader->error = ZIP_ER_ZIPCLOSED;
  }
  archive->readers.clear();
  for (ZipSlot& slot : archive->slots) {
    ZipSource_Free(slot.source);
    slot.source = nullptr;
  }
}
