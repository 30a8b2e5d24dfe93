// The floor for the memory bench: a Qt Widgets window of the Command Center's size, nothing else.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Bare window")));
    window.resize(960, 640);
    window.show();
    return QApplication::exec();
}
