#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace gantrix {

class AppState;
class BeveledPrimaryButton;
class SoftBadge;

// The Scrubber sub-tab: one card with the input, the engine's redacted output, the count of
// secrets it replaced and their categories. The text and the last result live in the store, so
// both outlive the tab; the editor holds only what has not been handed to it yet.
class ScrubberView : public QWidget
{
    Q_OBJECT
public:
    explicit ScrubberView(AppState &state, QWidget *parent = nullptr);
    ~ScrubberView() override;

    // For tests.
    QWidget *card() const { return m_card; }
    QPlainTextEdit *input() const { return m_input; }
    BeveledPrimaryButton *scrubButton() const { return m_scrubButton; }
    QPlainTextEdit *output() const { return m_output; }
    SoftBadge *badge() const { return m_badge; }
    QWidget *categories() const { return m_categories; }

private:
    void refreshInput();
    void refreshReport();
    void sendInput();

    AppState &m_state;
    // The editor holds text the store has not been given yet.
    bool m_inputEdited = false;
    bool m_sendingInput = false;
    QWidget *m_card = nullptr;
    SoftBadge *m_badge = nullptr;
    QPlainTextEdit *m_input = nullptr;
    BeveledPrimaryButton *m_scrubButton = nullptr;
    QPlainTextEdit *m_output = nullptr;
    QWidget *m_categories = nullptr;
    QWidget *m_categoriesRow = nullptr;
};

} // namespace gantrix
