#pragma once

#include <QWidget>

namespace gantrix {

// A faint 44-pt square grid that fades out from the centre (gone beyond 510 pt). It takes
// no clicks.
class OnboardingGrid : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingGrid(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace gantrix
