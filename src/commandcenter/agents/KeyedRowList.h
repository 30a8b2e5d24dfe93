#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace gantrix {

// A card's list of rows, matched by key across refreshes: a row whose key stays keeps its
// widget (and with it hover and focus) and is only updated; new keys get new rows, gone keys
// lose theirs. A divider with the given inset stands before every row but the first.
class KeyedRowList : public QWidget
{
    Q_OBJECT
public:
    using Create = std::function<QWidget *(int index)>;
    using Update = std::function<void(QWidget *row, int index)>;

    explicit KeyedRowList(double dividerInset, QWidget *parent = nullptr);

    // `keys` in display order; duplicates are kept apart by their occurrence.
    void sync(const QStringList &keys, const Create &create, const Update &update);

    QList<QWidget *> rows() const;
    int count() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        QString key;
        QWidget *holder; // divider + row
        QWidget *divider;
        QWidget *row;
    };

    double m_inset;
    QVBoxLayout *m_layout;
    QList<Entry> m_entries;
};

} // namespace gantrix
