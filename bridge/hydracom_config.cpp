// HYDRACOM.CFG as HydraCom 1.00 reads it: each line is cut at ";", split at
// blanks, tabs and Ctrl-Z, and its first word is taken as one keyword of the
// command line with its values, known by its first three letters in any
// case. The rest of a line is not read; an unknown keyword changes nothing;
// a later line wins over an earlier one.
#include "hydracom_config.h"

#include "bridge.h"

namespace {

constexpr unsigned MaxWords = 6; // "modem" and its five values

struct LineWords {
    TextView word[MaxWords];
    unsigned count;
};

STARTUP_ONLY bool Separates(char c) {
    return c == ' ' || c == '\t' || c == '\x1a';
}

STARTUP_ONLY void SplitLine(TextView line, LineWords& words) {
    words.count = 0;
    unsigned i = 0;
    while (i < line.length && line.chars[i] != ';' && words.count < MaxWords) {
        if (Separates(line.chars[i])) {
            ++i;
            continue;
        }
        unsigned start = i;
        while (i < line.length && line.chars[i] != ';' && !Separates(line.chars[i])) ++i;
        words.word[words.count++] = TextView(line.chars + start, static_cast<uint8_t>(i - start));
    }
}

// Keyword matches Abbreviation (upper case) in its first Letters characters.
STARTUP_ONLY bool Starts(TextView keyword, const char* abbreviation, unsigned letters) {
    if (keyword.length < letters) return false;
    for (unsigned i = 0; i < letters; ++i) {
        if (UpCase(keyword.chars[i]) != abbreviation[i]) return false;
    }
    return true;
}

STARTUP_ONLY bool NamesHandshake(TextView value) {
    return Starts(value, "SOF", 3) || Starts(value, "HAR", 3) || Starts(value, "BOT", 3) ||
           Starts(value, "NON", 3);
}

STARTUP_ONLY void TakeLine(HydraComConfig& config, const LineWords& words) {
    if (words.count == 0) return;
    TextView keyword = words.word[0];
    bool valued = words.count >= 2;
    if (Starts(keyword, "-P", 2)) { // -P<n>, counted from 0
        config.SetsPort = true;
        config.Port = keyword;
    } else if (Starts(keyword, "-B", 2)) { // -B<speed>
        config.SetsSpeed = true;
        config.Speed = keyword;
    } else if (Starts(keyword, "POR", 3) && valued) {
        config.SetsPort = true;
        config.Port = words.word[1];
    } else if ((Starts(keyword, "SPE", 3) || Starts(keyword, "BAU", 3)) && valued) {
        config.SetsSpeed = true;
        config.Speed = words.word[1];
    } else if (Starts(keyword, "MOD", 3) && words.count >= 6) {
        // modem PORT SPEED FLOW DCDMASK LINE, all in hexadecimal
        config.SetsPort = config.SetsSpeed = config.SetsHandshake = true;
        config.Port = words.word[1];
        config.Speed = words.word[2];
        config.Handshake = words.word[3];
    } else if (Starts(keyword, "HAN", 3) && valued) {
        if (NamesHandshake(words.word[1])) {
            config.SetsHandshake = true;
            config.Handshake = words.word[1];
        }
    } else if (Starts(keyword, "NOC", 3)) {
        config.SetsNoCarrier = true;
    } else if (Starts(keyword, "NOI", 3)) {
        config.SetsFossil = true;
    }
}

} // namespace

void ReadHydraComConfig(HydraComConfig& config) {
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
