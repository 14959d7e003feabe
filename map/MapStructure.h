#pragma once
#include <cstdint>

#include "framework/RootObject.h"

class Battlefield;
class PictureResource;
class Unit;

// A building, wall, bridge or similar thing standing on one 20-m cell: its footprint is stamped
// into the fine grid, it takes damage from blasts and collapses into a ruin.
class MapStructure : public RootObject {
  public:
    // Bytes of one structure in the map stream.
    static constexpr int kStreamBytes = 28;

    explicit MapStructure(Battlefield* map) : map_(map) {}
    ~MapStructure() override;
    MapStructure(const MapStructure&) = delete;
    MapStructure& operator=(const MapStructure&) = delete;

    // Corners in metres, in the order the stamping and drawing rely on.
    void Init(int32_t kind, float groundLevel, uint8_t variant, const float corners[4][2], bool randomWalls);
    // Walls from a wall mask code 129 to 144: a closed side never keeps a ruin wall.
    void SetWalls(int32_t code);
    void ApplySavedState(bool reset, bool wasDestroyed, float damagePoints, bool savedLinkY, bool savedLinkX,
                         uint8_t ruinWallBits);
    // Damage points at which the structure collapses.
    float Strength() const;
    float Ratio() const { return damage / Strength(); }
    bool IsBuilding() const { return kind >= 51 && kind <= 61; }
    bool ContainsPoint(float x, float y, bool wide) const;
    void BlastAt(float power, float x, float y);
    // True when the damage made the structure collapse.
    bool TakeDamage(float points);
    // Collapses the structure; with postToUnits the units in and near it react: buried under a
    // ruin, hit by what fell, or moving off ground they can no longer hold; then the battle is
    // told.
    bool ApplyHit(bool postToUnits);
    // Whether the unit stands in the structure (infantry and vehicles only).
    bool IsOccupant(const Unit& unit) const;
    // Every unit standing in the structure takes a hit of the strength.
    void HitOccupants(float strength);
    // Becomes a ruin (buildings, answering true) or destroyed; stamps again when asked.
    bool Collapse(bool stamp);
    void MarkOccupied(bool upperFloor);
    void PostCollapseEvent();
    void StampFootprint();
    void StampLinks();
    // Moves a point towards the centre by at most 1.3 m each way.
    void SnapToCell(float& x, float& y) const;
    // A pick chose one of the structure's faces and (x, y) is where the cursor's ray met it: the
    // point is pulled toward the cell and the hit state says whether it lies on an upper floor.
    void UpdateHitState(float& x, float& y);
    float CentreX() const { return (cellX + 0.5f) * 20.0f; }
    float CentreY() const { return (cellY + 0.5f) * 20.0f; }
    Battlefield* Map() const { return map_; }

    RootObject* Clone() const override;
    void Write(FileStream& stream) override;

    // ---- Drawing
    // Slots of the graphics: the main (roof) picture, the floor, the row pictures row by column,
    // then the pictures only some kinds draw with.
    static constexpr int kMainSlot = 0, kFloorSlot = 1, kRowSlot = 2, kExtraSlot = 8;
    static constexpr int kRows = 3, kColumns = 2, kExtraSlots = 5;
    // With choose (and not for a building) picks the main picture and model variant first, from
    // the presentation generator; then loads every picture the kind draws with.
    void LoadGraphics(bool choose);
    void FreeGraphics();
    PictureResource* Picture(int slot) const;
    PictureResource* RowPicture(int row, int column) const
    {
        return Picture(kRowSlot + row * kColumns + column);
    }
    // The id the picture of a row and column loads, or 0 for none.
    int32_t RowPictureId(int row, int column) const;
    // One structure of the structure pass, after the scene's camera set-up.
    void Draw();
    // The height above the map's zero that the highest point of its drawing can reach, whatever
    // its state: the top of the box that the scene tests its 80-m block with.
    float TopHeight() const;
    // Buildings 51 to 61: a roof and two walls.
    void DrawBuilding();
    // The rubble heap a destroyed structure leaves on its footprint.
    void DrawRuinMound();
    // A jagged wall piece from (x0, y0) to (x1, y1); perQuad for a block not wholly in view.
    void DrawRuinWall(bool perQuad, float h, int32_t row, int32_t seed, float x0, float y0, float x1,
                      float y1);
    void DrawShadow();
    void DrawLightModel(bool near);
    void DrawHeavyModel(bool near);
    void DrawTowerHallModel(bool near);
    // What both heavy models read before drawing: the viewing side's view level, the pick pass,
    // translucent walls, the hide-roofs option, whether roofs show, and the worn column.
    struct HeavyView {
        int32_t level;
        bool picking, seeThrough, hideRoofs, roofsShown;
        int32_t column;
    };
    HeavyView HeavyViewState(bool picking) const;
    // 1 for the worn look of the row pictures, else 0.
    int32_t WornColumn() const;
    // Occupied, with the transparency option on and a device that blends: walls drawn translucent.
    bool SeeThrough() const;
    // The jagged outline of the ruin walls: position p and height q (fractions) of column k of
    // profile r, built from the presentation generator at the first use.
    static constexpr int kProfiles = 19, kProfileColumns = 50;
    static void WallProfile(int32_t r, int32_t k, float& p, float& q);
    static int32_t ProfileOf(int32_t cellX, int32_t cellY, int32_t seed);

    int32_t cellX = 0;
    int32_t cellY = 0;
    float damage = 0.0f;
    uint8_t variant = 0;
    float corners[4][2] = {};
    uint8_t destroyed = 0;
    // Rebuilt every drawn frame: 1 empty, 0 destroyed or a unit on the ground floor, 2 a unit
    // upstairs.
    uint8_t occupancy = 1;
    int32_t kind = 0;
    uint8_t solid = 0;
    uint8_t upperOccupant = 0;
    // Hit state of the last pick that chose the structure: the picked point lies on an upper
    // floor, so a hit from that height up stands on it.
    uint8_t hitElevated = 0;
    // Joined to the same kind in the next cell along y / along x.
    uint8_t linkY = 1;
    uint8_t linkX = 1;
    // Sides in the order high y, high x, low y, low x.
    uint8_t sideFlags[4] = {};
    uint8_t ruinWalls[4] = {};
    int32_t modelVariant = 0;
    uint16_t pictureId = 0;
    float baseHeight = 0.0f;
    // Pictures and models of the drawing; owned.
    RootObject* graphics[13] = {};

  private:
    Battlefield* map_;
};
