// The whole program as the toolkit runs it: its settings, catalogue, window
// definitions and handlers.
#pragma once

#include "catalogue/catalogue.h"
#include "startup/splash_window.h"
#include "ui/handlers.h"
#include "ui/settings.h"
#include "ui/toolkit.h"

namespace kelvaro::startup {

class Program {
public:
    explicit Program(ui::Settings settings);

    const ui::Settings& settings() const { return settings_; }
    const catalogue::ChannelCatalogue& catalogue() const { return catalogue_; }
    const ui::Definitions& definitions() const { return definitions_; }
    const ui::HandlerRegistry& handlers() const { return handlers_; }
    StartupState& state() { return state_; }

    // Binds every handler to `tk`; throws ToolkitError when a definition names
    // a handler that does not exist or a handler is bound to nothing.
    void bind(ui::Toolkit& tk);

    // Loads the splash window and runs the message loop until it is gone; the exit code.
    int program_entry(ui::Toolkit& tk);

private:
    ui::Settings settings_;
    catalogue::ChannelCatalogue catalogue_;
    ui::Definitions definitions_;
    ui::HandlerRegistry handlers_;
    StartupState state_;
};

}  // namespace kelvaro::startup
