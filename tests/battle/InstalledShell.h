#pragma once
#include "battle/BattleShell.h"

// A test's stand-in for the shell: it is the battle's shell from its construction until it is
// destroyed, when the shell before it comes back.
class InstalledShell : public BattleShell {
  public:
    InstalledShell() : previous_(gBattleShell) { gBattleShell = this; }
    ~InstalledShell() override { gBattleShell = previous_; }
    InstalledShell(const InstalledShell&) = delete;
    InstalledShell& operator=(const InstalledShell&) = delete;

  private:
    BattleShell* previous_;
};
