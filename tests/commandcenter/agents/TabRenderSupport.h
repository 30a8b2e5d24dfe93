#pragma once

// Renders a Command Center tab the way the shell shows it: on the window background, padded,
// at a given content width, in dark and light, into PNGs under test::artefactDir(sub).

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include "commandcenter/CommandTabView.h"
#include "preview/PreviewRenderer.h"
#include "support/TestSupport.h"
#include "ui/foundation/GantrixTheme.h"

#include <functional>

namespace gantrix::test {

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

} // namespace gantrix::test
