/*
 * Builds the fixed tables of preview images and derives from them the file names a run is expected
 * to produce. Two helpers fill the plain tab and onboarding rows; rows with another view or data
 * set are written out in place. Each table is a function-local static, built on the first call and
 * returned by reference, so callers share one list. expectedPreviewFiles walks both tables once
 * per prefix and drops the rows that do not apply.
 */
#include "core/preview/PreviewManifest.h"

namespace gantrix::preview {

namespace {

constexpr QSizeF kWindow(1040, 700);
constexpr QSizeF kNarrow(760, 680);
constexpr QSizeF kCompact(600, 680);
constexpr QSizeF kStressWindow(900, 600);

// The values are positional and follow the member order of PreviewImage, so a member added or
// moved there must be matched here. With darkOnly set, the name has to be the whole file name,
// because fileName() then ignores the prefix.
PreviewImage tabImage(const char *name, CommandTab tab, QSizeF size = kWindow, bool darkOnly = false)
{
    return {QString::fromLatin1(name), darkOnly, PreviewView::commandCenter, tab, 0, size, false, PreviewDataSet::demo};
}

// Steps count from zero while the file names count from one: "_onboarding_1.png" is step 0.
PreviewImage onboardingImage(const char *name, int step, QSizeF size = kWindow, bool darkOnly = false)
{
    return {QString::fromLatin1(name), darkOnly, PreviewView::onboarding, std::nullopt, step, size, false,
        PreviewDataSet::demo};
}

} // namespace

const QList<PreviewImage> &mainPreviewImages()
{
    // Rows that stop after the size take the member defaults: not fitted, demo data. For a fitted
    // row the size is a minimum, so QSizeF(456, 0) asks for 456 points of width and puts no lower
    // bound on the height.
    static const QList<PreviewImage> images{
        tabImage("_overview.png", CommandTab::Overview),
        {"_collapsed.png", false, PreviewView::commandCenterCollapsed, CommandTab::Overview, 0, kWindow},
        {"_offline.png", false, PreviewView::commandCenterOffline, CommandTab::Overview, 0, kWindow},
        {"_workspace.png", false, PreviewView::workspaceBrowser, std::nullopt, 0, QSizeF(456, 0), true},
        tabImage("_agents.png", CommandTab::Agents),
        tabImage("_firewall.png", CommandTab::Firewall),
        tabImage("_rewind.png", CommandTab::Rewind),
        tabImage("_vault.png", CommandTab::Vault),
        tabImage("_settings.png", CommandTab::Settings),
        {"_dropdown.png", false, PreviewView::dropdown, std::nullopt, 0, QSizeF(284, 290), true},
        onboardingImage("_onboarding_1.png", 0),
        onboardingImage("_onboarding_2.png", 1),
        onboardingImage("_onboarding_3.png", 2),
        tabImage("dark_narrow_overview.png", CommandTab::Overview, kNarrow, true),
        tabImage("dark_compact_overview.png", CommandTab::Overview, kCompact, true),
        tabImage("dark_compact_settings.png", CommandTab::Settings, kCompact, true),
        onboardingImage("dark_compact_onboarding.png", 0, kCompact, true),
        {"dark_settings_protection.png", true, PreviewView::settingsProtection, std::nullopt, 0, QSizeF(780, 740)},
        {"_popover.png", false, PreviewView::popover, std::nullopt, 0, QSizeF(320, 220), true},
        {"_hud.png", false, PreviewView::hud, std::nullopt, 0, QSizeF(480, 240), true},
    };
    return images;
}

const QList<PreviewImage> &stressPreviewImages()
{
    // Each row names its data set, since leaving it out would silently draw the demo data.
    static const QList<PreviewImage> images{
        {"_stress_overview.png", false, PreviewView::commandCenter, CommandTab::Overview, 0, kStressWindow, false,
            PreviewDataSet::stress},
        {"_stress_agents.png", false, PreviewView::commandCenter, CommandTab::Agents, 0, kStressWindow, false,
            PreviewDataSet::stress},
        {"_stress_firewall.png", false, PreviewView::commandCenter, CommandTab::Firewall, 0, kStressWindow, false,
            PreviewDataSet::stress},
        {"_stress_vault.png", false, PreviewView::commandCenter, CommandTab::Vault, 0, kStressWindow, false,
            PreviewDataSet::stress},
        {"_stress_popover.png", false, PreviewView::popover, std::nullopt, 0, QSizeF(376, 220), true,
            PreviewDataSet::stressPopover},
        {"_stress_hud.png", false, PreviewView::hud, std::nullopt, 0, QSizeF(480, 240), true, PreviewDataSet::stress},
        {"_stress_empty.png", false, PreviewView::commandCenter, CommandTab::Overview, 0, kStressWindow, false,
            PreviewDataSet::empty},
    };
    return images;
}

// With the prefixes "dark" and "light" and no workspace, dark gives 19 main and 7 stress names and
// light gives 14 and 7, so 47 in all.
QStringList expectedPreviewFiles(const QStringList &prefixes, bool withWorkspace)
{
    QStringList files;
    // The set is the outer loop, so the main images of all prefixes come before the first stress
    // image. Pointers avoid copying the lists.
    for (const QList<PreviewImage> *set : {&mainPreviewImages(), &stressPreviewImages()}) {
        for (const QString &prefix : prefixes) {
            for (const PreviewImage &image : *set) {
                // The match is exact; without a "dark" prefix these images are not expected at
                // all.
                if (image.darkOnly && prefix != QLatin1String("dark"))
                    continue;
                if (image.view == PreviewView::workspaceBrowser && !withWorkspace)
                    continue;
                files.append(image.fileName(prefix));
            }
        }
    }
    return files;
}

} // namespace gantrix::preview
