// Sections of a program's memory that it gives back: code that runs only
// while a program starts.
#pragma once

// The bridge gives its start-up code back to DOS before it starts HydraCom.
// The DOS link places every function marked STARTUP_ONLY behind the stack, at
// the end of the program's memory block; a program that says
// RELEASES_STARTUP_CODE has its block cut back to the top of the stack before
// it starts another program, and what lay behind it belongs to the child from
// then on.
//
// So in such a program nothing marked STARTUP_ONLY may run once it has
// started a program: only ProgramMain may call it (before that start), and
// the DOS build refuses any other reference to it, naming the caller and the
// function (cmake/check_dos_program.py). Code of ours that other programs
// share is marked as well; for a program that does not release its start-up
// code the mark changes nothing. On the host, neither does.
//
// The mark goes on the declaration that callers see (the header); the
// definition takes the section from it and repeats nothing (a second mark
// would name another section). A function without a separate declaration
// carries the mark on its definition.

#define STARTUP_TEXT(number) #number
#define STARTUP_SECTION(number) ".text.startup.n" STARTUP_TEXT(number)
// A section of its own per function (numbered in the translation unit), so
// that the link can still drop the ones a program does not use.
#define STARTUP_ONLY __attribute__((section(STARTUP_SECTION(__COUNTER__))))

// Data that only start-up code (and code read in on demand) reads or
// writes lies with the start-up code and is given back with it; the mark
// goes on its definition. A program that keeps its start-up code, and the
// host, keep it as any other data.
#define STARTUP_DATA __attribute__((section(".data.startup.n" STARTUP_TEXT(__COUNTER__))))

// Code that DOS does not even load with the program: what runs only when a
// user asks for it (the setup check), which would not fit in the segment as
// start-up code. The DOS link places it at the bottom of the stack, which
// holds nothing that deep before a program has started another, and stores
// it in the executable behind the load image; LoadOnDemandCode reads it into
// place. Only start-up code may call it, and only after that load. On the
// host the mark changes nothing.
#define ON_DEMAND_SECTION(number) ".text.ondemand.n" STARTUP_TEXT(number)
// Never inlined into a caller elsewhere, which would take it along.
#define ON_DEMAND __attribute__((section(ON_DEMAND_SECTION(__COUNTER__)), noinline))

// At file scope in the file that defines ProgramMain.
#define RELEASES_STARTUP_CODE asm(".globl __release_startup\n\t.set __release_startup, 1")
