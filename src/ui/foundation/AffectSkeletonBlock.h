#pragma once

#include <QWidget>

#include <optional>

class QTimer;

namespace gantrix {

// A block's shape; without a width it stretches across its row.
struct SkeletonBlockStyle
{
    std::optional<double> width = std::nullopt;
    double height = 12;
    double cornerRadius = 6;
};

// A rounded grey block standing in for content not loaded yet, with a soft highlight
// sweeping across it (resting: the plain block, under Reduce Motion and in previews).
class AffectSkeletonBlock : public QWidget
{
    Q_OBJECT
public:
    explicit AffectSkeletonBlock(const SkeletonBlockStyle &style, QWidget *parent = nullptr);
    bool isSweeping() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<double> m_width;
    double m_height;
    double m_radius;
    QTimer *m_clock;
};

} // namespace gantrix
