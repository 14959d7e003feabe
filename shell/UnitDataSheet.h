#pragma once
#include <cstdint>

#include "framework/PicturePane.h"

class Battlefield;
class PString;
class Unit;
class VehicleUnit;
class InfantryUnit;
struct VehicleTypeRecord;

// The window over the top left of the battle view with what the viewing player may know of one
// unit: its nation, formation and name, then its data page or its kill record.
class UnitDataSheet : public TiledPicturePane {
  public:
    static constexpr int32_t kWidth = 448;
    static constexpr int32_t kTallHeight = 528;
    static constexpr int32_t kShortHeight = 464;
    // The button that flips between the data page and the kill record.
    static constexpr int32_t kDetailCommand = 16;

    explicit UnitDataSheet(Battlefield* map) : owner(map) {}
    ~UnitDataSheet() override;

    // Builds the window, its button and its border inside the parent (the battle view).
    void Build(Pane* parent, Unit* shown);
    void SetUnit(Unit* shown);
    void ToggleDetail();
    void Draw() override;

    // The window height for a screen of the height.
    static int32_t HeightForScreen(int32_t screenHeight);
    // Whether the viewing player may know everything of the unit.
    static bool IsKnown(Unit& shown);

    Battlefield* owner = nullptr;
    Unit* unit = nullptr;
    uint8_t showKills = 0;

    // One line of text as the sheet drew it, for those who check what it shows.
    struct DrawnLine {
        int32_t x, y, font;
        uint8_t r, g, b;
        char text[256];
    };
    // While set, every line drawn is also noted in drawnLines.
    uint8_t noteLines = 0;
    int32_t drawnCount = 0;
    static constexpr int32_t kMaxNoted = 160;
    DrawnLine drawnLines[kMaxNoted] = {};

    // The antitank weapons and demolition items a squad carries, as the special weapons line
    // reads: "2 Rifle Grenade, 1 Demo Charge".
    static void AppendSpecialWeapons(InfantryUnit& infantry, PString& text);

    // The name of a carrier's passenger room (0 none, 1 team, 2 squad) from the largest infantry
    // size class it takes.
    static int32_t PassengerCapacityCode(uint32_t largestSizeClass);

  private:
    // A page taller than the sheet is drawn with its lines closer together, down to this share
    // of their spacing; one that fits keeps its spacing.
    static constexpr float kLeastSqueeze = 0.75f;
    // The baseline of the header: the page's lines close up toward it.
    static constexpr int32_t kPageTop = 13;
    // Room kept under the last baseline for the letters' descent, above the border.
    static constexpr int32_t kDescent = 3;
    int32_t PageY(int32_t y) const;
    void Line(const PString& text, int32_t x, int32_t y, int32_t font, uint8_t r, uint8_t g, uint8_t b);
    // Notes a line already drawn at its place, while noteLines is set.
    void Note(const PString& text, int32_t x, int32_t y, int32_t font, uint8_t r, uint8_t g, uint8_t b);
    void DrawKillRecord();
    void DrawDataPage();
    void DrawInfantryPage(int32_t visible, int32_t& y);
    void DrawVehiclePage(int32_t& y);
    void DrawArmourTable(VehicleUnit& vehicle, int32_t& y);
    void DrawTopRow(VehicleUnit& vehicle, int32_t& y);
    void DrawArmourNotes(const VehicleTypeRecord& type, int32_t& y);
    void DrawFeatures(const VehicleTypeRecord& type, int32_t& y);
    void DrawMachineGuns(VehicleUnit& vehicle, int32_t& y);
    void DrawWeaponSection(int32_t& y);
    // The rate of fire, the turret and the cupola of a vehicle's gun.
    static void AppendGunLine(const VehicleTypeRecord& type, PString& text);
    void DrawPenetrationRows(int32_t weapon, int32_t roundKind, int32_t& y);
    void DrawCarriedUnits(int32_t& y);
    void AppendLeaderBonuses(PString& text);

    // While set, lines are not drawn: only the lowest baseline is noted, to fit the page.
    uint8_t measuring_ = 0;
    int32_t lowestLine_ = 0;
    float squeeze_ = 1.0f;
};
