// The floor for the running-app benchmarks: a bare QMainWindow of the Command Center's size with
// the app's fonts loaded and one line of text shaped in them, nothing else.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "ui/platform/Fonts.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    gantrix::Fonts::ensureLoaded();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto *label = new QLabel(QStringLiteral("Bare window"));
    label->setFont(gantrix::Fonts::make(gantrix::Fonts::textFamily(), 13));
    window.setCentralWidget(label);
    window.resize(960, 640);
    window.show();
    return QApplication::exec();
}
