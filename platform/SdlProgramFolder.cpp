#include "platform/ProgramFolder.h"

#include <SDL.h>

#include <string>

namespace platform {

const char* ProgramFolder()
{
    static const std::string folder = [] {
        std::string path = "./";
        if (char* base = SDL_GetBasePath()) {
            path = base;
            SDL_free(base);
        }
        if (path.empty() || path.back() != '/')
            path += '/';
        return path;
    }();
    return folder.c_str();
}

} // namespace platform
