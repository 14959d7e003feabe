#pragma once
#include <cstddef>

// The program's numbered texts, compiled in as Windows-1252 bytes.
struct StringResource {
    const char* text = nullptr;  // not zero-terminated; null when there is no such id
    int length = 0;
};

StringResource FindStringResource(int id);

// The generated table, sorted by id.
struct StringResourceEntry {
    int id;
    int length;
    const char* text;
};
extern const StringResourceEntry kStringResources[];
extern const size_t kStringResourceCount;
