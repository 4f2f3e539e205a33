// FluidSynth, loaded when music is first played rather than with the program:
// the library and the sixty-odd libraries it needs took milliseconds that the
// first window waited for. Only FluidSynth's headers are used at build time.
#pragma once

#include <fluidsynth.h>

namespace kelvaro::ui {

// The FluidSynth functions the program calls.
#define KELVARO_FLUIDSYNTH_FUNCTIONS(X) \
    X(new_fluid_settings)               \
    X(delete_fluid_settings)            \
    X(fluid_settings_setint)            \
    X(fluid_settings_setnum)            \
    X(fluid_settings_setstr)            \
    X(fluid_settings_getint)            \
    X(fluid_settings_dupstr)            \
    X(fluid_settings_foreach_option)    \
    X(fluid_free)                       \
    X(fluid_set_log_function)           \
    X(new_fluid_synth)                  \
    X(delete_fluid_synth)               \
    X(fluid_synth_sfload)               \
    X(new_fluid_player)                 \
    X(delete_fluid_player)              \
    X(fluid_player_add_mem)             \
    X(fluid_player_set_loop)            \
    X(fluid_player_play)                \
    X(fluid_player_get_status)          \
    X(new_fluid_audio_driver)           \
    X(delete_fluid_audio_driver)        \
    X(new_fluid_file_renderer)          \
    X(delete_fluid_file_renderer)       \
    X(fluid_file_renderer_process_block)

struct FluidSynthLibrary {
#define KELVARO_FLUIDSYNTH_POINTER(name) decltype(&::name) name = nullptr;
    KELVARO_FLUIDSYNTH_FUNCTIONS(KELVARO_FLUIDSYNTH_POINTER)
#undef KELVARO_FLUIDSYNTH_POINTER

    // alsa-lib's snd_lib_error_set_handler, from among FluidSynth's own
    // libraries; nullptr where it is not loaded with them.
    using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*snd_lib_error_set_handler)(AlsaErrorHandler) = nullptr;
};

// The library, loaded on the first call (from any thread) and kept for the
// rest of the run; nullptr, after one line on standard error, when it cannot
// be loaded.
const FluidSynthLibrary* fluidsynth_library();

}  // namespace kelvaro::ui
