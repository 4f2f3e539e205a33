/*
 * Builds the whole program on the headless toolkit for tests, keeping a raw pointer to the
 * recording mail object the program takes ownership of. It then drives and reads the channel
 * window through that toolkit by window and field name.
 */
#include "headless_fixture.h"

#include "catalogue/channel_window.h"

namespace kelvaro::test {

namespace {

// Records the raw pointer before ownership moves into the program, so the fixture's mail member is
// set while the program is being constructed.
std::unique_ptr<RecordingMail> new_mail(RecordingMail*& out)
{
    auto mail = std::make_unique<RecordingMail>();
    out = mail.get();
    return mail;
}

}  // namespace

HeadlessApp::HeadlessApp(ui::Settings settings)
    : program(std::move(settings), new_mail(mail),
              [](const ui::Definitions& defs, const ui::HandlerRegistry& handlers) {
                  return std::make_unique<ui::HeadlessToolkit>(defs, handlers);
              }),
      tk(program.toolkit_as<ui::HeadlessToolkit>())
{
}

void HeadlessApp::open_channel_window() { tk.load_window(ui::kChannelWindow); }

std::string HeadlessApp::now_playing() const
{
    return tk.read_text(ui::kChannelWindow, catalogue::kNowPlayingField, ui::Prop::Text);
}

}  // namespace kelvaro::test
