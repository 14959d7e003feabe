#pragma once
#include "framework/ButtonControl.h"
#include "framework/PointerList.h"

class RadioButton;

// Radio buttons of which one is selected; the group does not own them.
class RadioGroup : public PointerList {
  public:
    RadioGroup();
    void Initialize();
    // The first member to join is selected.
    void Add(RadioButton* button);
    void Select(RadioButton* button);
    void SelectIndex(int i);
    // The count when none is selected.
    int IndexOfCurrent() const;
    RadioButton* Current() const { return selected_; }

  private:
    RadioButton* selected_ = nullptr;
};

class RadioButton : public ButtonControl {
  public:
    void InitInGroup(RadioGroup* group, int captionId, Pane* parent, int32_t x, int32_t y, int32_t width,
                     int32_t height, int32_t command);
    // Selects this button in its group, then fires as any button.
    void Fire() override;
    RadioGroup* Group() const { return group_; }

  protected:
    void JoinGroup(RadioGroup* group);

    RadioGroup* group_ = nullptr;
};
