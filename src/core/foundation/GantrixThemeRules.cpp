/*
 * Maps risk and action words to tones, and keeps the process-wide flag for still preview
 * rendering. The flag is an atomic that starts unknown and is filled either by setStaticPreview()
 * or, on demand, from the command line through previewDirectoryArgument().
 */
#include "core/foundation/GantrixThemeRules.h"

#include <QCoreApplication>

#include <atomic>

namespace gantrix {

namespace GantrixTheme {

SoftTone toneForRisk(const QString &risk)
{
    // Case is ignored, but the whole word must match; an empty or unknown risk ends up neutral.
    const QString r = risk.toLower();
    if (r == QLatin1String("critical") || r == QLatin1String("high"))
        return SoftTone::danger;
    if (r == QLatin1String("medium") || r == QLatin1String("mutating"))
        return SoftTone::warning;
    return SoftTone::neutral;
}

SoftTone toneForAction(const QString &action)
{
    const QString a = action.toLower();
    if (a == QLatin1String("blocked") || a == QLatin1String("denied") || a == QLatin1String("read_only_blocked"))
        return SoftTone::danger;
    if (a == QLatin1String("redacted"))
        return SoftTone::warning;
    if (a == QLatin1String("approved"))
        return SoftTone::success;
    return SoftTone::info;
}

std::optional<QString> previewDirectoryArgument(const QStringList &arguments)
{
    // Stops one short of the end, so at(i + 1) is valid and a flag in last place finds no
    // directory.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) != QLatin1String("--render-previews"))
            continue;
        const QString next = arguments.at(i + 1);
        // The first flag decides: a later one with a proper directory isn't looked at.
        if (next.isEmpty() || next.startsWith(QLatin1Char('-')))
            return std::nullopt;
        return next;
    }
    return std::nullopt;
}

namespace {
// -1: not read yet; 0/1: the value.
std::atomic<int> g_staticPreview{-1};
} // namespace

bool isStaticPreview()
{
    int v = g_staticPreview.load(std::memory_order_acquire);
    if (v < 0) {
        // Before the application object exists the arguments are unknown: answer without caching.
        if (!QCoreApplication::instance())
            return false;
        v = previewDirectoryArgument(QCoreApplication::arguments()).has_value() ? 1 : 0;
        int expected = -1;
        // Stores only if the flag is still unknown, so a setStaticPreview() call made meanwhile on
        // another thread wins; the reload then returns whichever value stands.
        g_staticPreview.compare_exchange_strong(expected, v, std::memory_order_acq_rel);
        v = g_staticPreview.load(std::memory_order_acquire);
    }
    return v == 1;
}

void setStaticPreview(bool on)
{
    g_staticPreview.store(on ? 1 : 0, std::memory_order_release);
}

} // namespace GantrixTheme
} // namespace gantrix
