#include "map/MapItemLookup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "battle/GameContext.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"

uint8_t gMapItemLookupOwnSide = 0;

namespace {

struct Probe {
    float x;
    float y;
    uint8_t ownSideOnly;
    SideByte ownedSide;
};

bool MarkCoversPoint(RootObject* item, void* context)
{
    const auto* mark = static_cast<const GroundMark*>(item);
    const auto* probe = static_cast<const Probe*>(context);
    if (std::fabs(mark->x - probe->x) > mark->radius || std::fabs(mark->y - probe->y) > mark->radius)
        return false;
    if (probe->ownSideOnly && mark->discoverable && !mark->revealed && mark->ownerSide != probe->ownedSide)
        return false;
    return true;
}

// Shorter lists are walked whole: filing them would cost more than it saves.
constexpr int kFiledFrom = 16;

// The marks of one state of a list filed by the cells of a square grid that their squares reach
// into, each cell's marks in list order. A lookup tries only the marks of its point's cell, first
// to last, with the same test as a walk of the whole list, and so finds the same mark. A mark's
// place and radius stay as they are while it lies in a list, and a list's stamp names one state of
// its items, so the filing holds as long as the stamp does; what else decides a hit (the hidden
// flags, the side looking) is tested afresh each time.
class MarkFiling {
  public:
    uint64_t Stamp() const { return stamp_; }
    // False when the list cannot be filed (a place or radius that is no finite number, or marks
    // spread over more than any map): a lookup then walks it.
    bool Usable() const { return usable_; }

    void File(const PointerList& list)
    {
        stamp_ = list.Stamp();
        usable_ = false;
        const int count = list.Count();
        double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
        for (int i = 0; i < count; ++i) {
            double left, right, bottom, top;
            if (!Reach(list.GetAt(i), &left, &right, &bottom, &top))
                return;
            minX = i == 0 ? left : std::min(minX, left);
            maxX = i == 0 ? right : std::max(maxX, right);
            minY = i == 0 ? bottom : std::min(minY, bottom);
            maxY = i == 0 ? top : std::max(maxY, top);
        }
        if (maxX - minX > kWidest || maxY - minY > kWidest)
            return;
        originX_ = minX, originY_ = minY, endX_ = maxX, endY_ = maxY;
        // The cells grow until the grid and the filed entries stay within bounds of the count.
        for (cell_ = kFirstCell;; cell_ *= 2.0) {
            columns_ = std::max(1, static_cast<int>(std::ceil((maxX - minX) / cell_)));
            rows_ = std::max(1, static_cast<int>(std::ceil((maxY - minY) / cell_)));
            if (static_cast<int64_t>(columns_) * rows_ > kMostCells)
                continue;
            int64_t entries = 0;
            for (int i = 0; i < count; ++i) {
                int c0, c1, r0, r1;
                Cells(list.GetAt(i), &c0, &c1, &r0, &r1);
                entries += static_cast<int64_t>(c1 - c0 + 1) * (r1 - r0 + 1);
            }
            if (entries <= 8 * static_cast<int64_t>(count) + 1024)
                break;
        }
        // Counted, then filled in list order, so that each cell's marks stand in list order.
        start_.assign(static_cast<size_t>(columns_) * rows_ + 1, 0);
        for (int i = 0; i < count; ++i)
            ForEachCell(list.GetAt(i), [this](size_t cell) { ++start_[cell + 1]; });
        for (size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        index_.resize(start_.back());
        std::vector<uint32_t> next(start_.begin(), start_.end() - 1);
        for (int i = 0; i < count; ++i)
            ForEachCell(list.GetAt(i), [&](size_t cell) { index_[next[cell]++] = static_cast<uint32_t>(i); });
        usable_ = true;
    }

    // The first mark in list order that covers the probe's finite point.
    RootObject* Find(const PointerList& list, Probe probe) const
    {
        const double x = probe.x, y = probe.y;
        if (x < originX_ || x > endX_ || y < originY_ || y > endY_)
            return nullptr;
        const size_t cell = static_cast<size_t>(Row(y)) * columns_ + Column(x);
        for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            RootObject* item = list.GetAt(static_cast<int>(index_[k]));
            if (MarkCoversPoint(item, &probe))
                return item;
        }
        return nullptr;
    }

  private:
    static constexpr double kFirstCell = 8.0;
    static constexpr double kWidest = 1.0e6;
    static constexpr int64_t kMostCells = 1 << 16;

    // The square a mark covers, widened by a metre (and a little more for a wide mark) beyond any
    // float rounding of the test's differences; false for a place or radius that is no number.
    static bool Reach(const RootObject* item, double* left, double* right, double* bottom, double* top)
    {
        const auto* mark = static_cast<const GroundMark*>(item);
        if (!std::isfinite(mark->x) || !std::isfinite(mark->y) || !std::isfinite(mark->radius))
            return false;
        const double r = std::fabs(static_cast<double>(mark->radius));
        const double reach = r + 1.0 + r * 1.0e-5;
        *left = mark->x - reach, *right = mark->x + reach;
        *bottom = mark->y - reach, *top = mark->y + reach;
        return true;
    }
    int Column(double x) const
    {
        return std::clamp(static_cast<int>(std::floor((x - originX_) / cell_)), 0, columns_ - 1);
    }
    int Row(double y) const
    {
        return std::clamp(static_cast<int>(std::floor((y - originY_) / cell_)), 0, rows_ - 1);
    }
    void Cells(const RootObject* item, int* c0, int* c1, int* r0, int* r1) const
    {
        double left, right, bottom, top;
        Reach(item, &left, &right, &bottom, &top);
        *c0 = Column(left), *c1 = Column(right), *r0 = Row(bottom), *r1 = Row(top);
    }
    template <typename F> void ForEachCell(const RootObject* item, F&& f) const
    {
        int c0, c1, r0, r1;
        Cells(item, &c0, &c1, &r0, &r1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                f(static_cast<size_t>(r) * columns_ + c);
    }

    uint64_t stamp_ = 0;
    bool usable_ = false;
    double originX_ = 0.0, originY_ = 0.0, endX_ = 0.0, endY_ = 0.0, cell_ = kFirstCell;
    int columns_ = 1, rows_ = 1;
    std::vector<uint32_t> start_;
    std::vector<uint32_t> index_;
};

// The filings of the lists looked up last (the map's two mark lists, and a copy or two), each
// thread its own, since the drawing threads look marks up too.
const MarkFiling& FilingOf(const PointerList& list)
{
    thread_local std::array<MarkFiling, 4> filings;
    thread_local std::array<uint64_t, 4> used{};
    thread_local uint64_t clock = 0;
    size_t oldest = 0;
    for (size_t k = 0; k < filings.size(); ++k) {
        if (filings[k].Stamp() == list.Stamp()) {
            used[k] = ++clock;
            return filings[k];
        }
        if (used[k] < used[oldest])
            oldest = k;
    }
    filings[oldest].File(list);
    used[oldest] = ++clock;
    return filings[oldest];
}

} // namespace

GroundMark* FindMapItemNear(PointerList* list, float x, float y)
{
    if (!list || list->Count() == 0)
        return nullptr;
    const SideNumber localSide(gGameContext ? gGameContext->LocalSide() : 0);
    Probe probe{x, y, gMapItemLookupOwnSide, SideByteOf(localSide)};
    const MarkFiling* filing = nullptr;
    // A point that is no number passes the walk's test for every mark: it is walked.
    if (list->Count() >= kFiledFrom && std::isfinite(x) && std::isfinite(y)) {
        filing = &FilingOf(*list);
        if (!filing->Usable())
            filing = nullptr;
    }
    auto* mark = static_cast<GroundMark*>(filing ? filing->Find(*list, probe)
                                                 : list->FindFirst(MarkCoversPoint, &probe));
    if (mark) {
        if (Battlefield* map = Battlefield::Current())
            map->SetLastItemFlag(mark->discoverable);
    }
    return mark;
}
