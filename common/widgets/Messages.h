#pragma once

#include "common/MessageKind.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace core {

// Every message box and question of the office program goes through here. Tests install a
// script that records what was shown and answers questions, so no test waits on a modal box.

void showError(const QString &text, QWidget *parent = nullptr);
void showWarning(const QString &text, QWidget *parent = nullptr);
void showInformation(const QString &text, QWidget *parent = nullptr);
// Yes/No question with the buttons "Да" and "Нет"; true for Yes. Esc answers "Нет".
bool askYesNo(const QString &text, QWidget *parent = nullptr, bool defaultYes = true);
// A question that also offers the way back: "Да", "Нет" and "Отмена" ("Да" is the default
// button). Esc and the box's own close button answer "Отмена", never "Нет".
enum class Answer { Yes, No, Cancel };
Answer askYesNoCancel(const QString &text, QWidget *parent = nullptr);
// The message of a failed operation: its own text, a line break, the error's text.
QString withReason(const QString &text, const std::exception &e);
// The error's text as a person reads it (a database error's db::Error::userText).
QString reasonOf(const std::exception &e);

// Test hook: while installed, messages are recorded and questions answered by the script.
struct ShownMessage
{
    MessageKind kind;
    QString text;
};
class MessageScript
{
public:
    MessageScript();    // installs itself; answers Yes unless told otherwise
    ~MessageScript();   // uninstalls
    MessageScript(const MessageScript &) = delete;
    MessageScript &operator=(const MessageScript &) = delete;

    void answer(bool yes) { m_answers.append(yes ? Answer::Yes : Answer::No); }   // queued answers, in order
    void answer(Answer a) { m_answers.append(a); }
    void setDefaultAnswer(bool yes) { m_default = yes; }
    const QList<ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    bool contains(const QString &part) const;
    void clear() { m_shown.clear(); }
    // Runs while a message is "on screen", as code behind a real modal box would.
    void setOnShow(std::function<void(const ShownMessage &)> f) { m_onShow = std::move(f); }
    // Each message also stands as a modal window of its own over its window until it is
    // answered (at once): it takes the activation and the focus, and the program's events run
    // behind it, as behind a real box.
    void setStandsAsBox(bool on) { m_standsAsBox = on; }
    bool standsAsBox() const { return m_standsAsBox; }

    // used by the helpers; a Yes/No question takes a queued "Отмена" as Esc does, for "Нет"
    bool record(MessageKind kind, const QString &text);
    Answer recordQuestion(const QString &text);

private:
    QList<ShownMessage> m_shown;
    QList<Answer> m_answers;
    bool m_default = true;
    bool m_standsAsBox = false;
    std::function<void(const ShownMessage &)> m_onShow;
};

} // namespace core
