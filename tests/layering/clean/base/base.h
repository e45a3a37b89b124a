/*
 * Defines baseValues inline, returning the vector {1, 2}.
 */
#pragma once
#include <vector>

inline std::vector<int> baseValues() { return {1, 2}; }
