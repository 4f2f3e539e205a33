// The whole program, put together in one place: its settings, catalogue, window
// definitions, handlers, the toolkit that runs them and the services the
// handlers use. The program, the tests and the benchmarks all build it this way.
#pragma once

#include <functional>
#include <memory>

#include "catalogue/catalogue.h"
#include "startup/splash_window.h"
#include "ui/mail/mail_client.h"
#include "ui/services.h"
#include "ui/settings/settings.h"
#include "ui/toolkit/handlers.h"
#include "ui/toolkit/toolkit.h"

namespace kelvaro::startup {

class Program {
public:
    // Makes the toolkit over the program's definitions and handlers.
    using ToolkitFactory =
        std::function<std::unique_ptr<ui::Toolkit>(const ui::Definitions&, const ui::HandlerRegistry&)>;

    // Builds the definitions from `settings`, the toolkit with `make_toolkit`,
    // and binds every handler. Throws ToolkitError when a definition names a
    // handler that does not exist or a handler is bound to nothing.
    Program(ui::Settings settings, std::unique_ptr<ui::MailClient> mail, const ToolkitFactory& make_toolkit);
    ~Program();
    // Handlers hold references into the program.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&&) = delete;
    Program& operator=(Program&&) = delete;

    const ui::Settings& settings() const { return settings_; }
    const catalogue::ChannelCatalogue& catalogue() const { return catalogue_; }
    const ui::Definitions& definitions() const { return definitions_; }
    const StartupState& state() const { return state_; }
    ui::Toolkit& toolkit() const { return *toolkit_; }
    template <typename ConcreteToolkit>
    ConcreteToolkit& toolkit_as() const
    {
        return dynamic_cast<ConcreteToolkit&>(*toolkit_);
    }

    // Loads the splash window and runs the message loop until it is gone; the exit code.
    int program_entry();

private:
    const ui::Settings settings_;
    const catalogue::ChannelCatalogue catalogue_;
    ui::Definitions definitions_;
    ui::HandlerRegistry handlers_;
    StartupState state_;
    std::unique_ptr<ui::MailClient> mail_;
    // Reset first by the destructor, while everything its windows may still
    // reach exists: the handlers, the mail client and the services below.
    std::unique_ptr<ui::Toolkit> toolkit_;
    std::unique_ptr<ui::Services> services_;
};

}  // namespace kelvaro::startup
