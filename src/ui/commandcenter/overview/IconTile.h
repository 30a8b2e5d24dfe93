#pragma once

#include <QString>
#include <QWidget>

namespace gantrix {

// A 24 x 24 rounded surface tile with a muted symbol, beside a card's title.
class IconTile : public QWidget
{
    Q_OBJECT
public:
    explicit IconTile(const QString &symbol, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace gantrix
