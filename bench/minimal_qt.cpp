// The start-up baseline: the smallest Qt Widgets program that shows what the
// splash window is at first sight, a frameless 380x640 window with a black
// background where the splash goes, without its picture, texts or music.
#include <QApplication>
#include <QPalette>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    window.setGeometry(50, 50, 380, 640);
    window.show();
    return QApplication::exec();
}
