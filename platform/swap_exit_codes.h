// The exit codes of a program that swapped itself out and cannot come back
// after the program it started. Plain numbers, so that the swap stub's
// assembly (platform/dos/dos_swap_stub.S) takes them from here too;
// platform.h gives them their C++ names.
#pragma once

#define SWAP_EXIT_NO_MEMORY 97  // the block could not grow, no other was free
#define SWAP_EXIT_DAMAGED 98    // the copy came back short or changed
