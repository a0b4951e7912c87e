// Temporary directories of runners that ended without removing theirs (killed,
// crashed): each runner marks its directory with the process that made it, and
// a runner starting up removes the marked directories whose process has ended.
//
// The mark is the file "kTempDirectoryMarkName" inside the directory, one line:
// the process id, its start time (clock ticks since boot, as /proc/<pid>/stat
// gives it) and the boot id, separated by blanks. The start time and the boot id
// tell a process that ended from a later one given the same id.
#pragma once

inline constexpr const char* kTempDirectoryMarkName = ".orvolith-runner";

// Writes the mark of the calling process into `directory`, which must not hold
// one yet. False when it cannot be written. Allocates nothing (safe after fork).
bool TempDirectory_Mark(const char* directory);

// Removes from `parent` every directory named "<prefix>.XXXXXX" (six letters or
// digits, as mkdtemp makes them) that belongs to this user and holds a mark
// naming a process that has ended, with everything in it. Leaves alone whatever
// is not a plain directory of that name (symbolic links are never followed, in
// it or below it), belongs to someone else, has no readable mark, or names a
// process that still runs. The number of directories removed.
int TempDirectory_SweepEnded(const char* parent, const char* prefix);
