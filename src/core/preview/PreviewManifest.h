#pragma once

#include "core/store/CommandHistory.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrix::preview {

// What one preview image shows.
enum class PreviewView : quint8 {
    commandCenter, // on `tab`
    commandCenterCollapsed,
    commandCenterOffline, // a second store with no status, marked unavailable
    workspaceBrowser, // on the first connected project; left out when there is none
    dropdown, // the pricing picker above its open menu
    onboarding, // on `onboardingStep`
    settingsProtection, // the settings content on its Protection section alone
    popover,
    hud,
};

// Which data an image is drawn from.
enum class PreviewDataSet : quint8 { demo, stress, stressPopover, empty };

// One image of the preview run.
struct PreviewImage
{
    // Appended to the variant's prefix ("dark" + "_overview.png"), or the whole file name for the
    // images drawn in the dark variant only.
    QString name;
    bool darkOnly = false;
    PreviewView view = PreviewView::commandCenter;
    std::optional<CommandTab> tab;
    int onboardingStep = 0;
    // In points; the minimum size when `fitted`.
    QSizeF size;
    bool fitted = false;
    PreviewDataSet data = PreviewDataSet::demo;

    QString fileName(const QString &prefix) const { return darkOnly ? name : prefix + name; }
};

// The images of one variant, in the order they are drawn: the main set, then the stress set.
const QList<PreviewImage> &mainPreviewImages();
const QList<PreviewImage> &stressPreviewImages();

// Every file one run writes for the given variant prefixes (dark first); the workspace images
// only when the demo store lists a project.
QStringList expectedPreviewFiles(const QStringList &prefixes, bool withWorkspace);

} // namespace gantrix::preview
