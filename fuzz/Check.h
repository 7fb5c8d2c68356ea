#pragma once

// What every fuzz target asserts with: a broken promise ends the run, and libFuzzer keeps
// the input that broke it.

#include <cstdlib>

namespace zelm::fuzz {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace zelm::fuzz
