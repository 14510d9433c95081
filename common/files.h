// Path and file-system helpers.
#pragma once

#include "bounded_string.h"
#include "../platform/sections.h"

// True when Path, as passed, names an existing plain file: its attributes can
// be read, neither the directory nor the volume-label bit is set, and it is
// no character device. Never fails; an empty Path is absent.
bool FileExists(TextView path);
template <unsigned N>
__attribute__((always_inline)) inline bool FileExists(const BoundedString<N>&& path) { return FileExists(path.View()); }
// True when Path names an existing entry of any kind (file or directory).
bool EntryExists(TextView path);
template <unsigned N>
__attribute__((always_inline)) inline bool EntryExists(const BoundedString<N>&& path) { return EntryExists(path.View()); }
// The program-file search: Name as passed, then Name in each directory of the
// ";"-separated DirList; the first candidate that passes FileExists, as tried;
// empty when none does.
STARTUP_ONLY BoundedString<79> SearchFile(TextArg name, TextArg dirList);
// Full upper-case path: drive, current directory for a relative Name, "." and
// ".." resolved.
STARTUP_ONLY BoundedString<79> ExpandPath(TextArg name);
// The directory of the running program, ending in exactly one "\".
STARTUP_ONLY Text255 OwnDirectory();
// HydraCom as the bridge finds it when it runs in CrossPoint's directory
// CrossPointDir (ending in "\"; empty: the current directory):
// CrossPointDir + "hydracom.exe" when that file exists, otherwise
// "hydracom.exe" in the directory QUORVIX names (just "hydracom.exe" when it
// is not set). Not tested for existence.
STARTUP_ONLY BoundedString<79> HydraComPath(TextArg crossPointDir);
// The directory QUORVIX names, as seen from CrossPointDir; empty when unset.
STARTUP_ONLY Text255 HydraComDirectoryOf(TextArg crossPointDir);
// Value of an environment variable (upper-case Name), empty when unset.
STARTUP_ONLY Text255 EnvironmentValue(const char* name);

// File-system operations that record a failure in the I/O error latch.
void RenameFile(TextView from, TextView to);
template <unsigned N>
__attribute__((always_inline)) inline void RenameFile(const BoundedString<N>&& from, TextView to) { RenameFile(from.View(), to); }
template <unsigned N>
__attribute__((always_inline)) inline void RenameFile(TextView from, const BoundedString<N>&& to) { RenameFile(from, to.View()); }
template <unsigned N, unsigned M>
__attribute__((always_inline)) inline void RenameFile(const BoundedString<N>&& from, const BoundedString<M>&& to) {
    RenameFile(from.View(), to.View());
}
void DeleteFile(TextView path);
template <unsigned N>
__attribute__((always_inline)) inline void DeleteFile(const BoundedString<N>&& path) { DeleteFile(path.View()); }
void MakeDirectory(TextView path);
template <unsigned N>
__attribute__((always_inline)) inline void MakeDirectory(const BoundedString<N>&& path) { MakeDirectory(path.View()); }
void RemoveDirectory(TextView path);
template <unsigned N>
__attribute__((always_inline)) inline void RemoveDirectory(const BoundedString<N>&& path) { RemoveDirectory(path.View()); }
