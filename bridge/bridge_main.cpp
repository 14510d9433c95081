// quorvix: started by CrossPoint's Fido mailer in place of its Zmodem driver.
#include "bridge.h"

void ProgramMain() {
    StartUp(Bridge);   // also translates the options and the transfer list
    RunProtocol(Bridge);
    FinishRun(Bridge); // exits itself unless the exit code is 0
}
