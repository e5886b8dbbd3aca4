#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace common {

// The settings file of either program: an INI file read and written as UTF-8 text with
// Russian section and key names kept as they are. Sections and keys are matched without
// regard to case, as the Windows profile routines do. Every write goes to disk at once and
// keeps every other section, key and comment line. A missing or unreadable file reads as
// empty, so every read returns its default; nothing here throws. A file that is not valid
// UTF-8 is read as Windows-1251 (the old program's files) and written back as UTF-8.
// Names and values are trimmed of surrounding blanks; a write whose section, key or value
// would break the file's structure (a line break, "=" in a key, "]" in a section) is refused.
// Writes first re-read the file, so what another program wrote meanwhile stays.
// For one thread at a time.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &path() const noexcept;

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // False for 0, true for any other number, the default for anything else.
    bool readBool(const QString &section, const QString &key, bool def = false) const;
    double readFloat(const QString &section, const QString &key, double def = 0.0) const;
    QDate readDate(const QString &section, const QString &key, const QDate &def = {}) const;

    // Each returns false when the file could not be written (the old file stays whole).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);   // 1 / 0
    bool writeFloat(const QString &section, const QString &key, double value);
    bool writeDate(const QString &section, const QString &key, const QDate &value);  // dd.MM.yyyy

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool eraseSection(const QString &section);
    bool deleteKey(const QString &section, const QString &key);

    // Re-reads the file (another program may have changed it).
    void reload();

private:
    struct Line;
    QString m_path;
    QStringList m_lines;       // the file as read, kept to write back what we do not touch
    bool m_readFailed = false; // the file exists but could not be read: writes are refused
    bool m_crlf = false;       // line ends as the file had them
    bool m_bom = false;        // the file began with a UTF-8 byte-order mark
    void load();
    bool lookup(const QString &section, const QString &key, QString &value) const;
    // Re-reads the file, applies edit to its lines and saves them when they changed.
    bool change(const std::function<void(QStringList &)> &edit);
    // Writes the lines atomically and takes them as the new contents on success.
    bool save(const QStringList &lines);
    static int findSection(const QStringList &lines, const QString &section);   // header line or -1
    static int sectionEnd(const QStringList &lines, int sectionLine);   // next header or the end
    static int findKey(const QStringList &lines, int sectionLine, const QString &key);
};

} // namespace common
