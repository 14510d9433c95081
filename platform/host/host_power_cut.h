// A power loss on demand, for the tests of what a program leaves when it is
// cut off: with DOSPOWERCUT=N the program ends at once, without a word and
// without closing anything, right after its Nth change to a disk (a create,
// a write, a rename, a delete, a directory made or removed, attributes set).
// Unset, nothing happens.
#pragma once

// The exit status of a run cut off this way.
inline constexpr int PowerCutExitCode = 113;

// Called by the file services after every change they made.
void AfterDiskChange();
