// The configuration reader on arbitrary files: never crashes, and its result
// is "\", empty, or a path ending in "\".
#include "common/common.h"
#include "fuzz_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    FuzzWriteFile("XPOINT.CFG", data, size);
    Text255 value = ReadConfigValue("LOGDIR", "xpoint.cfg");
    if (value.length > 0 && value.chars[value.length - 1] != '\\') abort();
    return 0;
}
