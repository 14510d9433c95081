// quorvix: started by CrossPoint's Fido mailer in place of its Zmodem driver.
#include "bridge.h"

#include "../common/resident.h"

// HydraCom gets the memory of our start-up code: all of it runs in StartUp.
RELEASES_STARTUP_CODE;

void ProgramMain() {
    StartUp(Bridge);   // also translates the options and the transfer list
    RunProtocol(Bridge);
    FinishRun(Bridge); // exits itself unless the exit code is 0
}
