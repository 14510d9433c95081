// The mailer's arguments, split at NUL bytes of the input: the command tail
// starts as HydraCom needs it.
#include <vector>

#include "bridge/bridge.h"
#include "fuzz_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    std::vector<std::string> words(1, "quorvix");
    std::string word;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    HostPlatformStart(static_cast<int>(words.size()), argv.data());
    BridgeRecord bridge = {};
    TranslateArguments(bridge);
    // "-h" (the mailer ignores CTS) makes the handshake "non".
    TextView hard = "res qvx~temp.log han hard";
    TextView none = "res qvx~temp.log han non";
    if (!(Copy(bridge.ProtocolArgs, 1, hard.length) == hard) && !(Copy(bridge.ProtocolArgs, 1, none.length) == none))
        abort();
    if (bridge.ListName.length > 12) abort();
    return 0;
}
