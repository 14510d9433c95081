// What the HydraCom stand-in does differently on each form: ending in a way
// that is not a plain exit, as a program killed by Ctrl-C would, leaving its
// memory unusable behind it, and harming what its parent keeps meanwhile.
#pragma once

#include <stdint.h>

// Host: the process kills itself with signal Number, so its parent sees a
// status of 256 or more. DOS: the program ends with "terminate and stay
// resident" (INT 21h AH=31h) and exit code Number, keeping only its PSP, so
// the parent reads termination type 3 (status 03xxh).
[[noreturn]] void EndAbnormally(uint8_t number);

// DOS: fills every byte DOS gave this run (its environment, its block behind
// the PSP) and all free memory with HLT (F4h), then exits with Code, so that
// a parent that runs code from memory it no longer owns stops there. Host:
// exits with Code.
[[noreturn]] void ExitPoisoned(uint16_t code);

// DOS: the newest extended memory block the XMS driver knows (the parent's)
// gets bytes of HLT near its start, or (Shrink) is cut to 1 KB. Nothing on
// the host or without an XMS driver.
void HarmExtendedMemory(bool shrink);

// DOS: allocates all free conventional memory, so that a resident end keeps
// it, and has a resident end keep all of the stand-in's own block. Nothing on the host.
void HogMemory();

// DOS: the segment of the parent's PSP (PSP:16h); 0 on the host.
uint16_t ParentSegment();

// DOS: a resident end keeps the stand-in's whole block and leaves a hook on
// INT 21h behind (standin_interrupts_dos.S): once the parent has put INT 24h
// elsewhere, its next DOS call meets a Ctrl-Break and a critical error first. Nothing on the host.
void InterruptParent();
