#pragma once

#include <QLayout>

namespace gantrix {

// Two arrangements of one content: the wide one when its ideal width fits the width the layout
// gets, else the narrow one. Only the chosen one is shown; height-for-width follows the choice.
class FitChoiceLayout : public QLayout
{
public:
    FitChoiceLayout(QWidget *wide, QWidget *narrow, QWidget *parent = nullptr);
    ~FitChoiceLayout() override;

    bool fitsWide(int width) const;
    // The arrangement of the last geometry.
    bool isWide() const { return m_wideShown; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    static int heightOf(QWidget *w, int width);

    QWidget *m_wide;
    QWidget *m_narrow;
    QLayoutItem *m_wideItem = nullptr;
    QLayoutItem *m_narrowItem = nullptr;
    bool m_wideShown = true;
};

} // namespace gantrix
