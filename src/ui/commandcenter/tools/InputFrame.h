#pragma once

#include "ui/platform/DynamicColor.h"

#include <QWidget>

class QFont;
class QLineEdit;
class QPlainTextEdit;

namespace gantrix {

// The rounded frame of a text input on the Vault & System tab (the audit search, the scrubber's
// panes, the ghost vault's fields): surface or recessed fill, a hairline inside its edge and
// optionally the card shadow under it. The input inside draws on it in the theme's colours.
class InputFrame : public QWidget
{
public:
    InputFrame(double radius, const DynamicColor &fill, bool shadow, QWidget *parent = nullptr);

    void setInput(QWidget *input) { m_input = input; }
    // The colour the input's text is drawn in, kept at every repaint.
    void setTextColor(const DynamicColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    DynamicColor m_fill;
    bool m_shadow;
    QWidget *m_input = nullptr;
    DynamicColor m_text;
};

// A one-line field with no frame of its own, for an InputFrame.
QLineEdit *plainLineEdit(const QString &placeholder, const QFont &font);
// A multi-line pane with no frame or background of its own, for an InputFrame.
QPlainTextEdit *plainTextPane(const QFont &font, bool readOnly);

} // namespace gantrix
