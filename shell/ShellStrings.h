#pragma once

// Numbers of the shell's texts in the string resources.
enum ShellString : int {
    kStringPreferencesFile = 7001,
    kStringScenariosFolder = 7002,
    kStringSavedGamesFolder = 7003,
    kStringPbemFolder = 7004,
    kStringQuickBattleMapsFolder = 7005,

    kStringMainScreenCaption = 7010,
    kStringTipPlay = 7011,
    kStringTipMultiplayer = 7012,
    kStringTipExit = 7013,
    kStringGameSelectionCaption = 7020,
    kStringScanningDisk = 7021,
    kStringTipBack = 7022,
    kStringTipPlayHighlighted = 7023,
    kStringQuickBattle = 7024,
    kStringQuickBattleDescription = 7025,
    kStringSavedGame = 7026,
    kStringTurnsWord = 7027,
    kStringBattlesWord = 7028,
    // Tiny, Small, Medium, Large, Huge.
    kStringSizeTiny = 7029,
    kStringMultiplayerCaption = 7034,
    kStringTipLoadEmail = 7035,
    kStringTipJoinNetwork = 7036,
    kStringDisplayTooSmall = 7014,
    // Told on the terminal.
    kStringCannotReadSettings = 31031,
    kStringCannotSaveSettings = 31032,

    kStringAlertNoConnection = 7100,
    kStringAlertCannotConnect = 7101,
    kStringAlertAddress = 7102,
    kStringAlertOtherVersion = 7103,
    kStringAlertUpgradeBoth = 7104,
    kStringAlertLostConnection = 7105,
    kStringAlertResumeLater = 7106,
    kStringAlertTimedOut = 7107,
    kStringAlertOpponentQuit = 7108,
    kStringAlertReinforcements = 7109,
    kStringAlertOtherEdition = 7110,
    kStringAlertReadMe = 7111,
    kStringAlertNewerFile = 7112,
    kStringAlertTooManyPoints = 7113,
    kStringAlertSpendPoints = 7114,
    kStringAlertQuit = 7115,
    kStringAlertSurrender = 7116,
    kStringAlertCeaseFire = 7117,
    kStringAlertSkipNight = 7118,
    kStringAlertLeaveScenario = 7119,
    kStringAlertImportTroops = 7120,
    kStringAlertSaveScenario = 7121,
    kStringAlertOverwrite = 7122,
    kStringAlertNo3DSound = 7123,
    kStringAlertFlatSound = 7124,
    kStringAlertAbout1 = 7125,
    kStringAlertAbout2 = 7126,
    kStringAlertAbout3 = 7127,
    kStringAlertDamagedFile = 7128,
    // This build's version, a signed decimal number: e-mail turn files must agree on it.
    kStringVersion = 9999,
    kStringAlertNoGraphics = 7150,
    kStringAlertBackToMain = 7151,

    // Briefing, battle options and play mode.
    kStringBattleNumber = 7200,
    kStringBattleOf = 7201,
    kStringFogOfWar = 7202,
    // Extreme, Full, Partial, None.
    kStringFogExtreme = 7203,
    kStringComputerSetup = 7207,
    // Free to place, scenario default.
    kStringSetupFree = 7208,
    kStringExperienceBonus = 7210,
    // Normal, +1, +2, +3.
    kStringExperienceNone = 7211,
    kStringPlayBalanceChoice = 7215,
    // Allied +200% to Axis +200%, thirteen texts.
    kStringBalanceFirst = 7216,
    // 1 Player, Hotseat, Email, TCP/IP.
    kStringOnePlayer = 7230,
    // Time Limit: None to 30 minutes, ten texts.
    kStringTimeLimitFirst = 7240,

    // TCP/IP play: the waiver of the time limit and the radio hint.
    kStringOwnWaiver = 1714,
    kStringOpponentWaiver = 1716,
    kStringTimerDisabled = 1718,
    // The connection panes and the transfer window.
    kStringWaitingForOpponent = 7360,
    kStringYourAddress = 7361,
    kStringYourAddresses = 7362,
    kStringConnectionMade = 7363,
    kStringOpponentAddress = 7364,
    kStringAddressDot = 7365,
    kStringDownloadingScenario = 7366,
    kStringTakesAMoment = 7367,
    kStringNextBattleComputed = 7368,
    kStringPleaseWait = 7369,
    kStringRadioHint = 7370,
    kStringTransferProgress = 7371,
    kStringCompletingUpload = 7372,

    kStringPlayBalance = 7130,
    kStringAxis = 7131,
    kStringAllied = 7132,
    kStringForceHas = 7133,
    kStringForceSize = 7134,
    kStringExtraTroops = 7135,
};
