// The whole program on the headless toolkit.
#pragma once

#include <string>

#include "startup/program.h"
#include "ui/headless_toolkit.h"
#include "ui/names.h"

namespace kelvaro::test {

struct HeadlessApp {
    explicit HeadlessApp(ui::Settings settings = {});

    // Opens the channel window directly, as the Enter button does.
    void open_channel_window();
    std::string now_playing() const;

    startup::Program program;
    ui::HeadlessToolkit tk;
};

inline std::string list_name(int category) { return "树型框" + std::to_string(category); }

}  // namespace kelvaro::test
