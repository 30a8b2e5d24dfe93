#pragma once

// Renders a Command Center tab the way the shell shows it: on the window background, padded,
// at a given content width, in dark and light, into PNGs under test::artefactDir(sub).

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/commandcenter/CommandTabView.h"
#include "ui/preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"

#include <functional>
#include <memory>

namespace gantrix::test {

inline QString rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class WindowBackdrop : public QWidget
{
public:
    WindowBackdrop(CommandTabView *tab, int contentWidth)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(kPad, kPad, kPad, kPad);
        layout->addWidget(tab);
        tab->setContentWidth(contentWidth);
        setFixedWidth(contentWidth + 2 * kPad);
    }
    static constexpr int kPad = 20;
    // The shell's column width, whatever the tab would like.
    QSize sizeHint() const override { return QSize(minimumWidth(), QWidget::sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), GantrixTheme::windowBg().resolve(this));
    }
};

// Both variants of one state; returns the images (dark first).
inline QList<QImage> renderTab(const QString &sub, const QString &name, int contentWidth,
    const std::function<CommandTabView *()> &makeTab, const std::function<void()> &restore = {})
{
    QList<QImage> images;
    for (const auto &variant : PreviewRenderer::variants()) {
        const QString path = artefactDir(sub) + QStringLiteral("/%1-%2.png").arg(variant.prefix, name);
        QFile::remove(path);
        PreviewRenderer::renderFitted([&]() -> QWidget * { return new WindowBackdrop(makeTab(), contentWidth); },
            QSizeF(contentWidth + 2 * WindowBackdrop::kPad, 200), variant, restore, path);
        images.append(QImage(path));
    }
    return images;
}

// The widths a user meets for every tab: the 320-pt clamp, the content pane of a 560-pt and of a
// 768-pt window, and a comfortable one.
inline constexpr int kRealWidths[] = {320, 532, 544, 760};

// A tab laid out at `contentWidth` as the shell lays it out, kept alive for geometry checks.
struct LaidOutTab
{
    std::unique_ptr<WindowBackdrop> host;
    CommandTabView *tab = nullptr;
    LaidOutTab(CommandTabView *made, int contentWidth)
        : host(std::make_unique<WindowBackdrop>(made, contentWidth))
        , tab(made)
    {
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->show();
        for (int pass = 0; pass < 3; ++pass) {
            host->resize(host->width(),
                host->heightForWidth(host->width()) > 0 ? host->heightForWidth(host->width())
                                                        : host->sizeHint().height());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            host->layout()->activate();
        }
    }
};

// What a user would see cut or overlapping: a visible control (button) or text whose rectangle
// leaves its parent's, or two visible sibling controls laid over each other.
inline QStringList geometryFaults(QWidget *root)
{
    QStringList faults;
    const auto describe = [](const QWidget *w) {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += QLatin1Char('#') + w->objectName();
        if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(b->text());
        else if (!w->accessibleName().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(w->accessibleName());
        return name;
    };
    const auto isControl = [](const QWidget *w) { return qobject_cast<const QAbstractButton *>(w) != nullptr; };
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!w->isVisibleTo(root) || w->size().isEmpty() || qobject_cast<QScrollArea *>(w->parentWidget())
            || (w->parentWidget() && w->parentWidget()->parentWidget()
                && qobject_cast<QScrollArea *>(w->parentWidget()->parentWidget())))
            continue;
        QWidget *parent = w->parentWidget();
        if (!parent || w->isWindow())
            continue;
        if (isControl(w) && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 %2 is cut by its parent %3 %4")
                          .arg(describe(w), rectText(w->geometry()), describe(parent), rectText(parent->rect()));
    }
    for (QWidget *w : all) {
        if (!isControl(w) || !w->isVisibleTo(root))
            continue;
        for (QObject *o : w->parentWidget()->children()) {
            auto *other = qobject_cast<QWidget *>(o);
            if (!other || other == w || other->isWindow() || !other->isVisibleTo(root) || !isControl(other))
                continue;
            if (w < other && w->geometry().intersects(other->geometry()))
                faults << QStringLiteral("%1 %2 overlaps %3 %4")
                              .arg(describe(w), rectText(w->geometry()), describe(other), rectText(other->geometry()));
        }
    }
    return faults;
}

} // namespace gantrix::test
