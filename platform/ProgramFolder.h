#pragma once

namespace platform {

// The folder that holds the program, ending with '/'; "./" when the system cannot tell.
const char* ProgramFolder();

} // namespace platform
