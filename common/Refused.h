#pragma once

#include <QString>
#include <stdexcept>

namespace common {

// A change refused for what is stored or typed, not for a failure of the database: the text
// says why, in the words the window shows, and nothing of the change was written. The one
// refusal of every engine and writer, so a window's `catch (const std::exception &)` sees it.
class Refused : public std::runtime_error
{
public:
    explicit Refused(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace common
