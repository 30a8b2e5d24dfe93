/*
 * Lends one long-lived line edit to whichever find row is current and keeps an optional query in
 * step with its text. Opening sets the query first, so listeners can rebuild the sidebar, and only
 * then moves the field into the host; closing takes the field out first and clears the query last.
 * Typing reaches listeners through textChanged and queryChanged, Return goes to the host's submit
 * callback, and Escape is caught by an event filter. Host and controller hold each other through
 * guarded pointers, because either may be destroyed first.
 */
#include "ui/commandcenter/sidebar/ProjectSearch.h"

#include "ui/commandcenter/sidebar/SidebarMetrics.h"
#include "ui/foundation/GantrixTheme.h"
#include "ui/foundation/GantrixType.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace gantrix {

namespace {

constexpr TextStyle kFieldText{12.5};

// The field draws no frame or background of its own: the find row paints its pill. Its colours
// follow the window's appearance.
class FindLineEdit : public QLineEdit
{
public:
    FindLineEdit()
    {
        setFrame(false);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setFont(gantrixFont(kFieldText));
        setPlaceholderText(QStringLiteral("Find project"));
        setAccessibleName(QStringLiteral("Find project"));
        setAutoFillBackground(false);
        applyColours();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLineEdit::changeEvent(event);
        // Colours are resolved against this widget, so a move into another window needs them
        // again. setPalette() sends a palette change, not a parent change, so this does not
        // recurse.
        if (event->type() == QEvent::ParentChange)
            applyColours();
    }
    void showEvent(QShowEvent *event) override
    {
        applyColours();
        QLineEdit::showEvent(event);
    }

private:
    void applyColours()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Text, GantrixTheme::sidebarForeground().resolve(this));
        pal.setColor(QPalette::PlaceholderText, GantrixTheme::placeholder().resolve(this));
        setPalette(pal);
    }
};

} // namespace

ProjectSearch::ProjectSearch(QObject *parent)
    : QObject(parent)
    , m_field(new FindLineEdit)
{
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_query)
            setQuery(text); // an emptied field is an empty query, not a closed search
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_host)
            m_host->submit();
    });
}

ProjectSearch::~ProjectSearch()
{
    // A null pointer here means that the field is already gone. The filter comes off first so that
    // the field's teardown sends no events to this object.
    if (QLineEdit *field = m_field.data()) {
        field->removeEventFilter(this);
        delete field;
    }
}

void ProjectSearch::setHost(ProjectSearchField *host)
{
    m_host = host;
}

void ProjectSearch::setQuery(std::optional<QString> query)
{
    // An absent query differs from an empty one, so opening with an empty string still emits the
    // signal.
    if (m_query == query)
        return;
    m_query = std::move(query);
    emit queryChanged();
}

void ProjectSearch::begin()
{
    if (!m_host || !m_field)
        return;
    QWidget *window = m_host->window();
    // A host without a parent is its own window, which means it sits in no sidebar yet.
    if (window == m_host.data() || !window->isVisible())
        return;
    if (!m_query)
        setQuery(QString()); // the sidebar now shows the find row
    // Listeners to queryChanged run inside setQuery() and may have destroyed the host.
    if (!m_host)
        return;
    if (m_field->parentWidget() != m_host) {
        m_field->setParent(m_host);
        m_field->setGeometry(m_host->rect());
    }
    // setParent() hides a widget, so the field must be shown again before it can take focus.
    m_field->show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void ProjectSearch::end()
{
    if (!m_query)
        return;
    if (m_field) {
        // In an inactive window hasFocus() is false although the window still remembers the field,
        // so both are asked.
        if (m_field->hasFocus() || (m_field->window() && m_field->window()->focusWidget() == m_field))
            m_field->clearFocus();
        m_field->hide();
        m_field->setParent(nullptr);
        // Without the blocker, clearing would publish an empty query just before the absent one.
        const QSignalBlocker quiet(m_field.data());
        m_field->clear();
    }
    setQuery(std::nullopt);
}

bool ProjectSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            end();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

ProjectSearchField::ProjectSearchField(ProjectSearch *search, std::function<void()> submit, QWidget *parent)
    : QWidget(parent)
    , m_search(search)
    , m_submit(std::move(submit))
{
    if (m_search)
        m_search->setHost(this);
}

ProjectSearchField::~ProjectSearchField()
{
    // The field belongs to the controller, not to this host.
    if (m_search && m_search->field() && m_search->field()->parentWidget() == this) {
        // The base destructor deletes remaining children, so the field has to leave first. The
        // parent test spares a field that already sits in another host.
        m_search->field()->hide();
        m_search->field()->setParent(nullptr);
    }
}

void ProjectSearchField::submit() const
{
    if (m_submit)
        m_submit();
}

void ProjectSearchField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_search && m_search->field() && m_search->field()->parentWidget() == this)
        m_search->field()->setGeometry(rect());
}

} // namespace gantrix
