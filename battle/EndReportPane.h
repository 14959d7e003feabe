#pragma once
#include <cstdint>
#include <vector>

#include "framework/PString.h"
#include "framework/PicturePane.h"

// The end-of-battle report: its picture (which carries the row labels) with the battle's texts
// and figures written over it at their places.
class EndReportPane : public PicturePane {
  public:
    // One text on the report: its box's left edge and top, its width, and whether it is centred
    // in the box (else it starts at the left edge).
    struct Item {
        PString255 text;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        bool centred = false;
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
    };

    void AddText(const PString& text, int32_t x, int32_t y, int32_t width, bool centred, uint8_t r, uint8_t g,
                 uint8_t b);
    void AddNumber(int32_t value, int32_t x, int32_t y, int32_t width, uint8_t r, uint8_t g, uint8_t b);
    const std::vector<Item>& Items() const { return items_; }
    // The text written with its box at the point, or null.
    const Item* ItemAt(int32_t x, int32_t y) const;
    void Draw() override;

    // The baseline of a text lies this far below the top of its box.
    static constexpr int32_t kBaseline = 11;

  private:
    std::vector<Item> items_;
};
