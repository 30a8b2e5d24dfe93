#pragma once

#include "core/engine/AuditRecords.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLineEdit;
class QTimer;

namespace gantrix {

class AppState;
class BeveledPrimaryButton;
class GantrixLabel;
class KeyedRowList;
class SoftBadge;

// The Ghost Vault sub-tab: one card with the form that hands a secret to the keyring and the
// list of stored secrets, each with its handle chip that copies the ghost handle. The form and
// the copied look live as long as the widget.
class GhostVaultView : public QWidget
{
    Q_OBJECT
public:
    explicit GhostVaultView(AppState &state, QWidget *parent = nullptr);

    void setFields(const QString &name, const QString &envVar, const QString &value);
    QString name() const;
    QString envVar() const;
    bool valueEmpty() const;
    void submitVaultSecret();
    void copyHandle(const VaultSecretEntry &entry);
    const std::optional<QString> &copiedHandleId() const { return m_copiedHandleId; }
    void endCopiedLook();

    // For tests.
    QWidget *card() const { return m_card; }
    KeyedRowList *list() const { return m_list; }
    QList<QLineEdit *> formFields() const { return {m_name, m_envVar, m_value}; }
    // The env-var chips of the rows shown now.
    QList<QWidget *> envChips() const;
    BeveledPrimaryButton *saveButton() const { return m_saveButton; }

protected:
    // The copied look ends with the card: shown again later, no row claims a stale copy.
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildForm();
    void refresh();
    // Says so while the engine has never answered.
    void refreshEmptyNote();
    void refreshSaveEnabled();

    AppState &m_state;
    std::optional<QString> m_copiedHandleId;
    QTimer *m_copyReset = nullptr;

    QWidget *m_card = nullptr;
    SoftBadge *m_count = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_envVar = nullptr;
    QLineEdit *m_value = nullptr;
    BeveledPrimaryButton *m_saveButton = nullptr;
    GantrixLabel *m_empty = nullptr;
    KeyedRowList *m_list = nullptr;
};

} // namespace gantrix
