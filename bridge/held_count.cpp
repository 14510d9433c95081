// The hold as the next batch #2 will find it (held_offer.cpp offers a held
// file while its count in QVX~HOLD.LST is below HoldOffers, and sets it
// aside once the count has got there).
#include "held_count.h"

#include "bridge.h"
#include "platform.h"

uint16_t OfferCount(TextView name) {
    TextFile index;
    Text255 line;
    uint16_t offers = 0;
    TextReset(index, HOLD_INDEX_NAME);
    while (!TextEof(index)) {
        TextReadLine(index, line.Span());
        uint8_t blank = Pos(" ", line);
        if (blank > 0 && SameText(Copy(line, 1, blank - 1), name)) {
            offers = static_cast<uint16_t>(TextToLong(Copy(line, blank + 1, 255)));
        }
    }
    if (index.isOpen) TextClose(index);
    IoResult();
    return offers;
}

void CountHeldFiles(HeldFiles& held) {
    held = HeldFiles{};
    uint16_t pending = IoResult();
    DosFindData found;
    for (uint16_t error = DosFindFirst(HOLD_DIR "\\*.*", 0, found); error == 0; error = DosFindNext(found)) {
        if (OfferCount(TextView(found.name)) >= HoldOffers) {
            ++held.DueAside;
        } else {
            ++held.Waiting;
        }
    }
    for (uint16_t error = DosFindFirst(HOLD_ASIDE_DIR "\\*.*", 0, found); error == 0; error = DosFindNext(found)) {
        ++held.Aside;
    }
    NoteIoError(pending);
}

Text255 CountOf(uint16_t count, TextView noun) {
    Text255 text = WordToText(count);
    Add(text, " ");
    Add(text, noun);
    if (count != 1) Add(text, "s");
    return text;
}

void LogHeldForEmptyPoll() {
    HeldFiles held;
    CountHeldFiles(held);
    if (held.Waiting == 0) return;
    Text255 message = TextView("Batch #2 will still send what waits in " HOLD_DIR "\\: ");
    Add(message, CountOf(held.Waiting, "held file"));
    LogLine(message);
}
