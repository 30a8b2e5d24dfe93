#pragma once

#include <QList>
#include <QWidget>

namespace gantrix {

class AppState;
class BeveledPrimaryButton;
class GantrixLabel;
class LicensesSheet;
class SoftBadge;

// The Diagnostics sub-tab: the engine benchmark card with its four metric tiles, and the
// command-line card with the CLI link and the open-source notices sheet.
class DiagnosticsView : public QWidget
{
    Q_OBJECT
public:
    explicit DiagnosticsView(AppState &state, QWidget *parent = nullptr);

    void setShowLicenses(bool on);
    bool showLicenses() const { return m_showLicenses; }

    // For tests.
    BeveledPrimaryButton *benchmarkButton() const { return m_benchButton; }
    QWidget *tileRow() const { return m_tiles; }
    const QList<GantrixLabel *> &tileValues() const { return m_tileValues; }
    SoftBadge *installedBadge() const { return m_installed; }
    LicensesSheet *licensesDialog() const { return m_licenses; }

private:
    QWidget *buildBenchmarkCard();
    QWidget *buildCommandLineCard();
    void refresh();

    AppState &m_state;
    bool m_showLicenses = false;
    SoftBadge *m_benchBadge = nullptr;
    BeveledPrimaryButton *m_benchButton = nullptr;
    QWidget *m_tiles = nullptr;
    QList<GantrixLabel *> m_tileValues;
    QList<GantrixLabel *> m_tileTitles;
    SoftBadge *m_installed = nullptr;
    LicensesSheet *m_licenses = nullptr;
};

} // namespace gantrix
