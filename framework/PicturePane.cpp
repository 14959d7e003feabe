/*
 * Shows a picture once or as tiles, and provides a window that closes on a click. The picture
 * panes own their picture, and setting a new one frees the old and places the pane again. The
 * window sends its command first and then deletes itself, unless the command has already done so.
 */
#include "framework/PicturePane.h"

#include "framework/Application.h"
#include "framework/PaneWatch.h"
#include "framework/PictureResource.h"

PicturePane::~PicturePane()
{
    DeleteAndNull(picture_);
}

void PicturePane::SetPictureOfKind(uint32_t kind, Pane* parent, int32_t x, int32_t y, int32_t id)
{
    DeleteAndNull(picture_);
    picture_ = new PictureResource;
    if (!picture_->Load(kind, static_cast<uint32_t>(id), 0, 0))
        ReportUnusablePicture(static_cast<uint32_t>(id));
    Place(parent, x, y, picture_->Width(), picture_->Height());
}

void PicturePane::SetPicture(Pane* parent, int32_t x, int32_t y, int32_t id)
{
    SetPictureOfKind(0, parent, x, y, id);
}

void PicturePane::SetPictureKind1(Pane* parent, int32_t x, int32_t y, int32_t id)
{
    SetPictureOfKind(1, parent, x, y, id);
}

void PicturePane::Draw()
{
    // A picture that could not be loaded leaves the pane's own colour, not a hole.
    if (!picture_ || !picture_->IsLoaded())
        Pane::Draw();
    else
        DrawPicture(picture_, 0, 0);
}

TiledPicturePane::~TiledPicturePane()
{
    DeleteAndNull(picture_);
}

void TiledPicturePane::SetPicture(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                  int32_t id, bool roundUp)
{
    DeleteAndNull(picture_);
    picture_ = new PictureResource;
    if (!picture_->Load(1, static_cast<uint32_t>(id), 0, 0))
        ReportUnusablePicture(static_cast<uint32_t>(id));
    roundUp_ = roundUp ? 1 : 0;
    Place(parent, x, y, width, height);
}

int32_t TiledPicturePane::Columns() const
{
    // A width of 150 gives 2 columns and leaves 22 pixels bare, or 3 columns when rounding up. The
    // third then reaches 42 pixels past the pane, because DrawPicture does not cut to it.
    return roundUp_ ? (Width() + kStep - 1) / kStep : Width() / kStep;
}

int32_t TiledPicturePane::Rows() const
{
    return roundUp_ ? (Height() + kStep - 1) / kStep : Height() / kStep;
}

void TiledPicturePane::Draw()
{
    const int32_t columns = Columns(), rows = Rows();
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
            DrawPicture(picture_, column * kStep, row * kStep);
}

void ClickAwayWindow::Open(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height)
{
    Place(parent, x, y, width, height);
    OpenAsWindow();
    // Opening clears the command, so SetCommand must be called after Open.
    command_ = 0;
}

void ClickAwayWindow::SetCommand(int32_t code)
{
    if (code >= 1)
        command_ = code;
}

void ClickAwayWindow::ClickOutside()
{
    Dismiss();
}

void ClickAwayWindow::MouseDown(int32_t, int32_t, bool, bool, bool)
{
    Dismiss();
}

void ClickAwayWindow::Dismiss()
{
    // The command may close the window itself; then there is nothing left to delete.
    PaneWatch self(this);
    if (command_ >= 1)
        HandleCommand(command_);
    if (!self.Get())
        return;
    // Whoever delivered the click touches nothing of the window afterwards.
    if (!gApplication || !gApplication->DeferDeleteDuringIdle(this))
        delete this;
}
