#pragma once
#include "battle/Battle.h"
#include "support/RendererFixture.h"
#include "units/TestUnit.h"

// A fresh, empty battle as the game's battle, over the renderer fixture's window and the test
// unit kinds: enough to compute a minute and to watch what the waiting player is shown meanwhile.
class ProgressFixture : public RendererFixture {
  protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        battle_ = new Battle;
        gBattle = battle_;
    }
    void TearDown() override
    {
        delete battle_;
        gBattle = nullptr;
        RendererFixture::TearDown();
    }
    Battle* battle_ = nullptr;
    TestUnitKinds kinds_;
};
