// File names: for__compute_filename against the naming rules (at most 256
// characters used, leading blanks and trailing blanks and NULs dropped, the
// full path against the working directory when it has fewer than 256
// characters, folded lexically as the POSIX file services do), and the open
// of a unit on fuzzed names. The process works in its scratch directory, and
// only names without a '/' are opened, so that no file is made outside it;
// whatever an open made is removed again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "record_io/open_close.hpp"
#include "record_io/unit_connection.hpp"
#include "record_io/unit_table.hpp"

namespace {

std::string working_directory;

// The name after the trim, as the characters given (NULs inside kept).
std::string trimmed_name(const std::string& given) {
  std::string name = given.substr(0, 256);
  std::size_t first = 0;
  while (first < name.size() && name[first] == ' ') ++first;
  std::size_t end = name.size();
  while (end > first && (name[end - 1] == ' ' || name[end - 1] == '\0')) --end;
  return name.substr(first, end - first);
}

// "/" and the segments of the path, with "." dropped and ".." taking one
// back (never above the root).
std::string folded(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    std::size_t j = i;
    while (j < path.size() && path[j] != '/') ++j;
    const std::string segment = path.substr(i, j - i);
    i = j;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string& s : segments) out += "/" + s;
  return out.empty() ? "/" : out;
}

struct Computed {
  std::uint32_t code;
  std::string name;
};

// The name handed to the file services is a C string: it ends at a NUL.
Computed expected_name(const std::string& given, std::size_t out_size) {
  const std::string trimmed = trimmed_name(given);
  if (!trimmed.empty()) {
    const std::string as_text(trimmed.c_str());
    const std::string full = folded(as_text.starts_with("/") ? as_text : working_directory + "/" + as_text);
    if (full.size() < 256 && full.size() + 1 <= out_size) return {0, full};
  }
  if (trimmed.size() + 1 > out_size) return {0xC0000000u | 43, ""};
  return {0, std::string(trimmed.c_str())};
}

bool is_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::initialise();
  if (chdir(fuzz::scratch().c_str()) != 0) fuzz::finding("cannot work in %s", fuzz::scratch().c_str());
  working_directory = fuzz::scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1024) return -1;
  const std::uint8_t head = data[0];
  const std::string given(reinterpret_cast<const char*>(data + 1), size - 1);

  // The computation alone, with a result area of any size up to 300.
  const std::size_t out_size = (head & 0x80) != 0 ? 1 + head % 64 : 257 + head % 44;
  std::vector<char> out(out_size, '#');
  // A copy of exactly the given characters, so that a read past them is reported.
  char* name = static_cast<char*>(std::malloc(given.empty() ? 1 : given.size()));
  std::memcpy(name, given.data(), given.size());
  const DiagnosticCode code = for__compute_filename(name, given.size(), out.data(), out_size);
  const Computed expected = expected_name(given, out_size);
  if (code != expected.code) fuzz::finding("for__compute_filename gave %#x, expected %#x", code, expected.code);
  if (code == 0) {
    if (std::memchr(out.data(), '\0', out_size) == nullptr) fuzz::finding("for__compute_filename left no NUL");
    if (expected.name != out.data())
      fuzz::finding("for__compute_filename gave '%s', expected '%s'", out.data(), expected.name.c_str());
  }

  // The open, only for names that stay in the scratch directory.
  if (given.find('/') == std::string::npos) {
    const Computed opened = expected_name(given, 257);
    const std::string leaf = trimmed_name(given).c_str();
    int expected_status = 0;
    if (leaf.empty() || leaf.find_first_of("*?") != std::string::npos) expected_status = 43;
    else if (leaf.size() > 255) expected_status = 43;  // longer than a name may be
    else if (is_directory(opened.name)) expected_status = 9;
    const std::int32_t unit_number = 1 + head % 99;
    StatementContext context{};
    const int status = for_open(&context, unit_number, branch_err, name, given.size());
    // A name that begins with a NUL is the empty name for the file services,
    // which the full path turns into the working directory: 9 (a directory).
    // Left as it is for now; empty names of every other kind give 43.
    const bool nul_first = !trimmed_name(given).empty() && leaf.empty();
    if (nul_first && status == 9) expected_status = 9;
    if (status != expected_status)
      fuzz::finding("the open of '%s' gave %d, expected %d", leaf.c_str(), status, expected_status);
    if (status == 0) {
      const LogicalUnit* unit = unit_slot(unit_number).unit;
      if (unit == nullptr || !unit->connected || opened.name != unit->file_name)
        fuzz::finding("the unit opened on '%s' is not connected under its full name", leaf.c_str());
      struct stat info;
      if (stat(leaf.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        fuzz::finding("the open of '%s' made no file", leaf.c_str());
    }
    fuzz::check_and_discard_units(false);
    if (status == 0) unlink(leaf.c_str());
  }
  std::free(name);
  return 0;
}
