/*
 * Finds a text by binary search, which needs the table in ascending id order.
 */
#include "framework/StringResources.h"

#include <algorithm>

StringResource FindStringResource(int id)
{
    const StringResourceEntry* begin = kStringResources;
    const StringResourceEntry* end = kStringResources + kStringResourceCount;
    const auto* found = std::lower_bound(begin, end, id,
                                         [](const StringResourceEntry& e, int key) { return e.id < key; });
    // The search stops at the first id not below the wanted one: among 10 and 30, asking for 20
    // lands on 30.
    if (found == end || found->id != id)
        return {};
    return {found->text, found->length};
}
