#pragma once

#include "ui/platform/DynamicColor.h"

#include <QAbstractButton>

#include <optional>

namespace gantrix {

class AnimatedValue;
class GantrixLabel;

// The Command Center's toast: a dot in the toast's accent and up to two lines of text on a
// floating pill at the pane's bottom trailing corner. A click dismisses it (the owner clears the
// store's toast). It fades in rising 6 points, or only fades under Reduce Motion.
class ToastPill : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToastPill(QWidget *parent = nullptr);

    void setToast(const std::optional<QString> &text, const DynamicColor &accent);
    bool isShowing() const { return m_showing; }
    const QString &shownText() const { return m_text; }
    // The text's lines as drawn now: at most two, the last cut at the tail.
    QStringList shownLines() const;
    // The pill itself (without the room its shadows take), in this widget's coordinates.
    QRectF pillRect() const;

    // Lays the pill out in `pane`: at most `maxWidth` wide, 18 points from the bottom and
    // trailing edges.
    void place(const QRect &pane, double maxWidth);

    // How opaque the whole pill, text included, is drawn now: it dims while held down.
    double shownOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void animateTo(double target);
    void applyProgress();

    GantrixLabel *m_label;
    AnimatedValue *m_progress; // 0 gone … 1 shown
    AnimatedValue *m_press; // 0 released … 1 held down
    QString m_text;
    DynamicColor m_accent;
    bool m_showing = false;
    QRect m_pane;
    double m_maxWidth;
};

} // namespace gantrix
