// Writes a synthetic object for timing whole processes on it.

#include "bench/syntheticobject.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string>

// Status 2 means the shape asked for is impossible, 1 that the file could not be written.
int main(int argc, char** argv)
{
    CLI::App app{"Writes a large synthetic MIPS32 ELF object for the benchmarks.", "make-object"};
    std::uint32_t textMiB = 32;
    std::uint32_t functions = 5000;
    std::string output;
    app.add_option("--text-mib", textMiB, "size of .text in MiB")->check(CLI::Range(1, 1024))->capture_default_str();
    app.add_option("--functions", functions, "global functions besides main")
        ->check(CLI::Range(1u, 10000000u))
        ->capture_default_str();
    bool randomWords = false;
    app.add_flag("--random-words", randomWords, "random words in the functions' bodies: a hostile object");
    app.add_option("OUT", output, "the object to write")->required();
    CLI11_PARSE(app, argc, argv);

    // The limit of 1024 MiB keeps the shift within 32 bits: 1024 << 20 is 2^30.
    const divevavavozo::bench::ObjectShape shape{textMiB << 20, functions, randomWords};
    // Checked here to give a message, since MakeSyntheticObject would throw and nothing catches
    // it. 1 MiB holds at most 16383 functions: (16 * 16383 + 16) * 4 = 1048576.
    if (shape.TextBytes < divevavavozo::bench::MinimumTextBytes(functions)) {
        std::fprintf(stderr, "make-object: %u MiB of .text cannot hold %u functions\n", textMiB, functions);
        return 2;
    }
    const auto bytes = divevavavozo::bench::MakeSyntheticObject(shape);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes, so the one test below covers a failed open, write and flush.
    file.close();
    if (!file) {
        std::fprintf(stderr, "make-object: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
