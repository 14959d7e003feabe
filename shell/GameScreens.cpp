// The screens before a battle that hang below the main screen's background: the game selection
// and the multiplayer choice.
#include "framework/Application.h"
#include "framework/PictureButtons.h"
#include "framework/StringLabel.h"
#include "framework/TextPane.h"
#include "shell/Game.h"
#include "shell/GameSelectionScreen.h"
#include "shell/ShellStrings.h"

namespace {

constexpr uint16_t kButtonClick = 152;
constexpr int32_t kStripStyle = 3;
constexpr uint32_t kBackPicture = 11206;
constexpr uint32_t kPlayPicture = 11205;
constexpr uint32_t kEmailPicture = 11207;
constexpr uint32_t kJoinPicture = 11208;
constexpr int32_t kCommandBack = 73;
constexpr int32_t kCommandPlay = 72;
constexpr int32_t kCommandLoadEmail = 74;
constexpr int32_t kCommandJoin = 75;

// The caller keeps no pointer to the button. It hangs below parent, so the DeleteChildren that
// opens each of the two screens clears it away with the rest.
void AddButton(Pane* parent, uint32_t picture, int32_t x, int32_t y, int32_t command, StringLabel* caption,
               uint16_t tip)
{
    auto* button = new HintedControl;
    button->Init(picture, kStripStyle, parent, x, y, command, caption, tip);
    button->SetClickSound(kButtonClick);
}

} // namespace

// The screen is looked for among the background's children instead of being remembered in a
// member, so no pointer can go stale when those children are deleted. The answer is null while the
// multiplayer choice is up.
GameSelectionScreen* Game::SelectionScreen() const
{
    if (!mainScreenBackground_)
        return nullptr;
    for (int i = 0; i < mainScreenBackground_->ChildCount(); ++i)
        if (auto* screen = dynamic_cast<GameSelectionScreen*>(mainScreenBackground_->ChildAt(i)))
            return screen;
    return nullptr;
}

void Game::ShowGameSelectionScreen()
{
    if (!mainScreenBackground_)
        return;
    if (captionPane_) {
        captionPane_->SetDefaultString(kStringGameSelectionCaption);
        captionPane_->ShowString(0);
    }
    // Both screens here use the same background, so whatever the last one put there must go before
    // new children are added.
    mainScreenBackground_->DeleteChildren();

    // Reading every file's head can take a moment: say so on screen first.
    if (gApplication) {
        // A red pane with a black one inset by 6 on each side: 6 + 288 + 6 = 300 across and 6 + 22
        // + 6 = 34 down.
        auto* box = new Pane;
        box->Place(nullptr, -1, -1, 300, 34);
        box->SetColour(gApplication->MakePixel(255, 0, 0));
        auto* inner = new Pane;
        inner->Place(box, 6, 6, 288, 22);
        inner->SetColour(gApplication->MakePixel(0, 0, 0));
        auto* text = new TextPane;
        text->PlaceWithResource(inner, 14, 4, 260, kStringScanningDisk);
        text->SetAlignment(0);
        // The frame has to be drawn now, since Build reads the files before this method returns.
        // The box has done its work once drawn and is deleted ahead of the real screen.
        gApplication->DrawFrame();
        delete box;
    }

    auto* screen = new GameSelectionScreen;
    screen->Build(mainScreenBackground_);
    // Offsets from the centre and the bottom edge keep the buttons in place at any background
    // size: a width of 640 puts BACK at 320 - 317 = 3.
    const int32_t centre = mainScreenBackground_->Width() / 2;
    const int32_t bottom = mainScreenBackground_->Height();
    AddButton(mainScreenBackground_, kBackPicture, centre - 317, bottom - 90, kCommandBack, captionPane_,
              kStringTipBack);
    AddButton(mainScreenBackground_, kPlayPicture, centre + 17, bottom - 90, kCommandPlay, captionPane_,
              kStringTipPlayHighlighted);
    mainScreenBackground_->Invalidate();
}

void Game::ShowMultiplayerScreen()
{
    if (!mainScreenBackground_)
        return;
    if (captionPane_) {
        captionPane_->SetDefaultString(kStringMultiplayerCaption);
        captionPane_->ShowString(0);
    }
    mainScreenBackground_->DeleteChildren();
    const int32_t centre = mainScreenBackground_->Width() / 2;
    // Each step of the layout mode moves the column down by 110: 210 for mode 0, 320 for mode 1.
    // The three buttons then follow 70 apart.
    const int32_t top = 210 + 110 * gScreenLayoutMode;
    AddButton(mainScreenBackground_, kEmailPicture, centre - 150, top, kCommandLoadEmail, captionPane_,
              kStringTipLoadEmail);
    AddButton(mainScreenBackground_, kJoinPicture, centre - 150, top + 70, kCommandJoin, captionPane_,
              kStringTipJoinNetwork);
    AddButton(mainScreenBackground_, kBackPicture, centre - 150, top + 140, kCommandBack, captionPane_,
              kStringTipBack);
    mainScreenBackground_->Invalidate();
}
