#pragma once
#include "framework/Pane.h"

// The full-screen pane a dialog of the Game sits in; the Game forgets it when it goes.
class DialogPane : public Pane {
  public:
    ~DialogPane() override;
};
