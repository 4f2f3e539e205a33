/*
 * Resolves every FluidSynth function listed in the header through dlopen and dlsym into one
 * FluidSynthLibrary, once per run. A missing library or any missing listed function turns music
 * off, while the ALSA hook alone may stay null.
 */
#include "ui/music/fluidsynth_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>

namespace kelvaro::ui {

namespace {

// The library of FluidSynth 2.2 and later, whose headers these are.
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2 && FLUIDSYNTH_VERSION_MINOR >= 2);
constexpr const char* kLibrary = "libfluidsynth.so.3";

std::optional<FluidSynthLibrary> load()
{
    void* const handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "kelvaro: %s, music off\n", dlerror());
        return std::nullopt;
    }
    FluidSynthLibrary library;
    bool complete = true;
// Each expansion stores one symbol and folds its presence into `complete`, so one missing name
// refuses the whole library.
#define KELVARO_FLUIDSYNTH_RESOLVE(name)                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name)); \
    complete = complete && library.name != nullptr;
    KELVARO_FLUIDSYNTH_FUNCTIONS(KELVARO_FLUIDSYNTH_RESOLVE)
#undef KELVARO_FLUIDSYNTH_RESOLVE
    if (!complete) {
        std::fprintf(stderr, "kelvaro: %s lacks functions the program needs, music off\n", kLibrary);
        dlclose(handle);
        return std::nullopt;
    }
    // Looked up after the check and kept out of it, since it is optional.
    library.snd_lib_error_set_handler =
        reinterpret_cast<decltype(library.snd_lib_error_set_handler)>(dlsym(handle, "snd_lib_error_set_handler"));
    // Never unloaded: its audio threads and log handlers may outlive any one user.
    return library;
}

}  // namespace

const FluidSynthLibrary* fluidsynth_library()
{
    // Initialised once even under concurrent first calls, so load() runs at most once per process.
    static const std::optional<FluidSynthLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace kelvaro::ui
