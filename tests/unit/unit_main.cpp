// The unit tests start the host backend as a host program would.
#include <gtest/gtest.h>

#include "platform/host/host_platform.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    HostPlatformStart(1, argv);
    return RUN_ALL_TESTS();
}
