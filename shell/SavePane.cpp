#include "shell/SavePane.h"

#include "battle/FramedPane.h"
#include "framework/PictureButtons.h"
#include "framework/PicturePane.h"
#include "framework/TextField.h"
#include "shell/Game.h"

namespace {

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 160;
// The picture fills the box inside its frame tiles; the field sits in the picture's well.
constexpr int32_t kPictureInset = 16;
constexpr uint32_t kSavePicture = 11250;
constexpr uint32_t kEmailSavePicture = 11253;
constexpr int32_t kFieldLeft = 76;
constexpr int32_t kFieldTop = 63;
constexpr int32_t kFieldColumns = 30;
constexpr uint32_t kOkPicture = 11101;
constexpr uint32_t kCancelPicture = 11103;
constexpr int32_t kStripStyle = 3;
constexpr int32_t kOkLeft = 70;
constexpr int32_t kCancelLeft = 230;
constexpr int32_t kButtonTop = 102;
constexpr uint16_t kOkSound = 152;
constexpr uint16_t kCancelSound = 153;
constexpr int32_t kCommandSave = 91;
constexpr int32_t kCommandClose = 93;

} // namespace

SavePane::~SavePane()
{
    if (gGame)
        gGame->ForgetSavePane(this);
}

void SavePane::Build(bool emailSave, const char* name)
{
    Place(nullptr, -1, -1, kWidth, kHeight);
    uint16_t colour = 0;
    AddFrameTiles(this, colour);
    OpenAsWindow();
    auto* art = new PicturePane;
    art->SetPicture(this, kPictureInset, kPictureInset,
                    static_cast<int32_t>(emailSave ? kEmailSavePicture : kSavePicture));

    field_ = new TextField;
    field_->Place(this, kFieldLeft, kFieldTop, kFieldColumns, 1, false, true);
    if (name)
        field_->AppendText(name);

    auto* ok = new PictureStripButton;
    ok->Init(kOkPicture, kStripStyle, this, kOkLeft, kButtonTop, kCommandSave);
    ok->SetClickSound(kOkSound);
    ok->MakeDefault();
    auto* cancel = new PictureStripButton;
    cancel->Init(kCancelPicture, kStripStyle, this, kCancelLeft, kButtonTop, kCommandClose);
    cancel->SetClickSound(kCancelSound);
}
