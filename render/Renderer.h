#pragma once
#include "framework/RootObject.h"

// The 3-D drawing context. Exists only while a 3-D display does; everything that draws through it
// tests gRenderer first.
class Renderer : public RootObject {
public:
    Renderer();
    ~Renderer() override;
};

extern Renderer* gRenderer;
