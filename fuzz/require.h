#pragma once

#include <cstdio>
#include <cstdlib>

// A rule that every run of the code under fuzzing must keep; a broken one
// ends the run as a finding, with the input left behind by libFuzzer.
inline void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "a rule was broken: %s\n", what);
    std::abort();
}
