/*
 * Moves the focus with an event filter that is a child of the dialog and so lives as long as it
 * does.
 */
#include "core/DialogFocus.h"

#include <QEvent>
#include <QWidget>

namespace core {

namespace {

class FocusOnShow : public QObject
{
public:
    FocusOnShow(QWidget *dialog, std::function<QWidget *()> field)
        : QObject(dialog)
        , m_field(std::move(field))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            // Asked at each show, so the widget may differ each time; null leaves the focus alone.
            if (QWidget *w = m_field())
                w->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    std::function<QWidget *()> m_field;
};

} // namespace

void focusOnShow(QWidget *dialog, std::function<QWidget *()> field)
{
    dialog->installEventFilter(new FocusOnShow(dialog, std::move(field)));
}

} // namespace core
