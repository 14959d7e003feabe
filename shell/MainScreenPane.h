#pragma once
#include "framework/Pane.h"

// The full-screen pane under the main screen and the screens that replace its buttons. It tells
// the Game when it goes, so that the Game never keeps a pane the screen has deleted.
class MainScreenPane : public Pane {
  public:
    ~MainScreenPane() override;
};
