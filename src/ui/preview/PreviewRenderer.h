#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class QWidget;

namespace gantrix::PreviewRenderer {

// One appearance the previews are drawn in; its prefix starts the images' file names.
struct ThemeVariant
{
    QString prefix;
    bool dark;
};

// Dark first, then light.
const QList<ThemeVariant> &variants();

using RestoreState = std::function<void()>;
using ViewFactory = std::function<QWidget *()>;

// Draws the view at exactly `size` points into a PNG at twice that size. The view is built
// by `makeView` after the first restoreState call (the call owns it and deletes it before
// returning), hosted in an off-screen window in the variant's
// appearance, given 0.06 s of event processing, restored again and captured. Animations
// are settled for the whole call. Failures leave no file and are not reported.
void render(const ViewFactory &makeView, QSizeF size, const ThemeVariant &variant, const RestoreState &restoreState,
    const QString &path);

// The view chooses its size: laid out at least 520 x 1400 first, then sized to its fitting
// size, never below `minSize`.
void renderFitted(const ViewFactory &makeView, QSizeF minSize, const ThemeVariant &variant,
    const RestoreState &restoreState, const QString &path);

// Captures a laid-out widget at `size` points into an ARGB PNG at device pixel ratio 2 with
// a transparent fill (areas it leaves unpainted stay transparent). Returns whether a file
// was written.
bool writeRetinaPNG(QWidget *view, QSizeF size, bool dark, const QString &path);

} // namespace gantrix::PreviewRenderer
