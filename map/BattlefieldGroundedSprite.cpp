#include "map/Battlefield.h"
#include "map/GroundedSprite.h"
#include "render/Renderer.h"

GroundedSpriteNote gGroundedSpriteNote;

void Battlefield::SelectSmokeTexture()
{
    // Noted until the battle effects' textures make the smoke picture current.
    ++gGroundedSpriteNote.smokeSelections;
}

void Battlefield::DrawGroundedSprite(float px, float py, float halfWidth, float height, float scale,
                                     bool upright)
{
    // Noted until the tree layers and structure passes draw the sprite.
    gGroundedSpriteNote.x = px;
    gGroundedSpriteNote.y = py;
    gGroundedSpriteNote.halfWidth = halfWidth;
    gGroundedSpriteNote.height = height;
    gGroundedSpriteNote.scale = scale;
    gGroundedSpriteNote.upright = upright;
    gGroundedSpriteNote.colour = gRenderer ? gRenderer->currentColor : 0;
    ++gGroundedSpriteNote.sprites;
}
