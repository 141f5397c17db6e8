// Preloaded into DOSBox 0.74 by the test runner (LD_PRELOAD). At start-up
// DOSBox shows its splash screen for 600 ms, spinning on SDL_GetTicks: most
// of the processor time of a short headless run. Once the splash's 640x400
// surface exists, the clock is moved on one second between the splash
// loop's first two readings, which ends the loop; DOSBox only ever uses
// differences of the clock, and they stay as they were from then on.
#include <dlfcn.h>
#include <stdint.h>

struct SDL_Surface;

namespace {

enum class Splash { not_yet, made, started, over };
Splash splash = Splash::not_yet;
uint32_t offset_ms = 0;

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" SDL_Surface* SDL_CreateRGBSurface(uint32_t flags, int width, int height, int depth, uint32_t red,
                                             uint32_t green, uint32_t blue, uint32_t alpha)
{
    using Create = SDL_Surface* (*)(uint32_t, int, int, int, uint32_t, uint32_t, uint32_t, uint32_t);
    static const Create create = next<Create>("SDL_CreateRGBSurface");
    if (splash == Splash::not_yet && width == 640 && height == 400 && depth == 32)
        splash = Splash::made;
    return create(flags, width, height, depth, red, green, blue, alpha);
}

extern "C" uint32_t SDL_GetTicks()
{
    using Ticks = uint32_t (*)();
    static const Ticks ticks = next<Ticks>("SDL_GetTicks");
    if (splash == Splash::made) {
        splash = Splash::started;
    } else if (splash == Splash::started) {
        splash = Splash::over;
        offset_ms = 1000;
    }
    return ticks() + offset_ms;
}
