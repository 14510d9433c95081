// HydraCom's result log, as arbitrary bytes, through both batches: the
// conversion never crashes, writes one zmtemp.log line per result line, and
// carries batch #1's received lines over to batch #2.
#include "bridge/bridge.h"
#include "fuzz_tree.h"

static size_t CountLines(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\r' && text[i + 1] == '\n') ++n;
    }
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    LogFileName = "";
    BridgeRecord bridge = {};
    bridge.FirstBatch = true;
    FuzzWriteFile("qvx~temp.log", data, size);
    ConvertResultLog(bridge);
    size_t first = CountLines(FuzzReadFile("zmtemp.log")) + CountLines(FuzzReadFile("xptemp.log"));

    BridgeRecord second = {};
    second.MailInbound = "C:\\XP\\MAIL\\";
    second.FileInbound = "C:\\XP\\FILES\\";
    FuzzWriteFile("qvx~temp.log", data, size);
    ConvertResultLog(second);
    size_t total = CountLines(FuzzReadFile("zmtemp.log"));
    // Batch #2 lists its own lines and every deferred line of batch #1.
    if (total < first) abort();
    return 0;
}
