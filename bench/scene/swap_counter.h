/* The record the swap counter keeps in its shared file, read by the scene benchmark while the program runs. */
#pragma once

struct swap_record
{
    unsigned long long swaps;    /* glXSwapBuffers calls so far */
    unsigned long long first_ns; /* CLOCK_MONOTONIC of the first, 0 before it */
    unsigned long long last_ns;  /* of the latest */
    unsigned long long exec_ns;  /* written by the reader's child just before exec */
};
