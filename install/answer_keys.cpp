// The keys the installer's questions take, in either case and in German
// (Ja) too.
#include "install.h"

char UpcaseGerman(char c) {
    switch (static_cast<uint8_t>(c)) {
    case 0x81: return static_cast<char>(0x9A); // u umlaut
    case 0x84: return static_cast<char>(0x8E); // a umlaut
    case 0x94: return static_cast<char>(0x99); // o umlaut
    default: return UpCase(c);
    }
}

bool IsAcceptedKey(char key) {
    return key == 0x1B || key == 'J' || key == 'N' || key == 'Y';
}

bool IsYesKey(char key) {
    return key == 'J' || key == 'Y';
}
