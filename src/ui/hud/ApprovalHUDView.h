#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QTextEdit;
class QVBoxLayout;

namespace gantrix {

class AppState;
class ApprovalHUDModel;
class GantrixLabel;
class SoftBadge;
class SymbolLabel;
class QuietSecondaryButton;
class BeveledPrimaryButton;
class AgentLogoBadge;

namespace hudview {
class HudFrame;
class HudCopyButton;
class HudAllowRow;
class HudOutcomeCard;
class HudPausePill;
} // namespace hudview

// The approval card: the tray that shows the model's request (header, command, reasons, the
// "Always allow" choice, the Touch ID error line, the footer with its countdown and three
// decisions) or, once decided, the outcome card. Its keys: Return and Ctrl+Return approve,
// Esc blocks (or continues once an outcome shows).
class ApprovalHUDView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTrayWidth = 468;
    static constexpr int kTrayInset = 4;
    static constexpr int kCardInset = 13;
    static constexpr int kCommandPadding = 12; // left and right of the command row
    static constexpr int kCommandGap = 8; // between "$", the command and the copy button
    static constexpr int kCommandMinHeight = 44; // of a long command's scroll area
    static constexpr int kCommandMaxHeight = 74;

    explicit ApprovalHUDView(ApprovalHUDModel &model, QWidget *parent = nullptr);
    // A card of its own over the store's active approval and queue, for the preview renderer and
    // anything else that shows the card outside the panel. With `skipEntranceAnimation` it shows
    // its settled state at once: no countdown, no Touch ID prompt.
    ApprovalHUDView(AppState &store, bool skipEntranceAnimation, QWidget *parent = nullptr);
    ~ApprovalHUDView() override;

    ApprovalHUDModel &model() { return m_model; }
    // Puts text on the clipboard (the application's clipboard unless a test replaces it).
    void setCopyText(std::function<void(const QString &)> copy) { m_copyText = std::move(copy); }
    // The home folder shown as "~" in the directory row.
    void setHomeDirectory(const QString &home);

    // Handles the HUD's keys; true when the key was one of them.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    // Children by role, for tests.
    QWidget *approveButton() const;
    QWidget *blockButton() const;
    QWidget *lockButton() const;
    QWidget *outcomeCard() const;
    QWidget *allowRow() const;
    QTextEdit *commandView() const { return m_command; }
    GantrixLabel *countdownLabel() const { return m_countdown; }

    void refresh();
    // Only the "+N queued" count, for a queue change that keeps the shown request.
    void refreshQueueCount();

signals:
    // Something that changes the card's height changed (another request, the outcome, a row shown
    // or hidden); its window measures it again.
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void buildPending();
    void buildOutcome();
    void showItem();
    void refreshFooter(bool newRequest);
    void copyCommand();
    int commandTextWidth() const;
    bool pointerIsOver() const;

    struct Owned;
    ApprovalHUDView(std::unique_ptr<Owned> owned, QWidget *parent);
    void build();

    std::unique_ptr<Owned> m_owned; // only for a card over the store
    ApprovalHUDModel &m_model;
    std::function<void(const QString &)> m_copyText;
    QString m_home;
    QString m_shownKey; // which request the texts were last filled for
    QString m_shapeKey; // what the card's height was last measured for
    quint64 m_copyGeneration = 0; // the copy press whose check mark is showing
    // Whether the card makes room for the error line, shown or not.
    bool m_errorRoom = false;

    QWidget *m_pending = nullptr;
    hudview::HudFrame *m_card = nullptr;
    QHBoxLayout *m_header = nullptr;
    AgentLogoBadge *m_agent = nullptr;
    GantrixLabel *m_title = nullptr;
    GantrixLabel *m_project = nullptr;
    GantrixLabel *m_queueDot = nullptr;
    GantrixLabel *m_queued = nullptr;
    SoftBadge *m_badge = nullptr;
    hudview::HudFrame *m_commandBlock = nullptr;
    QTextEdit *m_command = nullptr;
    hudview::HudCopyButton *m_copy = nullptr;
    GantrixLabel *m_directory = nullptr;
    QWidget *m_reasonsRow = nullptr;
    GantrixLabel *m_reasons = nullptr;
    hudview::HudAllowRow *m_allow = nullptr;
    hudview::HudFrame *m_errorLine = nullptr;
    GantrixLabel *m_errorText = nullptr;

    SymbolLabel *m_clockIcon = nullptr;
    GantrixLabel *m_countdown = nullptr;
    hudview::HudPausePill *m_pill = nullptr;
    QuietSecondaryButton *m_lock = nullptr;
    QuietSecondaryButton *m_block = nullptr;
    BeveledPrimaryButton *m_approve = nullptr;
    SymbolLabel *m_approveSymbol = nullptr;

    hudview::HudOutcomeCard *m_outcome = nullptr;
};

} // namespace gantrix
