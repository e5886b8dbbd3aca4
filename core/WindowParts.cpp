#include "core/WindowParts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace core {

namespace {

// A button that is not the window's default still takes Enter when it has the focus, as it takes
// the space bar.
class Button : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!autoDefault() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            && e->modifiers() == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

} // namespace

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, bool isDefault)
{
    auto *b = new Button(caption, parent);
    b->setObjectName(name);
    b->setDefault(isDefault);
    b->setAutoDefault(isDefault);
    return b;
}

void limitDropDown(QComboBox *combo, int rows)
{
    combo->setMaxVisibleItems(rows);
    // Some styles show a non-editable list as a menu over the whole screen and ignore the
    // number of rows; the plain list view keeps to it.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}

QHBoxLayout *buttonRow(const QList<QWidget *> &left, const QList<QWidget *> &right)
{
    auto *row = new QHBoxLayout;
    for (QWidget *w : left)
        row->addWidget(w);
    row->addStretch(1);
    for (QWidget *w : right)
        row->addWidget(w);
    return row;
}

} // namespace core
