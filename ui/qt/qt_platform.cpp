#include "ui/qt/qt_platform.h"

#include <cstdlib>

namespace kelvaro::ui {

void choose_qt_platform()
{
    // Forces xcb and no MIT-SHM, overwriting any value already set.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_XCB_NO_MITSHM", "1", 1);
}

}  // namespace kelvaro::ui
