// Draws the app's icon files from the same painting code the window icon uses:
// hicolor/scalable/apps/<id>.svg and hicolor/<n>x<n>/apps/<id>.png under the folder given.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

#include "ui/app/AppIcon.h"
#include "core/platform/AppIdentity.h"

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this default has to be
    // in place first. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The count is checked after QGuiApplication has taken out the options Qt itself understands.
    // Exit code 2 means wrong usage, 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor");
    const QString name = gantrix::platform::appId();

    const QString scalable = root + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(scalable))
        return 1;
    {
        // The painter is declared after the generator, so at the end of the block it finishes the
        // drawing while the generator still exists.
        QSvgGenerator svg;
        svg.setFileName(scalable + u'/' + name + QStringLiteral(".svg"));
        svg.setSize(QSize(128, 128));
        svg.setViewBox(QRect(0, 0, 128, 128));
        svg.setTitle(gantrix::platform::displayName());
        QPainter painter;
        if (!painter.begin(&svg))
            return 1;
        gantrix::paintAppIcon(&painter, QRectF(0, 0, 128, 128));
    }

    // The sizes the hicolor theme lists for applications.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        // arg() fills both places: 16 gives "/16x16/apps".
        const QString dir = root + QStringLiteral("/%1x%1/apps").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends painting before save() reads the pixels.
            QPainter painter(&image);
            gantrix::paintAppIcon(&painter, QRectF(0, 0, size, size));
        }
        if (!QDir().mkpath(dir) || !image.save(dir + u'/' + name + QStringLiteral(".png")))
            return 1;
    }
    return 0;
}
