// Window names, shared by all parts of the program.
#pragma once

namespace kelvaro::ui {

inline constexpr const char* kSplashWindow = "SplashWindow";
inline constexpr const char* kNoticeWindow = "NoticeWindow";
inline constexpr const char* kChannelWindow = "ChannelWindow";
inline constexpr const char* kPlayerWindow = "PlayerWindow";
inline constexpr const char* kFeedbackWindow = "FeedbackWindow";
inline constexpr const char* kUpdateNoticeWindow = "UpdateNoticeWindow";
inline constexpr const char* kAuthorWindow = "AuthorWindow";

// The window itself rather than one of its controls, for read/write_property.
inline constexpr const char* kTheWindow = "";

}  // namespace kelvaro::ui
