#pragma once
#include <cstdint>
#include <map>

#include "framework/PString.h"
#include "framework/Pane.h"
#include "units/SideTypes.h"

class ConditionsHoverPane;
class InfantryUnit;
class PanelPictureButton;
class PictureResource;
class PicturePane;
class Unit;
class VehicleUnit;
struct VehicleTypeRecord;

// The left part of the battle screen's control panel. With no unit selected (or one out of play
// that cannot move) it shows the battle summary: both sides' flags and states, their strength and
// score, the game's name, turn and date, the weather and ground, and five command buttons. With a
// unit selected it shows what the viewing player may know of that unit. The Battle makes it with
// the control panel and keeps one pointer to it, which the destructor clears.
class UnitInfoPanel : public Pane {
  public:
    static constexpr int32_t kWidth = 540;
    static constexpr int32_t kHeight = 84;
    static constexpr int kButtons = 7;
    static constexpr int kPicturePanes = 7;
    static constexpr int kConditionPanes = 4;

    UnitInfoPanel();
    ~UnitInfoPanel() override;

    // Places the panel in the control panel, makes its buttons and picture panes and loads its
    // pictures; once, right after the Battle stored the pointer.
    void Init(Pane* parent);
    // The button states again and a redraw; an update caused by an update does nothing.
    void Update();
    // Shows, hides, enables and disables the buttons and pictures by the face shown and the
    // states of the sides.
    void UpdateButtonVisibility();
    // Each side's share (0..1) of the points, kept as a percentage for the summary.
    void SetSideShares(float share0, float share1);
    float StoredShare(SideNumber side) const { return shares_[side]; }
    // No Battle, no selected unit, or a selected unit out of play that can never move.
    bool ShowsBattleSummary() const;
    void Draw() override;

    PanelPictureButton* Button(int i) const { return i >= 0 && i < kButtons ? buttons_[i] : nullptr; }
    PicturePane* PictureSlot(int i) const { return i >= 0 && i < kPicturePanes ? pictures_[i] : nullptr; }
    PicturePane* ConditionPane(int i) const
    {
        return i >= 0 && i < kConditionPanes ? conditions_[i] : nullptr;
    }
    ConditionsHoverPane* HoverPane() const { return hoverPane_; }

    // The compass point (0..15, counter-clockwise from east) of a wind direction in degrees; any
    // direction is first brought into 0..360.
    static int32_t CompassPoint(float degrees);
    // The four condition lines the hover pane shows: weather, ground, temperature, wind.
    static void ConditionLines(PString63 (&lines)[4]);
    // The picture the panel shows once for each antitank weapon of that number a squad carries;
    // 0 for none (the Panzerfausts and the magnetic charge have no mark).
    static int32_t AntitankWeaponPicture(uint32_t weapon);
    // The share as stored: share x 100 + 0.5.
    static float StoredPercent(float share) { return share * 100.0f + 0.5f; }

  protected:
    // Every picture and text of the panel goes through these, so that a test can see each call.
    // The picture is null when its slot stayed empty: nothing is drawn then. shadow is 0 none,
    // 1 one black shadow, 2 two.
    virtual void PanelPicture(int32_t number, const PictureResource* picture, int32_t x, int32_t y,
                              bool centreX, bool centreY);
    virtual void PanelText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                           uint8_t g, uint8_t b, int32_t shadow);
    virtual void PanelFill(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t r, uint8_t g,
                           uint8_t b);

  private:
    // A picture the panel loaded by number (null when it is not one of the panel's or did not load).
    const PictureResource* Picture(int32_t number) const;
    void Show(int32_t number, int32_t x, int32_t y, bool centreX = false, bool centreY = false);
    void LoadPicture(int32_t number);

    void DrawSummary();
    void DrawUnit(Unit& unit);
    void DrawPictureArea(Unit& unit, int32_t v, bool f, int32_t& weapon);
    void DrawInfantryMarks(InfantryUnit& unit);
    void DrawArmourBars(const VehicleTypeRecord& type);
    void DrawArmourBar(bool horizontal, int32_t thickness, int32_t x, int32_t y, int32_t length,
                       int32_t shade, int32_t armourB, int32_t weapon);
    void DrawAmmunition(Unit& unit);
    void DrawHeadquarters(Unit& unit);
    void DrawCentreStatus(Unit& unit);
    void DrawTerrainBlock(Unit& unit, int32_t v, bool f);
    void DrawMorale(Unit& unit);
    void DrawWeapons(Unit& unit, int32_t v, bool f);
    void DrawWeaponSlot(int32_t slot, int32_t code, int32_t count, bool showCount);

    uint8_t updating_ = 0;
    // The stored shares by side number.
    PerSideNumber<float> shares_;
    ConditionsHoverPane* hoverPane_ = nullptr;
    PanelPictureButton* buttons_[kButtons] = {};
    PicturePane* pictures_[kPicturePanes] = {};
    PicturePane* conditions_[kConditionPanes] = {};
    // The picture number of each weapon code 0..71 (0: none).
    int32_t weaponPictures_[72] = {};
    std::map<int32_t, PictureResource*> loaded_;
};
