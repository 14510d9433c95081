// HYDRACOM.CFG as HydraCom 1.00 reads it: each line is cut at ";", split at
// blanks, tabs and Ctrl-Z, and its first word is taken as one keyword of the
// command line with its values, known by its first three letters in any
// case. The rest of a line is not read; an unknown keyword changes nothing;
// a later line wins over an earlier one.
#include "hydracom_config.h"

#include "bridge.h"
#include "platform.h"

namespace {

constexpr unsigned MaxWords = 6; // "modem" and its five values

// The first words of a line: each a start and a length in it.
struct LineWords {
    uint8_t start[MaxWords];
    uint8_t length[MaxWords];
    unsigned count;
    const char* line;
    TextView Word(unsigned n) const { return TextView(line + start[n], length[n]); }
};

ON_DEMAND bool Separates(char c) {
    return c == ' ' || c == '\t' || c == '\x1a';
}

ON_DEMAND void SplitLine(TextView line, LineWords& words) {
    words.count = 0;
    words.line = line.chars;
    unsigned i = 0;
    while (i < line.length && line.chars[i] != ';' && words.count < MaxWords) {
        if (Separates(line.chars[i])) {
            ++i;
            continue;
        }
        unsigned start = i;
        while (i < line.length && line.chars[i] != ';' && !Separates(line.chars[i])) ++i;
        words.start[words.count] = static_cast<uint8_t>(start);
        words.length[words.count++] = static_cast<uint8_t>(i - start);
    }
}

// Keyword matches Abbreviation (upper case) in its first Letters characters.
ON_DEMAND bool Starts(TextView keyword, const char* abbreviation, unsigned letters) {
    if (keyword.length < letters) return false;
    for (unsigned i = 0; i < letters; ++i) {
        if (UpCase(keyword.chars[i]) != abbreviation[i]) return false;
    }
    return true;
}

ON_DEMAND bool NamesHandshake(TextView value) {
    return Starts(value, "SOF", 3) || Starts(value, "HAR", 3) || Starts(value, "BOT", 3) ||
           Starts(value, "NON", 3);
}

ON_DEMAND void TakeLine(HydraComConfig& config, const LineWords& words) {
    if (words.count == 0) return;
    TextView keyword = words.Word(0);
    bool valued = words.count >= 2;
    if (Starts(keyword, "-P", 2)) { // -P<n>, counted from 0
        config.SetsPort = true;
        AssignText(config.Port.Span(), keyword);
    } else if (Starts(keyword, "-B", 2)) { // -B<speed>
        config.SetsSpeed = true;
        AssignText(config.Speed.Span(), keyword);
    } else if (Starts(keyword, "POR", 3) && valued) {
        config.SetsPort = true;
        AssignText(config.Port.Span(), words.Word(1));
    } else if ((Starts(keyword, "SPE", 3) || Starts(keyword, "BAU", 3)) && valued) {
        config.SetsSpeed = true;
        AssignText(config.Speed.Span(), words.Word(1));
    } else if (Starts(keyword, "MOD", 3) && words.count >= 6) {
        // modem PORT SPEED FLOW DCDMASK LINE, all in hexadecimal
        config.SetsPort = config.SetsSpeed = config.SetsHandshake = true;
        AssignText(config.Port.Span(), words.Word(1));
        AssignText(config.Speed.Span(), words.Word(2));
        AssignText(config.Handshake.Span(), words.Word(3));
    } else if (Starts(keyword, "HAN", 3) && valued) {
        if (NamesHandshake(words.Word(1))) {
            config.SetsHandshake = true;
            AssignText(config.Handshake.Span(), words.Word(1));
        }
    } else if (Starts(keyword, "NOC", 3)) {
        config.SetsNoCarrier = true;
    } else if (Starts(keyword, "NOI", 3)) {
        config.SetsFossil = true;
    }
}

} // namespace

void ReadHydraComConfigLoaded(HydraComConfig& config) {
    config = HydraComConfig{};
    unsigned cut = ProtocolPath.length;
    while (cut > 0 && ProtocolPath.chars[cut - 1] != '\\' && ProtocolPath.chars[cut - 1] != ':') --cut;
    config.Path = TextView(ProtocolPath.chars, static_cast<uint8_t>(cut)) + "hydracom.cfg";
    config.Found = FileExists(config.Path);
    if (!config.Found) return;
    TextFile file;
    TextReset(file, config.Path);
    if (IoResult() != 0) return;
    Text255 line;
    LineWords words;
    while (!TextEof(file)) {
        TextReadLine(file, line.Span());
        if (IoResult() != 0) break;
        // HydraCom's lines end at LF, which our reader leaves in a line.
        unsigned start = 0;
        while (start <= line.length) {
            unsigned end = start;
            while (end < line.length && line.chars[end] != '\n') ++end;
            SplitLine(TextView(line.chars + start, static_cast<uint8_t>(end - start)), words);
            TakeLine(config, words);
            start = end + 1;
        }
    }
    TextClose(file);
    IoResult();
}

// Read in for this call only: start-up code has no room for it.
void ReadHydraComConfig(HydraComConfig& config) {
    __builtin_memset(static_cast<void*>(&config), 0, sizeof config);
    if (!LoadOnDemandCode()) return;
    ReadHydraComConfigLoaded(config);
    DropOnDemandCode();
}
