#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Small wrappers over the descriptor calls that retry on interruption and partial transfers.

// Writes all n bytes; false on any failure, with errno telling why.
bool WriteAllToFile(int fd, const void* data, size_t n);
// For tests: while on, every write to a file fails with ENOSPC, as on a disk with no room left,
// where a file can still be made but nothing put in it.
void SimulateFullDisk(bool on);
// Reads up to n bytes: the count, 0 at the end of the file, -1 on failure.
int64_t ReadFromFile(int fd, void* data, size_t n);
// Makes a rename inside folder durable. Best effort: some file systems cannot sync folders.
void SyncFolder(const std::string& folder);
// Opens an ordinary file for reading without ever waiting: a FIFO, device or folder at the path is
// refused (-1 with errno EINVAL, or EISDIR for a folder), as is a path that cannot be opened.
int OpenOrdinaryFileForReading(const char* path);

// The name every temporary file of a save starts with; the rest is random letters.
constexpr const char* kJunkFilePrefix = "Junk File ";
// Marks a temporary file as in use by this process for as long as fd stays open.
void HoldJunkFile(int fd);
// Deletes the temporary files that a process ended during a save left in folder: regular files of
// ours with the temporary name that nobody holds and that have not changed for a while. Returns
// how many went.
int RemoveStaleJunkFiles(const std::string& folder);
// Deletes every regular file of ours in folder that no running game holds, whatever its name and
// age: for a folder that holds nothing but temporary files. Returns how many went.
int RemoveUnheldFiles(const std::string& folder);

// Why an ordinary file at path cannot be read: 0 when it can, or when nothing is there at all; -1
// when something other than an ordinary file is there; otherwise the system's error number.
int FileReadProblem(const char* path);
// Why a file at path cannot be written in place of what is there: as above, with the folder's
// permission asked too.
int FileWriteProblem(const char* path);
