/*
 * Turns an operator's rights text, the all-rights text or a string of letters, into the menu
 * items, buttons and panels he gets, and ticked boxes back into such a text. One table maps
 * letters to item names: menuAccess() walks it for a restricted operator and gives the full lists
 * to an unrestricted one. The second half treats departments alike: a stored list of codes becomes
 * a filter with the help of a child lookup from the caller, and the choice made in an editor
 * becomes a stored list again.
 */
#include "core/Rights.h"

#include "core/Globals.h"

namespace core::rights {

namespace {

struct LetterEffects
{
    QChar letter;
    QStringList items;
};

// What each letter enables, in the order the effects are applied.
const QList<LetterEffects> &effects()
{
    // X and Q enable the same items, and so do V and G; telling them apart takes a test of the
    // letter itself, as with granted(). Y enables nothing here and matters only to such tests.
    // Effects add up, so an item named under several letters needs just one of them.
    static const QList<LetterEffects> table = {
        {u'N', {u"NPar"_qs, u"NTItog"_qs, u"NTerm"_qs, u"NReader"_qs, u"NNastr"_qs}},
        {u'S', {u"NSotr"_qs, u"SBState"_qs, u"NState"_qs}},
        {u'J', {u"NSDep"_qs, u"NSJob"_qs, u"NStruct"_qs, u"NState"_qs}},
        {u'H', {u"NHol"_qs, u"NWEnd"_qs, u"NRTime"_qs}},
        {u'P', {u"NSDay"_qs, u"NMoveHol"_qs}},
        {u'Z', {u"NTpAbs"_qs}},
        {u'B', {u"NBrig"_qs, u"NState"_qs}},
        {u'U', {u"NGroup"_qs, u"NState"_qs}},
        {u'X', {u"NShabl"_qs, u"SBShablon"_qs}},
        {u'Q', {u"NShabl"_qs, u"SBShablon"_qs}},
        {u'V', {u"NGraf"_qs, u"SBGraf"_qs}},
        {u'G', {u"NGraf"_qs, u"SBGraf"_qs}},
        {u'D', {u"NDelGr"_qs}},
        {u'A', {u"NAbs"_qs, u"SBAbsent"_qs}},
        {u'L', {u"NLPass"_qs, u"SBLPass"_qs}},
        {u'I', {u"NInOut"_qs, u"NAllRep"_qs}},
        {u'T', {u"NTab"_qs, u"NTabInOut"_qs, u"SBTab"_qs, u"SBInOut"_qs, u"NAllRep"_qs}},
        {u'R', {u"NRep1"_qs, u"NRep2"_qs, u"NDisturb"_qs, u"NPresent"_qs, u"NRepAbs"_qs, u"SBRep"_qs,
                u"SBPresent"_qs, u"SBDisturb"_qs, u"NAllRep"_qs, u"NRepATerm"_qs}},
        {u'W', {u"NOver"_qs, u"SBOver"_qs}},
        {u'C', {u"NRegCard"_qs, u"NFCard"_qs, u"NCards"_qs}},
        {u'Y', {}},
        {u'O', {u"NOper"_qs, u"NNastr"_qs}},
    };
    return table;
}

// The prefix alone decides whether menuAccess() puts a name among the buttons or the menu items.
bool isButton(const QString &name) { return name.startsWith(u"SB"); }

} // namespace

// The letters validRights() accepts and the order composeRights() writes them in. A letter added
// here needs a box in boxes() too: without one checkedLetters() never reports it, and
// composeRights() would drop it from the text on the next save.
QString letterOrder() { return QStringLiteral("NSJHPZBUXQVGDALITRWCYO"); }

// The group titles are written out again in groups(), so a renamed title has to change in both
// places to stay equal.
const QList<RightBox> &boxes()
{
    const QString dict = QStringLiteral("Редактирование справочников");
    const QString shabl = QStringLiteral("Шаблоны рабочих графиков");
    const QString graf = QStringLiteral("Рабочие графики");
    const QString excl = QStringLiteral("Исключения из рабочих графиков");
    const QString rep = QStringLiteral("Отчеты");
    const QString cards = QStringLiteral("Пропуска");
    const QString other = QStringLiteral("Другие");
    static const QList<RightBox> table = {
        {u'N', other, QStringLiteral("Изменение настроек программы")},
        {u'S', dict, QStringLiteral("Справочник сотрудников")},
        {u'J', dict, QStringLiteral("Подразделений и должностей")},
        {u'H', dict, QStringLiteral("Праздники и дополнительные выходные")},
        {u'P', other, QStringLiteral("Сокращение графика в предпраздничные дни")},
        {u'Z', dict, QStringLiteral("Типы исключений из рабочих графиков")},
        {u'B', dict, QStringLiteral("Бригады")},
        {u'U', dict, QStringLiteral("Группы сотрудников с одинаков.графиками")},
        {u'X', shabl, QStringLiteral("Просмотр")},
        {u'Q', shabl, QStringLiteral("Редактирование")},
        {u'V', graf, QStringLiteral("Просмотр")},
        {u'G', graf, QStringLiteral("Редактирование")},
        {u'D', graf, QStringLiteral("Удаление")},
        {u'A', excl, QStringLiteral("Работа с отсутствиями по ув.причинам")},
        {u'L', excl, QStringLiteral("Работа с увольнительными записками")},
        {u'I', other, QStringLiteral("Просмотр информации о входах-выходах")},
        {u'T', rep, QStringLiteral("Расчет табелей")},
        {u'R', rep, QStringLiteral("Подготовка отчетов")},
        {u'W', excl, QStringLiteral("Оформление сверхурочных")},
        {u'C', cards, QStringLiteral("Регистрация карт")},
        {u'Y', cards, QStringLiteral("Выдача и замена")},
        {u'O', dict, QStringLiteral("Табельщики")},
    };
    return table;
}

QStringList groups()
{
    return {QStringLiteral("Редактирование справочников"), QStringLiteral("Шаблоны рабочих графиков"),
            QStringLiteral("Рабочие графики"), QStringLiteral("Исключения из рабочих графиков"),
            QStringLiteral("Отчеты"), QStringLiteral("Пропуска"), QStringLiteral("Другие")};
}

// One unknown character voids the whole text instead of being skipped: "NS" stays "NS", while
// "NS?" gives no rights at all. Repeated letters pass.
QString validRights(const QString &text)
{
    if (text == allRightsText())
        return text;
    const QString order = letterOrder();
    for (QChar c : text)
        if (!order.contains(c))
            return {};
    return text;
}

bool hasRight(const QString &rights, QChar letter)
{
    return rights == allRightsText() || rights.contains(letter);
}

// Operator 1 is unrestricted whatever his rights text holds, even an empty one, so a damaged text
// cannot lock him out.
bool isUnrestricted(int operCode, const QString &rights)
{
    return isFirstOperator(operCode) || rights == allRightsText();
}

bool granted(int operCode, const QString &rights, QChar letter)
{
    return isUnrestricted(operCode, rights) || hasRight(rights, letter);
}

bool isFirstOperator(int operCode)
{
    return operCode == 1;
}

// Reads the globals at each call, so the answer follows whatever GOperCode and GRights hold at
// that moment.
bool operatorMay(QChar letter)
{
    return granted(GOperCode, GRights, letter);
}

bool operatorIsFirst()
{
    return isFirstOperator(GOperCode);
}

QStringList itemsOf(QChar letter)
{
    for (const auto &e : effects())
        if (e.letter == letter)
            return e.items;
    return {};
}

// An unrestricted operator gets exactly this list, not the sum of the letters' effects. An item
// added to effects() must therefore be added here as well, or he would be the one without it; the
// same holds for allButtons().
QStringList allMenuItems()
{
    return {u"NReg"_qs,    u"NCards"_qs,    u"NRegCard"_qs, u"NFCard"_qs,    u"NTermin"_qs,   u"NState"_qs,
            u"NSDep"_qs,   u"NSJob"_qs,     u"NStruct"_qs,  u"NSotr"_qs,     u"NGroup"_qs,    u"NBrig"_qs,
            u"NGr"_qs,     u"NShabl"_qs,    u"NGraf"_qs,    u"NTpAbs"_qs,    u"NHol"_qs,      u"NWEnd"_qs,
            u"NMoveHol"_qs, u"NSDay"_qs,    u"NRTime"_qs,   u"NAbs"_qs,      u"NLPass"_qs,    u"NOver"_qs,
            u"NDelGr"_qs,  u"NAllRep"_qs,   u"NTab"_qs,     u"NTabInOut"_qs, u"NRep1"_qs,     u"NPresent"_qs,
            u"NRepAbs"_qs, u"NDisturb"_qs,  u"NRep2"_qs,    u"NInOut"_qs,    u"NRepATerm"_qs, u"NPassw"_qs,
            u"NNastr"_qs,  u"NPar"_qs,      u"NOper"_qs,    u"NTerm"_qs,     u"NReader"_qs,   u"NTItog"_qs,
            u"NHelp"_qs,   u"NExit"_qs};
}

QStringList allButtons()
{
    return {u"SBState"_qs, u"SBShablon"_qs, u"SBGraf"_qs,    u"SBAbsent"_qs,  u"SBLPass"_qs, u"SBOver"_qs,
            u"SBTab"_qs,   u"SBInOut"_qs,   u"SBRep"_qs,     u"SBDisturb"_qs, u"SBPresent"_qs, u"SBExit"_qs};
}

QStringList allPanels() { return {u"PanelSt"_qs, u"PanelGr"_qs, u"PanelRep"_qs}; }

// For a restricted operator with rights "A": NAbs is enabled and SBAbsent shown; NAbs then enables
// NGr, and SBAbsent brings up PanelGr. The archive item depends on archiveExists alone, not on the
// rights.
MenuAccess menuAccess(int operCode, const QString &rights, bool archiveExists)
{
    MenuAccess a;
    a.archiveItemVisible = archiveExists;
    if (isUnrestricted(operCode, rights)) {
        // Each call builds a new list, so it is held in a variable for begin() and end() to belong
        // to the same one.
        const QStringList items = allMenuItems();
        const QStringList buttons = allButtons();
        const QStringList panels = allPanels();
        a.enabled = QSet<QString>(items.begin(), items.end());
        a.shownButtons = QSet<QString>(buttons.begin(), buttons.end());
        a.shownPanels = QSet<QString>(panels.begin(), panels.end());
        return a;
    }

    // What everyone gets, even with an empty rights text. SBExit belongs to none of the panel
    // tests below, so by itself it shows no panel.
    a.enabled = {u"NReg"_qs, u"NPassw"_qs, u"NHelp"_qs, u"NExit"_qs};
    a.shownButtons = {u"SBExit"_qs};
    for (const auto &e : effects()) {
        if (!rights.contains(e.letter))
            continue;
        for (const QString &item : e.items) {
            if (isButton(item))
                a.shownButtons.insert(item);
            else
                a.enabled.insert(item);
        }
    }
    // NGr has no letter of its own: it is enabled as soon as one of these items is. This has to
    // run after the letters have been applied.
    static const QStringList grItems = {u"NShabl"_qs, u"NGraf"_qs,  u"NSDay"_qs, u"NOver"_qs, u"NAbs"_qs,
                                        u"NLPass"_qs, u"NDelGr"_qs, u"NHol"_qs,  u"NTpAbs"_qs};
    for (const QString &item : grItems) {
        if (a.enabled.contains(item)) {
            a.enabled.insert(u"NGr"_qs);
            break;
        }
    }

    // A panel is shown when at least one of its buttons is, so no panel comes up empty.
    auto anyShown = [&a](std::initializer_list<const char16_t *> names) {
        for (const char16_t *n : names)
            if (a.shownButtons.contains(QString::fromUtf16(n)))
                return true;
        return false;
    };
    if (anyShown({u"SBState"}))
        a.shownPanels.insert(u"PanelSt"_qs);
    if (anyShown({u"SBGraf", u"SBAbsent", u"SBLPass", u"SBShablon", u"SBOver"}))
        a.shownPanels.insert(u"PanelGr"_qs);
    if (anyShown({u"SBTab", u"SBInOut", u"SBRep", u"SBDisturb", u"SBPresent"}))
        a.shownPanels.insert(u"PanelRep"_qs);
    return a;
}

QSet<QChar> checkedLetters(const QString &rights)
{
    QSet<QChar> out;
    for (const auto &b : boxes())
        if (hasRight(rights, b.letter))
            out.insert(b.letter);
    return out;
}

// The all-rights text survives only if it was there before and every letter is still checked.
// Checking all boxes for an operator who had "NS" writes out all the letters instead, so he is not
// made unrestricted by it.
QString composeRights(const QSet<QChar> &checked, const QString &previous)
{
    const QString order = letterOrder();
    if (previous == allRightsText()) {
        bool every = true;
        for (QChar c : order)
            every = every && checked.contains(c);
        if (every)
            return allRightsText();
    }
    QString out;
    for (QChar c : order)
        if (checked.contains(c))
            out.append(c);
    // Characters that have no box cannot be unchecked by the person, so they are carried over at
    // the end: previous "N?S" with only S checked gives "S?".
    if (previous != allRightsText()) {
        for (QChar c : previous)
            if (!order.contains(c) && !out.contains(c))
                out.append(c);
    }
    return out;
}

// Surname "Ivanov" with "Ivan" and "Petrovich" gives "Ivanov I.P."; an empty name is left out
// together with its dot, as at(0) needs a character.
QString shortName(const QString &surname, const QString &firstName, const QString &middleName)
{
    QString out = surname + u' ';
    if (!firstName.isEmpty())
        out += firstName.at(0) + QStringLiteral(".");
    if (!middleName.isEmpty())
        out += middleName.at(0) + QStringLiteral(".");
    return out;
}

} // namespace core::rights

namespace core::deps {

// Elements that are not whole numbers in the range of int are skipped: "3, x,,7" gives 3 and 7,
// and an empty text gives an empty list. Zero, negative numbers and repeats stay, so callers
// filter them if they must.
QList<int> numericElements(const QString &list)
{
    QList<int> out;
    const QStringList parts = list.split(u',');
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        if (ok)
            out.append(v);
    }
    return out;
}

// Only what findDepChild returns gets into the result; the code asked about is there only if the
// lookup names it too. With "5,0,x" and a lookup giving "5,6" for 5, the result is "5,6".
QString workDeps(const QString &operDeps, const FindDepChild &findDepChild)
{
    // The result goes into select texts, so it is rebuilt from numbers only.
    QStringList parts;
    for (int code : numericElements(operDeps)) {
        // 0 is the parent of the top departments, no department: it grants nothing.
        if (code <= 0)
            continue;
        for (int c : numericElements(findDepChild(code)))
            parts.append(QString::number(c));
    }
    return parts.join(u',');
}

DepFilter departmentFilter(const QString &operDeps, const FindDepChild &findDepChild)
{
    DepFilter f;
    if (operDeps == rights::allRightsText()) {
        f.workDeps = rights::allRightsText();
        f.tree = DepFilter::Tree::All;
        return f;
    }
    if (!operDeps.isEmpty())
        f.workDeps = workDeps(operDeps, findDepChild);
    // A list that yields no department, such as "0" or unreadable text, gives the empty tree,
    // never the full one.
    f.tree = f.workDeps.isEmpty() ? DepFilter::Tree::Empty : DepFilter::Tree::List;
    return f;
}

// The result is the listed codes, then the stored ones the editor could not show. Stored "3,8"
// with only 3 visible and nothing listed gives "8": 3 was removed by choice, while 8 was never
// offered and must not be lost.
QString composeDeps(bool all, const QList<int> &listed, const QString &stored, const QSet<int> &visible)
{
    if (all)
        return rights::allRightsText();
    QStringList parts;
    for (int c : listed)
        parts.append(QString::number(c));
    // The all-departments text holds no codes to carry over, so once `all` is off only the listed
    // ones remain.
    if (stored != rights::allRightsText()) {
        for (int c : numericElements(stored))
            if (!visible.contains(c))
                parts.append(QString::number(c));
    }
    return parts.join(u',');
}

} // namespace core::deps
