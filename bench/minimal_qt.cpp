// The start-up baseline: the smallest Qt Widgets program that shows one
// frameless 380x640 window, placed where the program's splash window goes.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(50, 50, 380, 640);
    window.show();
    return QApplication::exec();
}
