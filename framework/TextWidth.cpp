#include "framework/Application.h"
#include "framework/PString.h"
#include "platform/Font.h"
#include "render/Renderer.h"

int32_t TextWidth(const PString* text, int32_t font)
{
    if (!text)
        return 0;
    if (gRenderer)
        return gRenderer->TextWidth(text, font);
    return platform::TextWidth(font, text->CString(), text->Length());
}
