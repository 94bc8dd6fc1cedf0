/*
 * The host's side of the execution test: calls a function of a fixture
 * compiled for this machine, as the loader calls the converted words under
 * the emulator, and prints the result the same way.
 *
 *   host LIBRARY FUNCTION [ARG...]   up to four integer arguments
 */

#include "call.h"

#include <dlfcn.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 3 + MaxArguments) {
        fprintf(stderr, "usage: host LIBRARY FUNCTION [ARG...]\n");
        return 2;
    }
    int32_t arguments[MaxArguments];
    read_arguments("host", argc, argv, 3, arguments);
    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        fprintf(stderr, "host: %s\n", dlerror());
        return 2;
    }
    void *symbol = dlsym(library, argv[2]);
    if (!symbol) {
        fprintf(stderr, "host: no function %s in %s\n", argv[2], argv[1]);
        return 2;
    }
    entry_point call;
    memcpy(&call, &symbol, sizeof call);
    print_result(call(arguments[0], arguments[1], arguments[2], arguments[3]));
    return 0;
}
