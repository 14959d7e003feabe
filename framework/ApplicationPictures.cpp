/*
 * Creates picture resources from a kind and an id, or from an id and a variant, and passes
 * registrations on to the global function.
 */
#include "framework/Application.h"
#include "framework/PictureResource.h"

PictureResource* Application::NewPicture(uint32_t kind, int32_t id)
{
    auto* picture = new PictureResource;
    picture->Load(kind, static_cast<uint32_t>(id), 0, 0);
    return picture;
}

PictureResource* Application::LoadPicture(uint32_t kind, int32_t id)
{
    auto* picture = new PictureResource;
    // A failed load yields null here, whereas NewPicture returns the object whatever Load reports.
    if (!picture->Load(kind, static_cast<uint32_t>(id), 0, 1))
        DeleteAndNull(picture);
    return picture;
}

PictureResource* Application::NewPictureVariant(int32_t id, int32_t variant)
{
    // Ids count from 1; 0 or less gives null before anything is allocated.
    if (id < 1)
        return nullptr;
    auto* picture = new PictureResource;
    picture->Load(2, static_cast<uint32_t>(id), variant, 0);
    return picture;
}

void Application::RegisterPicture(PictureResource* picture, bool add)
{
    ::RegisterPicture(picture, add);
}
