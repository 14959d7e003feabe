#include "models/SphereMesh.h"
#include "render/Renderer.h"

SphereMeshNote gSphereMeshNote;

// Filled by "Vehicles: drawing and level of detail, the seven models and the distant shapes, crew
// figures, shadow, status and hit texts, sphere mesh".
void DrawSphereMesh(bool partlyOutside)
{
    ++gSphereMeshNote.calls;
    gSphereMeshNote.partlyOutside = partlyOutside;
    gSphereMeshNote.colour = gRenderer ? gRenderer->CurrentColor() : 0;
}
