#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Small wrappers over the descriptor calls that retry on interruption and partial transfers.

// Writes all n bytes; false on any failure.
bool WriteAllToFile(int fd, const void* data, size_t n);
// Reads up to n bytes: the count, 0 at the end of the file, -1 on failure.
int64_t ReadFromFile(int fd, void* data, size_t n);
// Makes a rename inside folder durable. Best effort: some file systems cannot sync folders.
void SyncFolder(const std::string& folder);
