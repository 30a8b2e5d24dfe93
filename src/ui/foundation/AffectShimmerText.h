#pragma once

#include <QFont>
#include <QWidget>

class QTimer;

namespace gantrix {

// A muted status line whose letters darken under a sweeping band while work runs (plain
// muted text under Reduce Motion and in previews).
class AffectShimmerText : public QWidget
{
    Q_OBJECT
public:
    AffectShimmerText(
        const QString &text, double fontSize, QFont::Weight weight, double duration, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    bool isSweeping() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    double m_duration;
    QTimer *m_clock;
};

} // namespace gantrix
