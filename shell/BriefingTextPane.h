#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Pane.h"

class TextPane;

// The page of a briefing the player reads: 32 lines of the wrapped text on a paper-coloured
// pane, with the page-number label beside it kept up to date.
class BriefingTextPane : public Pane {
  public:
    static constexpr int32_t kWidth = 500;
    static constexpr int32_t kHeight = 480;

    ~BriefingTextPane() override;

    // Places the pane and takes the lines; the page label shows the page from 1.
    void Setup(Pane* parent, int32_t x, int32_t y, std::vector<std::string> lines, TextPane* pageLabel);
    void Draw() override;
    // One page on or back; nothing past the first or the last page.
    void TurnPage(bool forward);

    int32_t Page() const { return page_; }
    int32_t PageCount() const { return pageCount_; }
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
    TextPane* pageLabel_ = nullptr;
    int32_t page_ = 0;
    int32_t pageCount_ = 0;
};
