#pragma once

#include <QWidget>

class QTimer;

namespace gantrix {

// "Loading activity…" under a turning arc, centred in at least 260 pt; the arc rests in
// previews and settled tests.
class OverviewLoadingView : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewLoadingView(QWidget *parent = nullptr);
    bool isSpinning() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Spinner;
    Spinner *m_spinner;
};

} // namespace gantrix
