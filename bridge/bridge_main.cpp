// quorvix: started by CrossPoint's Fido mailer in place of its Zmodem driver,
// twice per mail session. One run is one batch, stage by stage.
#include "bridge.h"


// HydraCom gets the memory of our start-up code: all of it runs before RunProtocol.
RELEASES_STARTUP_CODE;

void ProgramMain() {
    StartUp(Bridge);                                   // banner and exit, or screen, paths, log
    TranslateArguments(Bridge);                        // the mailer's options, batch, list name
    StartZmodemLog(Bridge);                            // batch #2: batch #1's zmtemp.log goes at once
    SettleInterruptedHold(Bridge);                     // a hold an earlier batch #2 left unsettled
    DiscardStaleResultLog();                           // HydraCom's result log is this run's alone
    ConvertTransferList(Bridge);                       // quorvix.par, or the inbound directories
    OfferHeldFiles(Bridge);                            // batch #2: held files appended to quorvix.par
    SecureOutgoingFiles(Bridge);                       // batch #2: the mailer's files copied into the hold
    StartBatch(Bridge);                                // the command tail completed
    if (!Bridge.FirstBatch) CheckInboundDirectories(Bridge); // before anything moves
    StartProtocol(Bridge);                             // HydraCom there, its command line logged
    RunProtocol(Bridge);                               // HydraCom, its status
    if (!Bridge.FirstBatch) HoldUnsentFiles(Bridge);   // the copies of what HydraCom confirmed go
    if (!Bridge.FirstBatch) PlaceInboundFiles(Bridge); // HYDTEMP into the inbound directories
    ConvertResultLog(Bridge);                          // zmtemp.log (where each file is), xptemp.log
    if (!Bridge.FirstBatch) EndPlacement(Bridge);      // a file that could not be placed ends the run
    FinishRun(Bridge);                                 // exit code, screen, end of the log
}
