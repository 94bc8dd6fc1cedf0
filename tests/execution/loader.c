/*
 * Runs CFunction blocks the way the BASIC interpreter does: reads a .bas
 * text, copies the words of each block into a buffer of its own, far from
 * the address the code was linked at and far from the other blocks, and
 * calls an entry point with integer arguments. Built for MIPS32 Linux and
 * run under qemu-mipsel by the execution test.
 *
 *   loader FILE.bas                  lists the entries, one a line
 *   loader FILE.bas ENTRY [ARG...]   calls ENTRY with up to four integer
 *                                    arguments and prints the result
 *
 * ENTRY is BLOCK (the entry point on the block's offset line) or BLOCK:NAME
 * (the 'NAME mark inside the block). In the listing an entry is followed by
 * "branches-out" when a relative branch of its block lands outside the
 * block, and by "absolute-jump" when a J or JAL word lies between the entry
 * and the next mark (or the end of the block).
 *
 * Exit status: 0 after a call or a listing, 1 when the called code stopped
 * on a signal or ran too long, 2 for a usage error or an unreadable text.
 */

#include "call.h"

#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

enum { MaxBlocks = 64, MaxMarks = 1024, MaxName = 256, MaxLine = 4096 };

/* Every block lives in its own 1 MiB slot of a 256 MiB segment that is
   otherwise inaccessible. A relative branch reaches 128 KiB at most, so one
   that leaves its block faults; a J or JAL keeps the segment's top four bits
   and lands at segment + 0Dxxxxxx (the low bits of 9Dxxxxxx), which lies in
   the segment beyond the last slot and faults too. */
#define SEGMENT_BYTES (256u << 20)
#define SLOT_BYTES (1u << 20)
#define MAX_BLOCK_BYTES (SLOT_BYTES / 2)
#define BREAK_WORD 0x0000000Du /* fills the rest of a block's pages */
#define CALL_SECONDS 10

struct mark {
    char name[MaxName];
    long word;
};

struct block {
    char name[MaxName];
    long entry; /* the offset line, in words */
    uint32_t *words;
    long count;
    struct mark *marks;
    int mark_count;
};

static struct block blocks[MaxBlocks];
static int block_count;
static struct mark marks[MaxMarks];
static int mark_count;

static void fail_input(const char *path, long line, const char *what)
{
    fprintf(stderr, "loader: %s:%ld: %s\n", path, line, what);
    exit(2);
}

/* The line without its leading blanks and its trailing blanks and CR LF. */
static char *trimmed(char *line)
{
    size_t length = strlen(line);
    while (length > 0 && strchr(" \t\r\n", line[length - 1]))
        line[--length] = '\0';
    while (*line == ' ' || *line == '\t')
        line++;
    return line;
}

static int parse_hex_word(const char *text, uint32_t *value)
{
    uint32_t result = 0;
    for (int i = 0; i < 8; i++) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        result = result << 4 | (uint32_t)digit;
    }
    *value = result;
    return 1;
}

static void append_word(struct block *b, uint32_t word)
{
    if ((b->count & (b->count - 1)) == 0) { /* grow at every power of two */
        uint32_t *grown = realloc(b->words, sizeof *b->words * (size_t)(b->count ? 2 * b->count : 1));
        if (!grown) {
            perror("loader");
            exit(2);
        }
        b->words = grown;
    }
    b->words[b->count++] = word;
}

static void copy_name(char *to, const char *from, const char *path, long line)
{
    if (strlen(from) >= MaxName)
        fail_input(path, line, "name too long");
    strcpy(to, from);
}

static void read_text(const char *path)
{
    FILE *file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "loader: %s: %s\n", path, strerror(errno));
        exit(2);
    }
    enum { Outside, OffsetLine, Words } state = Outside;
    struct block *open = NULL;
    char buffer[MaxLine];
    long number = 0;
    while (fgets(buffer, sizeof buffer, file)) {
        number++;
        if (!strchr(buffer, '\n') && !feof(file))
            fail_input(path, number, "line too long");
        char *line = trimmed(buffer);
        if (state == Outside) {
            if (strncmp(line, "CFunction ", 10) == 0) {
                if (block_count == MaxBlocks)
                    fail_input(path, number, "too many blocks");
                open = &blocks[block_count++];
                copy_name(open->name, line + 10, path, number);
                open->marks = &marks[mark_count];
                state = OffsetLine;
            } else if (*line != '\0' && *line != '\'') {
                fail_input(path, number, "text outside a CFunction block");
            }
        } else if (state == OffsetLine) {
            uint32_t offset;
            if (strlen(line) != 8 || !parse_hex_word(line, &offset))
                fail_input(path, number, "expected the offset line");
            open->entry = (long)offset;
            state = Words;
        } else if (strcmp(line, "End CFunction") == 0) {
            state = Outside;
        } else if (*line == '\'') {
            if (mark_count == MaxMarks)
                fail_input(path, number, "too many marks");
            copy_name(marks[mark_count].name, trimmed(line + 1), path, number);
            marks[mark_count++].word = open->count;
            open->mark_count++;
        } else {
            for (char *token = strtok(line, " "); token; token = strtok(NULL, " ")) {
                uint32_t word;
                if (strlen(token) != 8 || !parse_hex_word(token, &word))
                    fail_input(path, number, "a data word is not eight hexadecimal digits");
                append_word(open, word);
            }
        }
    }
    if (ferror(file))
        fail_input(path, number, strerror(errno));
    fclose(file);
    if (state != Outside)
        fail_input(path, number, "the last block has no End CFunction line");
}

/* The word a PC-relative branch at `at` lands on, for the MIPS32 branches
   (BEQ, BNE, BLEZ, BGTZ, their "likely" forms, and the REGIMM ones such as
   BAL); other words give 0. */
static int branch_target(uint32_t word, long at, long *target)
{
    const uint32_t opcode = word >> 26;
    const uint32_t rt = word >> 16 & 31;
    const int regimm_branch = opcode == 1 && (rt <= 3 || (rt >= 16 && rt <= 19));
    if (!regimm_branch && !(opcode >= 4 && opcode <= 7) && !(opcode >= 20 && opcode <= 23))
        return 0;
    *target = at + 1 + (int16_t)(word & 0xFFFF);
    return 1;
}

static int is_absolute_jump(uint32_t word)
{
    return word >> 26 == 2 || word >> 26 == 3; /* J, JAL */
}

static int branches_out(const struct block *b)
{
    for (long i = 0; i < b->count; i++) {
        long target;
        if (branch_target(b->words[i], i, &target) && (target < 0 || target >= b->count))
            return 1;
    }
    return 0;
}

static void list_entry(const struct block *b, const char *mark, long from, long to)
{
    int jumps = 0;
    for (long i = from; i < to; i++)
        jumps |= is_absolute_jump(b->words[i]);
    printf("%s%s%s%s%s\n", b->name, mark ? ":" : "", mark ? mark : "", branches_out(b) ? " branches-out" : "",
           jumps ? " absolute-jump" : "");
}

static long next_mark_after(const struct block *b, long word)
{
    long end = b->count;
    for (int m = 0; m < b->mark_count; m++)
        if (b->marks[m].word > word && b->marks[m].word < end)
            end = b->marks[m].word;
    return end;
}

static void list_entries(void)
{
    for (int i = 0; i < block_count; i++) {
        const struct block *b = &blocks[i];
        list_entry(b, NULL, b->entry, next_mark_after(b, b->entry));
        for (int m = 0; m < b->mark_count; m++)
            list_entry(b, b->marks[m].name, b->marks[m].word, next_mark_after(b, b->marks[m].word));
    }
}

static void load_blocks(void)
{
    char *reserved = mmap(NULL, 2 * SEGMENT_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        perror("loader: mmap");
        exit(2);
    }
    const uintptr_t segment = ((uintptr_t)reserved + SEGMENT_BYTES - 1) & ~(uintptr_t)(SEGMENT_BYTES - 1);
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    _Static_assert((MaxBlocks + 1) * SLOT_BYTES <= 0x0D000000u, "the slots stay below segment + 0D000000");
    for (int i = 0; i < block_count; i++) {
        struct block *b = &blocks[i];
        const size_t bytes = (size_t)b->count * 4;
        if (bytes > MAX_BLOCK_BYTES) {
            fprintf(stderr, "loader: block %s is larger than %u bytes\n", b->name, MAX_BLOCK_BYTES);
            exit(2);
        }
        const size_t mapped = (bytes + page - 1) / page * page;
        uint32_t *slot = (uint32_t *)(segment + (uintptr_t)(i + 1) * SLOT_BYTES);
        if (mprotect(slot, mapped, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
            perror("loader: mprotect");
            exit(2);
        }
        for (size_t w = 0; w < mapped / 4; w++)
            slot[w] = BREAK_WORD;
        memcpy(slot, b->words, bytes);
        __builtin___clear_cache((char *)slot, (char *)slot + bytes);
        free(b->words);
        b->words = slot;
    }
}

static void stopped(int signal_number)
{
    char message[] = "loader: the code stopped on signal 00\n";
    message[sizeof message - 4] = (char)('0' + signal_number / 10 % 10);
    message[sizeof message - 3] = (char)('0' + signal_number % 10);
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}

/* A faulty word faults, traps or loops: each ends the run with a message
   instead of a core dump, also after a stack overflow. */
static void catch_faults(void)
{
    static char alternate[64 * 1024];
    const stack_t stack = {.ss_sp = alternate, .ss_size = sizeof alternate};
    sigaltstack(&stack, NULL);
    struct sigaction action = {.sa_handler = stopped, .sa_flags = SA_ONSTACK};
    sigemptyset(&action.sa_mask);
    const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGFPE, SIGALRM};
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; i++)
        sigaction(signals[i], &action, NULL);
    alarm(CALL_SECONDS);
}

static const uint32_t *entry_word(const char *entry, const struct block *b, long word)
{
    if (word >= b->count) {
        fprintf(stderr, "loader: entry %s lies past the end of its block\n", entry);
        exit(2);
    }
    return b->words + word;
}

static const uint32_t *find_entry(const char *entry)
{
    const char *colon = strchr(entry, ':');
    const size_t name_length = colon ? (size_t)(colon - entry) : strlen(entry);
    for (int i = 0; i < block_count; i++) {
        const struct block *b = &blocks[i];
        if (strlen(b->name) != name_length || strncmp(b->name, entry, name_length) != 0)
            continue;
        if (!colon)
            return entry_word(entry, b, b->entry);
        for (int m = 0; m < b->mark_count; m++)
            if (strcmp(b->marks[m].name, colon + 1) == 0)
                return entry_word(entry, b, b->marks[m].word);
    }
    fprintf(stderr, "loader: no entry %s\n", entry);
    exit(2);
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 + MaxArguments) {
        fprintf(stderr, "usage: loader FILE.bas [BLOCK[:NAME] [ARG...]]\n");
        return 2;
    }
    read_text(argv[1]);
    if (argc == 2) {
        list_entries();
        return 0;
    }
    int32_t arguments[MaxArguments];
    read_arguments("loader", argc, argv, 3, arguments);
    load_blocks();
    const uint32_t *entry = find_entry(argv[2]);
    entry_point call;
    memcpy(&call, &entry, sizeof call);
    catch_faults();
    const int32_t result = call(arguments[0], arguments[1], arguments[2], arguments[3]);
    alarm(0);
    print_result(result);
    return 0;
}
