#pragma once

#include <QAbstractButton>

namespace gantrix {

// A link in a card header ("View all ↗", "Audit Log ↗"): accent text and a trailing symbol at
// their ideal size, never truncated; dimmed while pressed.
class OverviewLinkButton : public QAbstractButton
{
    Q_OBJECT
public:
    OverviewLinkButton(const QString &text, const QString &symbol, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    bool m_hovered = false;
};

} // namespace gantrix
