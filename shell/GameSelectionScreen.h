#pragma once
#include <cstdint>
#include <vector>

#include "framework/Pane.h"
#include "framework/RadioButton.h"
#include "shell/SavedGameSummary.h"

class FileReference;
class FileStream;
class ObjectList;
class PictureResource;
class PictureStripButton;

// The list of battles (list 0) and operations (list 1) found on disk, each file shown by the
// summary its plain head gives: turns or battles left, size, name and the two sides' flags. Row 0
// of the battle list is the custom battle. A game in progress can be deleted from here.
class GameSelectionScreen : public Pane {
  public:
    static constexpr int32_t kRowHeight = 24;
    static constexpr int32_t kFirstRowTop = 62;

    GameSelectionScreen();
    ~GameSelectionScreen() override;

    // Sizes and places the screen in the parent by the layout mode, reads every listed file's
    // head and chooses the first rows.
    void Build(Pane* parent);
    void HandleCommand(int32_t command) override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;
    void Draw() override;
    // The highlighted file opened for reading with its plain head, or null: for the custom
    // battle row (customRow set), for a selection past the list, and for a file that cannot be
    // read or (damaged set) whose seal shows it changed since it was written.
    FileStream* OpenSelectedFile(bool* customRow, bool* damaged = nullptr) const;
    // The highlighted file's name as listed; empty for the custom battle row.
    void SelectedFileName(PString& name) const;

    int32_t Selected(int32_t list) const { return selected_[list & 1]; }
    int32_t Page(int32_t list) const { return page_[list & 1]; }
    int32_t RowsPerPage() const { return rowsPerPage_; }
    int32_t EntryCount(int32_t list) const;
    int32_t PageCount(int32_t list) const;
    const SavedGameSummary& SummaryAt(int32_t list, int32_t index) const;
    // The file name the list's row shows for the entry.
    void ListedFileName(int32_t list, int32_t index, PString& out) const;
    // The row's middle column for the entry: "Saved Game" for a game in progress, else what is
    // left and the size word.
    void ListedStatus(int32_t list, int32_t index, PString& out) const;
    bool PreviousEnabled() const;
    bool NextEnabled() const;
    bool DeleteShown() const;

  private:
    struct Entry {
        FileReference* file;
        SavedGameSummary summary;
    };
    // The entry the selection names, or null (the custom row, none).
    const Entry* SelectedEntry() const;
    // The entry's file name as its row shows it.
    static void ListedName(const Entry& entry, PString& out);
    static void StatusText(const SavedGameSummary& summary, int32_t list, PString& out);
    void UpdateButtons();
    void DrawRow(int32_t row, const Entry& entry, int32_t baseline);
    void DeleteSelected();

    std::vector<Entry> entries_[2];
    ObjectList* files_[2] = {nullptr, nullptr};
    RadioGroup listGroup_;
    int32_t list_ = 0;
    int32_t selected_[2] = {0, -1};
    int32_t page_[2] = {0, 0};
    int32_t rowsPerPage_ = 1;
    PictureResource* backgrounds_[3] = {nullptr, nullptr, nullptr};
    PictureResource* flagStrip_ = nullptr;
    PictureStripButton* deleteButton_ = nullptr;
    PictureStripButton* previousButton_ = nullptr;
    PictureStripButton* nextButton_ = nullptr;
};

// The size word ("Tiny" to "Huge") a list row shows for a game of so many units, as a string id.
int32_t SizeWordFor(uint32_t unitCount);

// Reads the head of a listed file into the summary; true when the file is to be left out.
bool ReadSavedGameSummary(const FileReference& file, SavedGameSummary& summary);
