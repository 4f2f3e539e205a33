// The whole program on the headless toolkit, with a recording mail facility.
#pragma once

#include <string>

#include "catalogue/catalogue.h"
#include "recording_mail.h"
#include "startup/program.h"
#include "ui/headless/headless_toolkit.h"
#include "ui/toolkit/names.h"

namespace kelvaro::test {

struct HeadlessApp {
    explicit HeadlessApp(ui::Settings settings = {});

    // Opens the channel window directly, as the Enter button does.
    void open_channel_window();
    std::string now_playing() const;

    RecordingMail* mail;  // owned by the program
    startup::Program program;
    ui::HeadlessToolkit& tk;
};

inline std::string list_name(int category) { return catalogue::list_control_name(category); }

}  // namespace kelvaro::test
