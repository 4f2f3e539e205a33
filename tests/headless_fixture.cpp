#include "headless_fixture.h"

#include "catalogue/channel_window.h"

namespace kelvaro::test {

HeadlessApp::HeadlessApp(ui::Settings settings)
    : program(std::move(settings)), tk(program.definitions(), program.handlers())
{
    program.bind(tk);
}

void HeadlessApp::open_channel_window() { tk.load_window(ui::kChannelWindow); }

std::string HeadlessApp::now_playing() const
{
    return tk.read_text(ui::kChannelWindow, catalogue::kNowPlayingField, ui::Prop::Text);
}

}  // namespace kelvaro::test
