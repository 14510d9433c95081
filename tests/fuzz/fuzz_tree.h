// Shared set-up of the fuzz targets: a temporary directory as drive C: and the
// working directory, and the console's copy on standard output silenced.
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/host/host_platform.h"

// Gives the fuzz targets a scratch drive and raw file access in it. The static flag limits set-up
// to once per process, so later inputs find the files earlier ones left. The directory must be
// current and named in DOSDRIVE_C before HostPlatformStart, which otherwise may end the process.
inline void FuzzTreeStart() {
    static bool started = false;
    if (started) return;
    started = true;
    char pattern[] = "/tmp/quorvix-fuzz-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (root == nullptr || chdir(root) != 0) abort();
    setenv("DOSDRIVE_C", root, 1);
    static char name[] = "fuzz";
    char* argv[] = {name, nullptr};
    HostPlatformStart(1, argv);
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
}

inline void FuzzWriteFile(const char* name, const uint8_t* data, size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    // A short write aborts too, so a target never runs on part of its input.
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
    close(fd);
}

inline std::string FuzzReadFile(const char* name) {
    std::string bytes;
    int fd = open(name, O_RDONLY);
    // A missing file reads as empty.
    if (fd < 0) return bytes;
    char block[4096];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<size_t>(got));
    close(fd);
    return bytes;
}
