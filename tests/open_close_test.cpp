// Opening and closing units on real files: creation, the read-only fallback,
// names, sharing and the numbers of failed opens.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files.hpp"
#include "runtime_services/test_hooks.hpp"
#include "support/unit_fixture.hpp"

using namespace test_support;

namespace {

class OpenClose : public UnitTest {
 protected:
  // Runs checks in a child whose working directory is directory, so that it
  // does not outlive them; each check that fails writes a line to standard
  // error, which fails the test.
  static void in_working_directory(const std::string& directory, const std::function<void()>& checks) {
    EXPECT_EXIT(
        {
          if (chdir(directory.c_str()) != 0) std::fprintf(stderr, "cannot enter %s\n", directory.c_str());
          checks();
          std::fflush(stderr);
          _exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::StrEq(""));
  }
};

// Opens the file and takes a lock of the given type on it for another open
// file description; returns the descriptor, or -1.
int hold_lock(const std::string& path, short type) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(OpenClose, MissingFileIsCreatedEmptyAndRecordedByFullPath) {
  ASSERT_EQ(open_unit(1, dir.file("new.txt")), 0);
  LogicalUnit* unit = unit_record(1);
  EXPECT_TRUE(unit->connected);
  EXPECT_TRUE(unit->disk_file);
  EXPECT_TRUE(unit->truncate_pending);
  EXPECT_FALSE(unit->read_only);
  EXPECT_EQ(unit->buffer_capacity, initial_buffer_capacity);
  EXPECT_STREQ(unit->file_name, dir.file("new.txt").c_str());
  close_unit(1);
  EXPECT_TRUE(file_exists(dir.file("new.txt")));
  EXPECT_EQ(read_file(dir.file("new.txt")), "");
  EXPECT_EQ(unit_record(1), nullptr);
}

TEST_F(OpenClose, NamesAreTrimmedAndResolvedAgainstTheWorkingDirectory) {
  mkdir(dir.file("sub").c_str(), 0777);
  const struct {
    std::string given;
    std::string opened;
  } cases[] = {
      {"   lead.txt", "lead.txt"},
      {"trail.txt   ", "trail.txt"},
      {std::string("nul.txt\0\0 ", 10), "nul.txt"},
      {"in side.txt", "in side.txt"},
      {"sub/../sub/./x.txt", "sub/x.txt"},
      {dir.path() + "//sub/../y.txt", "y.txt"},
  };
  in_working_directory(dir.path(), [&] {
    for (const auto& c : cases) {
      if (open_unit(3, c.given) != 0) {
        std::fprintf(stderr, "%s: not opened\n", c.given.c_str());
        continue;
      }
      if (dir.file(c.opened) != unit_record(3)->file_name) {
        std::fprintf(stderr, "%s: recorded as %s\n", c.given.c_str(), unit_record(3)->file_name);
      }
      close_unit(3);
    }
  });
  for (const auto& c : cases) EXPECT_TRUE(file_exists(dir.file(c.opened))) << c.opened;
}

// The full path must have fewer than 256 characters; a longer one leaves
// the name as given, and a failed open's diagnostic shows that name.
TEST_F(OpenClose, FullPathOf256CharactersOrMoreLeavesTheNameAsGiven) {
  const std::size_t in_directory = dir.path().size() + 1;  // the directory and a slash
  if (in_directory + 16 > 255) GTEST_SKIP() << "the temporary directory's path is too long";
  const std::string fits(255 - in_directory, 'f');
  const std::string too_long(256 - in_directory, 'g');
  const std::string missing = "nodir/" + std::string(256 - in_directory - 6, 'm');
  in_working_directory(dir.path(), [&] {
    const struct {
      const std::string& given;
      std::string recorded;
    } cases[] = {{fits, dir.file(fits)}, {too_long, too_long}};
    for (const auto& c : cases) {
      if (open_unit(1, c.given) != 0) {
        std::fprintf(stderr, "%zu characters: not opened\n", in_directory + c.given.size());
        continue;
      }
      if (c.recorded != unit_record(1)->file_name) {
        std::fprintf(stderr, "%zu characters: recorded as %s\n", in_directory + c.given.size(),
                     unit_record(1)->file_name);
      }
      close_unit(1);
    }
  });
  EXPECT_TRUE(file_exists(dir.file(fits)));
  EXPECT_TRUE(file_exists(dir.file(too_long)));
  EXPECT_EXIT(
      {
        if (chdir(dir.path().c_str()) != 0) _exit(3);
        open_unit(1, missing, branch_none);
      },
      ::testing::ExitedWithCode(29),
      ::testing::StrEq("forrtl: severe (29): file not found, unit 1, file " + missing + "\r\r\n"));
}

TEST_F(OpenClose, FailedOpensGiveTheirNumbersAndResetTheUnit) {
  mkdir(dir.file("adir").c_str(), 0777);
  const struct {
    const char* name;
    std::string path;
    int number;
  } cases[] = {
      {"blank name", "     ", 43},
      {"asterisks", dir.file("ABCDE***.raw"), 43},
      {"question mark", dir.file("a?b"), 43},
      {"missing directory", dir.file("nodir/x.txt"), 29},
      {"directory", dir.file("adir"), 9},
      {"component too long", std::string(256, 'n'), 43},
      // A NUL inside the name would end the name the system sees early.
      {"NUL inside", std::string("Q\0R   ST017.raw", 16), 43},
      {"NUL first", std::string("\0R   ST017.raw", 15), 43},
      {"NUL after a directory's name", dir.file("adir") + std::string("\0x", 2), 43},
  };
  // The relative name is taken in the working directory, which a child sets.
  in_working_directory(dir.path(), [&] {
    for (const auto& c : cases) {
      const IoStatus status = open_unit(1, c.path);
      const LogicalUnit* unit = unit_record(1);
      if (status != c.number) std::fprintf(stderr, "%s: number %d\n", c.name, status);
      if (unit == nullptr) {
        std::fprintf(stderr, "%s: no unit record\n", c.name);
        continue;
      }
      if (unit->connected || unit->file_name != nullptr || unit->last_system_error != 0 || unit_slot(1).busy.load()) {
        std::fprintf(stderr, "%s: unit not reset\n", c.name);
      }
    }
  });
  EXPECT_FALSE(file_exists(dir.file("ABCDE***.raw")));
  EXPECT_FALSE(file_exists(dir.file("Q")));
}

// Every error number the open maps, and whether a read-write open that met
// it is tried again for reading (a file on a read-only mount must still be
// read). An error outside the map is kept for the system error line.
TEST(OpenFailureNumbers, ByTheSystemsErrorNumber) {
  const struct {
    int error;
    std::uint32_t number;
    bool kept;
    bool retried_for_reading;
  } rows[] = {
      {ENOENT, 29, false, false},      {ENOTDIR, 29, false, false}, {EMFILE, 30, false, false},
      {ENFILE, 30, false, false},      {EACCES, 9, false, true},    {EPERM, 9, false, true},
      {EROFS, 9, false, true},         {EISDIR, 9, false, false},   {ENXIO, 42, false, false},
      {ENODEV, 42, false, false},      {EEXIST, 10, false, false},  {ENAMETOOLONG, 43, false, false},
      {EIO, 30, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::strerror(row.error));
    const auto error = static_cast<std::uint32_t>(row.error);
    bool kept = !row.kept;
    EXPECT_EQ(platform::open_failure_number(error, &kept), row.number);
    EXPECT_EQ(kept, row.kept);
    EXPECT_EQ(platform::is_access_denied(error), row.retried_for_reading);
  }
}

TEST_F(OpenClose, FileLockedByAnotherOpenIsASharingViolation) {
  std::string path = dir.file("times001.dat");
  int holder = hold_lock(path, F_WRLCK);
  ASSERT_GE(holder, 0);
  EXPECT_EQ(open_unit(2, path), 30);
  ::close(holder);
  EXPECT_EQ(open_unit(2, path), 0);
}

TEST_F(OpenClose, SharingViolationWithoutBranchShowsTheSystemsText) {
  std::string path = dir.file("times001.dat");
  int holder = hold_lock(path, F_RDLCK);
  ASSERT_GE(holder, 0);
  EXPECT_EXIT(open_unit(2, path, branch_none), ::testing::ExitedWithCode(30),
              ::testing::StrEq("forrtl: The process cannot access the file because it is being used by another "
                               "process.\r\nforrtl: severe (30): open failure, unit 2, file " +
                               path + "\r\r\n"));
  ::close(holder);
}

TEST_F(OpenClose, ConnectedUnitHoldsOthersFromWritingNotFromReading) {
  std::string path = dir.file("held.txt");
  ASSERT_EQ(open_unit(1, path), 0);
  EXPECT_EQ(hold_lock(path, F_WRLCK), -1);
  int other = ::open(path.c_str(), O_RDONLY);
  char byte;
  EXPECT_EQ(::read(other, &byte, 1), 0);
  ::close(other);
}

// Permission bits bind every user but root: these run in a child that
// becomes a user they bind.
TEST_F(OpenClose, FileThatMayNotBeWrittenIsConnectedForReading) {
  const std::string unavailable = why_permission_bits_cannot_be_checked(dir.path());
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  std::string path = dir.file("qor.inp");
  write_file(path, "ABCxyzDE\n5\n");
  chmod(path.c_str(), 0444);
  EXPECT_EXIT(
      {
        if (!submit_to_permission_bits()) _exit(3);
        if (open_unit(1, path) != 0) _exit(4);
        LogicalUnit* unit = unit_record(1);
        if (!unit->read_only || !unit->connected) _exit(5);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OpenClose, FileThatMayNotBeReadEitherIsPermissionDenied) {
  const std::string unavailable = why_permission_bits_cannot_be_checked(dir.path());
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  std::string path = dir.file("secret.txt");
  write_file(path, "x\n");
  chmod(path.c_str(), 0000);
  EXPECT_EXIT(
      {
        if (!submit_to_permission_bits()) _exit(3);
        open_unit(1, path, branch_none);
        _exit(0);
      },
      ::testing::ExitedWithCode(9),
      ::testing::StrEq("forrtl: severe (9): permission to access file denied, unit 1, file " + path + "\r\r\n"));
}

// The first statement on a unit makes the unit's record. When no memory can
// be had for it the statement fails with 41 before anything else, and the
// unit stays free and without a record: a later statement makes it.
TEST_F(OpenClose, UnitRecordThatCannotBeHadIs41AndLeavesTheUnitFree) {
  const std::string path = dir.file("a.txt");
  for__fail_vm_after(0, 1);
  EXPECT_EQ(open_unit(7, path), 41);
  for__fail_vm_after(-1, 0);
  EXPECT_EQ(unit_record(7), nullptr);
  EXPECT_FALSE(unit_slot(7).busy.load());
  EXPECT_FALSE(file_exists(path));
  ASSERT_EQ(open_unit(7, path), 0);
  EXPECT_TRUE(unit_record(7)->connected);
  close_unit(7);
  if (!death_tests_compare_bytes()) GTEST_SKIP() << "the end of the process is checked on real programs here";
  EXPECT_EXIT(
      {
        for__fail_vm_after(0, 1);
        open_unit(8, path, branch_none);
      },
      ::testing::ExitedWithCode(41), ::testing::StrEq("forrtl: severe (41): insufficient virtual memory\r\r\n"));
}

TEST_F(OpenClose, ClosingAUnitThatIsNotConnectedIsNoError) {
  close_unit(7);
  EXPECT_EQ(unit_record(7), nullptr);
  EXPECT_FALSE(unit_slot(7).busy.load());
}

}  // namespace
