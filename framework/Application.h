#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/ApplicationClient.h"
#include "framework/RootObject.h"

class FileReference;
class FileStream;
class PString;

// The one object that owns the process: the window, the display, the root pane and the client it
// drives. Reachable everywhere through gApplication.
class Application : public RootObject {
public:
    Application();
    ~Application() override;

    // Sets the quit flag and hands the display settings back to the client to be saved.
    void Quit();
    bool IsQuitting() const { return quitFlag_ != 0; }

    // A scratch block as large as can be had up to size (0: as large as allowed), halving after
    // each failure. Writes the size obtained (0 on failure).
    static void* AllocateLargestBlock(size_t& size);
    static void FreeLargeBlock(void* block);
    // The largest scratch block ever handed out. Asking the machine for all of its free memory
    // over-commits on Linux, so the limit is fixed at build time.
    static constexpr size_t kLargestBlockCap = size_t(256) << 20;

    // Files (ApplicationFiles.cpp). Content is read from the program folder; everything the game
    // writes goes to the user's data folder. Each opener answers null when the file cannot be
    // opened or made, and leaves nothing open.
    static FileStream* OpenFileForReading(const FileReference& reference, uint32_t mode);
    // A file of the user's data folder (the preferences): an existing one for reading (mode 0),
    // else a new one replacing any old (mode 1).
    static FileStream* OpenProgramFile(const char* name, bool mustExist);
    // A new file named by the player: characters that cannot stand in a file name become spaces,
    // and a name left empty is refused. The extension comes from the type code, or is ".txt"
    // without one in mode 10.
    static FileStream* CreateTextFile(const char* typeCode, const char* name, const char* subfolder,
                                      uint32_t mode);
    static bool DeleteFile(const FileReference& reference);
    // In either folder; with the text flag the name gets ".txt" whatever the type code.
    static bool FileExists(const char* name, const char* subfolder, const char* typeCode, bool text);
    // Makes a folder in the user's data folder unless it is there already.
    static bool MakeFolder(const char* name);
    // Cuts a dot among the last four characters and what follows it.
    static void StripFileExtension(PString& name);

private:
    uint8_t displaySettings_[kDisplaySettingsSize] = {};
    uint8_t quitFlag_ = 0;
    ApplicationClient* client_ = nullptr;
};

extern Application* gApplication;
