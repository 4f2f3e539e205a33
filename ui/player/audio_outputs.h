// Which sound outputs libmpv may open. Left to probe, libmpv tries every
// output it knows, and the sound libraries of those that find no server or
// device print lines of their own on stderr (libmpv's log settings do not
// reach them) at every stream. The list holds only the outputs this machine
// offers, in the order PipeWire, PulseAudio, ALSA, and ends on null, which
// libmpv takes when none of the others opens: the stream then plays without
// sound.
#pragma once

#include <string>

namespace kelvaro::ui {

// The value of libmpv's `ao` option, found once per process.
const std::string& audio_output_list();

}  // namespace kelvaro::ui
