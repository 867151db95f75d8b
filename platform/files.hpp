#pragma once
// What the record layer may ask of the operating system's file services.
// Errors are the system's own numbers (errno on POSIX, GetLastError on Windows),
// kept on the unit for the system error line.
#include <cstddef>
#include <cstdint>

namespace platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle no_handle = -1;

enum class Access : std::uint8_t { read_write, read_only };

// Opens an existing file or creates a missing one; others may read it while it
// is connected, not write it. Returns no_handle and sets *error on failure.
// A FIFO (POSIX) is opened at its first read or write, for that direction
// only: opened for both, the program would be a writer of its own FIFO and
// never see its end. Until then the handle holds its number; a FIFO closed
// unused is never opened, so the program takes no part in it.
FileHandle open_file(const char* path, Access access, std::uint32_t* error);

// Whether a failed read-write open may be retried for reading only.
bool is_access_denied(std::uint32_t error);

// The error number of a failed open, and whether the system error is kept for
// the system error line.
std::uint32_t open_failure_number(std::uint32_t error, bool* keep_error);

// A name the file services cannot take (refused before the file system is
// touched); the open reports it as failure 43.
bool is_invalid_name(const char* name);

// The full path of a name; returns its length, or 0 when it cannot be had or
// would not fit into out_size - 1 characters.
std::size_t full_path(const char* name, char* out, std::size_t out_size);

bool is_disk_file(FileHandle handle);

// A pipe, FIFO or socket: a read may deliver part of what was written, so a
// short read says nothing about where a line ends.
bool is_stream(FileHandle handle);

// Reads at most size bytes; 0 and *got on success, else the system error.
std::uint32_t read_file(FileHandle handle, char* buffer, std::uint32_t size, std::uint32_t* got);
bool is_end_of_file_error(std::uint32_t error);

// Writes all bytes (continuing a short write); 0 or the system error. When
// written is given, it receives how many bytes went out, also on failure.
std::uint32_t write_file(FileHandle handle, const char* data, std::uint32_t size, std::uint32_t* written = nullptr);

// Cuts the file at the current position.
std::uint32_t cut_file(FileHandle handle);

// Takes the last count bytes written off the file: the position moves back
// by count and the file is cut there (a record whose write failed part-way
// leaves no fragment). 0 or the system error.
std::uint32_t cut_back(FileHandle handle, std::uint32_t count);

std::uint32_t close_file(FileHandle handle);

}  // namespace platform
