/*
 * Offers computer names found on the network and hands the chosen one back in NC. The constructor
 * starts the search and returns at once; the names arrive later through the finished signal.
 * Picking a list entry copies it into EComp, and BBChooseClick() reads only EComp, so listed and
 * typed names take the same path.
 */
#include "core/TFNetComp.h"

#include "common/widgets/Messages.h"
#include "core/Terminals.h"
#include "core/WindowParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFNetComp::TFNetComp(QWidget *parent, const QString &browser, const QStringList &arguments)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FNetComp"));
    setWindowTitle(QStringLiteral("Список компьютеров, найденных в сети"));

    Computers = new QListWidget(this);
    Computers->setObjectName(QStringLiteral("Computers"));
    EComp = new QLineEdit(this);
    EComp->setObjectName(QStringLiteral("EComp"));
    // No length limit: a box would cut a long name from the list to another computer's; the
    // directory row's check refuses an over-long one with its message.
    LState = new QLabel(QStringLiteral("Поиск компьютеров в сети..."), this);
    LState->setObjectName(QStringLiteral("LState"));
    BBChoose = core::makeButton(this, QStringLiteral("BBChoose"), QStringLiteral("Выбрать"), true);
    BBExit = core::makeButton(this, QStringLiteral("BBExit"), QStringLiteral("Выход"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(LState, 1);
    buttons->addWidget(BBChoose);
    buttons->addWidget(BBExit);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Computers, 1);
    lay->addWidget(new QLabel(QStringLiteral("Имя компьютера:"), this));
    lay->addWidget(EComp);
    lay->addLayout(buttons);
    resize(380, 420);

    connect(BBChoose, &QPushButton::clicked, this, &TFNetComp::BBChooseClick);
    connect(BBExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Computers, &QListWidget::currentTextChanged, EComp, &QLineEdit::setText);
    // The double-click goes through the same check as the button; the name comes from EComp, not
    // from the clicked item.
    connect(Computers, &QListWidget::itemDoubleClicked, this, [this] { BBChooseClick(); });

    // The list fills in when the network has answered; the window never waits for it.
    Computers->clear();
    NC.clear();
    m_net = new core::terminals::NetworkComputers(this);
    // Connected before start(), so that the result cannot be missed. An empty result leaves a
    // message in LState, any other clears it; either way a name can still be typed.
    connect(m_net, &core::terminals::NetworkComputers::finished, this, [this](const QStringList &names) {
        Computers->addItems(names);
        LState->setText(names.isEmpty() ? QStringLiteral("Компьютеры в сети не найдены") : QString());
    });
    m_net->start(8000, browser, arguments);
}

TFNetComp::~TFNetComp() = default;

void TFNetComp::BBChooseClick()
{
    // Spaces around the name are dropped, so " PC7 " gives "PC7", and a text of spaces alone
    // counts as nothing chosen.
    const QString name = EComp->text().trimmed();
    if (name.isEmpty()) {
        core::showError(QStringLiteral("Ни один компьютер не выбран!"), this);
        return;
    }
    // Set before accept(), which ends the caller's exec(). Leaving by the exit button does not
    // touch NC, so the caller must read it only on Accepted.
    NC = name;
    accept();
}
