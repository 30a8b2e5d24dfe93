#include "ui/preview/PreviewRenderer.h"

#include "ui/platform/Appearance.h"
#include "core/foundation/GantrixMotion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <memory>

namespace gantrix::PreviewRenderer {

namespace {
// Settles every animation for one render call and puts the switch back afterwards.
class SettledAnimations
{
public:
    SettledAnimations()
        : m_was(GantrixMotion::animationsSettled())
    {
        GantrixMotion::setAnimationsSettled(true);
    }
    ~SettledAnimations() { GantrixMotion::setAnimationsSettled(m_was); }

private:
    bool m_was;
};

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - t.elapsed()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (t.elapsed() < ms)
            QThread::msleep(2);
    }
}

// The off-screen window: frameless, never on a screen, in the variant's appearance.
std::unique_ptr<QWidget> makeHost(QWidget *content, bool dark, QSize size)
{
    auto host = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->setAttribute(Qt::WA_ShowWithoutActivating);
    host->setAttribute(Qt::WA_TranslucentBackground);
    host->setAutoFillBackground(false);
    Appearance::setWidgetAppearance(host.get(), dark);
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    host->move(-10000, -10000);
    host->resize(size);
    host->show();
    layout->activate();
    return host;
}

// Restores the state the image shows once more, then delivers what the restore and the last wait
// left posted (layout requests of rebuilt rows, deferred deletes), so the image shows the view
// laid out however little of the wait a loaded machine gave it.
void settle(QWidget *host, const RestoreState &restoreState)
{
    if (restoreState)
        restoreState();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    host->layout()->activate();
}

// The view, built on the state it shows; null when the factory gives none.
QWidget *build(const ViewFactory &makeView, const RestoreState &restoreState)
{
    if (restoreState)
        restoreState();
    return makeView();
}

int points(double v)
{
    return std::max(0, int(std::ceil(v - 1e-9)));
}
} // namespace

const QList<ThemeVariant> &variants()
{
    static const QList<ThemeVariant> all{{QStringLiteral("dark"), true}, {QStringLiteral("light"), false}};
    return all;
}

void render(const ViewFactory &makeView, QSizeF size, const ThemeVariant &variant, const RestoreState &restoreState,
    const QString &path)
{
    if (!makeView || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return;
    SettledAnimations settled;
    QWidget *content = build(makeView, restoreState);
    if (!content)
        return;
    const QSize s(points(size.width()), points(size.height()));
    content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto host = makeHost(content, variant.dark, s);
    host->setFixedSize(s);
    spin(60);
    settle(host.get(), restoreState);
    writeRetinaPNG(host.get(), size, variant.dark, path);
    host->hide();
}

void renderFitted(const ViewFactory &makeView, QSizeF minSize, const ThemeVariant &variant,
    const RestoreState &restoreState, const QString &path)
{
    if (!makeView)
        return;
    SettledAnimations settled;
    QWidget *content = build(makeView, restoreState);
    if (!content)
        return;
    const int startWidth = std::max(points(minSize.width()), 520);
    auto host = makeHost(content, variant.dark, QSize(startWidth, 1400));
    spin(50);
    settle(host.get(), restoreState);
    // The fitting size is what a layout gives the view: its size hint held within its own minimum
    // and maximum (a fixed width wins over the hint of its contents), and its height for that width.
    QLayoutItem *item = host->layout()->itemAt(0);
    const QSize hint = item->sizeHint();
    const int w = std::max(points(minSize.width()), std::max(hint.width(), 0));
    const int fittingHeight
        = item->hasHeightForWidth() ? item->heightForWidth(std::min(w, content->maximumWidth())) : hint.height();
    const int h = std::max(points(minSize.height()), std::max(fittingHeight, 0));
    // A view that cannot grow to a larger minimum sits in its middle, as a hosting view centres it.
    Qt::Alignment centred;
    if (content->maximumWidth() < w)
        centred |= Qt::AlignHCenter;
    if (content->maximumHeight() < h)
        centred |= Qt::AlignVCenter;
    host->layout()->setAlignment(content, centred);
    host->resize(w, h);
    host->layout()->activate();
    spin(30);
    settle(host.get(), restoreState);
    writeRetinaPNG(host.get(), QSizeF(w, h), variant.dark, path);
    host->hide();
}

bool writeRetinaPNG(QWidget *view, QSizeF size, bool dark, const QString &path)
{
    if (!view || !std::isfinite(size.width()) || !std::isfinite(size.height()))
        return false;
    const int pw = std::max(1, int(std::ceil(size.width() * 2)));
    const int ph = std::max(1, int(std::ceil(size.height() * 2)));
    QImage image(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);

    const auto previous = Appearance::widgetAppearance(view);
    const QVariant ownProperty = view->property("gantrixAppearance");
    Appearance::setWidgetAppearance(view, dark);
    {
        QPainter painter(&image);
        view->render(
            &painter, QPoint(), QRegion(0, 0, points(size.width()), points(size.height())), QWidget::DrawChildren);
    }
    view->setProperty("gantrixAppearance", ownProperty);
    Q_UNUSED(previous);
    return image.save(path, "PNG");
}

} // namespace gantrix::PreviewRenderer
