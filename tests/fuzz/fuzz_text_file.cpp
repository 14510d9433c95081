// The text-file reader: lines end at CR (an LF after it is dropped), the file
// at its end or at the first Ctrl-Z, and a line beyond the capacity is cut.
// Checked against a plain model of the same rules.
#include <vector>

#include "common/common.h"
#include "fuzz_tree.h"

static std::vector<std::string> Model(const uint8_t* data, size_t size, unsigned capacity) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < size && data[i] != 0x1A) {
        std::string line;
        while (i < size && data[i] != 0x1A && data[i] != '\r') {
            if (line.size() < capacity) line += static_cast<char>(data[i]);
            ++i;
        }
        if (i < size && data[i] == '\r') {
            ++i;
            if (i < size && data[i] == '\n') ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    if (size == 0) return 0;
    unsigned capacity = 1 + data[0] % 255;
    FuzzWriteFile("T.TXT", data + 1, size - 1);
    TextFile file;
    TextReset(file, "T.TXT");
    if (IoResult() != 0) abort();
    Text255 line;
    TextSpan span = line.Span();
    span.capacity = static_cast<uint8_t>(capacity);
    std::vector<std::string> lines;
    while (!TextEof(file)) {
        TextReadLine(file, span);
        lines.emplace_back(line.chars, line.length);
    }
    TextClose(file);
    if (IoResult() != 0) abort();
    if (lines != Model(data + 1, size - 1, capacity)) abort();
    return 0;
}
