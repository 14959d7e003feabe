#pragma once
#include "framework/Pane.h"

class TextField;

// The framed box that asks for a file name to save the game under (or, after an e-mail hand-over,
// the turn file's name). It tells the Game when it goes, however it is deleted.
class SavePane : public Pane {
  public:
    ~SavePane() override;

    // Builds the box in the middle of the screen as the front window: the picture of the kind of
    // save, the name field holding name, and the save (91) and close (93) buttons.
    void Build(bool emailSave, const char* name);
    TextField* NameField() const { return field_; }

  private:
    TextField* field_ = nullptr;
};
