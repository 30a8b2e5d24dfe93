#pragma once

#include <QWidget>

namespace gantrix {

// The hairline between grouped rows, starting `leadingInset` from the leading edge.
class GroupDivider : public QWidget
{
    Q_OBJECT
public:
    explicit GroupDivider(double leadingInset = 0, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(0, 1); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_inset;
};

} // namespace gantrix
