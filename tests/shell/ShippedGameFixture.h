#pragma once
#include <cstdint>
#include <vector>

#include "GameFixture.h"
#include "ShippedScenarioFiles.h"

// The game fixture with the shipped battles copied into its program folder, at a chosen screen
// size; the Application goes at the end of each test.
class ShippedGameFixture : public GameFixture {
  protected:
    explicit ShippedGameFixture(int width = 800, int height = 600) : width_(width), height_(height) {}
    void SetUp() override
    {
        Open(width_, height_);
        shipped_ = CopyShipped(programDir_.Path());
    }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }
    std::vector<Shipped> shipped_;

  private:
    int width_, height_;
};
