// orvolith-build: turns a JSON description into a game data file.
//
//   orvolith-build DESCRIPTION.json -o OUTPUT.unx   build (side files land beside OUTPUT)
//   orvolith-build --list FILE.unx                   print the chunk table of a data file
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "tools/builder/description.h"

namespace {

// The return value is the exit status for a bad command line; the help option ignores it and exits
// with 0.
int Usage() {
  std::fprintf(stderr,
               "usage: orvolith-build DESCRIPTION.json -o OUTPUT\n"
               "       orvolith-build --list DATAFILE\n");
  return 2;
}

// "a/b.unx" gives "a", "/b.unx" gives "/", and a bare "b.unx" gives ".".
std::string DirOf(const std::string& path) {
  size_t s = path.rfind('/');
  return s == std::string::npos ? std::string(".") : path.substr(0, s == 0 ? 1 : s);
}

// Creates missing parents first by calling itself on DirOf, which shortens the path until it
// reaches an existing directory, "." or "/".
bool MakeDirs(const std::string& dir) {
  if (dir.empty() || dir == "." || dir == "/") return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeDirs(DirOf(dir))) return false;
  // EEXIST counts as success because another process may create the directory between the stat and
  // this call.
  return mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST;
}

int List(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string err;
  if (!orvbuild::ReadFileBytes(path, bytes, err)) {
    std::fprintf(stderr, "orvolith-build: %s\n", err.c_str());
    return 1;
  }
  // ListChunks reports a malformed file by throwing; by then the size line has already been
  // printed.
  try {
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    for (const auto& c : orvbuild::ListChunks(bytes))
      std::printf("  %s  offset %10u  length %10u\n", orvbuild::TagName(c.tag).c_str(), c.offset, c.length);
  } catch (const orvbuild::BuildError& e) {
    std::fprintf(stderr, "orvolith-build: %s: %s\n", path.c_str(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Accepted only as the whole command line; in any other position "--list" falls through to the
    // usage message.
    if (a == "--list" && i + 1 < argc && argc == 3) return List(argv[i + 1]);
    if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (!a.empty() && a[0] != '-' && input.empty()) {
      // Only one description is taken: a second plain argument ends in the usage message, whereas
      // a repeated -o replaces the earlier output.
      input = a;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();

  orvbuild::BuildOutput out;
  std::string err;
  if (!orvbuild::BuildFromDescription(input, out, err)) {
    std::fprintf(stderr, "orvolith-build: %s\n", err.c_str());
    return 1;
  }
  // Side files first, the data file last: a data file never names a side file that
  // failed to appear.
  std::string dir = DirOf(output);
  for (const auto& f : out.side_files) {
    // f.path may contain directories of its own, so the parent of the joined path is created, not
    // just dir.
    std::string p = dir + "/" + f.path;
    if (!MakeDirs(DirOf(p)) || !orvbuild::WriteFileAtomic(p, f.bytes, err)) {
      // MakeDirs sets no message, so an empty err points to the directory step.
      if (err.empty()) err = "cannot make the directory of \"" + p + "\"";
      std::fprintf(stderr, "orvolith-build: %s\n", err.c_str());
      return 1;
    }
  }
  // The debug side file: the data file's name with ".qkdebug" for its extension.
  const size_t dot = output.find_last_of('.');
  const size_t slash = output.find_last_of('/');
  // A dot before the last slash belongs to a directory: "out/game.unx" gives "out/game.qkdebug",
  // while "out.d/game" has no extension and gets no debug file.
  if (!out.debug_side_file.empty() && dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    if (!orvbuild::WriteFileAtomic(output.substr(0, dot) + ".qkdebug", out.debug_side_file, err)) {
      std::fprintf(stderr, "orvolith-build: %s\n", err.c_str());
      return 1;
    }
  }
  if (!orvbuild::WriteFileAtomic(output, out.data, err)) {
    std::fprintf(stderr, "orvolith-build: %s\n", err.c_str());
    return 1;
  }
  std::printf("%s: %zu bytes, %zu chunks, %d texture pages, %zu side files\n", output.c_str(), out.data.size(),
              out.chunks.size(), out.page_count, out.side_files.size());
  return 0;
}
