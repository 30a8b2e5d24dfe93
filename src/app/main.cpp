#include <QApplication>

#include "platform/QpaPlatform.h"

int main(int argc, char **argv)
{
    gantrix::platform::ensureRuntimeDirectory();
    gantrix::platform::chooseQpaPlatform(false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gantrix"));
    return 0;
}
