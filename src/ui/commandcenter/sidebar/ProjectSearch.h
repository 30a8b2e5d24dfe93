#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace gantrix {

class ProjectSearchField;

// The sidebar's find controller, one per Command Center. It owns the one text field for its whole
// life and moves it into the find row's host when a search opens; the sidebar's rebuilds never
// recreate it.
class ProjectSearch : public QObject
{
    Q_OBJECT
public:
    explicit ProjectSearch(QObject *parent = nullptr);
    ~ProjectSearch() override;

    // Absent while the search is closed; the field's text (possibly empty) while open.
    const std::optional<QString> &query() const { return m_query; }
    QLineEdit *field() const { return m_field; }
    ProjectSearchField *host() const { return m_host; }

    // Opens the search (or re-focuses it) and selects the field's text. Does nothing at all
    // while there is no host in a shown window.
    void begin();
    // Closes the search: ends editing, takes the field out of its host, empties it. A no-op
    // while closed.
    void end();

signals:
    void queryChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class ProjectSearchField;
    void setHost(ProjectSearchField *host);
    void setQuery(std::optional<QString> query);

    std::optional<QString> m_query;
    QPointer<ProjectSearchField> m_host;
    QPointer<QLineEdit> m_field;
};

// The find row's place for the field: an empty widget the controller puts its field into. Return
// in the field runs the newest `submit` given here; Escape closes the search.
class ProjectSearchField : public QWidget
{
    Q_OBJECT
public:
    ProjectSearchField(ProjectSearch *search, std::function<void()> submit, QWidget *parent = nullptr);
    ~ProjectSearchField() override;

    void setSubmit(std::function<void()> submit) { m_submit = std::move(submit); }
    void submit() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ProjectSearch> m_search;
    std::function<void()> m_submit;
};

} // namespace gantrix
