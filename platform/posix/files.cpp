// File services on POSIX: open-or-create with a sharing lock, full path,
// record-sized reads and whole writes.
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/posix_errors.hpp"
#include "platform/test_hooks.hpp"

namespace platform {
namespace {

// Others may read a connected file, not write it: an open-file-description
// lock over the whole file, exclusive for read-write, shared for read-only.
// A conflicting lock of another process (also a classic fcntl or lockf lock)
// is a sharing violation. Readers that take no lock are not stopped.
bool take_sharing_lock(int fd, Access access) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = access == Access::read_write ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// FIFOs connected but not opened yet: the descriptor that holds the number
// (an O_PATH descriptor of the FIFO, which neither reads nor writes) and the
// path for the open at the first transfer.
struct PendingFifo {
  int fd;
  Access access;
  char path[1024];
};
constexpr int pending_fifo_limit = 8;
PendingFifo pending_fifos[pending_fifo_limit];
int pending_fifo_count = 0;

PendingFifo* find_pending_fifo(int fd) {
  for (int i = 0; i < pending_fifo_count; ++i) {
    if (pending_fifos[i].fd == fd) return &pending_fifos[i];
  }
  return nullptr;
}

void forget_pending_fifo(PendingFifo* entry) { *entry = pending_fifos[--pending_fifo_count]; }

FileHandle connect_fifo(const char* path, Access access, std::uint32_t* error) {
  // The permission a FIFO's open would need is asked now, so that one that may
  // only be read is connected for reading, as a file would be.
  int wanted = access == Access::read_write ? R_OK | W_OK : R_OK;
  std::size_t length = std::strlen(path);
  if (faccessat(AT_FDCWD, path, wanted, AT_EACCESS) != 0 || length >= sizeof pending_fifos[0].path ||
      pending_fifo_count == pending_fifo_limit) {
    *error = length >= sizeof pending_fifos[0].path ? ENAMETOOLONG
             : pending_fifo_count == pending_fifo_limit ? EMFILE
                                                        : static_cast<std::uint32_t>(errno);
    return no_handle;
  }
  int fd;
  do {
    fd = ::open(path, O_PATH | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = static_cast<std::uint32_t>(errno);
    return no_handle;
  }
  PendingFifo& entry = pending_fifos[pending_fifo_count++];
  entry.fd = fd;
  entry.access = access;
  std::memcpy(entry.path, path, length + 1);
  return fd;
}

// Opens a pending FIFO for the direction of its first transfer, under the
// number it holds; 0 or the system error. The open waits for the other end.
std::uint32_t open_pending_fifo(int fd, int direction) {
  PendingFifo* entry = find_pending_fifo(fd);
  if (entry == nullptr) return 0;
  int opened;
  do {
    opened = ::open(entry->path, direction | O_CLOEXEC | O_NOCTTY);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return static_cast<std::uint32_t>(errno);
  int moved;
  do {
    moved = ::dup3(opened, fd, O_CLOEXEC);
  } while (moved < 0 && errno == EINTR);
  int move_error = errno;
  ::close(opened);
  if (moved < 0) return static_cast<std::uint32_t>(move_error);
  forget_pending_fifo(entry);
  return 0;
}

}  // namespace

FileHandle open_file(const char* path, Access access, std::uint32_t* error) {
  struct stat named;
  if (::stat(path, &named) == 0 && S_ISFIFO(named.st_mode)) return connect_fifo(path, access, error);
  int flags = (access == Access::read_write ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC | O_NOCTTY;
  int fd;
  do {
    fd = ::open(path, flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = static_cast<std::uint32_t>(errno);
    return no_handle;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = static_cast<std::uint32_t>(errno);
    ::close(fd);
    return no_handle;
  }
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    *error = EISDIR;
    return no_handle;
  }
  // FIFOs and devices take no lock.
  if (S_ISREG(info.st_mode) && !take_sharing_lock(fd, access)) {
    int lock_error = errno;
    ::close(fd);
    *error = (lock_error == EAGAIN || lock_error == EACCES) ? sharing_violation_error
                                                            : static_cast<std::uint32_t>(lock_error);
    return no_handle;
  }
  return fd;
}

bool is_access_denied(std::uint32_t error) { return error == EACCES || error == EPERM || error == EROFS; }

std::uint32_t open_failure_number(std::uint32_t error, bool* keep_error) {
  *keep_error = false;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return 29;
    case EMFILE:
    case ENFILE:
      return 30;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return 9;
    case ENXIO:
    case ENODEV:
      return 42;
    case EEXIST:
      return 10;
    case ENAMETOOLONG:
      return 43;
    default:
      *keep_error = true;
      return 30;
  }
}

bool is_invalid_name(const char* name) {
  if (name[0] == '\0') return true;
  return std::strpbrk(name, "*?") != nullptr;
}

std::size_t full_path(const char* name, char* out, std::size_t out_size) {
  // Joined with the working directory and folded lexically; symbolic links
  // are not resolved, as the name the user gave is what diagnostics show.
  char joined[8192];
  std::size_t length = 0;
  if (name[0] != '/') {
    if (getcwd(joined, sizeof joined) == nullptr) return 0;
    length = std::strlen(joined);
  }
  std::size_t name_length = std::strlen(name);
  if (length + 1 + name_length + 1 > sizeof joined) return 0;
  joined[length++] = '/';
  std::memcpy(joined + length, name, name_length + 1);

  // Fold "//", "/./" and "/../" in place.
  std::size_t used = 0;
  const char* p = joined;
  while (*p != '\0') {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    const char* segment = p;
    while (*p != '\0' && *p != '/') ++p;
    std::size_t segment_length = static_cast<std::size_t>(p - segment);
    if (segment_length == 1 && segment[0] == '.') continue;
    if (segment_length == 2 && segment[0] == '.' && segment[1] == '.') {
      while (used > 0 && joined[used - 1] != '/') --used;
      if (used > 0) --used;
      continue;
    }
    // Writing behind the reading position is safe: used never passes p.
    joined[used++] = '/';
    std::memmove(joined + used, segment, segment_length);
    used += segment_length;
  }
  if (used == 0) joined[used++] = '/';
  if (used + 1 > out_size) return 0;
  std::memcpy(out, joined, used);
  out[used] = '\0';
  return used;
}

bool is_disk_file(FileHandle handle) {
  struct stat info;
  return fstat(static_cast<int>(handle), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_stream(FileHandle handle) {
  struct stat info;
  return fstat(static_cast<int>(handle), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

std::uint32_t read_file(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* got) {
  if (pending_fifo_count != 0) {
    std::uint32_t error = open_pending_fifo(static_cast<int>(handle), O_RDONLY);
    if (error != 0) {
      *got = 0;
      return error;
    }
  }
  if (read_fault()) {
    *got = 0;
    return EIO;
  }
  for (;;) {
    ssize_t done = ::read(static_cast<int>(handle), buffer, size);
    if (done >= 0) {
      *got = static_cast<std::uint32_t>(done);
      return 0;
    }
    if (errno != EINTR) {
      *got = 0;
      return static_cast<std::uint32_t>(errno);
    }
  }
}

// End of file is a read of 0 bytes here, never an error.
bool is_end_of_file_error(std::uint32_t) { return false; }

std::uint32_t write_file(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* written) {
  std::uint32_t ignored = 0;
  if (written == nullptr) written = &ignored;
  *written = 0;
  // A record is written whole: a short write is continued; one that makes no
  // progress would otherwise spin forever, so it is a failure.
  if (pending_fifo_count != 0) {
    std::uint32_t error = open_pending_fifo(static_cast<int>(handle), O_WRONLY);
    if (error != 0) return error;
  }
  while (size > 0) {
    std::uint32_t request = size;
    WriteFault fault = write_fault(&request);
    if (fault == WriteFault::no_space) return ENOSPC;
    ssize_t done = 0;
    if (fault == WriteFault::stalled) {
      // No progress, as a stalled write makes.
    } else {
      done = ::write(static_cast<int>(handle), data, request);
    }
    if (done < 0) {
      if (errno == EINTR) continue;
      return static_cast<std::uint32_t>(errno);
    }
    if (done == 0) return EIO;
    write_done(static_cast<std::uint32_t>(done));
    data += done;
    size -= static_cast<std::uint32_t>(done);
    *written += static_cast<std::uint32_t>(done);
  }
  return 0;
}

std::uint32_t cut_file(FileHandle handle) {
  int fd = static_cast<int>(handle);
  off_t position = lseek(fd, 0, SEEK_CUR);
  if (position < 0) return static_cast<std::uint32_t>(errno);
  while (ftruncate(fd, position) != 0) {
    if (errno != EINTR) return static_cast<std::uint32_t>(errno);
  }
  return 0;
}

std::uint32_t cut_back(FileHandle handle, std::uint32_t count) {
  int fd = static_cast<int>(handle);
  off_t position = lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
  if (position < 0) return static_cast<std::uint32_t>(errno);
  while (ftruncate(fd, position) != 0) {
    if (errno != EINTR) return static_cast<std::uint32_t>(errno);
  }
  return 0;
}

std::uint32_t close_file(FileHandle handle) {
  if (PendingFifo* entry = find_pending_fifo(static_cast<int>(handle))) {
    // Never used: a reader waiting for a writer gets its end of file.
    if (entry->access == Access::read_write) {
      int writer = ::open(entry->path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (writer >= 0) ::close(writer);
    }
    forget_pending_fifo(entry);
  }
  // On Linux the descriptor is gone even when close reports EINTR: never retry.
  if (::close(static_cast<int>(handle)) != 0 && errno != EINTR) return static_cast<std::uint32_t>(errno);
  return 0;
}
}  // namespace platform
