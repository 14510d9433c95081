// The part of the stand-in's misbehaviour that each form does its own way.
#pragma once

#include "common/common.h"

// DOS: changes the current directory (and drive) to Path. Host: nothing.
void ChangeDirectory(TextView path);
// DOS: points INT 21h and INT 1Ch at handlers of ours that pass every call
// on, and leaves them so. Host: nothing.
void LeaveVectorsBehind();
