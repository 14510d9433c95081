// The HydraCom stand-in's scenario commands for a HydraCom that misbehaves
// towards the program that started it, as one aborted halfway or written
// carelessly would:
//   cd PATH       changes the current directory, and the drive when PATH
//                 names one ("D:\IN"); the parent finds itself there
//                 afterwards (DOS only: on the host a child cannot move its
//                 parent, and the command does nothing)
//   attrib FILE N sets FILE's attributes to the hexadecimal N (1 read-only,
//                 2 hidden, ...), the parent's swap file, say
//   vectors       ends with INT 21h, INT 1Ch and INT 60h still pointing into the
//                 stand-in's own memory, which DOS frees at its end, as a
//                 HydraCom aborted before its clean-up leaves them (DOS only)
#pragma once

#include "common/common.h"

// Runs Command (upper case) with its arguments First and Second; false when
// it is none of the above.
bool RunMisbehaviour(TextView command, TextView first, TextView second);
// Just before a normal end: what the commands above left to do at the end.
void MisbehaveAtEnd();
