#pragma once

#include <QHBoxLayout>

namespace gantrix {

// A row of labels and marks ("project · 3m ago") laid out as QHBoxLayout does, except that an
// elided GantrixLabel keeps only the width its drawn text takes, so the mark beside it stays at
// the row's spacing instead of where the unelided text would have ended. The width it frees goes
// to the row's first stretch, else to the row's end; in a row anchored at its right edge (a
// detail beside a chevron), to the stretch or start before it.
class TextRowLayout : public QHBoxLayout
{
public:
    using QHBoxLayout::QHBoxLayout;

    void setAnchoredRight(bool anchored) { m_anchoredRight = anchored; }

    void setGeometry(const QRect &rect) override;

private:
    void closeGapsLeftward();
    void closeGapsRightward();

    bool m_anchoredRight = false;
};

} // namespace gantrix
