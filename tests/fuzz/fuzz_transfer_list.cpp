// The mailer's transfer list through both batches: never crashes, every
// quorvix.par line is a path with a directory, no comment or option line
// gets into it, and the names stay within their capacities.
#include "bridge/bridge.h"
#include "fuzz_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    LogFileName = "";
    FuzzWriteFile("LIST.TXT", data, size);
    BridgeRecord bridge = {};
    bridge.ListName = "LIST.TXT";
    bridge.FirstBatch = true;
    ConvertTransferList(bridge);
    std::string par = FuzzReadFile("quorvix.par");
    size_t start = 0;
    while (start < par.size()) {
        size_t end = par.find("\r\n", start);
        if (end == std::string::npos) abort();
        std::string line = par.substr(start, end - start);
        if (!line.empty() && (line[0] == ';' || line[0] == '-')) abort();
        // Names without a directory were expanded to full paths.
        if (line.find('\\') == std::string::npos) abort();
        start = end + 2;
    }
    if (bridge.RequestName.length > 12) abort();

    BridgeRecord second = {};
    second.ListName = "LIST.TXT";
    ConvertTransferList(second);
    if (second.MailInbound.length > 79 || second.FileInbound.length > 79) abort();
    return 0;
}
