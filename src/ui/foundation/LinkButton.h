#pragma once

#include "ui/foundation/ShapedText.h"
#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>
#include <QFont>

namespace gantrix {

// A text action in the link style every view shares: the theme's link colour, an optional
// trailing symbol, at its ideal size and never truncated; underlined under the pointer and
// dimmed while pressed.
class LinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit LinkButton(const QString &text, const QString &symbol = {}, QWidget *parent = nullptr);
    LinkButton(const QString &text, const QString &symbol, const QFont &font, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The colour the link is drawn in now (dimmed while pressed).
    QColor shownColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    QString m_symbol;
    ShapedText m_shaped;
};

} // namespace gantrix
