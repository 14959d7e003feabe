#include "framework/RadioButton.h"

RadioGroup::RadioGroup()
{
    Initialize();
}

void RadioGroup::Initialize()
{
    PointerList::Initialize();
    DisownItems();
    selected_ = nullptr;
}

void RadioGroup::Add(RadioButton* button)
{
    Append(button);
    if (!selected_)
        Select(button);
}

void RadioGroup::Select(RadioButton* button)
{
    if (button == selected_)
        return;
    if (button)
        button->SetValue(1);
    if (selected_)
        selected_->SetValue(0);
    selected_ = button;
}

void RadioGroup::SelectIndex(int i)
{
    if (auto* button = static_cast<RadioButton*>(GetAt(i)))
        Select(button);
}

int RadioGroup::IndexOfCurrent() const
{
    const int index = selected_ ? IndexOf(selected_) : -1;
    return index >= 0 ? index : Count();
}

void RadioButton::InitInGroup(RadioGroup* group, int captionId, Pane* parent, int32_t x, int32_t y,
                              int32_t width, int32_t height, int32_t command)
{
    InitWithCaption(captionId, parent, x, y, width, height, command);
    JoinGroup(group);
}

void RadioButton::JoinGroup(RadioGroup* group)
{
    group_ = group;
    if (group_)
        group_->Add(this);
}

void RadioButton::Fire()
{
    if (group_)
        group_->Select(this);
    ButtonControl::Fire();
}
