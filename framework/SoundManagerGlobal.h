#pragma once

class SoundManager;

// The one sound manager; null while there is none (before start-up, or with no sound device).
extern SoundManager* gSoundManager;
