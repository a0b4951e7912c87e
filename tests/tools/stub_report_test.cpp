// The stubbed-builtin report and README's summary of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/read_file.h"
#include "tools/stub_report/stub_summary.h"

using testsupport::ReadWholeFile;

TEST(StubReport, ListsStubbedBuiltinsAndNotBuiltOnes) {
  // Every family is built now, so the list may be empty; whatever it holds is in order.
  const std::vector<std::string> names = StubReport_StubbedNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a name is listed twice";
  for (const char* built : {"abs", "show_debug_message", "ds_map_create", "buffer_create"}) {
    EXPECT_FALSE(std::binary_search(names.begin(), names.end(), built)) << built;
  }
  EXPECT_LT(static_cast<int>(names.size()), StubReport_RegisteredCount());
}

TEST(StubReport, SummaryCountsByFamilyAndWraps) {
  struct Case {
    std::vector<std::string> names;
    int registered;
    std::string expected;
  };
  const Case cases[] = {
      {{"draw_a", "draw_b", "zip_unzip"},
       12,
       "3 of the 12 registered builtins still say that they are not built yet; by family:\n`draw` 2, `zip` 1.\n"},
      // The first word names the family, even for names with a leading mark.
      {{"@@x@@", "sprite_get_width"},
       1872,
       "2 of the 1,872 registered builtins still say that they are not built yet; by family:\n`@@x@@` 1, "
       "`sprite` 1.\n"},
      {{}, 2269, "All 2,269 registered builtins are built.\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(StubReport_Summary(c.names, c.registered), c.expected);

  std::vector<std::string> many;
  for (char a = 'a'; a <= 'z'; ++a) many.push_back(std::string("family") + a + "_call");
  const std::string wrapped = StubReport_Summary(many, 100);
  std::istringstream lines(wrapped);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 90u) << line;
  EXPECT_NE(wrapped.find("`familyz` 1.\n"), std::string::npos);
}

// README's list of what is not built is the registry's own, so it cannot drift:
// after building or stubbing a builtin, run scripts/stubbed-builtins --update.
TEST(StubReport, ReadmeSummaryIsCurrent) {
  const std::string readme = ReadWholeFile(std::string(ORV_SOURCE_DIR) + "/README.md");
  const size_t begin = readme.find(kStubReportBegin);
  const size_t end = readme.find(kStubReportEnd);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const size_t body = begin + std::string(kStubReportBegin).size() + 1;
  const std::vector<std::string> names = StubReport_StubbedNames();
  EXPECT_EQ(readme.substr(body, end - body), StubReport_Summary(names, StubReport_RegisteredCount()))
      << "README.md's stubbed-builtins summary is out of date: run scripts/stubbed-builtins --update";
}
