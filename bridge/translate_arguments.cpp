// The mailer calls us with its Zmodem driver's options; they become the first
// part of HydraCom's command tail, and tell us the batch and the list name.
#include "bridge.h"

#include "platform.h"

// The standard base I/O addresses of COM1 to COM4, as the mailer may name a
// port by its address instead of its number.
static const BoundedString<3> PortTable[4] = {"3F8", "2F8", "3E8", "2E8"};

Text255 PickToken(TextView s, int from) {
    if (from < 1) from = 1;
    int end = from;
    while (end <= s.length && s.chars[end - 1] != ' ' && s.chars[end - 1] != ',') ++end;
    return Copy(s, from, end - from);
}

// "-c1" to "-c4", or "-c3F8" and its kin; anything else is COM2, the port the
// mailer means when it gives none we know.
STARTUP_ONLY static uint16_t PortNumber(TextArg value) {
    for (uint16_t port = 1; port <= 4; ++port) {
        if (value.length <= 1 ? value == WordToText(port) : value == PortTable[port - 1]) {
            return port;
        }
    }
    return 2;
}

// ProtocolArgs + Word + Value becomes ProtocolArgs, cut to the 128 of a command tail.
STARTUP_ONLY static void AppendOption(BridgeRecord& bridge, const char* word, TextArg value) {
    bridge.ProtocolArgs = bridge.ProtocolArgs + word + value;
}

// "-c2" or "-c3F8,4": the port for the tail; the IRQ after the comma is
// noted for StartBatch.
__attribute__((noinline)) STARTUP_ONLY static void TranslatePort(BridgeRecord& bridge, TextView argument) {
    Text255 value = PickToken(argument, 3);
    bridge.MailerPort = PortNumber(value);
    AppendOption(bridge, " por ", WordToText(bridge.MailerPort));
    bridge.MailerIrq = PickToken(argument, value.length + 4);
}

void TranslateArguments(BridgeRecord& bridge) {
    bridge.ProtocolArgs = "res " RESULT_LOG_NAME " han hard";
    bool ignoresCts = false;
    uint16_t count = ArgumentCount();
    for (uint16_t index = 1; index <= count; ++index) {
        char text[80];
        ArgumentAt(index, text, sizeof text);
        BoundedString<79> argument(text);
        // Only the leading characters decide, and they are compared as given;
        // -d and -h are whole words.
        char first = argument.At(1);
        char second = argument.At(2);
        bool flag = argument.length == 2;
        if (first == '-') {
            if (second == 'c') {
                TranslatePort(bridge, argument);
            } else if (second == 'k') {
                AppendOption(bridge, " lin ", PickToken(argument, 3));
            } else if (second == 'b') {
                AppendOption(bridge, " spe ", PickToken(argument, 3));
            } else if (second == 't' && argument.At(3) == 'l') {
                AppendOption(bridge, " fif ", PickToken(argument, 4));
            } else if (second == 'd' && flag) {
                // Carrier detect ignored (a null-modem cable, a modem without DCD).
                AppendOption(bridge, " noc", TextView());
            } else if (second == 'h' && flag) {
                ignoresCts = true; // the line gives no CTS
            }
        } else if (first == 'r') {
            bridge.FirstBatch = false;
        } else if (first == 's') {
            bridge.FirstBatch = true;
        } else if (first == '@') {
            bridge.ListName = PickToken(argument, 2);
            bridge.ListGiven = true;
        }
    }
    // "-h" may come anywhere: "han hard" in front becomes "han non" last.
    if (ignoresCts) {
        char* handshake = bridge.ProtocolArgs.chars + sizeof("res " RESULT_LOG_NAME " han ") - 1;
        handshake[0] = 'n';
        handshake[1] = 'o';
        handshake[2] = 'n';
        Delete(bridge.ProtocolArgs.Span(), sizeof("res " RESULT_LOG_NAME " han non"), 1);
    }
}
