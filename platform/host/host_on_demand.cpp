// The host loads a program whole: its on-demand code is in place.
#include "platform.h"

bool LoadOnDemandCode() { return true; }

void DropOnDemandCode() {}
