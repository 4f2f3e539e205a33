// The two information windows of the channel window's menu: the update notice,
// which only tells that updating over the network is suspended, and the
// author's statement with his contact details. Both are fixed texts with the
// settings' values at fixed places.
#pragma once

#include <vector>

#include "ui/settings/settings.h"
#include "ui/toolkit/window_def.h"

namespace kelvaro::menu_feedback {

inline constexpr const char* kCloseUpdateNoticeButton = "超级按钮2";
inline constexpr const char* kUpdateNoticeField = "编辑框";

inline constexpr const char* kAuthorStatement = "透明标签2";
inline constexpr const char* kAuthorContacts = "透明标签1";
inline constexpr const char* kCloseAuthorButton = "超级按钮1";
inline constexpr const char* kAuthorGroup = "分组框1";

ui::WindowDef update_notice_window_definition(const ui::Settings& settings);
ui::WindowDef author_window_definition(const ui::Settings& settings);

// UpdateNoticeWindow and AuthorWindow.
std::vector<ui::WindowDef> information_window_definitions(const ui::Settings& settings);

}  // namespace kelvaro::menu_feedback
