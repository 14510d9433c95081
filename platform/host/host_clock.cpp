// Date, time and memory as DOS reports them, from the host's local time.
#include <time.h>

#include "host_internal.h"
#include "platform.h"

namespace {
struct timespec Now(struct tm& local) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    localtime_r(&now.tv_sec, &local);
    return now;
}
} // namespace

void GetDate(DosDate& date) {
    struct tm local;
    Now(local);
    date.year = static_cast<uint16_t>(local.tm_year + 1900);
    date.month = static_cast<uint8_t>(local.tm_mon + 1);
    date.day = static_cast<uint8_t>(local.tm_mday);
    date.weekday = static_cast<uint8_t>(local.tm_wday);
}

void GetTime(DosTime& time) {
    struct tm local;
    struct timespec now = Now(local);
    time.hour = static_cast<uint8_t>(local.tm_hour);
    time.minute = static_cast<uint8_t>(local.tm_min);
    // A leap second shows as 59, which DOS can represent.
    time.second = static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    time.hundredths = static_cast<uint8_t>(now.tv_nsec / 10000000);
}

uint16_t DosLargestFreeBlock() { return 0; }
