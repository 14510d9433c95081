// HydraCom's settings file and the mailer's program on arbitrary bytes: the
// readers never crash, and each value noted comes with what set it.
#include "bridge/bridge.h"
#include "bridge/hydracom_config.h"
#include "common/io_error.h"
#include "common/mailer_driver.h"
#include "fuzz_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTreeStart();
    FuzzWriteFile("HYDRACOM.CFG", data, size);
    ProtocolPath = "hydracom.exe";
    HydraComConfig config;
    ReadHydraComConfig(config);
    if (!config.Found || IoResult() != 0) abort();
    if (config.SetsPort && config.Port.Empty()) abort();
    if (config.SetsSpeed && config.Speed.Empty()) abort();
    if (config.SetsHandshake && config.Handshake.Empty()) abort();
    if (config.SetsIrq || config.SetsAddress) abort();
    FuzzWriteFile("XP-FM.EXE", data, size);
    if (MailerDriverOf("XP-FM.EXE") == MailerDriver::Missing || IoResult() != 0) abort();
    return 0;
}
