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
    bridge.ListGiven = true;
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
    // Every request keeps at most a DOS name's 12 characters.
    std::string requests(bridge.RequestNames.chars, bridge.RequestNames.length);
    for (size_t at = 0, blank; at < requests.size(); at = blank + 1) {
        blank = requests.find(' ', at);
        if (blank == std::string::npos) blank = requests.size();
        if (blank - at > 12) abort();
    }

    BridgeRecord second = {};
    second.ListName = "LIST.TXT";
    second.ListGiven = true;
    ConvertTransferList(second);
    if (second.MailInbound.length > 79 || second.FileInbound.length > 79) abort();
    return 0;
}
