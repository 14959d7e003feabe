#pragma once
#include <cstdint>

class FileReference;
class FileStream;
class ObjectList;

// Open modes of the streams made here.
constexpr uint32_t kModeTemporary = 2;
constexpr uint32_t kModeTransfer = 8;

// A new file of 31 random letters in the game's temporary files folder, made exclusively and
// deleted when its stream is closed; mode 8 when it carries a transfer, else 2. Null on failure.
FileStream* CreateTempFile(bool forTransfer);

// Every file of the subfolder, in the program folder and in the user's data folder, whose extension
// is one of the type codes' first three characters (ignoring case; a null first code lists every
// file, later null codes are skipped). A name in both folders is listed once, the user's copy
// winning. An owning list of FileReferences sorted by name without regard to case.
ObjectList* ListDirectory(const char* subfolder, const char* code1, const char* code2 = nullptr,
                          const char* code3 = nullptr, const char* code4 = nullptr);
