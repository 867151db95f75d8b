#pragma once
// Helpers for tests that drive real units over files in a temporary directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "record_io/open_close.hpp"
#include "record_io/unit_table.hpp"
#include "support/test_support.hpp"

namespace test_support {

// The unit's record, as the unit table holds it.
inline LogicalUnit* unit_record(int unit_number) { return unit_slot(unit_number).unit; }

// Opens a unit on a file of the temporary directory with an error branch, so
// that a failed open comes back as its number.
inline IoStatus open_unit(int unit_number, const std::string& path, std::uint32_t branches = branch_err) {
  StatementContext context{};
  return for_open(&context, unit_number, branches, path.data(), path.size());
}

inline void close_unit(int unit_number) {
  StatementContext context{};
  for_close(&context, unit_number, branch_none);
}

// Runs death tests by forking, so that the child sees the parent's files.
class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
  void TearDown() override {
    for (int unit = lowest_unit; unit <= highest_unit; ++unit) {
      for__release_lun(unit);  // a test may end while it holds a unit
      if (unit_record(unit) != nullptr) close_unit(unit);
    }
  }
  TempDir dir;
};

}  // namespace test_support
