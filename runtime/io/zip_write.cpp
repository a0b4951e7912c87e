// Writing zip archives: memory sources, adding entries, and the rewrite on
// close. Added entries are deflated at level 9; unchanged entries are copied
// with their local headers. File archives are rebuilt in a temporary file that
// replaces the old one only when everything was written; buffer archives are
// built in the output buffer and then copied over the input buffer.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/io/zip_format.h"

namespace {

// Where the rewritten archive goes: a stdio file or an engine buffer.
struct Sink {
  // CloseToFile sets file and CloseToBuffer sets buffer. The methods test file first and otherwise
  // go to buffer, so one of the two must be set before the first write.
  FILE* file = nullptr;
  IBuffer* buffer = nullptr;
  // Counts the bytes written so far, which makes it the offset of whatever comes next. Rewrite
  // leaves it alone.
  uint64_t position = 0;
  int32_t error = ZIP_ER_OK;
  int32_t systemError = 0;

  // Position moves only after a complete write. An empty write succeeds without touching the
  // target, so the data pointer of an empty vector is not used.
  bool Write(const void* bytes, size_t count) {
    if (count == 0) return true;
    // Offsets in the archive are 32-bit. At position 4294967290 a write of 5 bytes still passes,
    // while one of 6 is refused.
    if (position + count > UINT32_MAX) return Fail(ZIP_ER_INVAL, 0);
    if (file) {
      if (fwrite(bytes, 1, count, file) != count) return Fail(ZIP_ER_WRITE, errno);
    } else if (buffer->WriteBytes(bytes, int32_t(count), 1) != int32_t(count)) {
      return Fail(ZIP_ER_WRITE, 0);
    }
    position += count;
    return true;
  }
  bool Write(const std::vector<uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  // Rewrites bytes already written at `at`, then returns to the end.
  bool Rewrite(uint64_t at, const std::vector<uint8_t>& bytes) {
    if (file) {
      if (fseeko(file, off_t(at), SEEK_SET) != 0) return Fail(ZIP_ER_SEEK, errno);
      if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return Fail(ZIP_ER_WRITE, errno);
      // The next Write appends at the stream's cursor, so the cursor has to be back at the end.
      // The buffer branch below does the same by seeking to position.
      if (fseeko(file, 0, SEEK_END) != 0) return Fail(ZIP_ER_SEEK, errno);
      return true;
    }
    buffer->Seek(BUFFER_SEEK_START, int32_t(at));
    const bool ok = buffer->WriteBytes(bytes.data(), int32_t(bytes.size()), 1) == int32_t(bytes.size());
    buffer->Seek(BUFFER_SEEK_START, int32_t(position));
    return ok || Fail(ZIP_ER_WRITE, 0);
  }
  // The result is false in every case, so a caller can record the error and return in one
  // statement.
  bool Fail(int32_t code, int32_t system) {
    error = code;
    systemError = system;
    return false;
  }
};

// The fields the local and central headers share, in their order.
void PutSharedFields(std::vector<uint8_t>& h, const ZipCentralEntry& e) {
  Zip_Put16(h, e.versionNeeded);
  Zip_Put16(h, e.flags);
  Zip_Put16(h, e.method);
  Zip_Put16(h, e.dosTime);
  Zip_Put16(h, e.dosDate);
  Zip_Put32(h, e.crc);
  Zip_Put32(h, e.compressedSize);
  Zip_Put32(h, e.size);
  Zip_Put16(h, uint32_t(e.name.size()));
}

// The header takes 30 bytes plus the name, as the extra length is written as 0: "a.txt" gives 35.
// Its length depends on the name alone, which lets WriteAdded replace the placeholder in place.
std::vector<uint8_t> LocalHeader(const ZipCentralEntry& e) {
  std::vector<uint8_t> h;
  Zip_Put32(h, kZipLocalSignature);
  PutSharedFields(h, e);
  Zip_Put16(h, 0);
  h.insert(h.end(), e.name.begin(), e.name.end());
  return h;
}

// Appends to h instead of returning a vector, so WriteAll can gather the whole directory in one.
// Each record takes 46 bytes plus name, extra and comment.
void PutCentralHeader(std::vector<uint8_t>& h, const ZipCentralEntry& e) {
  Zip_Put32(h, kZipCentralSignature);
  Zip_Put16(h, e.versionMadeBy);
  PutSharedFields(h, e);
  Zip_Put16(h, uint32_t(e.extra.size()));
  Zip_Put16(h, uint32_t(e.comment.size()));
  Zip_Put16(h, e.diskStart);
  Zip_Put16(h, e.internalAttributes);
  Zip_Put32(h, e.externalAttributes);
  Zip_Put32(h, e.localOffset);
  h.insert(h.end(), e.name.begin(), e.name.end());
  h.insert(h.end(), e.extra.begin(), e.extra.end());
  h.insert(h.end(), e.comment.begin(), e.comment.end());
}

// Deflates a source after a placeholder local header, then fills the header in.
bool WriteAdded(Sink& sink, const ZipSource& source, ZipCentralEntry* e) {
  if (source.length > UINT32_MAX) return sink.Fail(ZIP_ER_INVAL, 0);
  e->versionMadeBy = 0;
  e->versionNeeded = 20;
  e->flags = 0;
  e->method = 8;
  Zip_ToDosTime(source.modified, &e->dosTime, &e->dosDate);
  e->extra.clear();
  e->comment.clear();
  e->externalAttributes = 0;
  e->internalAttributes = 0;
  e->diskStart = 0;
  // Taken before the header is written. The final Rewrite and the central directory both point
  // here.
  e->localOffset = uint32_t(sink.position);
  // The CRC and compressed size are not known yet. Whatever e holds for them goes out now and is
  // replaced after the loop.
  if (!sink.Write(LocalHeader(*e))) return false;
  z_stream stream{};
  // Negative window bits make zlib emit a raw deflate stream without its own header and trailer,
  // which is what a zip entry holds.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    return sink.Fail(ZIP_ER_ZLIB, 0);
  uint8_t out[kZipBlock];
  uint32_t crc = uint32_t(crc32(0, nullptr, 0));
  uint64_t done = 0, written = 0;
  int result = Z_OK;
  bool ok = true;
  // Input is refilled only once zlib has used up the last block, and the CRC runs over the
  // uncompressed bytes. Z_FINISH is passed from the moment the last block is handed over until the
  // stream ends. For an empty source done equals length at once, so the first call already
  // finishes.
  while (ok && result != Z_STREAM_END) {
    if (stream.avail_in == 0 && done < source.length) {
      const uInt count = uInt(std::min<uint64_t>(source.length - done, kZipBlock));
      stream.next_in = const_cast<Bytef*>(source.data + done);
      stream.avail_in = count;
      crc = uint32_t(crc32(crc, source.data + done, count));
      done += count;
    }
    stream.next_out = out;
    stream.avail_out = sizeof out;
    result = deflate(&stream, done == source.length ? Z_FINISH : Z_NO_FLUSH);
    if (result == Z_STREAM_ERROR) ok = sink.Fail(ZIP_ER_ZLIB, result);
    const size_t produced = sizeof out - stream.avail_out;
    if (ok && !sink.Write(out, produced)) ok = false;
    written += produced;
  }
  // Runs on success and on failure alike, before the early return, so the zlib state is released
  // either way.
  deflateEnd(&stream);
  if (!ok) return false;
  e->crc = crc;
  e->size = uint32_t(source.length);
  e->compressedSize = uint32_t(written);
  return sink.Rewrite(e->localOffset, LocalHeader(*e));
}

// Copies an entry of the old archive: its local header and compressed bytes.
bool CopyUnchanged(ZipArchive* archive, Sink& sink, ZipCentralEntry* e) {
  std::vector<uint8_t> header;
  uint64_t dataOffset = 0;
  int32_t error = 0;
  // Has to come before localOffset is replaced, because e still describes where the entry lies in
  // the old archive.
  if (!Zip_ReadLocalHeader(archive, *e, &header, &dataOffset, &error)) return sink.Fail(error, 0);
  e->localOffset = uint32_t(sink.position);
  if (!sink.Write(header)) return false;
  uint8_t block[kZipBlock];
  for (uint64_t left = e->compressedSize; left > 0;) {
    const size_t count = size_t(std::min<uint64_t>(left, sizeof block));
    if (!Zip_ReadAt(archive, dataOffset, block, count, &error)) return sink.Fail(error, 0);
    if (!sink.Write(block, count)) return false;
    dataOffset += count;
    left -= count;
  }
  return true;
}

// Writes the entries in slot order, then the directory and the end record. It changes copies of
// the central records, so archive->central keeps the old offsets even when a write fails halfway.
bool WriteAll(ZipArchive* archive, Sink& sink) {
  std::vector<ZipCentralEntry> directory;
  directory.reserve(archive->slots.size());
  for (const ZipSlot& slot : archive->slots) {
    ZipCentralEntry e = slot.central >= 0 ? archive->central[size_t(slot.central)] : ZipCentralEntry{};
    e.name = slot.name;
    const bool ok = slot.source ? WriteAdded(sink, *slot.source, &e) : CopyUnchanged(archive, sink, &e);
    if (!ok) return false;
    directory.push_back(std::move(e));
  }
  // The end record stores the entry count in 16 bits, so 65535 entries is the limit.
  if (directory.size() > 0xffff) return sink.Fail(ZIP_ER_INVAL, 0);
  const uint64_t start = sink.position;
  std::vector<uint8_t> bytes;
  for (const ZipCentralEntry& e : directory) PutCentralHeader(bytes, e);
  // Measured before the end record joins the same vector. One entry "a.txt" with 20 compressed
  // bytes and no extra or comment gives start 55 and size 51; the end record adds 22 bytes, 128 in
  // total without an archive comment.
  const uint64_t size = bytes.size();
  Zip_Put32(bytes, kZipEndSignature);
  Zip_Put16(bytes, 0);
  Zip_Put16(bytes, 0);
  Zip_Put16(bytes, uint32_t(directory.size()));
  Zip_Put16(bytes, uint32_t(directory.size()));
  Zip_Put32(bytes, uint32_t(size));
  Zip_Put32(bytes, uint32_t(start));
  Zip_Put16(bytes, uint32_t(archive->comment.size()));
  bytes.insert(bytes.end(), archive->comment.begin(), archive->comment.end());
  return sink.Write(bytes);
}

// Equal counts are not enough: three slots against three old entries may still include a new one,
// which shows by its source or its negative central index.
bool Changed(const ZipArchive* archive) {
  if (archive->slots.size() != archive->central.size()) return true;
  for (const ZipSlot& slot : archive->slots)
    if (slot.source || slot.central < 0) return true;
  return false;
}

int32_t CloseToBuffer(ZipArchive* archive) {
  IBuffer* output = archive->output;
  if (!output) {
    archive->error = ZIP_ER_INVAL;
    return -1;
  }
  output->Resize(0);
  output->Seek(BUFFER_SEEK_START, 0);
  output->usedSize = 0;
  Sink sink;
  sink.buffer = output;
  // The input stays untouched until this succeeds, since unchanged entries are still read from the
  // old archive.
  if (!WriteAll(archive, sink)) {
    archive->error = sink.error;
    return -1;
  }
  IBuffer* input = archive->input;
  input->Resize(0);
  output->CopyTo(0, int32_t(output->usedSize), input, 0, false);
  // Raises the used size by hand when the copy left it short but the memory suffices: used 0, size
  // 4096 and output 300 become 300. With size 200 it stays short and the next check reports
  // ZIP_ER_MEMORY; the input's old content is gone by then.
  if (input->usedSize < output->usedSize && input->size >= output->usedSize) input->usedSize = output->usedSize;
  if (input->usedSize != output->usedSize) {
    archive->error = ZIP_ER_MEMORY;
    return -1;
  }
  return 0;
}

int32_t CloseToFile(ZipArchive* archive) {
  // The temporary file sits beside the archive, so the later rename stays within one file system.
  // mkstemp fills in the real name inside pattern, which the unlink calls rely on.
  std::string pattern = archive->path + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "r+b");
  if (!file) {
    // Saved first, because close and unlink may change errno.
    archive->systemError = errno;
    if (fd >= 0) {
      close(fd);
      unlink(pattern.c_str());
    }
    archive->error = ZIP_ER_TMPOPEN;
    return -1;
  }
  Sink sink;
  sink.file = file;
  const bool written = WriteAll(archive, sink);
  // fclose flushes what stdio still holds, so a full disk may show only here. The rename therefore
  // waits for its result.
  const bool closed = fclose(file) == 0;
  if (!written || !closed) {
    archive->error = written ? ZIP_ER_CLOSE : sink.error;
    archive->systemError = sink.systemError;
    unlink(pattern.c_str());
    return -1;
  }
  if (rename(pattern.c_str(), archive->path.c_str()) != 0) {
    archive->systemError = errno;
    archive->error = ZIP_ER_RENAME;
    unlink(pattern.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

// The bytes are not copied: data must stay valid until the archive is closed or freed. With
// freeData set they are released with free, so they must come from malloc. Null data is accepted
// only with length 0, which makes an empty entry.
ZipSource* ZipSource_FromMemory(ZipArchive* archive, const void* data, int64_t length, bool freeData) {
  if (length < 0 || (!data && length > 0)) {
    if (archive) archive->error = ZIP_ER_INVAL;
    return nullptr;
  }
  auto* source = new (std::nothrow) ZipSource;
  if (!source) {
    if (archive) archive->error = ZIP_ER_MEMORY;
    return nullptr;
  }
  source->archive = archive;
  source->data = static_cast<const uint8_t*>(data);
  source->length = uint64_t(length);
  source->freeData = freeData;
  source->modified = time(nullptr);
  return source;
}

void ZipSource_Free(ZipSource* source) {
  if (!source) return;
  if (source->freeData) free(const_cast<uint8_t*>(source->data));
  delete source;
}

// Returns the new slot's index. On -1 the source still belongs to the caller, who must free it, as
// ZipSave_BuildArchive does.
int32_t ZipArchive_Add(ZipArchive* archive, const char* name, ZipSource* source) {
  if (!archive) return -1;
  if (!name || !source) {
    archive->error = ZIP_ER_INVAL;
    return -1;
  }
  for (const ZipSlot& slot : archive->slots)
    if (slot.name == name) {
      archive->error = ZIP_ER_EXISTS;
      return -1;
    }
  if (archive->slots.size() >= 0xffff) {
    archive->error = ZIP_ER_INVAL;
    return -1;
  }
  ZipSlot slot;
  slot.state = ZipSlotState::Added;
  slot.name = name;
  slot.source = source;
  archive->slots.push_back(std::move(slot));
  return int32_t(archive->slots.size() - 1);
}

// Success frees the archive, so the pointer is dead afterwards. On -1 a non-null archive survives
// with its error set, and the caller must pass it to ZipArchive_Free. An unchanged archive is not
// rewritten.
int32_t ZipArchive_Close(ZipArchive* archive) {
  if (!archive) return -1;
  if (Changed(archive)) {
    const int32_t result = archive->input ? CloseToBuffer(archive) : CloseToFile(archive);
    if (result < 0) return -1;
  }
  ZipArchive_Free(archive);
  return 0;
}

void ZipArchive_Free(ZipArchive* archive) {
  if (!archive) return;
  Zip_Release(archive);
  if (archive->file) fclose(archive->file);
  delete archive;
}
