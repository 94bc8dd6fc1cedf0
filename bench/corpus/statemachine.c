/* The state machine of a command parser fed one byte at a time, and a debounced
   key. The state lives in an array that BASIC keeps between calls. */

enum { IDLE, COMMAND, NUMBER, DONE, FAULT };

/* state[0]: the state, state[1]: the command letter, state[2]: the number. */
int N(parser_feed)(int *state, int *byte)
{
    int c = *byte;
    switch (state[0]) {
    case IDLE:
        if (c >= 'A' && c <= 'Z') {
            state[1] = c;
            state[2] = 0;
            state[0] = COMMAND;
        }
        break;
    case COMMAND:
        if (c >= '0' && c <= '9') {
            state[2] = c - '0';
            state[0] = NUMBER;
        } else if (c == '\r') {
            state[0] = DONE;
        } else {
            state[0] = FAULT;
        }
        break;
    case NUMBER:
        if (c >= '0' && c <= '9')
            state[2] = state[2] * 10 + c - '0';
        else if (c == '\r')
            state[0] = DONE;
        else
            state[0] = FAULT;
        break;
    default:
        if (c == '\n')
            state[0] = IDLE;
        break;
    }
    return state[0];
}

/* A key read every millisecond, held for 20 before it counts: state[0] the
   count, state[1] the key's stable level. Returns 1 on a press. */
int N(debounce)(int *state, int *level)
{
    if (*level == state[1]) {
        state[0] = 0;
        return 0;
    }
    if (++state[0] < 20)
        return 0;
    state[0] = 0;
    state[1] = *level;
    return *level;
}

/* The traffic lights of a crossing, a step a second: the lamps as bits. */
int N(lights_step)(int *state, int *seconds)
{
    if (++*seconds >= light_durations[*state & 3]) {
        *seconds = 0;
        *state = (*state + 1) & 3;
    }
    return light_lamps[*state & 3];
}
