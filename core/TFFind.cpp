/*
 * Builds a small modal dialog that collects a search text and reports, through its result code,
 * how the caller is to search. Buttons and menu actions end in the same three results, so a change
 * to one command has to be made in both places. The text stays in Edit1 for the caller to read
 * after exec(), and an empty text is not refused here.
 */
#include "core/TFFind.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFFind::TFFind(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FFind"));
    setWindowTitle(QStringLiteral("Найти"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *label = new QLabel(QStringLiteral("Найти:"), this);
    label->setBuddy(Edit1);

    auto *bNext = new QPushButton(QStringLiteral("Найти далее - F3"), this);
    bNext->setObjectName(QStringLiteral("BBNext"));
    bNext->setDefault(true);
    auto *bFind = new QPushButton(QStringLiteral("Найти - Ctrl+F"), this);
    bFind->setObjectName(QStringLiteral("BBFind"));
    auto *bCancel = new QPushButton(QStringLiteral("Отмена - Esc"), this);
    bCancel->setObjectName(QStringLiteral("BBCancel"));
    connect(bNext, &QPushButton::clicked, this, &QDialog::accept);
    // QDialog::done() with 6 closes the dialog but emits neither accepted() nor rejected(), so a
    // caller has to compare the value returned by exec().
    connect(bFind, &QPushButton::clicked, this, [this] { done(mrYes); });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The pop-up menu repeats the three commands with their shortcuts.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *aFind = new QAction(QStringLiteral("Найти"), this);
    aFind->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(aFind, &QAction::triggered, this, [this] { done(mrYes); });
    auto *aNext = new QAction(QStringLiteral("Найти далее"), this);
    aNext->setShortcut(QKeySequence(Qt::Key_F3));
    connect(aNext, &QAction::triggered, this, &QDialog::accept);
    auto *aCancel = new QAction(QStringLiteral("Отмена"), this);
    aCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(aCancel, &QAction::triggered, this, &QDialog::reject);
    // An action's parent only owns it; adding it to the dialog is what puts it in the menu and
    // makes its shortcut work.
    addActions({aFind, aNext, aCancel});

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(Edit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bNext);
    buttons->addWidget(bFind);
    buttons->addWidget(bCancel);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(buttons);
}
