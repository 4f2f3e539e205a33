/*
 * Builds the definitions of the menu's two information windows from the settings. Each text is put
 * together once, while the definition is built, by placing settings values into fixed lines joined
 * with CR LF, so a later change to the settings does not reach a window built earlier. The close
 * buttons and the notice's close box only name their handlers, close_update_notice and
 * close_author_info, which menu.cpp registers.
 */
#include "menu_feedback/information_windows.h"

#include <initializer_list>
#include <string>

#include "ui/toolkit/names.h"

namespace kelvaro::menu_feedback {

using ui::Color;
using ui::kBlack;
using ui::kMaroon;
using ui::kWhite;
using ui::kYellow;
using ui::ControlDef;
using ui::ControlKind;
using ui::Pointer;

namespace {

// The separator lines() puts between lines, and the break that opens the author's statement.
constexpr const char* kCrLf = "\r\n";

// Both windows show the arrow pointer over every control.
ControlDef control(const char* name, ControlKind kind, ui::Rect rect)
{
    return ui::control_def(name, kind, rect, Pointer::Arrow);
}

// The handler is stored only by name; a click does something once a handler of that name has been
// registered.
ControlDef close_button(const char* name, ui::Rect rect, const char* caption, const char* handler)
{
    ControlDef b = control(name, ControlKind::PushButton, rect);
    b.text = caption;
    b.text_color = kWhite;
    b.back_color = kMaroon;
    b.on_click = handler;
    return b;
}

// The texts indent their lines with ordinary blanks.
std::string blanks(int count) { return std::string(static_cast<size_t>(count), ' '); }

// Lines separated by CR LF, with no break after the last.
std::string lines(std::initializer_list<std::string> all)
{
    // Example: lines({"a", "", "b"}) gives "a\r\n\r\nb". The empty entry becomes an empty line,
    // and the first flag keeps a separator off the front.
    std::string text;
    bool first = true;
    for (const std::string& line : all) {
        if (!first) text += kCrLf;
        first = false;
        text += line;
    }
    return text;
}

// Thirteen entries give twelve breaks. The entries made only of blanks are lines of spaces, not
// empty lines, and the website address is appended exactly as stored.
std::string update_notice(const ui::Settings& s)
{
    return lines({
        "温馨提示：",
        "",
        blanks(9) + "由于官方网站尚未建设完善，",
        blanks(9),
        blanks(9) + "所以暂停在线更新功能。",
        blanks(7),
        blanks(9) + "请大家密切关注官网动态。",
        blanks(1),
        blanks(9) + "如有疑问的用户可通过留言箱或QQ取得联系",
        "",
        blanks(9) + "我们的官方网站地址：" + s.website_url,
        "",
        blanks(9) + "谢谢大家的一贯支持！",
    });
}

// Built by concatenation rather than lines(), so the only break is the leading one; word wrap on
// the label breaks the rest.
std::string author_statement(const ui::Settings& s)
{
    // One paragraph that begins with a line break.
    return std::string(kCrLf) + "首先感谢大家对Kelvaro网络电视中心的大力支持！小生网名：" + s.author_nickname +
           " 网络上的朋友喜欢叫我" + s.author_short_name_1 + "或者" + s.author_short_name_2 +
           "！鄙人首次开发网络电视，如发现不足的地方，欢迎大家前去留言箱一栏中留下您宝贵的意见，"
           "或者直接联系本人QQ，我将在第一时间内进行修复和更新。感谢大家！";
}

// The e-mail shown is feedback_recipient, the same address the feedback window mails to.
std::string author_contacts(const ui::Settings& s)
{
    return lines({
        "作者联系方式：",
        "",
        blanks(12) + "QQ:" + s.chat_account + " (常用QQ，建议加此QQ号联系)",
        "",
        blanks(15) + s.author_second_account + "(此号做平面设计业务可联系)",
        "",
        blanks(12) + "E-Mail:" + s.feedback_recipient,
        "",
        blanks(19) + s.author_second_email,
        "",
        blanks(12) + "YYID：" + s.author_yy_id + " （歪歪语音平台号）",
        "",
        blanks(12) + "手机：***(女朋友专用号码，暂不公布！)",
        "",
        blanks(12) + "官方网站：" + s.author_website,
    });
}

}  // namespace

ui::WindowDef update_notice_window_definition(const ui::Settings& settings)
{
    ui::WindowDef w;
    w.name = ui::kUpdateNoticeWindow;
    w.rect = {50, 50, 380, 250};
    w.framed = true;
    // Its title bar's close box closes it as its button does: while it is
    // open, the program's other windows take no input.
    w.on_close_box = "close_update_notice";
    // The chat account from the settings goes into the title as loaded, after the fixed prefix.
    w.title = "Kelvaro更新系统 作者：" + settings.chat_account;
    w.background = kBlack;
    w.icon = "icon.png";
    w.pointer = Pointer::Arrow;

    // Uses the same handler as the close box, so both ways of closing do the same thing.
    w.controls.push_back(close_button(kCloseUpdateNoticeButton, {143, 183, 88, 32}, "关闭此窗口", "close_update_notice"));

    ControlDef notice = control(kUpdateNoticeField, ControlKind::EditBox, {8, 8, 352, 168});
    notice.multiline = true;
    notice.text = update_notice(settings);
    notice.text_color = kYellow;
    notice.back_color = kBlack;
    w.controls.push_back(notice);
    return w;
}

ui::WindowDef author_window_definition(const ui::Settings& settings)
{
    ui::WindowDef w;
    w.name = ui::kAuthorWindow;
    w.rect = {50, 50, 380, 435};
    w.framed = false;
    w.background = kBlack;
    w.pointer = Pointer::Arrow;

    // Lies over the upper part of the group box without belonging to it.
    ControlDef statement = control(kAuthorStatement, ControlKind::TransparentLabel, {24, 38, 328, 154});
    // The text is fixed when the definition is built, from the settings passed in.
    statement.text = author_statement(settings);
    statement.text_color = kYellow;
    statement.word_wrap = true;
    statement.font = ui::Font{"", 16, 400, false, "GB2312"};
    w.controls.push_back(statement);

    ControlDef contacts = control(kAuthorContacts, ControlKind::TransparentLabel, {8, 189, 328, 181});
    // Unlike the statement, this label is a child of the group box.
    contacts.parent = kAuthorGroup;
    contacts.text = author_contacts(settings);
    contacts.text_color = kYellow;
    contacts.word_wrap = true;
    w.controls.push_back(contacts);

    ControlDef close = close_button(kCloseAuthorButton, {118, 400, 144, 27}, "关闭窗口", "close_author_info");
    close.font = ui::Font{"经典繁圆艺", 20, 400, false, "GB2312"};
    w.controls.push_back(close);

    // Added last, after the controls that name it as their parent.
    ControlDef group = control(kAuthorGroup, ControlKind::GroupBox, {16, 8, 344, 384});
    group.text = "小生的自白";
    group.text_color = kYellow;
    group.back_color = kBlack;
    group.font = ui::Font{"华文行楷", 29, 400, false, "GB2312"};  // a brush-script face
    w.controls.push_back(group);
    return w;
}

std::vector<ui::WindowDef> information_window_definitions(const ui::Settings& settings)
{
    // The update notice comes first, then the author window.
    return {update_notice_window_definition(settings), author_window_definition(settings)};
}

}  // namespace kelvaro::menu_feedback
