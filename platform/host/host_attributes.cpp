// DOS attributes of host entries.
#include <sys/stat.h>

#include "host_internal.h"
#include "platform.h"

// Turns host mode bits into DOS attributes; only the owner's write bit decides read-only, whatever
// group and others may do.
bool IsReadOnlyMode(unsigned mode) { return (mode & S_IWUSR) == 0; }

uint8_t DosAttributesFromMode(unsigned mode) {
    uint8_t attributes = S_ISDIR(mode) ? AttrDirectory : AttrArchive;
    if (IsReadOnlyMode(mode)) attributes |= AttrReadOnly;
    return attributes;
}
