// Loaded into DOSBox by the tests (LD_PRELOAD): DOSBox 0.74 shows its logo
// for 0.6 s at every start, a busy loop that keeps a core at full load and
// costs more than most test runs themselves. The logo is drawn on a
// 640x400 32-bit surface, the first such surface DOSBox asks SDL for; when
// that surface cannot be made DOSBox skips the logo and starts as before.
// Nothing else DOSBox asks of SDL changes, and what DOS runs sees is the same.
#include <dlfcn.h>

#include <cstdint>

extern "C" {

using CreateSurface = void* (*)(std::uint32_t, int, int, int, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t);

__attribute__((visibility("default"))) void* SDL_CreateRGBSurface(std::uint32_t flags, int width, int height,
                                                                  int depth, std::uint32_t red,
                                                                  std::uint32_t green, std::uint32_t blue,
                                                                  std::uint32_t alpha) {
    static bool logoRefused = false;
    if (!logoRefused && width == 640 && height == 400 && depth == 32) {
        logoRefused = true;
        return nullptr;
    }
    static auto real = reinterpret_cast<CreateSurface>(dlsym(RTLD_NEXT, "SDL_CreateRGBSurface"));
    return real != nullptr ? real(flags, width, height, depth, red, green, blue, alpha) : nullptr;
}
}
