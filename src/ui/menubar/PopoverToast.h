#pragma once

#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>

namespace gantrix {

// The toast over the bottom of the popover: a dot in the toast's accent and up to two lines of
// text. A click dismisses it (the owner clears the store's toast). It slides in from the bottom
// edge while fading, or only fades under Reduce Motion; a new text replacing a shown one changes in
// place.
class PopoverToast : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PopoverToast(QWidget *parent = nullptr);

    void setToast(const std::optional<QString> &text, const DynamicColor &accent);
    const QString &shownText() const { return m_text; }
    // The lines as drawn: at most two, the last cut at the tail.
    QStringList shownLines() const;
    bool isShowing() const { return m_showing; }

    // Lays the toast out over `column`, `inset` in from each side and `lift` above its bottom edge.
    void place(const QRect &column, int inset, int lift);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF cardRect() const;
    int cardHeight(int width) const;
    void animateTo(double target);

    QString m_text;
    DynamicColor m_accent;
    bool m_showing = false;
    double m_progress = 0; // 0 gone … 1 shown
    QRect m_column;
    int m_inset = 0;
    int m_lift = 0;
    QVariantAnimation m_transition;
};

} // namespace gantrix
