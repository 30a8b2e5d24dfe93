#pragma once

#include <QLayout>

#include <functional>

namespace gantrix {

// Two widgets on one line when their ideal widths fit, else one above the other: the first at
// the leading edge, the second at the trailing edge of the row, or below the first, leading.
// The choice is made for the width the layout gets, so height-for-width follows it.
class FitPairLayout : public QLayout
{
public:
    struct Spacing
    {
        double rowGap; // the least room between the two on one line
        double columnSpacing;
        bool firstFills; // on one line the first takes the room the second leaves
    };

    FitPairLayout(QWidget *first, QWidget *second, Spacing spacing, QWidget *parent = nullptr);
    ~FitPairLayout() override;

    // The first widget's ideal width when its size hint is not it (a wrapping text's one-line width).
    void setFirstIdealWidth(std::function<int()> idealWidth) { m_firstIdeal = std::move(idealWidth); }
    // Whether the pair fits on one line within `width` (contents margins included).
    bool fitsInRow(int width) const;
    // The arrangement of the last geometry.
    bool isRow() const { return m_row; }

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
    void invalidate() override;

private:
    int firstIdeal() const;
    int secondIdeal() const;
    static int heightAt(QLayoutItem *item, int width);
    // Places (when `apply`) and returns the content height for the inner width.
    int arrange(const QRect &inner, bool apply);

    QLayoutItem *m_first = nullptr;
    QLayoutItem *m_second = nullptr;
    Spacing m_spacing;
    std::function<int()> m_firstIdeal;
    bool m_row = true;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = -1;
};

} // namespace gantrix
