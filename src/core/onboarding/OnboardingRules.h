#pragma once

#include "core/store/LaunchAtLoginStatus.h"
#include "core/store/ToastAccent.h"
#include "core/engine/StatusRecords.h"
#include "core/engine/UsageRecords.h"
#include "core/foundation/SoftTone.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrix {

// The three steps of the setup flow; the raw value is the step's index.
enum class OnboardingStep : int { audit = 0, agents = 1, permissions = 2 };
// What the per-tool breakdown measures.
enum class UsageBreakdownMetric : quint8 { usagePct, savings, tokens };
// The usage scan's time window; the raw value is the engine's window word.
enum class OnboardingTimeWindow : quint8 { h24, d7, d30, all };

namespace onboarding {

QList<OnboardingStep> allSteps();
QString stepTitle(OnboardingStep step);
std::optional<OnboardingStep> stepFromRaw(int raw);

QList<UsageBreakdownMetric> allMetrics();
QString rawValue(UsageBreakdownMetric metric); // also its label

QList<OnboardingTimeWindow> allWindows();
QString rawValue(OnboardingTimeWindow window);
QString label(OnboardingTimeWindow window); // "All" for all, else the raw value
// The window a stored word names, compared in lower case; anything else reads as all.
OnboardingTimeWindow windowOrAll(const QString &word);

// The flow's measures for the space it is given.
struct FlowLayout
{
    bool compact = false; // narrower than 720
    bool narrow = false; // narrower than 580 (also compact)
    double sideInset = 24;
    double topInset = 16;
    double bottomInset = 28;
    double topBarSpacing = 14;
    double topBarInset = 14;
    double bottomBarInset = 24;
    int tickCount = 60;
};
FlowLayout flowLayout(double width, double height);
// The widest the step column grows; it is centred beyond that.
inline constexpr double kStepColumnMaxWidth = 780;

// Whether going from `from` to `to` slides forward.
bool isForward(OnboardingStep from, OnboardingStep to);

// "0" below 0.1 (and for NaN or negatives), else one decimal, point as the mark.
QString formatPct(double value);
// Nearest integer, halves away from zero; not finite gives 0, beyond ±10^15 is clamped.
qint64 roundHalfAway(double value);

// The measure of one source and the total it is compared with (never zero).
double metricValue(const SourceUsageEntry &source, UsageBreakdownMetric metric);
double metricTotal(const UsageScanReport &report, UsageBreakdownMetric metric);

// The tick strip: for each of `tickCount` ticks the index of the source that fills it, or -1
// for an empty tick. Shares round halves away from zero, at least one tick for a positive
// value; later sources lose the ticks that no longer fit. `tickCount` is bounded to 0..1000.
QList<int> tickFill(const QList<double> &values, double total, int tickCount);

// The usage bar of a row, `width` wide: the saved part, then the rest of the usage.
struct UsageBar
{
    double saved = 0;
    double rest = 0;
};
UsageBar usageBar(double value, double total, double usageSavedPct, double width);

// The empty audit for a window word.
struct EmptyAudit
{
    QString badge;
    QString title;
    QString subtitle;
    bool offersAllTime = false;
};
EmptyAudit emptyAudit(const QString &window);

// "the last 24 hours" … or "the last N days" for all time.
QString windowPhrase(const QString &window, quint64 daysObserved);
QString sessionsBadge(const UsageScanReport &report);
QString headline(const UsageScanReport &report);
QString measuredAcross(const UsageScanReport &report, const QString &window);
QString quotaLine(const UsageScanReport &report);
QString usageMath(const UsageScanReport &report);

// Where a step stands against the current one.
enum class StepState : quint8 { done, current, ahead };
StepState stepState(OnboardingStep step, OnboardingStep current);

// The wrapping row layout: the size it needs for a proposed width (none: unbounded), and the
// top-leading corner of each child inside `bounds`.
QSizeF wrapMeasure(const QList<QSizeF> &sizes, std::optional<double> width, double hSpacing, double vSpacing);
QList<QPointF> wrapPlace(const QList<QSizeF> &sizes, const QRectF &bounds, double hSpacing, double vSpacing);

// The bottom bar.
QString stepCounter(OnboardingStep step);
QString primaryButtonText(OnboardingStep step, int selectedCount, bool narrow, bool applying);

// The protection choices the flow stages until it finishes.
struct StagedPosture
{
    ProtectionMode mode = ProtectionMode::active;
    bool secretRedaction = true;
    bool promptDestructive = true;
    bool guardForcePush = true;
    bool guardPipeToShell = true;
    bool guardSensitivePaths = true;
    bool kernelSandbox = true;
    bool touchId = true;
    bool autoCheckpoint = true;

    bool operator==(const StagedPosture &) const = default;
};
// The posture read from the store's policy; the sandbox only where the status reports one.
StagedPosture seedPosture(const std::optional<GantrixStatusPayload> &status, const PolicyConfig &policy);
// The store's policy with the staged choices in place, as the dial shows it.
PolicyConfig dialPolicy(PolicyConfig policy, const StagedPosture &posture);
// "policy set" pairs in order; the sandbox pair only when the engine reports a sandbox.
QStringList policyArguments(const StagedPosture &posture, bool sandboxAvailable);
QString closingToast(ProtectionMode mode, int connectedAgents);
ToastAccent closingAccent(ProtectionMode mode, int connectedAgents);

// The agents the status lists as found on this machine, and the others, in the engine's order.
QList<AgentDetail> detectedAgents(const std::optional<GantrixStatusPayload> &status);
QList<AgentDetail> undetectedAgents(const std::optional<GantrixStatusPayload> &status);
// The selection keeps ids of agents that are no longer detected: they are counted and sent on
// finishing. "Deselect All" while as many ids are selected as agents are detected (counts, not
// members).
bool selectionReadsDeselectAll(const QSet<QString> &selected, const QList<AgentDetail> &detected);
// What "Select All" / "Deselect All" leaves selected: nothing, or exactly the detected ids.
QSet<QString> toggledAll(const QSet<QString> &selected, const QList<AgentDetail> &detected);
QString agentsTitle(int detectedCount);

struct Badge
{
    QString text;
    SoftTone tone = SoftTone::neutral;
    bool dot = false;

    bool operator==(const Badge &) const = default;
};
Badge agentStatusBadge(const AgentDetail &agent, bool selected);
// The permissions card's badges.
Badge scrubberBadge(bool on);
Badge sandboxBadge(const std::optional<GantrixStatusPayload> &status);
Badge confirmationBadge(bool presenceCheckAvailable);
std::optional<Badge> launchAtLoginBadge(const LaunchAtLoginStatus &status);

} // namespace onboarding
} // namespace gantrix
