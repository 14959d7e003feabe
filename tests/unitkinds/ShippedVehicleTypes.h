// Rows of the shipped vehicle table that the tests of this folder drive. Kept in one place because
// the folder's test files are compiled in batches: two files of one batch that each named a row in
// their own unnamed namespace would define it twice.
#pragma once

inline constexpr int kPanzerIV = 1;
inline constexpr int kSherman = 20;
