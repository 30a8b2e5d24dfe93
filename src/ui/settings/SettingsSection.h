#pragma once

#include <QWidget>

class QVBoxLayout;

namespace gantrix {

class AppState;
class SettingsRow;

// One section of the Settings tab: its cards one below the other. It reads the store each
// time the store changes and acts only through the store's operations.
class SettingsSectionView : public QWidget
{
    Q_OBJECT
public:
    SettingsSectionView(AppState &state, QWidget *parent = nullptr);

    // Re-reads what the cards show from the store.
    virtual void sync() = 0;
    // Chooses the stacked or wide form of the rows built to stack.
    void setContentWidth(double contentWidth);
    // The gap between cards: the host column's spacing.
    void setCardSpacing(int spacing);

protected:
    void addCard(QWidget *card);
    void trackStacking(SettingsRow *row);

    AppState &m_state;

private:
    QVBoxLayout *m_cards;
    QList<SettingsRow *> m_stackingRows;
    double m_contentWidth = 760;
};

} // namespace gantrix
