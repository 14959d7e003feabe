#pragma once

// Where each setting lies in the player's options record (offsets 0 to 1082) and in the six view
// bytes that follow it in memory. The screens own the record; the battle's rules read bytes of it
// by position through the game around them, so the positions are the one thing both sides share.
enum OptionByte : int {
    kOptionSound = 0,
    ShowBasesOption = 1,
    kOptionTreeDisplay = 2,
    kOptionThirdSquadMember = 3,
    UnitScaleOption = 4,
    kOptionHideRoofs = 5,
    kOptionClearedOnLoad = 6,
    ShowAllPathsTargetsOption = 7,
    kOptionCameraShake = 8,
    kOptionHorizon = 9,
    kOptionFogOfWar = 10,
    kOptionComputerSetup = 11,
    kOptionWeatherGraphics = 12,
    WarningLabelsOption = 13,
    DetailedArmorHitTextOption = 14,
    kOptionSmokeGraphics = 15,
    kOptionLandmarks = 16,
    kOptionBuildingTransparency = 17,
    kOptionGamma = 18,
    kOptionViewPointRotates = 20,
    kOptionLastAddress = 21, // four octets, 21 to 24
    kOptionTerrainElements = 25,
    kOptionParameterBlock = 26, // 30 bytes, 26 to 55
    kOptionBuildingShadows = 78,
    CoveredArcsOption = 81,
    kOptionEscapeMinimises = 82,
    // The view bytes, never saved.
    kViewCameraAngle = 1083,
    ZoomOption = 1084,
    kViewVictoryFlags = 1085,
    kViewExitZone = 1086,
    ShowVehiclesOption = 1087,
    HidePlayAidsOption = 1088,
};
