// Which addresses the program hands on. The program plays television streams
// and nothing else: libmpv itself would also open local files, file
// descriptors (fdclose://3 closes the X connection) and generated sources, so
// every stream address is checked here before it reaches the player. The
// website goes to the system's URL opener, which would as readily start
// whatever program a desktop has registered for some other scheme, so it is
// checked here the same way against the web's two schemes.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace kelvaro::ui {

// The schemes the player plays, and those the URL opener gets: lower case.
inline constexpr std::array<std::string_view, 6> kStreamSchemes = {"http", "https", "rtsp", "mms", "mmsh", "mmst"};
inline constexpr std::array<std::string_view, 2> kWebSchemes = {"http", "https"};

// What keeps an address from being "scheme://host…" with one of the allowed
// schemes, judged on the whole address whatever it holds (a NUL included).
enum class AddressFault {
    None,
    Empty,
    OnlyBlanks,
    // A byte below 0x20 or DEL inside the address; only the tab is let
    // through, since an address is taken byte for byte after its field's tab.
    // A NUL would cut the address short where libmpv reads it as a C string.
    ControlCharacter,
    NoScheme,     // no "://"
    OtherScheme,  // a scheme that is not one of the allowed ones
    NoHost,       // "http:///etc/passwd" names no server
};

// The address without the blanks (space, tab, CR, LF) around it.
std::string trimmed_address(std::string_view address);

// The scheme of the address without the blanks around it, in lower case:
// whatever stands before its first "://", empty when there is none.
std::string address_scheme(std::string_view address);

// What is wrong with `address` for `schemes` (lower case); blanks around the
// address are allowed and the scheme may be in any case.
AddressFault address_fault(std::string_view address, std::span<const std::string_view> schemes);

// The address as the player hands it to libmpv: without the blanks around it
// and with its scheme in lower case, the only case libmpv knows schemes in.
std::string player_address(std::string_view address);

// True for an http, https, rtsp or mms (mmsh, mmst) address with a host,
// blanks around it allowed; the scheme in any case.
bool is_playable_address(std::string_view address);

}  // namespace kelvaro::ui
