/*
 * Gives the app's tooltips the theme's look through one event filter on the application. When a
 * widget is about to show its tip, the filter first updates QToolTip's palette and font, which all
 * tips share, then lets the widget go on as usual. Only a tip with invisible characters is shown
 * by the filter itself, with the text that plainToolTip() makes of it.
 */
#include "ui/foundation/GantrixToolTip.h"

#include "ui/platform/Appearance.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"
#include "core/foundation/VisibleText.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QPalette>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace gantrix {

namespace {

class ToolTipTheming : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application filter sees the events of every kind of object, so isWidgetType() must
        // hold before the cast below.
        if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(watched);
            const QPalette palette = toolTipPalette(widget);
            // Setting them also restyles a tip that is already up (it is reused for the next one).
            if (QToolTip::palette() != palette)
                QToolTip::setPalette(palette);
            const QFont font = gantrixFont(GantrixType::detail);
            if (QToolTip::font() != font)
                QToolTip::setFont(font);
            // A tooltip set without plainToolTip() is shown through it: no view can show
            // engine text raw in a tip.
            const QString tip = widget->toolTip();
            if (hasInvisibleCharacters(tip, VisibleLineFeeds::Keep)) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), plainToolTip(tip),
                    const_cast<QWidget *>(widget), QRect(), widget->toolTipDuration());
                // Ends the event here; passed on, the widget would put its raw tip over the one
                // just shown.
                return true;
            }
        }
        return false;
    }
};

} // namespace

QString plainToolTip(const QString &raw)
{
    const QString text = visibleText(raw, VisibleLineFeeds::Keep);
    if (!Qt::mightBeRichText(text))
        return text;
    // Escape first: line-break tags put in earlier would be escaped too and show as text. The
    // outer qt tag makes Qt read the result as rich text, so the entities turn back into
    // characters.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return QLatin1String("<qt>") + escaped + QLatin1String("</qt>");
}

QPalette toolTipPalette(const QWidget *widget)
{
    const bool dark = Appearance::isDark(widget);
    // Starting from the current tip palette keeps the roles not set below, and gives an equal
    // palette when nothing changed, which lets the filter skip setPalette().
    QPalette palette = QToolTip::palette();
    const QColor base = GantrixTheme::overlay().resolve(dark);
    const QColor text = GantrixTheme::ink().resolve(dark);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        // The tip's frame and any style that paints it as a window read these.
        palette.setColor(group, QPalette::Window, base);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::Text, text);
    }
    return palette;
}

void installThemedToolTips()
{
    static ToolTipTheming *filter = nullptr;
    // Without an application the pointer stays null, so a later call can still install the filter.
    // The application owns it as its parent.
    if (filter || !qApp)
        return;
    filter = new ToolTipTheming(qApp);
    qApp->installEventFilter(filter);
}

} // namespace gantrix
