#include "framework/Application.h"

#include <cstdlib>

Application* gApplication = nullptr;

Application::Application() = default;

Application::~Application()
{
    DeleteAndNull(client_);
}

void Application::Quit()
{
    quitFlag_ = 1;
    if (client_)
        client_->SetDisplaySettings(displaySettings_);
}

void* Application::AllocateLargestBlock(size_t& size)
{
    if (size == 0 || size > kLargestBlockCap)
        size = kLargestBlockCap;
    while (size > 0) {
        if (void* block = std::malloc(size))
            return block;
        size /= 2;
    }
    return nullptr;
}

void Application::FreeLargeBlock(void* block)
{
    std::free(block);
}
