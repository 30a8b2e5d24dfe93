#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace gantrix {

class AppState;

// The open-source notices over the window: the engine's text, read-only and selectable, shown
// as plain text whatever markup it holds; "Loading..." until the store has it.
class LicensesSheet : public QDialog
{
    Q_OBJECT
public:
    LicensesSheet(AppState &state, QWidget *parent = nullptr);

    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    AppState &m_state;
    QPlainTextEdit *m_text;
};

} // namespace gantrix
