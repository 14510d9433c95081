/* The handlers a misbehaving stand-in leaves on INT 1Ch and INT 21h
 * ("vectors", standin_misbehave.h): they pass everything on to the handlers
 * that were there before, and work as long as the memory they lie in, which
 * DOS frees at the stand-in's end, stays as it was.
 */
    .code16
    .section .note.GNU-stack, "", @progbits

    .section .text.StandinLeftVectors, "ax", @progbits
    .globl StandinLeftTick, StandinLeftDos, StandinOldTick, StandinOldDos
StandinLeftTick:
    ljmpw *%cs:StandinOldTick
StandinLeftDos:
    ljmpw *%cs:StandinOldDos

    .balign 2
StandinOldTick: .word 0, 0
StandinOldDos:  .word 0, 0
