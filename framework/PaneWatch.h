#pragma once

class Pane;

// Watches a pane across a call that may delete it (a command that closes the window its button
// sits in): Get answers null once the pane is gone. Watches live on the stack.
class PaneWatch {
  public:
    explicit PaneWatch(Pane* pane);
    ~PaneWatch();
    PaneWatch(const PaneWatch&) = delete;
    PaneWatch& operator=(const PaneWatch&) = delete;

    Pane* Get() const { return pane_; }

    // Every pane tells the watches as it is destroyed.
    static void PaneGone(const Pane* pane);

  private:
    Pane* pane_;
    PaneWatch* next_;
};
