/*
 * Holds the fixed masks and answers whether a given cell of one is painted. A caller turns a fine
 * offset into a row and column with MapPositionRotate, then passes them to one of the three
 * lookups. The lookups check their indices before reading, so a bad shape or cell counts as
 * unpainted. The tables are constant and no state is kept between calls.
 */
#include "map/ShapeMasks.h"

namespace {

// Each mask is ten rows of ten columns; X paints.
const char* const kBaseShapes[kBaseShapeCount][10] = {
    {"XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"},
    {"XXX....XXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"},
    {"XXX.......", "XXXXXXX...", "XXXXXXXX..", "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.", "XXXXXXXXX.",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"},
    {"XXX....XXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXX....XXX"},
    {"..........", "...XXXX...", "..XXXXXX..", ".XXXXXXXX.", ".XXXXXXXX.", ".XXXXXXXX.", ".XXXXXXXX.",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX"},
    {"..........", "...XXXX...", "..XXXXXX..", ".XXXXXXXX.", ".XXXXXXXX.", ".XXXXXXXX.", ".XXXXXXXX.",
     "..XXXXXX..", "...XXXX...", ".........."},
    {"...XXXX...", "..XXXXXX..", ".XXXXXXXX.", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     ".XXXXXXXX.", "..XXXXXX..", "...XXXX..."},
};

// Same layout as the base shapes. A shape number is simply a position in this table, so reordering
// or inserting rows changes what existing numbers paint.
const char* const kFeatureShapes[kFeatureShapeCount][10] = {
    {"..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..",
     "..XXXXXX..", "..XXXXXX..", "..XXXXXX.."},
    {".....XXXXX", "....XXXXXX", "...XXXXXXX", "..XXXXXXXX", ".XXXXXXXXX", "XXXXXXXXX.", "XXXXXXXX..",
     "XXXXXXX...", "XXXXXX....", "XXXXX....."},
    {"..XXXXXX..", "..XXXXXX..", "..XXXXXX..", "..XXXXXX..", ".XXXXXXX..", "XXXXXXXX..", "XXXXXXXX..",
     "XXXXXXX...", "XXXXXX....", "XXXXX....."},
    {"..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXX.", "..XXXXXX..",
     "..XXXXXX..", "..XXXXXX..", "..XXXXXX.."},
    {"..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", ".XXXXXXXXX", "XXXXXXXXX.", "XXXXXXXX..",
     "XXXXXXXX..", "XXXXXXXX..", "XXXXXXXX.."},
    {"..XXXXXX..", "..XXXXXX..", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX",
     "..XXXXXXXX", "..XXXXXX..", "..XXXXXX.."},
    {"..XXXXXX..", "..XXXXXX..", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "..XXXXXX..", "..XXXXXX.."},
    {"..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", ".XXXXXXXXX", "XXXXXXXXX.", "XXXXXXXX..",
     "XXXXXXX...", "XXXXXX....", "XXXXX....."},
    {"XXXX..XXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXXX", ".XXXXXXXX.", "XXXXXXXX..",
     "XXXXXXX...", "XXXXXX....", "XXXXX....."},
    {"XXXX..XXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", ".XXXXXXXX.", ".XXXXXXXX.", "XXXXXXXXXX",
     "XXXXXXXXXX", "XXXXXXXXXX", "XXXX..XXXX"},
    {"..........", "..........", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX", "..XXXXXXXX",
     "..XXXXXXXX", "..XXXXXX..", "..XXXXXX.."},
    {"XXXXX.....", "XXXXXX....", "XXXXXX....", "XXXXXX....", ".XXXXX....", ".XXXXX....", "XXXXXX....",
     "XXXXXX....", "XXXXXX....", "XXXXX....."},
    {"..........", "..........", "..........", "..........", "..........", "..........", "X.........",
     "XX........", "XXX.......", "XXXX......"},
    {"...XXXX...", "...XXXX...", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "..........", ".........."},
    {"...XXXX...", "...XXXX...", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX", "XXXXXXXXXX",
     "XXXXXXXXXX", "...XXXX...", "...XXXX..."},
};

// The same pattern as feature shape 12: a stepped triangle of 1 + 2 + 3 + 4 = 10 cells in the
// low-x, low-y corner.
const char* const kCornerShape[10] = {"..........", "..........", "..........", "..........", "..........",
                                      "..........", "X.........", "XX........", "XXX.......", "XXXX......"};

// Must be tested before a mask is indexed, since a row or column outside 0 to 9 would read past
// the table.
bool Inside(int row, int column)
{
    return row >= 0 && row < 10 && column >= 0 && column < 10;
}

} // namespace

bool BaseMaskAt(int shape, int row, int column)
{
    if (shape < 0 || shape >= kBaseShapeCount || !Inside(row, column))
        return false;
    // For example, shape 1 at row 0, column 4 is false, because that row is open from column 3 to
    // column 6.
    return kBaseShapes[shape][row][column] == 'X';
}

bool FeatureMaskAt(int shape, int row, int column)
{
    if (shape < 0 || shape >= kFeatureShapeCount || !Inside(row, column))
        return false;
    return kFeatureShapes[shape][row][column] == 'X';
}

bool CornerMaskAt(int row, int column)
{
    // Relies on && stopping early: the mask is not read when the cell lies outside.
    return Inside(row, column) && kCornerShape[row][column] == 'X';
}

// Expects i and j from 0 to 9, which keeps the result inside a mask. Rows count down from high y,
// so an unturned cell flips j: (2, 3) gives row 6, column 2. With rotation 1 the same offset gives
// row 7, column 6.
void MapPositionRotate(int rotation, bool mirror, int i, int j, int& column, int& row)
{
    switch (rotation) {
    case 0:
        row = 9 - j;
        break;
    case 1:
        row = 9 - i;
        break;
    case 2:
        row = j;
        break;
    default:
        row = i;
        break;
    }
    // Mirroring changes the column alone. Two quarter turns further on, the column formula is its
    // own reflection, 9 minus the old value: the rotation 1 example moves from column 6 to column
    // 3, still in row 7.
    const int turned = mirror ? (rotation + 2) % 4 : rotation;
    switch (turned) {
    case 0:
        column = i;
        break;
    case 1:
        column = 9 - j;
        break;
    case 2:
        column = 9 - i;
        break;
    default:
        column = j;
        break;
    }
}
