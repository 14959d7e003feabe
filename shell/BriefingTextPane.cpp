#include "shell/BriefingTextPane.h"

#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/TextPane.h"
#include "shell/BriefingText.h"
#include "shell/Game.h"

namespace {

constexpr int32_t kFixedPitchFont = 2;
constexpr int32_t kLineLeft = 2;
constexpr int32_t kFirstBaseline = 12;
constexpr int32_t kLineStep = 15;

} // namespace

BriefingTextPane::~BriefingTextPane()
{
    if (gGame)
        gGame->ForgetBriefingPane(this);
}

void BriefingTextPane::Setup(Pane* parent, int32_t x, int32_t y, std::vector<std::string> lines,
                             TextPane* pageLabel)
{
    Place(parent, x, y, kWidth, kHeight);
    if (gApplication)
        SetColour(gApplication->MakePixel(218, 215, 191));
    lines_ = std::move(lines);
    pageLabel_ = pageLabel;
    page_ = 0;
    pageCount_ = BriefingPageCount(lines_.size());
}

void BriefingTextPane::Draw()
{
    Pane::Draw();
    const size_t first = static_cast<size_t>(page_) * kBriefingLinesPerPage;
    PString255 text;
    for (size_t i = first; i < lines_.size() && i < first + kBriefingLinesPerPage; ++i) {
        text.AssignCString(lines_[i].c_str());
        const int32_t baseline = kFirstBaseline + kLineStep * static_cast<int32_t>(i - first);
        DrawText(text, kLineLeft, baseline, -1, kFixedPitchFont, 0, 0, 0);
    }
}

void BriefingTextPane::TurnPage(bool forward)
{
    if (forward) {
        if (page_ >= pageCount_ - 1)
            return;
        ++page_;
    } else {
        if (page_ <= 0)
            return;
        --page_;
    }
    Invalidate();
    if (pageLabel_) {
        PString31 number;
        number.AssignNumber(page_ + 1);
        pageLabel_->SetText(number.CString());
    }
}
