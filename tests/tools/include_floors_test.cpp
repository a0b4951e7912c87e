// The count of includes that run from a lower floor of the house into a higher one
// may not rise: a merge that adds one fails here; a hook or a declaration moved
// down keeps the figure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

// The figure scripts/include-floors gives today. Lower it when the figure drops
// (docs/ARCHITECTURE.md, "Floors").
constexpr int kMaxBackIncludes = 127;

struct ScriptRun {
  int status = -1;
  std::string output;
};

ScriptRun RunIncludeFloors(const std::string& arguments) {
  ScriptRun run;
  const std::string command = "python3 " + std::string(ORV_SOURCE_DIR) + "/scripts/include-floors " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  size_t got = 0;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// "128 of 2056 includes ..." -> 128; -1 when the first line is not the figure.
int FigureOf(const std::string& output) {
  int figure = -1;
  int total = -1;
  if (std::sscanf(output.c_str(), "%d of %d includes", &figure, &total) != 2) return -1;
  return figure;
}

}  // namespace

TEST(IncludeFloors, BackIncludesStayWithinTheLimit) {
  const ScriptRun run = RunIncludeFloors("--max " + std::to_string(kMaxBackIncludes));
  EXPECT_EQ(run.status, 0) << run.output
                           << "\nan include runs from a lower floor into a higher one (or an area is missing from "
                              "the script's floors table): use a hook or move the declaration down";
  const int figure = FigureOf(run.output);
  ASSERT_GE(figure, 0) << run.output;
  EXPECT_LE(figure, kMaxBackIncludes);
}

// The limit only guards if the script really fails above it and counts something.
TEST(IncludeFloors, FailsAboveTheLimitItIsGiven) {
  const int figure = FigureOf(RunIncludeFloors("").output);
  ASSERT_GT(figure, 0);
  const struct {
    int limit;
    int status;
  } cases[] = {{figure, 0}, {figure + 1, 0}, {figure - 1, 1}, {0, 1}};
  for (const auto& one : cases) {
    EXPECT_EQ(RunIncludeFloors("--max " + std::to_string(one.limit)).status, one.status) << "limit " << one.limit;
  }
}
