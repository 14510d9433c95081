/* The handlers a misbehaving stand-in leaves on INT 1Ch, INT 21h and INT 60h
 * (a vector nobody calls while its parent comes back; "vectors",
 * standin_misbehave.h): they pass everything on to the handlers that were
 * there before, and work as long as the memory they lie in, which
 * DOS frees at the stand-in's end, stays as it was.
 */
    .code16
    .section .note.GNU-stack, "", @progbits

    .section .text.StandinLeftVectors, "ax", @progbits
    .globl StandinLeftTick, StandinLeftDos, StandinLeftUser
    .globl StandinOldTick, StandinOldDos, StandinOldUser
StandinLeftTick:
    ljmpw *%cs:StandinOldTick
StandinLeftDos:
    ljmpw *%cs:StandinOldDos
StandinLeftUser:
    ljmpw *%cs:StandinOldUser

    .balign 2
StandinOldTick: .word 0, 0
StandinOldDos:  .word 0, 0
StandinOldUser: .word 0, 0
