#include "framework/Application.h"
#include "framework/PString.h"
#include "platform/Font.h"
#include "render/Renderer.h"

int32_t TextWidth(const PString* text, int32_t font)
{
    if (!text)
        return 0;
    // The 3-D display draws with the renderer's bitmap fonts, the 2-D display with the faces.
    if (gRenderer && gApplication && gApplication->IsDrawing3D())
        return gRenderer->TextWidth(text, font);
    return platform::TextWidth(font, text->CString(), text->Length());
}
