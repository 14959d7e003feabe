#include "render/Renderer.h"

Renderer* gRenderer = nullptr;

Renderer::Renderer() = default;

Renderer::~Renderer() = default;
