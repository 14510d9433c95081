// quorvix: started by CrossPoint's Fido mailer in place of its Zmodem driver,
// twice per mail session. One run is one batch, stage by stage.
#include "bridge.h"


// HydraCom gets the memory of our start-up code: all of it runs before RunProtocol.
RELEASES_STARTUP_CODE;

void ProgramMain() {
    StartUp(Bridge);                                   // banner and exit, or screen, paths, log
    TranslateArguments(Bridge);                        // the mailer's options, batch, list name
    ConvertTransferList(Bridge);                       // quorvix.par, or the inbound directories
    StartBatch(Bridge);                                // the command tail completed
    if (!Bridge.FirstBatch) CheckInboundDirectories(Bridge); // before anything moves
    OfferHeldFiles(Bridge);                            // batch #2: held files appended to quorvix.par
    RunProtocol(Bridge);                               // HydraCom, its status
    if (!Bridge.FirstBatch) HoldUnsentFiles(Bridge);   // what HydraCom did not confirm into QVX~HOLD
    if (!Bridge.FirstBatch) PlaceInboundFiles(Bridge); // HYDTEMP into the inbound directories
    ConvertResultLog(Bridge);                          // zmtemp.log (where each file is), xptemp.log
    if (!Bridge.FirstBatch) EndPlacement(Bridge);      // a file that could not be placed ends the run
    FinishRun(Bridge);                                 // exit code, screen, end of the log
}
