#pragma once

#include <QLayout>
#include <QList>

namespace gantrix {

// Places its children left to right in rows, starting a new row when the next child no longer
// fits; each child keeps its own size. Rows share their top edge.
class FlowWrapLayout : public QLayout
{
public:
    FlowWrapLayout(double horizontalSpacing, double verticalSpacing, QWidget *parent = nullptr);
    ~FlowWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem *> m_items;
    double m_hSpacing;
    double m_vSpacing;
};

} // namespace gantrix
