/*
 * Keeps the live watches in one linked list, newest first, so that a pane's destruction can null
 * each watch pointing at it.
 */
#include "framework/PaneWatch.h"

namespace {
PaneWatch* gFirstWatch = nullptr;
} // namespace

PaneWatch::PaneWatch(Pane* pane) : pane_(pane), next_(gFirstWatch)
{
    gFirstWatch = this;
}

PaneWatch::~PaneWatch()
{
    // Walking the links rather than the watches lets the head be unlinked like any other entry.
    for (PaneWatch** link = &gFirstWatch; *link; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            return;
        }
    }
}

void PaneWatch::PaneGone(const Pane* pane)
{
    for (PaneWatch* watch = gFirstWatch; watch; watch = watch->next_)
        if (watch->pane_ == pane)
            watch->pane_ = nullptr;
}
