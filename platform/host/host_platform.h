// Host-only entry points of the host backend (not part of the DOS services).
//
// The environment that shapes the DOS view of the host:
//   DOSDRIVE_C   the host directory of drive C: (the host root "/" when unset)
//   DOSDRIVE_<L> the host directory of drive L: (unmapped when unset)
//   DOSVERSION   "M.NN" to report another DOS version than 5.0 ("2.11": no
//                program path, as on DOS 2)
//   DOSSCREEN    a host file holding the 4000-byte text screen: loaded at
//                start when it exists (the cursor then starts on the first
//                row below the last one that is not blank), written back at
//                ExitProgram
#pragma once

// Sets up the DOS view of the host: drive mapping from DOSDRIVE_C and
// DOSDRIVE_<L>, the current drive and directory from the working directory,
// the arguments, and the initial screen. Refuses, with a message and exit
// code 3, a working directory outside every mapped drive. Tests call it again
// after they change the environment or the working directory.
void HostPlatformStart(int argc, char** argv);

// Converts a DOS path to the host path it names (existing components found
// case-insensitively, an exact match first). Returns 0 or a DOS error number
// (3 for a drive that is not mapped). Out receives at most Capacity - 1 bytes.
unsigned short HostPathFromDos(const char* dosPath, char* out, unsigned capacity);
