#pragma once
#include <cstdint>

#include "framework/Pane.h"

class PictureResource;

// A pane that shows one picture at its own size.
class PicturePane : public Pane {
  public:
    ~PicturePane() override;

    // Loads picture id (kind 0) and places the pane at the picture's size.
    void SetPicture(Pane* parent, int32_t x, int32_t y, int32_t id);
    // The same with a picture of kind 1.
    void SetPictureKind1(Pane* parent, int32_t x, int32_t y, int32_t id);
    void Draw() override;
    PictureResource* Picture() const { return picture_; }

  private:
    void SetPictureOfKind(uint32_t kind, Pane* parent, int32_t x, int32_t y, int32_t id);

    PictureResource* picture_ = nullptr;
};

// A pane covered with copies of one picture on a grid of 64-pixel steps.
class TiledPicturePane : public Pane {
  public:
    ~TiledPicturePane() override;

    // Loads picture id (kind 1) and places the pane at the given size. roundUp also draws the
    // columns and rows that only partly fit.
    void SetPicture(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height, int32_t id,
                    bool roundUp);
    void Draw() override;
    int32_t Columns() const;
    int32_t Rows() const;

    static constexpr int32_t kStep = 64;

  private:
    PictureResource* picture_ = nullptr;
    uint8_t roundUp_ = 0;
};

// A window that goes away at the first click, inside or outside it, sending its command first.
class ClickAwayWindow : public Pane {
  public:
    void Open(Pane* parent, int32_t x, int32_t y, int32_t width, int32_t height);
    // Codes below 1 are ignored.
    void SetCommand(int32_t code);
    void ClickOutside() override;
    void MouseDown(int32_t x, int32_t y, bool doubleClick, bool shift, bool control) override;

  private:
    void Dismiss();

    int32_t command_ = 0;
};
