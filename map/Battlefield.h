#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/Array2D.h"
#include "framework/PointerList.h"
#include "framework/RootObject.h"
#include "map/CellRecord.h"
#include "map/DecorationSlot.h"
#include "map/SightAnswerMemo.h"
#include "map/SightConditions.h"
#include "map/SightFloor.h"
#include "map/SightUnits.h"
#include "map/SmokeCloudList.h"
#include "units/SideTypes.h"

class BattleEvent;
class BoundingBox;
class BattleViewPane;
class KeyHelpWindow;
class BattlePopupMenu;
class UnitDataSheet;
class RadioChatField;
struct Rect;
class FileStream;
class Pane;
class PString;
class GroundMark;
class InfantryUnit;
class MapStructure;
class NamedPoint;
class ObjectiveFlag;
class PictureResource;
class SightCache;
class RandomStream;
struct SightCacheAnswer;
class Unit;
class VehicleUnit;

// The battle map and the state of its view: the coarse 20-m grids, the fine 2-m terrain grid
// derived from them, the map's object lists and the per-side camera. Grids are indexed x first.
class Battlefield : public RootObject {
  public:
    static constexpr float kCellMetres = 20.0f;
    static constexpr int kFinePerCell = 10;
    // Metres per height-index step, over the height unit: 19/1,023 as a float, widened.
    static constexpr double kHeightStep = 0.01857282593846321;
    static constexpr float kDefaultHeightUnit = 0.8333333f;
    // The map stream stores camera positions in fixed16 thirds of a metre, which caps a side.
    static constexpr int32_t kMaxCells = 530;
    // Fine types from here up are structure cells; the bottom 10 bits of a fine cell are its
    // height index.
    static constexpr int kFirstStructureType = 45;
    static constexpr uint16_t kHeightIndexMask = 0x3FF;

    Battlefield();
    ~Battlefield() override;
    Battlefield(const Battlefield&) = delete;
    Battlefield& operator=(const Battlefield&) = delete;

    // The map of the current battle, else of the current operation, else null.
    static Battlefield* Current();

    // The order code being plotted in the battle view, 0 while none is.
    int32_t plotOrderCode = 0;

    // ---- Unit pictures, by unit picture number (the nation code): the unit's own picture and
    // its flag cloth, loaded once when units are set up.
    static constexpr int32_t kUnitPictureSlots = 40;
    // False for a number without slots or when there is no application to load with.
    bool LoadUnitPictures(int32_t number);
    PictureResource* UnitPicture(int32_t number) const;
    PictureResource* FlagPicture(int32_t number) const;
    void FreeUnitPictures();

    // ---- The map stream. Load fills a just-made map from a stream, or builds the default map
    // without one; a stream that breaks the format fails and leaves the map empty again.
    bool Load(FileStream* stream);
    // A new map read from the stream, or null when the stream is refused. An operation's own map
    // is only a picture of the area and goes without derived terrain.
    static Battlefield* CreateFromStream(FileStream& stream, bool operationMap = false);
    // Whose map this is, told by the scenario that reads or makes it before it is built.
    void SetOperationMap(bool operationMap) { operationMap_ = operationMap ? 1 : 0; }
    // Writes the map section; with the turn-start flag set, the state of the turn's start.
    void Write(FileStream& stream) override;
    // The saved-game writer raises it so that the next Write saves the turn-start state.
    void SetLoadedFlag() { turnStartFlag_ = 1; }
    bool TurnStartFlag() const { return turnStartFlag_ != 0; }

    // ---- Building a map. Allocate, give every cell its source values, BuildTerrain, then
    // (after the map's lists are in) FinishTerrain. LoadDefault does it all for a new battle.
    void LoadDefault();
    // Sizes every grid for w x h cells and resets the records; false for sizes no map can have.
    bool Allocate(int32_t width, int32_t height);
    // The three stored bytes of a cell: elevation in metres, terrain code, second code.
    void SetCellSource(int32_t x, int32_t y, float elevation, uint8_t code, uint8_t secondCode);
    // Water, corners, cell records, fine grid, steep edges, pyramid, cell types.
    void BuildTerrain();
    // Trees and bushes, decoration tables, edge minima.
    void FinishTerrain();

    // ---- Size and units.
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    float WidthMetres() const { return widthMetres_; }
    float HeightMetres() const { return heightMetres_; }
    int32_t FineWidth() const { return fineWidth_; }
    int32_t FineHeight() const { return fineHeight_; }
    // Fine cells along a side of the given length: the 0.1 keeps 399.96 m at 200 cells.
    static int32_t FineCellsFor(float metres) { return static_cast<int32_t>(metres * 0.5f + 0.1f); }
    float HeightUnit() const { return heightUnit_; }
    void SetHeightUnit(float unit) { heightUnit_ = unit; }
    int32_t ViewLevel(SideNumber side) const { return viewLevel_[side]; }
    // Holes in the ground are dug foxholes on this map, not shell craters.
    bool Entrenched() const { return entrenched_ != 0; }
    void SetEntrenched(bool on) { entrenched_ = on ? 1 : 0; }
    bool DerivesTerrain() const { return deriveTerrain_ != 0; }

    // ---- Grids. Cell accessors expect a cell inside the map.
    bool IsCellInside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    float& Elevation(int32_t x, int32_t y) { return elevation_.At<float>(x, y); }
    float& CornerHeight(int32_t x, int32_t y) { return cornerHeight_.At<float>(x, y); }
    float& LowDetailCornerHeight(int32_t x, int32_t y) { return lowCornerHeight_.At<float>(x, y); }
    float& LowDetailCellHeight(int32_t x, int32_t y) { return lowCellHeight_.At<float>(x, y); }
    CellRecord& Cell(int32_t x, int32_t y) { return cells_.At<CellRecord>(x, y); }
    uint8_t& CellEffectLevel(int32_t x, int32_t y)
    {
        // Whoever asks may write: the count of heavy fires is taken again.
        heavyFireCells_ = -1;
        return cellEffect_.At<uint8_t>(x, y);
    }
    uint16_t& FineCell(int32_t i, int32_t j)
    {
        // Whoever asks may write: the sight floor of the cell's tile is worked out again.
        sightFloor_.NoteChange(i, j);
        return fine_.At<uint16_t>(i, j);
    }
    bool IsFineInside(int32_t i, int32_t j) const
    {
        return i >= 0 && j >= 0 && i < fineWidth_ && j < fineHeight_ && !fine_.IsEmpty();
    }
    const Array2D& BlockRelief() const { return blockRelief_; }
    const Array2D& PyramidLevel(int level) const { return pyramid_[level]; }
    const Array2D& BlockLowest() const { return blockLowest_; }
    const Array2D& BlockHighest() const { return blockHighest_; }
    // Per block: the highest point of its ground and of the trees standing in it.
    const Array2D& BlockTreeTop() const { return blockTreeTop_; }
    // Per block: the top of the box the last classification tested it with; the tree top raised
    // to the top of every structure the block draws.
    const Array2D& BlockTop() const { return blockTop_; }
    // The box the last classification tested the block with: its footprint widened by as much as
    // its flames spread past its edges, from its lowest ground up to its top. False for a block
    // outside the grid.
    bool BlockBox(uint32_t bx, uint32_t by, BoundingBox* box) const;
    Array2D& BlockVisibility() { return blockVisibility_; }
    uint8_t TextureVariation(int i, int j) const { return textureVariation_[i & 7][j & 7]; }
    float EdgeMinimum(int edge) const { return edgeMinimum_[edge & 3]; }

    // ---- Lists.
    // Buildings, walls and bridges; then the wall, hedge and fence pieces.
    PointerList* Structures() const { return structures_; }
    PointerList* TerrainObjects() const { return terrainObjects_; }
    PointerList* SmokeClouds() const { return smokeClouds_; }
    PointerList* NamedPoints() const { return namedPoints_; }
    // Craters, foxholes and other large marks; the terrain queries read them.
    PointerList* GroundMarks() const { return groundMarks_; }
    PointerList* SecondGroundMarks() const { return secondGroundMarks_; }
    PointerList* FeatureItems() const { return featureItems_; }
    // Deletes what the scene drawing queued; the second list too unless asked to keep it.
    void ClearObjectLists(bool keepSecond);
    uint8_t LastItemFlag() const { return lastItemFlag_; }
    void SetLastItemFlag(uint8_t flag) { lastItemFlag_ = flag; }

    // ---- Terrain type queries.
    // The fine type at the point, with craters laid over ground; 0 off the map.
    int32_t TerrainAt(float x, float y) const;
    // The fine type at the point as the map was built, without the craters play lays over it: what
    // the woods and the ground's scatter stand on, so that a save read back stands them again.
    int32_t BuiltTerrainAt(float x, float y) const;
    // Writes a crater's type into the ground cells under it.
    void StampCraterCells(const GroundMark& mark);
    static bool IsGroundType(int32_t type);
    static int32_t CraterTypeFor(int32_t kind, int32_t groundType);
    // 0 open to movement, 1 slowing; the flag also opens the rough kinds.
    static uint8_t TerrainClassOf(int32_t type, bool flag);
    uint8_t MoveClassAt(float x, float y, bool flag) const;
    // The map edge (0 x = 0, 1 y = height, 2 x = width, 3 y = 0) a heading in degrees points at.
    int32_t EdgeInDirection(float x, float y, float heading) const;
    // Distance from the point to an edge and the bearings to its two ends, the second reached
    // from the first by increasing heading (so for edge 2 it may exceed 360).
    void DistanceToEdge(float x, float y, int32_t edge, float& firstBearing, float& secondBearing,
                        float& distance) const;
    // Whether blocks of differing visibility class lie within r of the point.
    bool BlockFlaggedNear(float x, float y, float r) const;
    // Also HeightAlongRay: the view-culling class of an object of radius r at the point: its
    // block's class (0 out of view, 1 partly, 2 wholly in view), or 1 when a block of another
    // class lies within r. Without a classified grid every object is partly in view.
    int32_t BlockCullingClass(float x, float y, float r) const;

    // ---- Map structures.
    // The first structure holding the point (wide test), else the first holding it exactly.
    MapStructure* FindStructureAt(float x, float y) const;
    MapStructure* FindStructureAtCell(int32_t cellX, int32_t cellY) const;
    // The structure a unit stands in shows it: upstairs with the flag, else on the ground floor.
    void MarkStructureOccupiedAt(float x, float y, bool upperFloor);
    // Kind-46 structures around the cell that show empty show as occupied upstairs.
    void MarkStructuresNear(int32_t cellX, int32_t cellY);
    // Every structure takes its share of a blast at the point.
    void ForEachMapObjectAt(float power, float x, float y);
    // Hidden marks: with all, every one is revealed; else each may be revealed by sight.
    void ProcessStructureRemovals(bool all);
    // Structures that collapsed while the minute was computed, each once, in the order they
    // fell; at the end of the minute each posts its final state for the replay.
    void NoteCollapse(const MapStructure* structure);
    const std::vector<int32_t>& CollapseList() const { return collapseList_; }
    void PostCollapseEvents();
    void PlaceCodeStructures(int32_t x, int32_t y, int32_t code);
    void PlaceCodeTerrainObjects(int32_t x, int32_t y, int32_t code);
    void StampMapStructures();

    // ---- Turn start, impacts and ground marks.
    // Before the first step of a minute: each burning cell posts its sound again, last cell first.
    void SpawnCellEffects();
    // Every three seconds of the minute fire spreads between cells, further downwind.
    void SpreadFire();
    // The chance factors toward the eight neighbours, [dx + 1][dy + 1], for the wind.
    static void FireSpreadWeights(int32_t windStrength, float direction, float weights[3][3]);
    // A spreading fire's base chance on the ground cover, 0 where it does not spread.
    static float FireSpreadBase(int32_t groundCover);
    void SaveTurnStartState();
    // Rewinds the map to the turn's start; structures hit in the turn stamp their footprints again.
    void RestoreTurnStartState(PointerList* events);
    // The mark belongs to the side numbered by side (the map editor's marks to side 2, neither
    // player's); the mark's event carries the number as its value.
    GroundMark* AddImpactEvents(float x, float y, float blastSize, bool forceLarge, bool moreGround,
                                bool special, float angle, SideNumber side, bool positionDerived);
    // The mark AddImpactEvents would make at the point, by the same terrain and size rules, but on
    // no list and with no event: the caller draws it and deletes it. Null where no mark is made.
    GroundMark* MakeImpactMark(float x, float y, float blastSize, bool forceLarge, bool moreGround,
                               bool special, float angle, SideNumber side, bool positionDerived) const;
    void RollImpactAt(float x, float y, float chance, bool heavyAllowed);
    void ImpactAt(float x, float y, bool heavy, bool post);
    GroundMark* AddDebris(const BattleEvent& event);
    void RemoveItemAt(const BattleEvent& event);
    void MarkItemAt(float x, float y);
    // 2 or 3 for a large or special mark at the point, 1 for a small one, else 0.
    int32_t MapRecordKindAt(float x, float y) const;
    void HitStructureAt(float x, float y, int32_t dueStep);
    void ApplyStructureEvent(const BattleEvent& event);
    void ClearCellDecorationAt(float x, float y);
    // A sound event for a cell whose effect level rose, at the cell centre.
    void SpawnCellEffect(int32_t cellX, int32_t cellY);
    // True when the cell under the point burns heavily (level above 4); level gets the level.
    bool TestCellEffect(float x, float y, uint8_t* level) const;
    // Light level a cell's ground takes from an impact: 1 to 3 by the type at its centre.
    static uint8_t LightImpactLevel(int32_t type);
    // 0, or the view's tool mode while placing marks; a non-zero mode keeps small marks under
    // large ones.
    int32_t ToolMode() const { return toolMode_; }
    void SetToolMode(int32_t mode) { toolMode_ = mode; }
    // ---- Sight and fire lines. Visibility runs from 0 (blocked) to 1 (clear).
    // The line between two points (z the ground or body height; the eye's 1.7 m is added).
    // False, with visibility 0, for points more than 8 km apart. With stopWhenBlocked a line that
    // falls below 0.3 answers 0 and, when given, the out point is where it was blocked as seen
    // from the first point. The lower-target flag aims 1.36 m lower at the second point;
    // physical-only counts terrain and buildings but no smoke, units, fires or weather.
    bool TraceLineOfSight(bool lowerTarget, bool stopWhenBlocked, bool physicalOnly, float x1, float y1,
                          float z1, float x2, float y2, float z2, float& visibility, float& distance,
                          float* outX = nullptr, float* outY = nullptr, float* outZ = nullptr);
    // An arcing path from the first point to the target held in the out fields. Returns the
    // fraction of the path reached (1 when open) and leaves the stop point in the out fields.
    float TraceBallisticPath(int32_t arcFactor, float x1, float y1, float z1, float& x2, float& y2,
                             float& z2);
    // The fine type (41 to 44) of the wall, hedge or fence shielding point 2 from point 1, or -1.
    int32_t FindCoverObstacle(float x1, float y1, float z1, float x2, float y2, float z2) const;

    // Whether a heavily burning cell (level above 4) of the line's box has its centre within 40 m
    // of the line.
    bool FindHeavyFireNearLine(float x1, float y1, float x2, float y2) const;

    const SightConditions& GetSightConditions() const { return sightConditions_; }
    void SetSightConditions(const SightConditions& conditions) { sightConditions_ = conditions; }
    void SetSightStep(int32_t turn, int32_t step)
    {
        sightConditions_.turn = turn;
        sightConditions_.step = step;
    }
    // The battle's units as the sight rules see them; null for none. Not owned.
    void SetSightUnits(const SightUnits* units) { sightUnits_ = units; }
    const SightUnits* GetSightUnits() const { return sightUnits_; }

    // ---- The sight cache: answers between pairs of units (by unit-list index) for this turn.
    bool SightCacheEnabled() const { return sightCacheEnabled_ != 0; }
    void SetSightCacheEnabled(bool enabled) { sightCacheEnabled_ = enabled ? 1 : 0; }
    // A negative visibility keeps the one stored before; flagA belongs to unit a, flagB to b.
    void StoreSightCache(int32_t a, int32_t b, bool seen, float visibility, bool flagsGiven, bool flagA,
                         bool flagB);
    bool LookUpSightCache(int32_t a, int32_t b, SightCacheAnswer& answer) const;
    // Forgets the pairs whose line passes near the point (something there changed).
    void InvalidateSightCacheNear(float x, float y, float radius);
    void DeleteSightCache();

    // ---- Sampled lines kept while nothing that decides them changes (on unless turned off).
    void SetSightAnswerMemoEnabled(bool enabled)
    {
        answerMemoEnabled_ = enabled ? 1 : 0;
        if (!enabled)
            answerMemo_.Clear();
    }
    // Lines answered from the memo without walking their samples.
    int64_t SightAnswersReused() const { return answersReused_; }
    size_t SightAnswerMemoBytes() const { return answerMemo_.MemoryUse(); }
    // The sight lines' kept answers and the floor they are walked over, to be read only.
    const SightAnswerMemo& SightAnswers() const { return answerMemo_; }
    const SightFloor& SightFloorTiles() const { return sightFloor_; }
    const SightCache* GetSightCache() const { return sightCache_; }

    // ---- Route cost grids: a byte per fine cell for each planning class (0 to 4), built on
    // first use by the route search and freed as a whole. 1..253 a cost factor, 254 nearly
    // impassable, 255 impassable, 5 open ground inside a uniform 10 x 10 block.
    static constexpr int kPlanningClasses = 5;
    static constexpr uint8_t kRouteOpen = 5;
    static constexpr uint8_t kRouteAvoid = 254;
    static constexpr uint8_t kRouteClosed = 255;
    // side is the planning side; a negative class makes all five grids empty and unbuilt.
    // A built class stays as the side that built it made it until the grids are freed.
    void BuildRouteCostGrid(SideNumber side, int32_t planningClass);
    void FreeRouteCostGrids();
    // The class's grid indexed [x * FineHeight() + y], or null when it has none.
    uint8_t* RouteCostGrid(int32_t planningClass);
    bool RouteCostGridBuilt(int32_t planningClass) const
    {
        return planningClass >= 0 && planningClass < kPlanningClasses && routeCostBuilt_[planningClass] != 0;
    }

    // ---- Ground height.
    // Bilinear over the fine cells around the point, counting only corners of the same
    // structure class as the point; a point off the map is answered 0.01 m inside.
    double GroundHeight(float x, float y) const;
    // The ground, or the deck of a bridge or raised structure.
    double SurfaceHeight(float x, float y) const;
    // How far above the ground a unit on a structure's upper floor stands.
    static constexpr double kUpperFloorHeight = 6.0;
    // The fine types that have an upper floor over them: the surface there is raised by the
    // upper floor's height.
    static bool HasUpperFloor(int32_t type) { return type == 46 || type == 48 || type == 49 || type == 50; }
    // ---- Camera-relative measures for the viewing side's camera.
    // Projection scale of a point: the display width over its distance along the heading.
    float ViewDistanceTo(float x, float y, float z) const;
    // Drawing size factor for an object on the ground.
    float CameraScaleAt(float x, float y) const;
    float DistanceFromCamera(float x, float y, float z, float& distanceFactor) const;
    void SetCamera(SideNumber side, float x, float y, float angle, int32_t viewLevel);
    void SetCameraHeight(float height) { cameraHeight_ = height; }
    float CameraX(SideNumber side) const { return cameraX_[side]; }
    float CameraY(SideNumber side) const { return cameraY_[side]; }
    float CameraHeading(SideNumber side) const { return viewAngle_[side]; }
    // The side whose camera is drawn: the viewing side, the Axis's with no game around the map.
    static SideNumber ViewedSide();

    // ---- Moving the viewing side's camera.
    // How far the camera may stray beyond each edge of the map.
    static constexpr float kCameraOffMap = 200.0f;
    // The number keys move and turn it, "+" and "-" raise and lower it.
    void HandleCameraKey(uint8_t code);
    // Kind 1 left, 2 right, 3 ahead, 4 back, by amount scaled to the view level and frame rate.
    void CameraMove(int32_t kind, float amount);
    // Turns by amount radians a second for one frame, round the looked-at point when orbiting.
    void CameraRotateStep(float amount);
    void CameraRotate(float degrees);
    void CameraLevelStep(bool up);
    // Levels outside 0..8 are ignored.
    void SetCameraLevel(int32_t level);
    void NotifyCameraChanged();
    // Shows the text on the battle view's timed message line. The line belongs to the battle view
    // pane and input; without a view the text goes nowhere.
    void ShowViewMessage(const char* text);
    // The scene must be drawn again.
    void InvalidateView() { viewDirty_ = 1; }
    bool IsViewDirty() const { return viewDirty_ != 0; }
    void ClearViewDirty() { viewDirty_ = 0; }
    int32_t PreviousViewLevel() const { return previousViewLevel_; }
    // 1 when a level change is to be animated by the frames that follow.
    float LevelTransition() const { return levelTransition_; }
    void SetLevelTransition(float value) { levelTransition_ = value; }
    void SetPreviousViewLevel(int32_t level) { previousViewLevel_ = level; }
    // The unit the camera follows, or null; moving the camera lets it go.
    void SetFollowTarget(Unit* unit)
    {
        followTarget_ = unit;
        followOffset_ = 0.0f;
    }
    Unit* FollowTarget() const { return followTarget_; }
    // How often the camera changed (the view redraws anyway: its scene signature holds the camera).
    uint32_t CameraChanges() const { return cameraChanges_; }

    // ---- The battle screen's view: its pane, the pick marker, the press and band points, the
    // placement of craters and foxholes and the locked and highlighted units.
    // Makes the battle view pane over the screen above the control panel (and, in TCP/IP games,
    // its chat field), and lets it go.
    void CreateViewPane();
    void DeleteViewPane();
    // Opens the key help window over the battle view, or closes the open one.
    void ToggleOverlayWindow();
    KeyHelpWindow* OverlayWindow() const { return keyHelpWindow_; }
    // The window tells the map as it goes.
    void ForgetOverlayWindow(const KeyHelpWindow* window)
    {
        if (keyHelpWindow_ == window)
            keyHelpWindow_ = nullptr;
    }
    BattleViewPane* GetBattleView() const { return battleView_; }
    // The battle view pane, when there is one, is drawn again at the next frame.
    void InvalidateBattleView();
    // Text in the current map's battle view at (x, baseline y), its shadow first at one and two
    // pixels right and down; alignment 0 centres it on x. Colours are 8-bit. Nothing is drawn
    // without a battle view, but the listener still hears of it.
    static void DrawBattleViewText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font,
                                   uint8_t r, uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG,
                                   uint8_t shadowB);
    // Told of every such text as it is drawn (one listener; null for none).
    using ViewTextListener = void (*)(const PString& text, int32_t x, int32_t y, uint8_t r, uint8_t g,
                                      uint8_t b, void* context);
    static void SetViewTextListener(ViewTextListener listener, void* context);
    RadioChatField* ChatField() const { return chatField_; }
    // Enabling clears the marker unit and item; units and items drawn in a pick pass name
    // themselves only while it is enabled. Disabling forgets the item, so that a pick made without
    // the marker is never pulled toward a structure of an earlier press (which a turn-start
    // restore may have deleted since).
    void MarkerEnabled(bool enabled);
    bool IsMarkerEnabled() const { return markerEnabled_ != 0; }
    void SetMarkerValue(Unit* unit);
    Unit* MarkerUnit() const { return markerUnit_; }
    // A structure drawn in a pick pass names itself when one of its faces held the chosen
    // primitive; taken only while the marker is enabled.
    void SetSelectedItem(MapStructure* item);
    // The structure the last marked pick chose, or null. The structure pulls the point toward its
    // cell and takes its hit state for the point (whether it lies on an upper floor).
    MapStructure* SelectedItem(float& x, float& y);
    // Also LockViewToUnit: the view follows the unit; the locked unit again, or one not seen at
    // status 2 or more, frees the view.
    void LockViewToUnit(Unit* unit);
    Unit* LockedUnit() const { return followTarget_; }
    // Also SetPlacementKind: 0 none, 1 to 4 crater sizes, 5 fallback foxholes, on the view's tool
    // mode. 5 ends foxhole placement, -1 toggles it while the opponent's set-up is shown, other
    // values are taken; the selection is cleared.
    void SetViewMode(int32_t mode);
    int32_t PlacementKind() const { return toolMode_; }
    // A click on the map while placing: removes the mark under it or makes one.
    void ClickImpact(float x, float y);
    // When the point on its ground is off the screen, the camera goes there (looking down) or
    // turns toward it.
    void LookAtPoint(float x, float y);
    // Also BeginBandSelection: the band starts at the pane point; screen mode 14 and the group flag.
    void SetSecondCorner(float x, float y);
    // Also GetBandRect: the band from its start to the moving corner, corners ordered.
    void GetCellRange(Rect& rect) const;
    // The highlighted unit, cleared when the same unit is given again; only units the local
    // player identifies (status 2 or more) are taken.
    void SetHighlightedUnit(Unit* unit);
    Unit* HighlightedUnit() const { return highlightedUnit_; }
    // The viewing side's camera stands on the point (its eye then stands back from it).
    void CentreCameraOn(float x, float y);
    // The viewing side's camera keeps its level and heading and stands back from the point so far
    // that the point shows in the middle of the view (as near as the map's margin allows).
    void CentreViewOn(float x, float y, float z);
    // ---- In-battle menus and the unit data sheet (one of each open at most).
    // The selected unit's orders menu at the press point (with the flag, from a right press); a
    // second call while one is open closes it.
    void OpenOrdersMenu(int32_t fromPress);
    // The questions units ask: floor to climb to (infantry) and whether to engage (vehicles).
    void OpenTwoChoiceMenu(Unit* unit);
    void OpenYesNoMenu(Unit* unit);
    // A shortcut key for the menu: opens the orders menu when none is open, then clicks the row
    // with the key; a key no row has beeps and closes the menu.
    void OpenPopup(int32_t key);
    void CloseOrdersMenu() { DeleteOpenMenu(); }
    bool IsMenuOpen() const { return openMenu_ != nullptr; }
    BattlePopupMenu* OpenMenu() const { return openMenu_; }
    void DeleteOpenMenu();
    // The open menu and the open data sheet, deleted at once (the map or its view going).
    void DeleteMenuAndSheet();
    // A unit being deleted: the open two-choice menu asking about it answers no one.
    void ForgetMenuSubject(const Unit* unit);
    // An order code (20..63) chosen in the open menu; nothing while no menu is open.
    void MenuItemChosen(int32_t code);
    // Opens the data sheet for the selected unit, or closes it.
    void ToggleUnitInfoWindow();
    void CloseUnitInfoWindow();
    // The open sheet follows the selection; no selection closes it.
    void UpdateUnitInfoWindow();
    UnitDataSheet* DataSheet() const { return dataSheet_; }
    // A menu or sheet that goes tells its map, so no pointer to it is left behind.
    void ForgetMenu(const BattlePopupMenu* menu);
    void ForgetDataSheet(const UnitDataSheet* sheet);

    // ---- Menu orders and what a plotting press places.
    // Carries out the code for the selected unit; editing: the menu was opened on a waypoint.
    void ApplyMenuOrder(int32_t code, int32_t editing);
    // Enters the plotting screen mode from the selected unit's place.
    void BeginPlotting(int32_t screenMode);
    // True when the plotted order is complete.
    bool PlaceWaypoint(bool final);
    bool PlaceSetupOrder(bool allowCarrier, bool flag);
    void AssignTarget();
    void MarkNearestItem();
    // Gives an artillery spotter its original area target again.
    void ResetOriginalTarget();
    // Set while a set-up move (code 58) is plotted: its placing ends without the turn to face.
    uint8_t setupPlacing = 0;

    // ---- What the plotting modes show at the cursor every frame.
    void DrawDirectFireFeedback() { DrawFireTargetFeedback(0); }
    void DrawAreaFireFeedback() { DrawFireTargetFeedback(1); }
    void DrawFireTargetFeedback(uint8_t area);
    void DrawHullDownMark(uint8_t r, uint8_t g, uint8_t b);
    void DrawMoveFeedback(uint8_t plotting);
    void DrawCoverArcFeedback(uint8_t secondPoint);
    void DrawPlacementFeedback(uint8_t pointAtUnit, uint8_t vehiclesOnly);
    // Forwards to the view pane's shadowed text with the double shadow.
    void DrawShadowedText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                          uint8_t g, uint8_t b, uint8_t shadowR, uint8_t shadowG, uint8_t shadowB);
    // While set, every feedback text drawn is also noted in notedFeedback (for those who check them).
    struct NotedText {
        int32_t x = 0, y = 0;
        uint8_t rgb[3] = {};
        std::string text;
    };
    uint8_t noteFeedback = 0;
    std::vector<NotedText> notedFeedback;
    // Draws the feedback of the screen mode (1..7, 9..12).
    void DrawPlottingFeedback(int32_t screenMode);
    // A unit that goes takes its place in the view's state with it.
    void ForgetViewUnit(const Unit* unit);

    // The pick point on the map (x, y, height) and where it shows in the pane.
    float cursorPoint[3] = {};
    int32_t cursorScreen[2] = {};
    // The press point, then the band's moving corner, in pane coordinates.
    int32_t plotOriginScreen[2] = {};
    int32_t bandStart[2] = {};
    // The pressed unit's place (x, y, elevation).
    float plotOrigin[3] = {};
    // The unit under the cursor while an order is plotted.
    Unit* cursorUnit = nullptr;
    uint8_t plotSmoke = 0;

    // ---- Order and target tapes over the ground. SelectLineStyle makes band n (0..31) of the line
    // atlas current for the next tapes; without the atlas a style shows as a plain colour of its own.
    void SelectLineStyle(int32_t style);
    // The tape between the two points (heights given), textured in the selected band or plain in the
    // current colour; nothing while play aids are hidden in the replay.
    void DrawTargetLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2, float z2);
    // While set, every tape drawn is also noted in notedTargetLines (for those who check them).
    struct NotedTargetLine {
        int32_t style;
        bool textured;
        bool wide;
        float from[3];
        float to[3];
    };
    uint8_t noteTargetLines = 0;
    std::vector<NotedTargetLine> notedTargetLines;
    int32_t LineStyle() const { return lineStyle_; }

    // ---- The scene: one frame of the 3-D battlefield, drawn pass by pass in a fixed order.
    // Draws the frame (or, in a pick pass, places the two pass marks around the passes that pick).
    void DrawScene();
    // Eye, look, projection, shake, unit follow and fog of the viewing side's camera.
    void SetUpSceneCamera();
    // Classifies every 80-m block against the view, only when the view changed. A block's box
    // reaches from its lowest ground to the top of whatever stands in it, so that what rises into
    // the view from a block whose ground lies outside it is still drawn and picked.
    void UpdateBlockVisibility();
    // The trees' part of the block tops: built with the trees, which neither move nor grow.
    void BuildBlockTreeTops();
    // The block tops of this classification: the tree tops raised by the structures' tops (which
    // a collapse or a restored turn can change), by the flames of burning cells (a new fire or a
    // restored turn) and by the victory flags; flames and flags go with the view level.
    void UpdateBlockTops();
    // Sky panels, distant ground, north marker, edge walls and exit strips.
    void DrawSkyAndMapEdges();
    // The sky panels that face a view yawed so many whole degrees (0..359): bits kSkyEast,
    // kSkyNorth, kSkySouth and kSkyWest.
    static constexpr uint8_t kSkyEast = 1, kSkyNorth = 2, kSkySouth = 4, kSkyWest = 8;
    static uint8_t SkyPanelsFacing(int32_t yawDegrees);
    void SetEdgeWallColor(float shade);
    // Edge 0 west, 1 north, 2 east, 3 south; the own or the other side's strip picture.
    void DrawExitZoneStrip(int32_t edge, bool ownSide);
    // The passes that later scene work fills in; each draws nothing until then.
    void DrawUnitOverlays();
    void DrawGround();
    void DrawZoneOutlines();
    // One border of a set-up zone between two ground points: a band standing on the ground and,
    // with the cap flag, a flat ledge along its top that keeps it visible from above.
    void DrawZoneEdge(bool cap, float x1, float y1, float x2, float y2);
    // The colour (r, g, b) a zone code shows in on normal or snow ground.
    static const float* ZoneColour(int32_t code, bool snow);
    // One victory flag (or a fortification's marker flag): pole and cloth turned to the eye, or
    // the cloth lying flat from view level 5 up.
    void DrawPlacedObject(const ObjectiveFlag& flag);
    // The height the flag reaches as drawn at the viewing side's level (a flag of no drawn size:
    // its ground), so that its block's box holds it.
    float VictoryFlagTop(const ObjectiveFlag& flag) const;
    // The box round all the flag draws at the viewing side's level, the cloth turned any way round
    // its pole; false for a flag of no drawn size. The box is in map coordinates.
    bool VictoryFlagBox(const ObjectiveFlag& flag, BoundingBox* box) const;
    // The cloth picture number offset (0..8 nations, 9 neutral, 10 holder hidden) the flag shows
    // the viewing player.
    static int32_t FlagClothIndex(const ObjectiveFlag& flag);
    // One landmark's name at its place in the view.
    void DrawLandmarkLabel(const NamedPoint& landmark);
    // Where a landmark's name goes for a projected point in a pane of the size: false when the
    // point lies outside it, else pulled inside by half the text's width plus a margin.
    static bool PlaceLandmarkLabel(float sx, float sy, int32_t width, int32_t height, int32_t textWidth,
                                   int32_t* x, int32_t* y);
    void ResetStructureFrameState();
    void DrawTerrainFeatures();
    void DrawMapRecords();
    void DrawVictoryFlags();
    void DrawTreeLayers();
    void DrawGroundDecorations();
    void DrawEffectsPass();
    void DrawPrecipitation();
    // Rain and snow make their particle set afresh on the next frame that shows them.
    void ResetPrecipitation();
    static constexpr int32_t kPrecipitationParticles = 1800;
    // Particles drawn in each visible block for the weather, view level and weather-graphics option.
    static int32_t PrecipitationCount(int32_t weather, int32_t level, int32_t option);
    void DrawLinearFeatures();
    void DrawLandmarkLabels();
    void DrawAnimatedGround();
    void DrawSmoke();
    // One smoke column of puffs rising from the ground at (x, y); column types 0 to 3 choose the
    // texture and shape, 4 is a single drifting puff. The puff chain drawn with, or -1 when the
    // point is off the map or the box round the puffs (leaning into any block) is out of view.
    int32_t DrawSmokeColumn(int32_t handle, float x, float y, float size, bool lowered, int32_t type,
                            bool small, float fade, float opacity);
    // How far a smoke record of the kind has come (0..1) at the age in steps; 0 for an unknown kind.
    static float SmokeRecordFade(int32_t kind, int32_t age, int32_t lifetime);
    // The replay step the smoke records are shown at: the replay's while its pane shows, else 0.
    int32_t SmokeReplayStep() const;
    // One frame's jitter, spin and respawn of the shared puff chains.
    void AdvancePuffChains(float frameMs);
    // ---- The map's graphics: what the battle view draws with, loaded when the view opens and
    // let go when it closes. A missing picture never fails the load; its slot stays empty.
    void LoadGraphics();
    void FreeGraphics();
    static constexpr int32_t kTileSlots = 160;
    static constexpr int32_t kDecorationKinds = 12;
    static constexpr int32_t kModelUnits = 32;
    // Terrain detail from the screen width: 0 up to 699 pixels, 1 up to 899, else 2.
    static int32_t DetailLevelForWidth(int32_t width);
    int32_t TerrainDetailLevel() const { return terrainDetail_; }
    // At least half the cells have terrain code 1: the map takes its alternative looks.
    bool MostlyCodeOne() const { return mostlyCodeOne_ != 0; }
    // The unit icon picture 1900 + n, loaded on first use.
    PictureResource* UnitIconPicture(int32_t n);
    // The drawing template for the number: a template infantry unit of the kind, made on first
    // use without disturbing the simulation's generator.
    Unit* ModelUnit(int32_t unitKind, int32_t templateNumber);
    void ReleaseModelUnits();
    // The decoration texture of a kind (0..11) and variant (0..3), loaded on first use; null for
    // a kind the ground's season has no look for.
    PictureResource* LoadDecorationTexture(int32_t kind, int32_t variant);
    // The picture number a decoration kind and variant loads under the battle's season.
    int32_t DecorationPictureNumber(int32_t kind, int32_t variant) const;
    // Tints a copy of the texture for the autumn and winter looks of kinds 13 and 14; false when
    // the season leaves it as it is.
    bool TintForSeason(PictureResource*& texture, int32_t kind);
    // ---- Structures, terrain objects and ground marks: their textures and the figure drawn for
    // a template soldier.
    // Makes the rubble texture of the ruin mounds current.
    void BindStructureTexture();
    // The texture of a terrain object of kind 42, 43 or 44 (top or sides) in the season's look.
    PictureResource* TerrainObjectTexture(int32_t kind, bool top = false) const;
    // The texture of a ground mark of kind 0 to 3.
    PictureResource* GroundMarkTexture(int32_t kind) const;
    // One of the single pictures loaded with the map's graphics, by its number (the bodies of
    // roadblocks, 1209, and of trenches, 1210, among them); null when it is not loaded.
    PictureResource* LoadedPicture(uint32_t number) const;
    // The tile texture number of a cell's layer (0 the terrain code and base shape, 1 the second
    // code and feature shape), or -1 for a code without a tile; second gets a second texture's
    // number or 0.
    int32_t TileTextureOf(const CellRecord& cell, int32_t layer, int32_t* second = nullptr) const;
    PictureResource* TileTexture(int32_t number) const
    {
        return number >= 0 && number < kTileSlots ? tileTextures_[number] : nullptr;
    }
    // ---- Terrain features: each cell's two layers and its edge overlays laid over the ground.
    // ---- Standing trees: a billboard facing the eye, for the tree layers' pass.
    static constexpr int32_t kTreeRows = 3, kTreeColumns = 20;
    void DrawTreeBillboard(int32_t index, RootObject* tree, void* context);
    // ---- Tree layers. The trees are shared out over four layers and "Tree Display" draws that
    // many: the n-th tree placed in a cell goes to layer n, the fourth and later ones to layer 3,
    // so that layer 0 keeps a tree of every wooded cell. The layers do not own their trees.
    static constexpr int32_t kTreeLayers = 4;
    PointerList* TreeLayer(int32_t n) const { return treeLayers_[n & 3]; }
    void BuildTreeLayers();
    // One drawn frame's step of the wind gusts the standing trees sway with.
    void AdvanceWindGust();
    // Whether this frame's trees stand (else they are seen from above).
    bool TreesStanding() const;
    // Trees the last tree pass handed to the renderer standing and from above (before clipping).
    int32_t StandingTreesDrawn() const { return treesDrawn_[0]; }
    int32_t TopViewTreesDrawn() const { return treesDrawn_[1]; }
    // A tree seen from high above: its crown as a square on the ground.
    void DrawTreeTopView(RootObject* tree, void* context);
    PictureResource* TopViewTreeTexture(int32_t row, int32_t column) const
    {
        return topViewTrees_[row % kTreeRows][column % kTreeColumns];
    }
    // ---- Ground decoration: twenty slots a cell, kept in the cell record (slot 0's kind is the
    // record's state byte, so clearing that empties the cell).
    DecorationSlot DecorationSlotAt(int32_t cellX, int32_t cellY, int32_t k) const;
    void SetDecorationSlot(int32_t cellX, int32_t cellY, int32_t k, const DecorationSlot& slot);
    // Scatters the cell's decorations, drawing from the generator given; a cell outside the map is
    // left alone.
    void ChooseBlockDecoration(int32_t cellX, int32_t cellY, RandomStream& random);
    // Cells around the camera the decorations reach for the "Terrain Element Display" option (1..4)
    // and zoom, and the slots a cell draws.
    static int32_t DecorationRadius(int32_t option, int32_t zoom);
    static int32_t DecorationSlotLimit(int32_t option);
    PictureResource* StandingTreeTexture(int32_t row, int32_t column) const
    {
        return standingTrees_[row % kTreeRows][column % kTreeColumns];
    }
    // 1 narrow, 2 medium, anything else full width.
    uint8_t TreeWidthClass(int32_t row, int32_t column) const
    {
        return treeWidthClass_[row % kTreeRows][column % kTreeColumns];
    }
    void SetTreeWidthClass(int32_t row, int32_t column, uint8_t c)
    {
        treeWidthClass_[row % kTreeRows][column % kTreeColumns] = c;
    }
    // ---- The ground: 80-m blocks drawn as flat quads, cell fans or one far fan each.
    static constexpr int32_t kGroundKinds = 20;
    // A flatness value for a block whose ground is not all at one height.
    static constexpr int16_t kNotLevel = -999;
    // Per block of 20, 40 and 80 m (levels 0, 1, 2): the block's height in whole metres when its
    // ground is level, else kNotLevel. A block reaching past the map's edge is not level.
    const Array2D& Flatness(int level) const { return flatness_[level % 3]; }
    void BuildFlatnessGrids();
    void DrawGroundBlock(int32_t level, int32_t i, int32_t j, bool partlyOutside);
    void DrawFlatBlock(int32_t level, int32_t i, int32_t j, bool partlyOutside);
    void DrawGroundCell(int32_t i, int32_t j, bool partlyOutside);
    // Makes the ground texture of the height's band current.
    void SetGroundTexture(float height);
    // The height band (0..19) a height falls in.
    int32_t HeightBandOf(float height) const;
    // Spreads the 20 ground kinds over the bands from the map's lowest ground to its highest.
    void BuildHeightBandTable();
    // A band past either end of the table (ground below or above what the elevation bytes hold)
    // takes the kind at that end.
    int32_t GroundKindOfBand(int32_t band) const
    {
        return heightBandKind_[band < 0 ? 0 : (band > 19 ? 19 : band)];
    }
    bool IsTextureKindUsed(int32_t kind) const;
    // 1 when the last ground pass drew the 80-m block as one far fan.
    uint8_t FarBlockMark(int32_t i, int32_t j) const
    {
        return farBlockMarks_.InBounds(i, j) ? farBlockMarks_.At<uint8_t>(i, j) : 0;
    }
    // The first picture number of the 20 ground kinds for the battle's ground and season.
    static int32_t GroundTextureBase();
    PictureResource* GroundTexture(int32_t kind) const { return groundTextures_[kind % kGroundKinds]; }
    // The sky, distant-ground, north-marker and exit-strip pictures for the battle's season,
    // weather and time of day; the earlier ones are let go first.
    void LoadSceneTextures();
    void FreeSceneTextures();
    PictureResource* SkyTexture(int panel) const { return skyTextures_[panel % 3]; }
    // The soldiers' faces (slots 0 to 13 hold pictures), the soldier texture of the placeholder
    // gun, the men's shadow and the small arms' pictures by their texture numbers.
    static constexpr int32_t kFaceSlots = 22;
    static constexpr int32_t kWeaponTextureSlots = 16;
    void LoadSoldierTextures();
    void FreeSoldierTextures();
    void BindSoldierTexture();
    PictureResource* FaceTexture(int32_t slot) const;
    PictureResource* ShadowTexture() const { return shadowTexture_; }
    PictureResource* WeaponTexture(uint32_t number) const;
    // Puts a one- or two-line label above the point; styles 0 to 2 choose its colour.
    void DrawLabelAtPoint(const PString& line1, int32_t style1, const PString& line2, int32_t style2,
                          float px, float py, float pz);
    PictureResource* faceTextures[kFaceSlots] = {};
    // One crew figure at the vehicle-model point in the carried pose (kind), through the template
    // soldier of the period (ModelUnit); nothing when there is none.
    void DrawTemplateSoldier(int32_t kind, int32_t period, float px, float py, float pz, float heading,
                             float poseAngle, bool partlyOutside, float viewSize, bool lowered);
    // ---- The replay's effect textures: shell streaks (row A, one a side), debris pieces (the
    // effect row, 8 slots), fragments on soft or built-up ground (row B, 3 slots), three flames,
    // twenty smoke frames (two sets of ten, swelling), the muzzle flash and puff, and the smoke
    // of a smoke patch. A slot out of range or without a picture draws untextured.
    static constexpr int32_t kStreakSlots = 2;
    static constexpr int32_t kDebrisSlots = 8;
    static constexpr int32_t kFragmentSlots = 3;
    static constexpr int32_t kFlameSlots = 3;
    static constexpr int32_t kSmokeFrames = 20;
    void LoadEffectTextures();
    void FreeEffectTextures();
    void UseTextureVariantA(int32_t k);
    // One of the three flames, chosen by the cosmetic generator.
    void UseRandomTextureVariant();
    void BindEffectTexture(int32_t k);
    void UseTextureVariantB(int32_t k);
    // Makes the smoke column texture of type 0 current.
    void SelectSmokeTexture();
    // Makes the burning cells' flame frame of this frame current.
    void SelectFlameTexture();
    static constexpr int32_t kFlameFrames = 18;
    static constexpr int32_t kSmokeColumnTypes = 4;
    PictureResource* FlameFrameTexture(int32_t i) const
    {
        return i >= 0 && i < kFlameFrames ? flameFrames_[i] : nullptr;
    }
    PictureResource* CurrentFlameTexture() const { return currentFlame_; }
    PictureResource* SmokeColumnTexture(int32_t type) const
    {
        return type >= 0 && type < kSmokeColumnTypes ? smokeColumns_[type] : nullptr;
    }
    // The flames of a burning cell along the walls of the structure standing on it.
    void DrawWallFlames(const MapStructure& structure, int32_t pattern, int32_t level, float cx, float cy);
    // The 16 upright quads of decoration pattern n (flames, smoke) standing on the ground about
    // (x, y), spread by the factor and the pattern's heights times the height scale.
    void DrawGroundedQuad(int32_t pattern, float px, float py, float heightScale, float spread);
    // A box of flame or smoke on the ground at (x, y): half size s, height h, height factor k;
    // relative when the caller's matrix already stands at the point.
    void DrawGroundedSprite(float px, float py, float s, float h, float k, bool relative);
    PictureResource* SmokeFrameTexture(int32_t i) const
    {
        return i >= 0 && i < kSmokeFrames ? smokeFrames_[i] : nullptr;
    }
    PictureResource* MuzzleFlashTexture() const { return muzzleFlash_; }
    PictureResource* MuzzlePuffTexture() const { return muzzlePuff_; }
    PictureResource* DistantGroundTexture() const { return distantGround_; }
    // The pane the scene is drawn in (not owned); null draws nothing.
    void SetViewPane(Pane* pane) { viewPane_ = pane; }
    Pane* ViewPane() const { return viewPane_; }
    // What the view pane shows: no scene, covered (the pane shows only its colour while a box is
    // over it), or the drawn scene.
    static constexpr int32_t kViewNoScene = 0;
    static constexpr int32_t kViewCovered = 1;
    static constexpr int32_t kViewDrawn = 2;
    int32_t ViewState() const { return viewMode_; }
    void SetViewState(int32_t state) { viewMode_ = state; }
    // Set by a structure standing on a structure cell near the eye: the frame skips rain and snow.
    bool StructureNear() const { return structureNear_ != 0; }
    void SetStructureNear(bool on) { structureNear_ = on ? 1 : 0; }
    // The camera shake still to come (metres); raised by blasts, decayed by the frames.
    float ShakeAmplitude() const { return shakeAmplitude_; }
    void SetShakeAmplitude(float metres) { shakeAmplitude_ = metres; }
    // What the last camera set-up left: the eye and its height.
    float EyeX() const { return eyeX_; }
    float EyeY() const { return eyeY_; }
    // The camera set-up writes it; a pass drawn on its own may be given one.
    void SetEyePosition(float x, float y)
    {
        eyeX_ = x;
        eyeY_ = y;
    }
    float EyeHeight() const { return cameraHeight_; }
    // The last drawn frame's shake offsets: x, y, height and pitch.
    const float* LastShake() const { return shakeOffsets_; }
    // The battle-sound lists: one-shot sounds (dropped when finished) and persistent ones.
    PointerList* OneShotSounds() const { return timedObjects_; }
    PointerList* PersistentSounds() const { return secondTimedObjects_; }
    // Makes, starts and lists the sound of a battle sound event, heard from where the viewing
    // side places it; a one-shot sound near the camera may shake it.
    void PlayBattleSound(const BattleEvent& event);
    // A vehicle's engine and track loops stop and are deleted; other units keep theirs.
    void StopUnitSounds(Unit* unit);
    // Every sound that follows the unit leaves both lists and is deleted: the unit is going.
    void DropUnitSounds(const Unit* unit);

    // Metres a height index stands for, for a height unit.
    static double IndexElevation(int32_t index, float unit)
    {
        return (index * 3.0 * kHeightStep - 3.0) * unit;
    }
    // The height index an elevation is stored as (0 to 1,023).
    uint16_t HeightIndexOf(float z) const { return HeightIndexFor(z, heightUnit_); }
    // The same for a map of the given height unit; free of the map, for loops over many cells.
    static uint16_t HeightIndexFor(float z, float heightUnit)
    {
        const float steps = z / heightUnit;
        const float shifted = steps + 3.0f;
        const float q = shifted / 57.0f;
        if (q >= 1.0f)
            return 1023;
        // Below the lowest storable height (and NaN) the lowest index is stored.
        if (!(q > 0.0f))
            return 0;
        return static_cast<uint16_t>(1024.0f * q);
    }

    // ---- The fine grid.
    void BuildFineGrid();
    // Height of the coarse triangle surface (cell centre and two corners) at the point.
    float CoarseTriangleHeight(float x, float y);
    void PaintFeatureShapes(int32_t code);
    void ApplyCellTypes();
    void FillCoarseCell(int32_t cx, int32_t cy, int32_t type, float z);
    // Writes the type into every even-metre sample point inside the triangle, or on it when it is a line.
    void StampShape(const float p0[3], const float p1[3], const float p2[3], int32_t type, float z);
    // The write rule of one fine cell: damaged or covered variants instead of plain overwrites.
    // A cell off the grid is left alone.
    void SetFineCell(int32_t i, int32_t j, int32_t type, int32_t typeShifted, uint16_t heightIndex);
    // The type a fine cell of type old takes when a shape of the given type, no building, is
    // stamped over it.
    static int32_t FineTypeAfter(int32_t old, int32_t type);
    static bool IsBasicTerrainType(int32_t type)
    {
        return type < 35 && type != 9 && type != 19 && type != 25;
    }
    static bool PointInTriangle(double px, double py, const float p0[3], const float p1[3],
                                const float p2[3]);

    // ---- Steps of the terrain build, public so that each can be exercised alone.
    void LevelWater();
    void BuildCornerHeights();
    void BuildLowDetailTerrain();
    void ClassifyCells();
    void FlattenCodeCell(int32_t x, int32_t y, bool structure, int32_t straightPiece);
    void BuildBaseLayer();
    // Joins a cell's corners to the linear features of the cells below and above it, given their
    // second codes (-1 past the map's edge).
    static void SetCornerFlagsFrom(CellRecord& cell, int32_t below, int32_t above);
    void StampSteepEdges();
    // Marks side 0 to 3 of coarse cell (x, y) with a steep-ground type, as StampShape would mark
    // a line along it.
    void StampCellEdge(int32_t x, int32_t y, int side, int32_t type);
    void BuildHeightPyramid();
    void PlaceFeatures();
    void PlaceCellFeatures(int32_t x, int32_t y);
    void BuildDecorationTables();
    void ComputeEdgeMinima();

    // Decoration offsets drawn at load; the drawing scatters small objects with them.
    int32_t decorationSteps[13] = {};
    float decorationOffsets[169][2] = {};
    float decorationAngles[169] = {};
    float decorationTilts[169] = {};
    float decorationRecords[464][6] = {};
    uint8_t decorationKinds[464] = {};

  private:
    bool ImpactMarkSize(float x, float y, float blastSize, bool forceLarge, bool moreGround, bool special,
                        float* size, bool* large) const;
    int32_t lineStyle_ = 0;
    float lineBandStart_ = 0.001f;
    float lineBandEnd_ = 0.03025f;
    PictureResource* lineAtlas_ = nullptr;
    PictureResource* flagPoleTextures_[2] = {};
    // Rain and snow particles: made once, then each moved once a frame however many blocks show it.
    struct Precipitation {
        uint8_t made = 0;
        float directionX[kPrecipitationParticles] = {};
        float directionY[kPrecipitationParticles] = {};
        float offsetX[kPrecipitationParticles] = {};
        float offsetY[kPrecipitationParticles] = {};
        float drift[kPrecipitationParticles] = {};
        int16_t phase[kPrecipitationParticles] = {};
    };
    Precipitation precipitation_;
    PictureResource* unitPictures_[kUnitPictureSlots] = {};
    PictureResource* flagPictures_[kUnitPictureSlots] = {};
    // The code a neighbour counts as when the base layer compares it with its cell.
    int32_t CountsAsCode(int32_t code) const;
    // The scenario's environment: from 4 on water freezes.
    int32_t GroundConditionNow() const;
    uint8_t SourceCode(int32_t x, int32_t y) const { return sourceCodes_->At<uint8_t>(x, y); }
    void FreeSourceGrids();
    // Back to the state of a just-made map, with every grid and list empty.
    void Discard();
    bool ReadLists(FileStream& stream);

    // One sight line as sampled: ends in sampling order, and where it was stopped.
    struct SightLine {
        float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f, x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
        float distance = 0.0f;
        bool stopWhenBlocked = false;
        bool physicalOnly = false;
        // A caller that wants the stop point has every sample looked at in order.
        bool wantsStopPoint = false;
        bool stopped = false;
        float stopX = 0.0f, stopY = 0.0f, stopZ = 0.0f;
    };
    // Samples the line every 2 m from its first end; the visibility.
    float SampleSightLine(SightLine& line);
    // The samples' walk of a line whose units and smoke are gathered; the visibility.
    float WalkSightLine(SightLine& line, const SightSampleRun& run, bool fireNear);
    // The lower of the fine cell's own height and the smoothed ground: what a shell meets.
    float PathGroundAt(float x, float y) const;

    // Camera per side, by side number (the viewing side's camera is the one drawn).
    PerSideNumber<float> cameraX_;
    PerSideNumber<float> cameraY_;
    PerSideNumber<float> viewAngle_;
    PerSideNumber<int32_t> viewLevel_{{99, 99}};
    float heightUnit_ = kDefaultHeightUnit;
    PointerList* groundMarks_ = nullptr;
    PointerList* groundMarksAtTurnStart_ = nullptr;
    PointerList* secondGroundMarks_ = nullptr;
    PointerList* secondGroundMarksAtTurnStart_ = nullptr;
    PointerList* smokeClouds_ = nullptr;
    PointerList* smokeCloudsAtTurnStart_ = nullptr;
    uint8_t sightCacheEnabled_ = 1;
    float widthMetres_ = 0.0f;
    float heightMetres_ = 0.0f;
    int32_t width_ = 40;
    int32_t height_ = 40;
    Array2D elevation_;
    Array2D cornerHeight_;
    Array2D lowCellHeight_;
    Array2D lowCornerHeight_;
    // Per 80-m block: the spread of ground heights in decimetres, then three halvings of it.
    Array2D blockRelief_;
    Array2D cells_;
    Array2D pyramid_[3];
    Array2D blockLowest_;
    Array2D blockHighest_;
    Array2D blockTreeTop_;
    Array2D blockTop_;
    // Per block: how far past its edges its burning cells' flames reach (0 when they do not).
    Array2D blockSpill_;
    Array2D blockVisibility_;
    PointerList* structures_ = nullptr;
    PointerList* structuresAtTurnStart_ = nullptr;
    // Indices into the structure list: the list is replaced when the replay rewinds, so no
    // pointer into it is kept.
    std::vector<int32_t> collapseList_;
    PointerList* terrainObjects_ = nullptr;
    float cameraHeight_ = 1.0f;
    float cameraDistanceFactor_ = 50.0f;
    Array2D cellEffect_;
    int32_t viewMode_ = 2;
    uint8_t viewDirty_ = 1;
    uint8_t textureVariation_[8][8] = {};
    Array2D* sourceCodes_ = nullptr;
    Array2D* sourceSecondCodes_ = nullptr;
    Array2D cellEffectAtTurnStart_;
    Array2D fine_;
    std::vector<uint8_t> routeCost_[kPlanningClasses];
    uint8_t routeCostBuilt_[kPlanningClasses] = {};
    int32_t fineWidth_ = 0;
    int32_t fineHeight_ = 0;
    PointerList* timedObjects_ = nullptr;
    PointerList* secondTimedObjects_ = nullptr;
    PointerList* featureItems_ = nullptr;
    float edgeMinimum_[4] = {};
    PointerList* namedPoints_ = nullptr;
    int32_t toolMode_ = 0;
    uint8_t turnStartFlag_ = 0;
    SightCache* sightCache_ = nullptr;
    const SightUnits* sightUnits_ = nullptr;
    SightConditions sightConditions_;
    // Scratch of one sight line: the units and smoke clouds it passes.
    std::vector<UnitScreen> lineUnits_;
    std::vector<SmokeCrossing> lineSmoke_;
    // Runs of its samples (first and last, counted from 0) that may pass near a unit.
    struct ScreenSpan {
        int32_t first = 0, last = 0;
        auto operator<=>(const ScreenSpan&) const = default;
    };
    std::vector<ScreenSpan> lineScreenSpans_;
    // Cells burning heavily (effect level above 4), -1 when not known since a change.
    mutable int32_t heavyFireCells_ = -1;
    SightFloor sightFloor_;
    SightAnswerMemo answerMemo_;
    uint8_t answerMemoEnabled_ = 1;
    int64_t answersReused_ = 0;
    // Sight transparency of each fine type in the season it was worked out for.
    float sightTransparency_[64] = {};
    int32_t transparencySeason_ = -1;
    uint8_t deriveTerrain_ = 1;
    uint8_t operationMap_ = 0;
    uint8_t lastItemFlag_ = 0;
    uint8_t entrenched_ = 0;
    int32_t previousViewLevel_ = 0;
    float levelTransition_ = 0.0f;
    Unit* followTarget_ = nullptr;
    float followOffset_ = 0.0f;
    uint32_t cameraChanges_ = 0;
    // The scene's own state.
    Pane* viewPane_ = nullptr;
    BattleViewPane* battleView_ = nullptr;
    KeyHelpWindow* keyHelpWindow_ = nullptr;
    BattlePopupMenu* openMenu_ = nullptr;
    UnitDataSheet* dataSheet_ = nullptr;
    RadioChatField* chatField_ = nullptr;
    uint8_t markerEnabled_ = 0;
    Unit* markerUnit_ = nullptr;
    MapStructure* markerItem_ = nullptr;
    Unit* highlightedUnit_ = nullptr;
    uint8_t structureNear_ = 0;
    float shakeAmplitude_ = 0.0f;
    int32_t screenClass_ = 2;
    float eyeX_ = 0.0f;
    float eyeY_ = 0.0f;
    // The shake offsets of the last drawn frame (x, y, height, pitch): a pick builds the same view.
    float shakeOffsets_[4] = {};
    int32_t terrainDetail_ = 2;
    uint8_t mostlyCodeOne_ = 0;
    // Set once the ground's small decorations are scattered: a map scatters them with its first
    // graphics only, so that loading the graphics again (a hand-over, the end report) keeps them,
    // and the rubble scattered where a building was hit, as they stood.
    uint8_t groundScattered_ = 0;
    PictureResource* unitIcons_[kUnitPictureSlots] = {};
    Unit* modelUnits_[kModelUnits] = {};
    PictureResource* decorations_[kDecorationKinds][4] = {};
    PictureResource* tileTextures_[kTileSlots] = {};
    PictureResource* standingTrees_[kTreeRows][kTreeColumns] = {};
    PictureResource* topViewTrees_[kTreeRows][kTreeColumns] = {};
    PointerList* treeLayers_[kTreeLayers] = {};
    int32_t treesDrawn_[2] = {};
    uint8_t treeWidthClass_[kTreeRows][kTreeColumns] = {};
    // The single pictures the view loads by number, kept to be let go with the rest.
    PointerList* loadedPictures_ = nullptr;
    PictureResource* structureTexture_ = nullptr;
    // Kind 42, kind 43, kind 44's top and kind 44's sides.
    PictureResource* terrainObjectTextures_[4] = {};
    PictureResource* groundMarkTextures_[4] = {};
    Array2D flatness_[3];
    Array2D farBlockMarks_;
    uint8_t heightBandKind_[kGroundKinds] = {};
    PictureResource* groundTextures_[kGroundKinds] = {};
    PictureResource* skyTextures_[3] = {};
    PictureResource* distantGround_ = nullptr;
    PictureResource* northMarker_ = nullptr;
    PictureResource* exitTextures_[2] = {};
    PictureResource* streakTextures_[kStreakSlots] = {};
    PictureResource* debrisTextures_[kDebrisSlots] = {};
    PictureResource* fragmentTextures_[kFragmentSlots] = {};
    PictureResource* flameTextures_[kFlameSlots] = {};
    PictureResource* smokeFrames_[kSmokeFrames] = {};
    PictureResource* muzzleFlash_ = nullptr;
    PictureResource* muzzlePuff_ = nullptr;
    PictureResource* flameFrames_[kFlameFrames] = {};
    PictureResource* currentFlame_ = nullptr;
    PictureResource* smokeColumns_[kSmokeColumnTypes] = {};
    PictureResource* soldierTexture_ = nullptr;
    PictureResource* shadowTexture_ = nullptr;
    PictureResource* weaponTextures_[kWeaponTextureSlots] = {};
};

// Set by the battle view before it asks for a frame; cleared by the scene when it draws none.
extern uint8_t gSceneDrawn;
// Milliseconds toward the next sound beat of the scene, kept across frames, battles and picks.
extern int32_t gSceneSoundBeat;
// Metres around the eye that rain and snow fill, left by the camera set-up.
extern float gPrecipitationRadius;
// The burning cells' flame loop, 0 to 18 frames, moved on by each drawn frame.
extern float gFlameAnimationFrame;

// The set-up zone code (0..31) of the map cell under the unit; 0 off the map.
int32_t SetupZoneAtUnit(const Unit& unit);
