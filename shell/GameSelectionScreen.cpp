/*
 * Lists the battles and operations found in the saved-games and scenarios folders, and lets the
 * player page through them, highlight one, delete a saved game or start play. Build reads the
 * plain head of each file once into entries_, and drawing and selection work from those summaries
 * without going back to disk. Battles are list 0 and operations list 1, each with its own page and
 * selection. List 0 shows an extra quick-battle row on top that has no entry, so its row numbers
 * run one ahead of its entry indices. Commands and clicks change page_, selected_ or list_, after
 * which UpdateButtons must run.
 */
#include "shell/GameSelectionScreen.h"

#include <algorithm>

#include "framework/Application.h"
#include "framework/FileReference.h"
#include "framework/FileStream.h"
#include "framework/Files.h"
#include "framework/PictureButtons.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/SoundManager.h"
#include "shell/Game.h"
#include "shell/ShellStrings.h"

namespace {

constexpr const char* kBattleType = "qve0";
constexpr const char* kOperationType = "qvf0";

constexpr int32_t kCommandPlay = 72;
constexpr int32_t kCommandBattles = 78;
constexpr int32_t kCommandOperations = 79;
constexpr int32_t kCommandPreviousPage = 80;
constexpr int32_t kCommandNextPage = 81;
constexpr int32_t kCommandDelete = 82;

constexpr uint16_t kSoundPlay = 152;
constexpr uint16_t kSoundList = 151;
constexpr uint16_t kSoundRow = 150;

// The first index is the picture set, 0 for the small layout and 1 for the larger ones; the second
// is top, row, bottom.
constexpr uint32_t kBackgroundPictures[2][3] = {{11220, 11221, 11222}, {11223, 11224, 11225}};
constexpr uint32_t kFlagStripPicture = 11240;
constexpr int32_t kFlagCell = 20;
constexpr uint32_t kDeletePicture = 10033;
constexpr uint32_t kBattlesPicture = 11232;
constexpr uint32_t kOperationsPicture = 11233;
constexpr uint32_t kPreviousPicture = 11230;
constexpr uint32_t kNextPicture = 11231;
constexpr int32_t kStripStyle = 3;
// The page buttons grey out on the first and last page.
constexpr int32_t kPageButtonStyle = 2;

// OfferedSaveName shortens a battle's name to fit this same width, so that the turn it appends
// still shows in the list. The two limits have to agree.
constexpr int32_t kNameCharacters = 27;
constexpr int32_t kFirstFont = 0;
constexpr int32_t kSecondFont = 1;
// The size words by the most units each stands for; above the last, "Huge".
constexpr uint32_t kSizeLimits[] = {35, 80, 150, 250};

int32_t ScreenWidthFor(int32_t layout)
{
    return layout == 0 ? 636 : 796;
}

int32_t ScreenHeightFor(int32_t layout)
{
    return layout == 0 ? 272 : layout == 1 ? 392 : 560;
}

// Where a row's game name begins, in the small and the large layout.
int32_t NameColumn()
{
    return gScreenLayoutMode == 0 ? 322 : 345;
}

} // namespace

// The five size strings must have consecutive ids starting at kStringSizeTiny. A count of 35 gives
// the first word, 36 the second and 251 the fifth.
int32_t SizeWordFor(uint32_t unitCount)
{
    int32_t word = 0;
    while (word < 4 && unitCount > kSizeLimits[word])
        ++word;
    return kStringSizeTiny + word;
}

// Returns true on failure, not on success. Passing a summary makes ReadSavedGame stop after the
// plain head and refuse a bad file without beep or alert. A successful read also leaves gBattle
// and gOperation null, so this belongs where no game in memory has to be kept.
bool ReadSavedGameSummary(const FileReference& file, SavedGameSummary& summary)
{
    FileStream* stream = Application::OpenFileForReading(file, 0);
    if (!stream)
        return true;
    const bool read = gGame && gGame->ReadSavedGame(*stream, &summary);
    stream->Close();
    delete stream;
    return !read;
}

GameSelectionScreen::GameSelectionScreen()
{
    // The group must be ready before Build hands it to the two radio buttons.
    listGroup_.Initialize();
}

GameSelectionScreen::~GameSelectionScreen()
{
    for (ObjectList*& list : files_)
        DeleteAndNull(list);
    for (PictureResource*& picture : backgrounds_)
        DeleteAndNull(picture);
    DeleteAndNull(flagStrip_);
}

void GameSelectionScreen::Build(Pane* parent)
{
    const int32_t layout = gScreenLayoutMode;
    Place(parent, -1, 70, ScreenWidthFor(layout), ScreenHeightFor(layout));
    SetColour(gApplication ? gApplication->MakePixel(30, 32, 28) : 0);
    // Taken after Place has set the size: the buttons below are measured from the right edge, so
    // they stay there in every layout.
    const int32_t width = Width();

    deleteButton_ = new PictureStripButton;
    deleteButton_->Init(kDeletePicture, kStripStyle, this, width - 285, 23, kCommandDelete);
    const int32_t set = layout == 0 ? 0 : 1;
    for (int i = 0; i < 3; ++i) {
        backgrounds_[i] = new PictureResource;
        backgrounds_[i]->Load(0, kBackgroundPictures[set][i], 0, 0);
    }
    flagStrip_ = new PictureResource;
    flagStrip_->Load(0, kFlagStripPicture, 0, 0);

    auto* battles = new PictureRadioButton;
    battles->Init(&listGroup_, kBattlesPicture, kStripStyle, this, width - 170, 15, kCommandBattles);
    battles->SetClickSound(kSoundList);
    auto* operations = new PictureRadioButton;
    operations->Init(&listGroup_, kOperationsPicture, kStripStyle, this, width - 170, 33, kCommandOperations);
    operations->SetClickSound(kSoundList);
    previousButton_ = new PictureStripButton;
    previousButton_->Init(kPreviousPicture, kPageButtonStyle, this, width - 80, 15, kCommandPreviousPage);
    previousButton_->SetClickSound(kSoundRow);
    nextButton_ = new PictureStripButton;
    nextButton_->Init(kNextPicture, kPageButtonStyle, this, width - 80, 33, kCommandNextPage);
    nextButton_->SetClickSound(kSoundRow);

    // Saved games first, then the scenarios, each folder's files by name.
    const char* types[2] = {kBattleType, kOperationType};
    // The file type decides the list, so a saved game and a scenario of the same type share one
    // list.
    for (int list = 0; list < 2; ++list) {
        files_[list] = new ObjectList;
        files_[list]->Initialize();
        for (const char* folder : {gSavedGamesFolderName.CString(), gScenariosFolderName.CString()}) {
            ObjectList* found = ListDirectory(folder, types[list]);
            if (!found)
                continue;
            while (found->Count() > 0) {
                auto* file = static_cast<FileReference*>(found->GetAt(0));
                // Passing false takes the reference out of the list without deleting it, so it
                // outlives found. From here it is either deleted as unreadable or handed to
                // files_.
                found->RemoveAt(0, false);
                SavedGameSummary summary;
                if (ReadSavedGameSummary(*file, summary)) {
                    delete file;
                    continue;
                }
                files_[list]->Append(file);
                // The entry holds the same pointer as files_, at the same position. Whatever
                // removes a file must take it out of both.
                entries_[list].push_back(Entry{file, summary});
            }
            delete found;
        }
    }

    // In list 0, row 0 is the quick battle, so the first real file is row 1; with no files the
    // quick battle itself is selected. List 1 has no such row and uses -1 for no selection.
    selected_[0] = entries_[0].empty() ? 0 : 1;
    selected_[1] = entries_[1].empty() ? -1 : 0;
    page_[0] = page_[1] = 0;
    // At least one row, however low the screen, because PageCount divides by this.
    rowsPerPage_ = std::max(1, (Height() - 80) / kRowHeight);
    // Page 0 has no page before it, so this moves nothing and only brings the buttons up to date.
    HandleCommand(kCommandPreviousPage);
}

int32_t GameSelectionScreen::EntryCount(int32_t list) const
{
    return static_cast<int32_t>(entries_[list & 1].size());
}

// List 0 counts the quick-battle row as well. With 10 rows a page and 10 files it needs (10 + 10)
// / 10 = 2 pages, while list 1 needs (10 + 9) / 10 = 1. An empty list 1 has 0 pages, which leaves
// the next-page button off.
int32_t GameSelectionScreen::PageCount(int32_t list) const
{
    const int32_t count = EntryCount(list);
    return (list & 1) == 0 ? (count + rowsPerPage_) / rowsPerPage_
                           : (count + rowsPerPage_ - 1) / rowsPerPage_;
}

// The index is not checked: it must be below EntryCount and must not count the quick-battle row.
const SavedGameSummary& GameSelectionScreen::SummaryAt(int32_t list, int32_t index) const
{
    return entries_[list & 1][static_cast<size_t>(index)].summary;
}

// Null when the quick battle or nothing is selected. The pointer leads into the vector and holds
// only until entries_ next changes.
const GameSelectionScreen::Entry* GameSelectionScreen::SelectedEntry() const
{
    const int32_t index = selected_[list_] - (list_ == 0 ? 1 : 0);
    if (index < 0 || index >= EntryCount(list_))
        return nullptr;
    return &entries_[list_][static_cast<size_t>(index)];
}

bool GameSelectionScreen::PreviousEnabled() const
{
    return previousButton_ && previousButton_->IsEnabled();
}

bool GameSelectionScreen::NextEnabled() const
{
    return nextButton_ && nextButton_->IsEnabled();
}

bool GameSelectionScreen::DeleteShown() const
{
    return deleteButton_ && deleteButton_->IsVisible();
}

// Works from list_, page_ and selected_, so it has to follow each change to them. DELETE is
// offered for a game in progress and hidden for a scenario or the quick battle.
void GameSelectionScreen::UpdateButtons()
{
    if (previousButton_)
        previousButton_->SetEnabled(page_[list_] > 0);
    if (nextButton_)
        nextButton_->SetEnabled(page_[list_] < PageCount(list_) - 1);
    const Entry* entry = SelectedEntry();
    if (deleteButton_)
        deleteButton_->SetVisible(entry && entry->summary.inPlay);
}

void GameSelectionScreen::HandleCommand(int32_t command)
{
    switch (command) {
    case kCommandBattles:
    case kCommandOperations:
        // The other list's page and selection are left alone, so the player finds them unchanged
        // on coming back.
        list_ = command == kCommandBattles ? 0 : 1;
        Invalidate();
        break;
    case kCommandPreviousPage:
        if (page_[list_] > 0) {
            --page_[list_];
            // The highlight goes to the first row of the new page, so the selection never stays on
            // a page out of sight.
            selected_[list_] = page_[list_] * rowsPerPage_;
            Invalidate();
        }
        break;
    case kCommandNextPage:
        if (page_[list_] < PageCount(list_) - 1) {
            ++page_[list_];
            selected_[list_] = page_[list_] * rowsPerPage_;
            Invalidate();
        }
        break;
    case kCommandDelete:
        DeleteSelected();
        break;
    default:
        Pane::HandleCommand(command);
        // Commands not handled here change nothing in the list, so the buttons need no update.
        return;
    }
    UpdateButtons();
}

void GameSelectionScreen::DeleteSelected()
{
    const Entry* entry = SelectedEntry();
    if (!entry || !entry->summary.inPlay)
        return;
    // No question follows: DELETE shows only while a game in progress is highlighted, so the row it
    // removes is in plain sight when the button is pressed.
    if (gSoundManager)
        gSoundManager->PlaySound(kSoundList, 0);
    // The index is worked out and the file pointer copied before the erase, which makes entry
    // invalid. It counts files, not rows: row 3 of list 0 is index 2.
    const size_t index = static_cast<size_t>(entry - entries_[list_].data());
    FileReference* file = entry->file;
    // Only the player's own saved games may go; a shipped scenario stays on disk.
    Application::DeleteFile(*file);
    entries_[list_].erase(entries_[list_].begin() + static_cast<long>(index));
    // This comes last because DeleteFile still needs the reference.
    files_[list_]->Remove(file, true);
    if (list_ == 0)
        selected_[0] = std::max(0, selected_[0] - 1);
    else
        selected_[1] = entries_[1].empty() ? -1 : 0;
    // The deletion may have emptied this page. Going back and then forward returns to it only if
    // it still exists, and selects its first row. With 10 rows a page, going from 10 battles to 9
    // drops list 0 from two pages to one, so the forward step is refused and page 0 stays.
    if (page_[list_] > 0) {
        HandleCommand(kCommandPreviousPage);
        HandleCommand(kCommandNextPage);
    }
    Invalidate();
}

void GameSelectionScreen::MouseDown(int32_t x, int32_t y, bool doubleClick, bool, bool)
{
    (void)x;
    // The band above the first row holds the list and page buttons: a click there is no row's.
    if (y < kFirstRowTop)
        return;
    const int32_t row = (y - kFirstRowTop) / kRowHeight;
    // The bottom of the frame lies below the last row and selects nothing.
    if (row >= rowsPerPage_)
        return;
    const int32_t index = page_[list_] * rowsPerPage_ + row;
    // Rows left blank on the last page cannot be selected. List 0 allows one more than its file
    // count, for the quick battle.
    if (index >= EntryCount(list_) + (list_ == 0 ? 1 : 0))
        return;
    selected_[list_] = index;
    Invalidate();
    if (doubleClick) {
        if (gSoundManager)
            gSoundManager->PlaySound(kSoundPlay, 0);
        Pane::HandleCommand(kCommandPlay);
        return;
    }
    if (gSoundManager)
        gSoundManager->PlaySound(kSoundRow, 0);
    UpdateButtons();
}

// Null has two meanings that customRow tells apart: true means the quick battle was chosen, false
// that no file is selected or that it did not open. An opened stream is the caller's to close and
// delete.
FileStream* GameSelectionScreen::OpenSelectedFile(bool* customRow, bool* damaged) const
{
    if (customRow)
        *customRow = list_ == 0 && selected_[0] == 0;
    if (damaged)
        *damaged = false;
    const Entry* entry = SelectedEntry();
    if (!entry)
        return nullptr;
    return Application::OpenFileForReading(*entry->file, 5, damaged);
}

// Gives the name with its ending and at full length, unlike ListedName. It is empty for the
// quick-battle row.
void GameSelectionScreen::SelectedFileName(PString& name) const
{
    const Entry* entry = SelectedEntry();
    if (entry)
        name.Assign(entry->file->name);
    else
        name.Clear();
}

// Paints from back to front: fill, frame pictures, then for each row the highlight before its
// words, which it would otherwise cover.
void GameSelectionScreen::Draw()
{
    if (!gApplication)
        return;
    const Rect local = GetLocalBounds();
    FillRect(local, Colour());
    const int32_t nameColumn = NameColumn();

    // The frame: top, a picture per row, bottom; plain bands when the pictures are missing.
    const uint16_t band = gApplication->MakePixel(52, 56, 46);
    if (backgrounds_[0] && backgrounds_[0]->IsLoaded())
        DrawPicture(backgrounds_[0], 0, 0);
    for (int32_t row = 0; row < rowsPerPage_; ++row) {
        const int32_t top = kFirstRowTop + kRowHeight * row;
        if (backgrounds_[1] && backgrounds_[1]->IsLoaded())
            DrawPicture(backgrounds_[1], 0, top);
        else if (row % 2 == 0)
            FillRect(Rect{8, top, local.right - 8, top + kRowHeight}, band);
    }
    if (backgrounds_[2] && backgrounds_[2]->IsLoaded())
        DrawPicture(backgrounds_[2], 0, kFirstRowTop + kRowHeight * rowsPerPage_);

    const int32_t first = page_[list_] * rowsPerPage_;
    for (int32_t row = 0; row < rowsPerPage_; ++row) {
        const int32_t index = first + row;
        const int32_t top = kFirstRowTop + kRowHeight * row;
        const int32_t baseline = 78 + kRowHeight * row;
        // An empty list 1 has selection -1, which matches no row, so nothing is highlighted.
        if (index == selected_[list_] && index < EntryCount(list_) + (list_ == 0 ? 1 : 0)) {
            const Rect frame{16, top, local.right - 19, top + kRowHeight};
            FrameRect(frame, gApplication->MakePixel(255, 255, 0));
            // Inset by one on each side so that the yellow frame stays visible around the fill.
            FillRect(Rect{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
                     gApplication->MakePixel(109, 126, 69));
        }
        if (list_ == 0 && index == 0) {
            // The row's gold is all but lost on the olive of the highlight (about 1.3 to 1): while
            // the row is highlighted its words take a pale gold that reads there as the white of
            // the other rows does.
            const bool highlighted = index == selected_[list_];
            const uint8_t r = highlighted ? 255 : 153, g = highlighted ? 236 : 137,
                          b = highlighted ? 150 : 36;
            PString63 text;
            text.LoadResource(kStringQuickBattle);
            DrawText(text, 19, 77, -1, kFirstFont, r, g, b);
            text.LoadResource(kStringQuickBattleDescription);
            DrawText(text, nameColumn, baseline, -1, kSecondFont, r, g, b);
            continue;
        }
        const int32_t entryIndex = index - (list_ == 0 ? 1 : 0);
        // Rows follow the order of the entries, so once one is past the end the rest are too.
        if (entryIndex >= EntryCount(list_))
            break;
        DrawRow(row, entries_[list_][static_cast<size_t>(entryIndex)], baseline);
    }
}

// The ending is taken off before the length is cut, so it costs nothing of the 27 characters: a
// 34-character name ending in .qve becomes 30, then 27. A name that is nothing but the ending is
// kept whole.
void GameSelectionScreen::ListedName(const Entry& entry, PString& out)
{
    out.Assign(entry.file->name);
    // The list itself says whether a row is a battle or an operation: the ending goes.
    const int32_t length = out.Length();
    if (length > 4) {
        const char* tail = out.CString() + length - 4;
        if (tail[0] == '.' && (tail[1] == 'q' || tail[1] == 'Q') && (tail[2] == 'v' || tail[2] == 'V') &&
            (tail[3] == 'e' || tail[3] == 'E' || tail[3] == 'f' || tail[3] == 'F'))
            out.Keep(length - 4, true);
    }
    if (out.Length() > kNameCharacters)
        out.Keep(kNameCharacters, true);
}

// The index counts files and leaves out the quick-battle row. A list or index out of range gives
// an empty name.
void GameSelectionScreen::ListedFileName(int32_t list, int32_t index, PString& out) const
{
    out.Clear();
    if (list < 0 || list > 1 || index < 0 || static_cast<size_t>(index) >= entries_[list].size())
        return;
    ListedName(entries_[list][static_cast<size_t>(index)], out);
}

// A scenario shows its length and size. With 12 turns left and 60 units the text is 12, the turns
// word, a comma and the second size word, as 60 is above 35 but not above 80. For an operation the
// same number counts battles.
void GameSelectionScreen::StatusText(const SavedGameSummary& summary, int32_t list, PString& out)
{
    out.Clear();
    if (summary.inPlay) {
        out.LoadResource(kStringSavedGame);
        return;
    }
    // The count, a space, then the word, which brings its own leading space.
    out.AppendNumber(static_cast<int32_t>(summary.turnsLeft));
    out.AppendCString(" ");
    out.AppendResource((list & 1) == 0 ? kStringTurnsWord : kStringBattlesWord);
    out.AppendCString(", ");
    out.AppendResource(SizeWordFor(summary.unitCount));
}

void GameSelectionScreen::ListedStatus(int32_t list, int32_t index, PString& out) const
{
    out.Clear();
    if (list < 0 || list > 1 || index < 0 || static_cast<size_t>(index) >= entries_[list].size())
        return;
    StatusText(entries_[list][static_cast<size_t>(index)].summary, list, out);
}

void GameSelectionScreen::DrawRow(int32_t, const Entry& entry, int32_t baseline)
{
    const int32_t layout = gScreenLayoutMode;
    const int32_t textColumn = layout == 0 ? 205 : 225;
    const int32_t nameColumn = NameColumn();
    const SavedGameSummary& summary = entry.summary;
    const uint8_t r = 255;
    // Games in progress are drawn in orange and scenarios in white, the same distinction that
    // decides whether DELETE shows.
    const uint8_t g = summary.inPlay ? 175 : 255;
    const uint8_t b = summary.inPlay ? 110 : 255;

    PString63 fileName;
    ListedName(entry, fileName);
    DrawText(fileName, 19, baseline, -1, kFirstFont, r, g, b);

    PString63 status;
    StatusText(summary, list_, status);
    DrawText(status, textColumn, baseline, -1, kSecondFont, r, g, b);
    // This is the title stored inside the file; the first column shows the file's name on disk,
    // and the two can differ.
    DrawText(summary.name, nameColumn, baseline, -1, kSecondFont, r, g, b);

    const Rect local = GetLocalBounds();
    for (int side = 0; side < 2; ++side) {
        // The flags are 20 wide and start 24 apart, which leaves a gap of 4 between the two sides.
        const int32_t x = local.right - (side == 0 ? 66 : 42);
        // The force number picks the cell in the strip: force 3 is cut from 60 to 80. Without the
        // strip the row is drawn with no flags.
        const int32_t force = summary.dominantForce[side];
        if (flagStrip_ && flagStrip_->IsLoaded())
            DrawPicturePart(flagStrip_, x, baseline - 14,
                            Rect{force * kFlagCell, 0, force * kFlagCell + kFlagCell, kFlagCell});
    }
}
