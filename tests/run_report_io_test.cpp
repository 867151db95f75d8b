// The run report's append: the lines of many writers at once each arrive
// whole, none lost and none torn, as runs in parallel share one report.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/run_report_io.hpp"
#include "support/test_support.hpp"

namespace {

using test_support::TempDir;

TEST(RunReportAppend, LinesOfManyWritersAtOnceStayWhole) {
  TempDir dir;
  const std::string path = dir.file("report.jsonl");
  constexpr int writers = 16;
  constexpr int lines_each = 100;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([w, &path] {
      for (int i = 0; i < lines_each; ++i) {
        // Lines of differing lengths, so that one written over another shows.
        const std::string line =
            "{\"writer\":" + std::to_string(w) + ",\"line\":" + std::to_string(i) + ",\"pad\":\"" +
            std::string(static_cast<std::size_t>(100 + (w * 7 + i) % 50), 'x') + "\"}\n";
        EXPECT_TRUE(platform::append_report_line(path.c_str(), line.data(), line.size()));
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::istringstream in(test_support::read_file(path));
  std::set<std::pair<int, int>> seen;
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    int w = -1, i = -1;
    char pad[200];
    ASSERT_EQ(std::sscanf(line.c_str(), "{\"writer\":%d,\"line\":%d,\"pad\":\"%199[x]\"}", &w, &i, pad), 3) << line;
    EXPECT_EQ(std::string(pad).size(), static_cast<std::size_t>(100 + (w * 7 + i) % 50)) << line;
    EXPECT_EQ(line.back(), '}') << line;
    seen.insert({w, i});
  }
  EXPECT_EQ(count, writers * lines_each);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(writers * lines_each));
}

}  // namespace
