#include "framework/Application.h"
#include "framework/Haval.h"
#include "framework/PString.h"

void Application::DigestToPString(const PString& text, PString& out)
{
    uint8_t counted[1 + kHavalDigestSize];
    counted[0] = kHavalDigestSize;
    HavalDigestOfString(text, counted + 1);
    // Counted, not cut at the first zero byte: a digest starting with 0 would otherwise let every
    // password whose digest starts with 0 pass.
    out.AssignCounted(counted);
}
