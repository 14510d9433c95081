// A child process cannot change its parent's directory or interrupt vectors.
#include "standin_misbehave_platform.h"

void ChangeDirectory(TextView) {}

void LeaveVectorsBehind() {}
