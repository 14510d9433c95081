// The run's one BridgeRecord and the bridge's global settings: every stage
// reads them, so they live below all stages.
#include "bridge.h"

BridgeRecord Bridge;

BoundedString<79> ProtocolPath = "hydracom.exe";
// Read only before HydraCom starts: by the start-up and the setup check.
STARTUP_DATA BoundedString<160> ProtocolSearch;
BoundedString<79> HomeDir = "\\";
BoundedString<79> LogDir = "\\";
const BoundedString<1> BatchLabel[2] = {"2", "1"};
