#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "ContentIndex.h"

// Draws one PNG of every indexed picture (with its number, size and kind), every layout (the
// pictures placed together as the screens place them) and every sound's wave, so that a person
// can look at all of the content at once.
bool MakeContactSheet(const ContentIndex& index, const std::filesystem::path& programFolder,
                      const std::vector<std::filesystem::path>& layouts, const std::filesystem::path& fonts,
                      const std::string& outPath, std::string& error);
