/*
 * What the loader and the host program share, so that both make the same
 * call and print the same line: the arguments, the signature and the result.
 */
#ifndef EXECUTION_CALL_H
#define EXECUTION_CALL_H

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { MaxArguments = 4 };

/* Every function is called with four arguments, the missing ones zero: the
   o32 and x86-64 conventions let a function ignore argument registers it
   does not take, so one signature serves every entry point. */
typedef int32_t (*entry_point)(int32_t, int32_t, int32_t, int32_t);

/* The arguments argv[first] onwards; a word that is no 32-bit integer ends
   the program with status 2. */
static void read_arguments(const char *program, int argc, char **argv, int first, int32_t arguments[MaxArguments])
{
    for (int i = 0; i < MaxArguments; i++)
        arguments[i] = 0;
    for (int i = first; i < argc; i++) {
        char *end;
        errno = 0;
        const long value = strtol(argv[i], &end, 0);
        if (errno || end == argv[i] || *end || value < INT32_MIN || value > INT32_MAX) {
            fprintf(stderr, "%s: %s is not a 32-bit integer\n", program, argv[i]);
            exit(2);
        }
        arguments[i - first] = (int32_t)value;
    }
}

static void print_result(int32_t result)
{
    printf("%ld\n", (long)result);
}

#endif
