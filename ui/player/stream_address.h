// Which stream addresses the player opens. The program plays television
// streams and nothing else: libmpv itself would also open local files, file
// descriptors (fdclose://3 closes the X connection) and generated sources, so
// every address is checked here before it reaches the player.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::ui {

// The address without the blanks (space, tab, CR, LF) around it.
std::string trimmed_address(std::string_view address);

// The address as the player hands it to libmpv: without the blanks around it
// and with its scheme in lower case, the only case libmpv knows schemes in.
std::string player_address(std::string_view address);

// True for an http, https, rtsp or mms (mmsh, mmst) address with a host,
// blanks around it allowed; the scheme in any case.
bool is_playable_address(std::string_view address);

}  // namespace kelvaro::ui
