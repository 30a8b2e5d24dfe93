#pragma once

#include "core/engine/UsageRecords.h"
#include "core/onboarding/OnboardingRules.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace gantrix {

class AppState;
class FiguresDim;
class OnboardingFlowState;

// The first step: the engine's scan of the local agent logs, in one of three states (scanning,
// loaded, empty). It rebuilds only when what it shows changed, never on a poll that changed
// nothing here.
class UsageAuditStep : public QWidget
{
    Q_OBJECT
public:
    enum class State : quint8 { scanning, loaded, empty };

    UsageAuditStep(AppState &state, OnboardingFlowState &flow, QWidget *parent = nullptr);
    void sync(bool compact, bool narrow);

    State state() const { return m_shown; }
    // The figures group, dimmed while a rescan runs.
    QWidget *figures() const { return m_figures; }
    double figuresOpacity() const;
    QString headlineText() const;

private:
    struct Key
    {
        State state;
        std::optional<UsageScanReport> report;
        QString window;
        UsageBreakdownMetric metric;
        bool compact;
        bool narrow;
        int detected;
        bool operator==(const Key &) const = default;
    };
    void rebuild(const Key &key);
    QWidget *scanning(bool compact);
    QWidget *loaded(const UsageScanReport &report, const Key &key);
    QWidget *empty(const Key &key);
    QWidget *windowFilter();

    AppState &m_state;
    OnboardingFlowState &m_flow;
    QVBoxLayout *m_column;
    QWidget *m_content = nullptr;
    QWidget *m_figures = nullptr;
    FiguresDim *m_dim = nullptr;
    QString m_headline;
    std::optional<Key> m_key;
    State m_shown = State::empty;
};

} // namespace gantrix
