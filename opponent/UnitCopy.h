#pragma once

class Unit;

// Copies the common state of one unit into another, field by field in their order: position,
// orders, targets and links, losses, stress, ammunition, spotting and the per-step state. What
// a unit owns stays with it: its own name is copied as a string of its own, the tallies' counts
// are copied without their entry lists, and the owned object, memory blocks and copy links of
// the receiving unit are left as they were. The kind stays the receiver's; the type is copied.
void CopyUnitCoreFields(Unit* to, const Unit* from);
