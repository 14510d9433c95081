// Which received names are mail, in one table: the placement takes them out
// of HYDTEMP kind by kind, in the table's order, into the mail inbound
// directory, and zmtemp.log names them there; every other name is a file.
#include "bridge.h"

// A mail name's extension, matched as DOS matches the extension of a mask:
// "?" stands for any character or for none, a letter for itself in either
// case. A weekday's bundles (.MO0 ... .SUZ, and a bare .MO), then packets.
const char MailExtensions[MailKinds][4] = {"MO?", "TU?", "WE?", "TH?", "FR?", "SA?", "SU?", "PKT"};

uint8_t MailKindOf(TextView name) {
    // The extension follows the first "."; a name without one is no mail.
    uint8_t dot = Pos(".", name);
    unsigned length = dot == 0 ? 4 : name.length - dot;
    const char* extension = name.chars + dot;
    uint8_t kind = 0;
    for (; length <= 3 && kind < MailKinds; ++kind) {
        const char* mask = MailExtensions[kind];
        unsigned i = 0;
        while (i < 3 && (mask[i] == '?' || (i < length && UpCase(extension[i]) == mask[i]))) ++i;
        if (i == 3) return kind;
    }
    return MailKinds;
}

bool IsMailName(TextView name) {
    return MailKindOf(name) < MailKinds;
}
