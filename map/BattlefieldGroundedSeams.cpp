#include "map/Battlefield.h"
#include "map/GroundedDrawNote.h"
#include "map/GroundedSprite.h"
#include "render/Renderer.h"

GroundedDrawNote gGroundedDrawNote;
GroundedSpriteNote gGroundedSpriteNote;

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawGroundedQuad(int32_t pattern, float px, float py, float heightScale, float spread)
{
    ++gGroundedDrawNote.quads;
    gGroundedDrawNote.pattern = pattern;
    gGroundedDrawNote.x = px;
    gGroundedDrawNote.y = py;
    gGroundedDrawNote.heightScale = heightScale;
    gGroundedDrawNote.spread = spread;
}

// Filled by "Tree layers and decoration, structure passes, smoke, flames and fire spread".
void Battlefield::DrawGroundedSprite(float px, float py, float s, float h, float k, bool relative)
{
    ++gGroundedDrawNote.sprites;
    gGroundedDrawNote.x = px;
    gGroundedDrawNote.y = py;
    gGroundedDrawNote.halfSize = s;
    gGroundedDrawNote.height = h;
    gGroundedDrawNote.factor = k;
    gGroundedDrawNote.relative = relative;
    gGroundedSpriteNote.x = px;
    gGroundedSpriteNote.y = py;
    gGroundedSpriteNote.halfWidth = s;
    gGroundedSpriteNote.height = h;
    gGroundedSpriteNote.scale = k;
    gGroundedSpriteNote.upright = relative;
    gGroundedSpriteNote.colour = gRenderer ? gRenderer->currentColor : 0;
    ++gGroundedSpriteNote.sprites;
}
