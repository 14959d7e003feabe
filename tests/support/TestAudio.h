#pragma once
#include <string>

// Every test process sends its sound to a WAV file instead of a sound card. The output is set up
// before main, since the sound library reads its settings once, at its first use.
// The file holds what the output played since the device was last opened, complete once closed.
const std::string& TestAudioOutputPath();
