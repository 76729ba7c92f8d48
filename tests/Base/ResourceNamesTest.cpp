// Every localisation key and every picture name the production code names
// resolves: a key to a text in some string table of Resources/strings, a
// picture to a file in Resources/images. The code is read as text from the
// source tree (Classes, OrvantaCore, Platform), so the test needs neither the
// build folder nor any library: a missing text or picture is found here, not
// by a user.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ResourceNamesTestFile {

// The macro must expand to a string literal, since the compiler joins "/.." to it. cleanPath then
// shortens the text of the path without asking the file system, so "/a/Resources/.." becomes "/a".
QString sourceRoot()
{
    return QDir::cleanPath(QStringLiteral(ORVANTA_RESOURCES_DIR "/.."));
}

QString resourcesRoot()
{
    return QDir::cleanPath(QStringLiteral(ORVANTA_RESOURCES_DIR));
}

// ---------------------------------------------------------------- exceptions

// Literals that have a key's shape but are no keys. Keep this short: a key
// that merely lacks its text belongs into a table, not here.
const QSet<QString>& literalsThatAreNoKeys()
{
    // Callers compare whole texts, so an entry exempts exactly that literal. A longer key that
    // merely ends in "_Inverted" is still looked up.
    static const QSet<QString> names = {
        QStringLiteral("_f_"),              // the store's column prefix of folded texts
        QStringLiteral("_HDB_Custom"),      // the category word in the user's history events file
        QStringLiteral("_Inverted"),        // suffixes appended to associate relation keys; the
        QStringLiteral("_InvertedFamily"),  // catalogue's tests look every such key up
        QStringLiteral("_PersonsPresent"),  // suffixes of the placeholder keys, which
        QStringLiteral("_NoPersonsPresent"),// keyCompletions() walks
        QStringLiteral("_SortTableColumnIdentifier"), // suffixes of a list's settings keys
        QStringLiteral("_SortReverseOrder"),
    };
    return names;
}

// File names that are no pictures to look up: the name an attributed text's
// attachment carries for the data it holds, and the file a scanner writes
// into the scan sheet's private folder.
const QSet<QString>& fileNamesThatAreNoPictures()
{
    // This list is consulted only by the rule for literals that look like picture files. A listed
    // name that reaches imageNamed directly is still recorded and needs its picture.
    static const QSet<QString> names = {QStringLiteral("EventIcon.png"), QStringLiteral("Scan.png")};
    return names;
}

// Prefixes that the event catalogue completes with its event names, temple
// codes and ordinance statuses. The catalogue's own tests
// (tests/OrvantaCore/EventCatalogueTest.cpp) look every completion up in its
// table at run time, where the catalogue answers them.
const QSet<QString>& prefixesCompletedByTheEventCatalogue()
{
    static const QSet<QString> names = {
        QStringLiteral("_PersonEvent_"),
        QStringLiteral("_FamilyEvent_"),
        QStringLiteral("_LDSTemple_"),
        QStringLiteral("_LDSStatus_"),
    };
    return names;
}

// ---------------------------------------------------------------- reading C++ as text

struct Literal {
    QString text;         // the value; adjacent literals joined, simple escapes undone
    qsizetype begin = 0;  // the opening quote (or the R of a raw string)
    qsizetype end = 0;    // one past the closing quote
};

// One source text in two forms that share their offsets: code has the same length as the text it
// was read from, so a position found by a pattern in code can be compared with a literal's begin
// and end and turned into a line number. Anything that edits code must keep its length.
struct SourceFile {
    QString path;                 // relative to the source root
    QString code;                 // comments and literal contents blanked, so brackets balance
    QList<Literal> literals;      // in order
    QList<qsizetype> lineStarts;  // offset of each line's first character

    int lineOf(qsizetype position) const
    {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), position) - lineStarts.begin());
    }

    // Only literals that lie wholly inside [begin, end) count. A joined literal that sticks out at
    // either side is left out.
    QList<Literal> literalsIn(qsizetype begin, qsizetype end) const
    {
        QList<Literal> found;
        for (const Literal& literal : literals) {
            if (literal.begin >= begin && literal.end <= end) found.append(literal);
        }
        return found;
    }
};

bool isIdentifierCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

QChar unescaped(QChar c)
{
    // A character not listed stands for itself, which covers \" and \\.
    switch (c.unicode()) {
    case 'n': return u'\n';
    case 't': return u'\t';
    case 'r': return u'\r';
    case '0': return QChar();
    default: return c;
    }
}

// One pass from left to right, with a branch for each construct that can hide a quote or a
// bracket: comments, strings, raw strings and character literals. The branches read from text and
// write to code, which starts as a copy, so blanking cannot disturb the scan. Names and brackets
// inside comments and strings are therefore gone before any pattern runs over code.
SourceFile readSource(const QString& path, const QString& text)
{
    SourceFile file;
    file.path = path;
    file.code = text;
    QString& code = file.code;
    const qsizetype n = text.size();
    // Replaces character by character and spares line breaks, so offsets and lines stay the same
    // in text and code. Both ends are clamped, so a caller may pass a position past the end.
    const auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = std::max<qsizetype>(from, 0); k < std::min(to, n); ++k) {
            if (code[k] != u'\n') code[k] = u' ';
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            // The blank range stops before the line break, which the next round steps over as
            // ordinary code. A comment on the last line, with no break after it, runs to the end
            // of the text.
            qsizetype j = text.indexOf(u'\n', i);
            if (j < 0) j = n;
            blank(i, j);
            i = j;
        } else if (c == u'/' && next == u'*') {
            qsizetype j = text.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else if (c == u'"') {
            qsizetype start = i;
            while (start > 0 && isIdentifierCharacter(text[start - 1])) --start;
            // The identifier characters directly before the quote decide whether this is a raw
            // string. They must equal one of the raw prefixes as a whole, so an identifier that
            // merely ends in R does not switch to the raw rules.
            const QStringView prefix = QStringView(text).mid(start, i - start);
            if (prefix.endsWith(u'R') && (prefix == u"R" || prefix == u"u8R" || prefix == u"uR" || prefix == u"UR"
                                          || prefix == u"LR")) {
                const qsizetype open = text.indexOf(u'(', i);
                if (open < 0) break;
                // The closing sequence includes the delimiter between the quote and the bracket.
                // For R"x( it is )x" and so a plain quote or bracket inside the contents does not
                // end the literal.
                const QString closing = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
                qsizetype j = text.indexOf(closing, open);
                // Without a closing sequence, j is set so that end falls on n and the scan
                // finishes there.
                if (j < 0) j = n - closing.size();
                const qsizetype end = j + closing.size();
                file.literals.append({text.mid(open + 1, j - open - 1), i, end});
                // Both quotes stay in code and only the contents go, so a literal still takes up
                // its place between commas and brackets.
                blank(i + 1, end - 1);
                i = end;
                continue;
            }
            QString value;
            qsizetype j = i + 1;
            // A line break ends the literal as well, so an unclosed quote affects its own line and
            // not the rest of the file.
            while (j < n && text[j] != u'"' && text[j] != u'\n') {
                // The backslash and the character after it are taken together. Otherwise the quote
                // in \" would end the literal too early, and the scan would read the remaining
                // contents as code.
                if (text[j] == u'\\' && j + 1 < n) {
                    value += unescaped(text[j + 1]);
                    j += 2;
                } else {
                    value += text[j++];
                }
            }
            const qsizetype end = std::min(j + 1, n);
            file.literals.append({value, i, end});
            blank(i + 1, j);
            i = end;
        } else if (c == u'\'') {
            // Treating the separator as an opening quote would blank the code behind it, up to the
            // next single quote or the end of the line.
            if (i > 0 && text[i - 1].isDigit()) {   // a digit separator: 1'000
                ++i;
                continue;
            }
            // A backslash skips two characters, so '\'' ends at its last quote. The whole branch
            // exists for cases such as '"', whose double quote would otherwise open a string.
            qsizetype j = i + 1;
            while (j < n && text[j] != u'\'' && text[j] != u'\n') j += text[j] == u'\\' ? 2 : 1;
            blank(i + 1, j);
            i = std::min(j + 1, n);
        } else {
            ++i;
        }
    }

    // "a" "b" is one literal, as for the compiler.
    QList<Literal> joined;
    // The check looks at code, where comments are already spaces, so two literals with only a
    // comment or a line break between them are joined as well. "_Joined_" "Key" becomes
    // "_Joined_Key", one key instead of a prefix and a word. The joined literal spans from the
    // first opening quote to the last closing quote.
    for (const Literal& literal : std::as_const(file.literals)) {
        if (!joined.isEmpty() && QStringView(code).mid(joined.last().end, literal.begin - joined.last().end).trimmed().isEmpty()) {
            joined.last().text += literal.text;
            joined.last().end = literal.end;
        } else {
            joined.append(literal);
        }
    }
    file.literals = joined;

    file.lineStarts.append(0);
    for (qsizetype k = 0; k < n; ++k) {
        if (text[k] == u'\n') file.lineStarts.append(k + 1);
    }
    return file;
}

// The bracket closing the one at open ((, [ or {), or the end of the code.
qsizetype closingBracket(const QString& code, qsizetype open)
{
    // The three kinds of bracket share one counter, which relies on balanced code. The scan starts
    // on the opening bracket itself, so depth is 1 before the first closing bracket can bring it
    // back to 0.
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) return k;
        }
    }
    return code.size();
}

// The end of the statement or argument starting at from: the first ; or , at
// its own depth, or the bracket that closes around it.
qsizetype expressionEnd(const QString& code, qsizetype from)
{
    // The scan starts inside whatever surrounds the expression, so a closing bracket that takes
    // depth below 0 belongs to the surroundings and ends it. In "f(1, 2), b" the comma inside the
    // call is at depth 1 and is passed over; the one before b ends the expression.
    int depth = 0;
    for (qsizetype k = from; k < code.size(); ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0) return k;
        } else if ((c == u';' || c == u',') && depth == 0) {
            return k;
        }
    }
    return code.size();
}

struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// [begin, end) split at the commas of its own depth.
QList<Range> topLevelParts(const QString& code, qsizetype begin, qsizetype end)
{
    // The result has at least one part, because the last one is appended after the loop: an empty
    // argument list gives one empty range. Callers rely on this when they take first(). A comma at
    // the very end leaves an empty last part.
    QList<Range> parts;
    int depth = 0;
    qsizetype start = begin;
    for (qsizetype k = begin; k < end; ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts.append({start, k});
            start = k + 1;
        }
    }
    parts.append({start, end});
    return parts;
}

QString lastIdentifier(QStringView text)
{
    static const QRegularExpression identifier(QStringLiteral(R"([A-Za-z_]\w*)"));
    QString last;
    for (const QRegularExpressionMatch& m : identifier.globalMatch(text.toString())) last = m.captured();
    return last;
}

// The names a parameter list or a struct's declarators introduce, in order
// (defaults and initialisers dropped).
QString declaredName(QStringView declaration)
{
    // Everything from the first = or { on is dropped before the name is sought, or a default value
    // would supply the last identifier. "const QString& name = other" is cut to "const QString&
    // name" and yields "name".
    qsizetype cut = declaration.size();
    for (const QChar stop : {u'=', u'{'}) {
        const qsizetype at = declaration.indexOf(stop);
        if (at >= 0) cut = std::min(cut, at);
    }
    const QStringView head = declaration.left(cut);
    // A pointer to a function or member function: void (X::*builder)(Y*).
    static const QRegularExpression functionPointer(QStringLiteral(R"(\(\s*(?:\w+::)*\*\s*(\w+)\s*\))"));
    // This has to come before the general rule: in void (X::*builder)(Y*) the last identifier is
    // Y, while the declared name is builder.
    const QRegularExpressionMatch pointer = functionPointer.match(head.toString());
    if (pointer.hasMatch()) return pointer.captured(1);
    return lastIdentifier(head);
}

// Whether the literal is the value itself rather than an argument of some
// call inside it: at the start of its range or after { , ? : =, wrapped at
// most in QStringLiteral and its kind. o.value(QStringLiteral("icon")) is a
// key of a map, not a picture.
bool standsForItself(const SourceFile& file, const Literal& literal, qsizetype rangeBegin)
{
    static const QRegularExpression wrapper(QStringLiteral(
        R"((?<![\w:])(?:QStringLiteral|QLatin1String|QLatin1StringView|QStringView|QString::fromLatin1|QString::fromUtf8|QString)\s*\($)"));
    const QString& code = file.code;
    qsizetype position = literal.begin;
    const auto skipSpace = [&] {
        while (position > rangeBegin && code[position - 1].isSpace()) --position;
    };
    skipSpace();
    if (position > rangeBegin && code[position - 1] == u'(') {
        // The window of 40 characters is longer than the longest wrapper name with its bracket,
        // and it never reaches back before the range. The pattern is anchored at the window's end,
        // so the wrapper's bracket must be the one directly before the literal.
        const qsizetype from = std::max(rangeBegin, position - 40);
        const QRegularExpressionMatch m = wrapper.match(code.mid(from, position - from));
        // A bracket without a known wrapper belongs to some other call, so the literal is that
        // call's argument. When a wrapper does match, position moves in front of it and the tests
        // below look at what precedes the wrapper. In settings.value(QStringLiteral("key")) that
        // is again an opening bracket, so the answer is no.
        if (!m.hasMatch()) return false;
        position -= m.capturedLength();
        skipSpace();
    }
    if (position <= rangeBegin) return true;
    const QChar c = code[position - 1];
    // A single colon is the second half of a choice, as in on ? "C" : "D"; a double colon is a
    // scope and does not count.
    if (c == u':') return !(position >= 2 && code[position - 2] == u':');
    return c == u'{' || c == u',' || c == u'?' || c == u'=';
}

// ---------------------------------------------------------------- tables of structs

struct StructTable {
    QString name;
    QStringList fields;
    // The offset of the definition's opening brace in the file's code. It tells the definition
    // apart from an initialiser, which can look the same to a pattern.
    qsizetype bodyOpen = 0;
};

// Cuts the body into statements at depth 0 and keeps those that declare data, in order, because
// rowOf matches values to fields by position. From "const char* identifier; const char* nameKey;
// bool enabled() const { return true; } const char* icon; int height = 0;" it gives identifier,
// nameKey, icon and height, so the third value of a row belongs to icon.
QStringList structFields(const QString& code, qsizetype begin, qsizetype end)
{
    QStringList statements;
    int depth = 0;
    qsizetype start = begin;
    for (qsizetype k = begin; k < end; ++k) {
        const QChar c = code[k];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            --depth;
            // The end of an inline member function's body ends its statement.
            if (c == u'}' && depth == 0) {
                // The function is replaced by an empty statement, which the loop below skips.
                // Without the new start, its text would be glued to the front of the next field's
                // declaration.
                statements.append(QString());
                start = k + 1;
            }
        } else if (c == u';' && depth == 0) {
            statements.append(code.mid(start, k - start));
            start = k + 1;
        }
    }

    static const QRegularExpression access(QStringLiteral(R"(^\s*(?:public|protected|private)\s*:)"));
    // Static members and nested declarations take no value in a row. Counting one of them would
    // shift each later field by a place.
    static const QRegularExpression notAField(QStringLiteral(R"(^\s*(?:static|using|friend|enum|struct|class|typedef|template)\b)"));
    QStringList fields;
    for (QString statement : std::as_const(statements)) {
        // A label such as public: has no semicolon of its own, so it stands at the front of the
        // statement that follows it.
        statement.remove(access);
        if (statement.trimmed().isEmpty() || notAField.match(statement).hasMatch()) continue;
        const bool functionPointer = statement.contains(QLatin1String("(*")) || statement.contains(QLatin1String("::*"))
                                     || statement.contains(QLatin1String("std::function"));
        if (statement.contains(u'(') && !functionPointer) continue;   // a member function
        // A comma may separate template arguments here, as in QMap<QString, int> names, so the
        // statement is read as a single declarator.
        if (statement.contains(u'<')) {
            fields.append(declaredName(statement));
            continue;
        }
        // "QString name, title, icon" declares three fields. The first piece still carries the
        // type, but its last identifier is the name.
        for (const QString& declarator : statement.split(u',')) fields.append(declaredName(declarator));
    }
    return fields;
}

QList<StructTable> structsOf(const SourceFile& file)
{
    static const QRegularExpression definition(QStringLiteral(R"(\bstruct\s+(?:\w+::)*(\w+)\s*(?::[^{;()]*)?\{)"));
    QList<StructTable> structs;
    for (const QRegularExpressionMatch& m : definition.globalMatch(file.code)) {
        // The pattern ends with the brace, so the brace is the last matched character. The search
        // goes on right behind it, which is how a struct nested in another is found as a table of
        // its own.
        const qsizetype open = m.capturedEnd() - 1;
        structs.append({m.captured(1), structFields(file.code, open + 1, closingBracket(file.code, open)), open});
    }
    return structs;
}

// One initialiser of a struct: the literals given for each field, by name.
using TableRow = QMap<QString, QList<Literal>>;

// open is the offset of the row's opening brace. The parts between its commas are matched to
// fields by position or by designator, and only literals that are the value itself are kept. A
// field may get several literals, for example both sides of a choice.
TableRow rowOf(const SourceFile& file, const StructTable& table, qsizetype open)
{
    TableRow row;
    const QList<Range> parts = topLevelParts(file.code, open + 1, closingBracket(file.code, open));
    static const QRegularExpression designator(QStringLiteral(R"(^\s*\.(\w+)\s*=)"));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = file.code.mid(parts[i].begin, parts[i].end - parts[i].begin);
        const QRegularExpressionMatch designated = designator.match(part);
        // A designator such as .icon = overrides the position. A part beyond the known fields gets
        // an empty name from value(i) and is skipped.
        const QString field = designated.hasMatch() ? designated.captured(1) : table.fields.value(i);
        if (field.isEmpty()) continue;
        for (const Literal& literal : file.literalsIn(parts[i].begin, parts[i].end)) {
            if (standsForItself(file, literal, parts[i].begin)) row[field].append(literal);
        }
    }
    return row;
}

// Every initialiser of the struct in the file: arrays and lists of rows
// (Row rows[] = {{...}, {...}}), single objects (Row row = {...}) and
// constructions in place (Row{...}).
QList<TableRow> rowsOf(const SourceFile& file, const StructTable& table, const QSet<qsizetype>& structBodies)
{
    QList<TableRow> rows;
    const QString name = QRegularExpression::escape(table.name);
    // The optional pieces after the name cover containers as well as plain arrays: Row rows[] = {,
    // QList<Row> rows{ and std::array<Row, 3> rows = { all match. The match ends at the opening
    // brace, whose offset is used from here on.
    const QRegularExpression variable(QStringLiteral(R"(\b%1\b\s*(?:,\s*\w+\s*)?>?\s*\w+\s*(?:\[\s*\w*\s*\])?\s*=?\s*\{)").arg(name));
    for (const QRegularExpressionMatch& m : variable.globalMatch(file.code)) {
        const qsizetype open = m.capturedEnd() - 1;
        if (structBodies.contains(open)) continue;
        const QList<Range> parts = topLevelParts(file.code, open + 1, closingBracket(file.code, open));
        bool nested = false;
        for (const Range& part : parts) {
            const QString text = file.code.mid(part.begin, part.end - part.begin).trimmed();
            // Parts that begin with a brace are rows, and the outer braces are then just the list
            // around them. Parts without one, such as the empty part after a trailing comma, are
            // not rows of this form; a part written Row{...} is picked up by the construction
            // pattern below.
            if (!text.startsWith(u'{')) continue;
            nested = true;
            rows.append(rowOf(file, table, file.code.indexOf(u'{', part.begin)));
        }
        // No part begins with a brace, so the braces enclose one object's values directly, as in
        // Function single{"One", "_Function_One", "OneMask"}.
        if (!nested) rows.append(rowOf(file, table, open));
    }
    const QRegularExpression construction(QStringLiteral(R"(\b%1\s*\{)").arg(name));
    for (const QRegularExpressionMatch& m : construction.globalMatch(file.code)) {
        const qsizetype open = m.capturedEnd() - 1;
        // structBodies must hold the bodies of all the file's structs, not just this one's: in
        // struct Derived : Base { the text "Base {" looks like a construction of Base, though the
        // brace opens Derived.
        if (!structBodies.contains(open)) rows.append(rowOf(file, table, open));
    }
    return rows;
}

// ---------------------------------------------------------------- what the code names

struct Site {
    QString path;
    int line = 0;
    // The rule that found the name, shown in brackets in a failure message; empty for keys.
    QString how;
};

struct Findings {
    QMap<QString, QList<Site>> keys;     // literals of a key's shape
    QMap<QString, QList<Site>> images;   // picture names
    // These names may also stand in images. The walk does not take them out; the test for picture
    // files passes over them.
    QSet<QString> optionalImages;        // names the code asks hasImageNamed about before it draws them
};

// A key is "_" and a name with a lower-case letter, either in two or more
// parts ("_Common_OKButton", "_LDSTemple_") or as one capitalised word
// ("_AfterSavingLabel"). GEDCOM tags ("_PRIM_CUTOUT", "_EYES") and private
// members ("_modelVersion") have other shapes.
bool hasKeyShape(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^_[A-Za-z][A-Za-z0-9]*(?:_[A-Za-z0-9]*)*$)"));
    static const QRegularExpression lowerCase(QStringLiteral("[a-z]"));
    if (!shape.match(text).hasMatch() || !lowerCase.match(text).hasMatch()) return false;
    // Here the text has at least two characters, because the shape asks for a letter after the
    // underscore. "_iCloudSheet_Title" passes for its second underscore and "_AfterSavingLabel"
    // for its capital, while "_modelVersion" has neither.
    return text.indexOf(u'_', 1) > 0 || text.at(1).isUpper();
}

void addSite(QMap<QString, QList<Site>>& into, const SourceFile& file, const Literal& literal, const QString& how)
{
    // One name collects all its sites. The same literal may be entered more than once when several
    // rules recognise it; describe() drops repeated descriptions.
    into[literal.text].append({file.path, file.lineOf(literal.begin), how});
}

// Picture names are plain file names: a MIME type, a path or a text that
// happens to stand where a name could is none.
void addPicture(Findings& findings, const SourceFile& file, const Literal& literal, const QString& how)
{
    static const QRegularExpression impossible(QStringLiteral(R"([/\\:\s])"));
    if (!literal.text.isEmpty() && !impossible.match(literal.text).hasMatch()) addSite(findings.images, file, literal, how);
}

// A function or lambda that passes one of its parameters on to imageNamed:
// literal arguments in that place are picture names.
struct ImageSink {
    QString function;
    // The position in the parameter list, counted from 0, and so the position of the argument at a
    // call.
    qsizetype parameter = 0;
};

// definition must capture the function's name first and its parameter list second, and must end at
// the opening brace of the body. Each body is searched for imageNamed calls, and a parameter
// mentioned in the first argument makes a sink. For draw(const char* name, qreal alpha) with
// imageNamed(QString::fromLatin1(name)) the result is draw with parameter 0. Only passing to
// imageNamed itself counts, not passing to another sink.
QList<ImageSink> imageSinks(const SourceFile& file, const QRegularExpression& definition)
{
    static const QRegularExpression imageCall(QStringLiteral(R"(\b[iI]mageNamed\s*\()"));
    static const QSet<QString> keywords = {QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                           QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return"),
                                           QStringLiteral("imageNamed"), QStringLiteral("hasImageNamed")};
    QList<ImageSink> sinks;
    for (const QRegularExpressionMatch& m : definition.globalMatch(file.code)) {
        const QString name = m.captured(1);
        // if (...) { has the form of a function definition, so statement words are left out here.
        // The two image functions are left out because walk() reads their calls directly.
        if (keywords.contains(name)) continue;
        QStringList parameters;
        const QString list = m.captured(2);
        for (const Range& part : topLevelParts(list, 0, list.size()))
            parameters.append(declaredName(QStringView(list).mid(part.begin, part.end - part.begin)));
        const qsizetype open = m.capturedEnd() - 1;
        const QString body = file.code.mid(open, closingBracket(file.code, open) - open + 1);
        for (const QRegularExpressionMatch& call : imageCall.globalMatch(body)) {
            const qsizetype callOpen = call.capturedEnd() - 1;
            const Range first = topLevelParts(body, callOpen + 1, closingBracket(body, callOpen)).first();
            const QString argument = body.mid(first.begin, first.end - first.begin);
            for (qsizetype i = 0; i < parameters.size(); ++i) {
                if (parameters[i].isEmpty()) continue;
                // The word boundaries keep a parameter called name from matching inside imageName.
                const QRegularExpression use(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(parameters[i])));
                if (use.match(argument).hasMatch()) sinks.append({name, i});
            }
        }
    }
    return sinks;
}

void addSinkCalls(Findings& findings, const SourceFile& file, const ImageSink& sink)
{
    // Calls through an object or a scope match too, since only a word character in front is ruled
    // out. Declarations match as well, so a literal given as the parameter's default value also
    // counts as a picture name.
    const QRegularExpression call(QStringLiteral(R"((?<![\w])%1\s*\()").arg(QRegularExpression::escape(sink.function)));
    for (const QRegularExpressionMatch& m : call.globalMatch(file.code)) {
        const qsizetype open = m.capturedEnd() - 1;
        const QList<Range> arguments = topLevelParts(file.code, open + 1, closingBracket(file.code, open));
        // A call may give fewer arguments than the sink has parameters, through a default value or
        // an overload.
        if (sink.parameter >= arguments.size()) continue;
        const Range argument = arguments[sink.parameter];
        for (const Literal& literal : file.literalsIn(argument.begin, argument.end)) {
            if (standsForItself(file, literal, argument.begin))
                addPicture(findings, file, literal, QStringLiteral("through ") + sink.function);
        }
    }
}

// Everything the files name. documentedImages are the names docs/images.md
// lists: a literal naming one is a use of that picture, wherever it stands.
Findings walk(const QList<SourceFile>& files, const QSet<QString>& documentedImages)
{
    // Works in two passes. The first reads the direct calls in all files and gathers what
    // hasImageNamed is asked about; the second applies the other rules. They cannot be merged,
    // because a constant may be defined in one file and asked about in a file that comes later.
    Findings findings;

    static const QRegularExpression imageCall(QStringLiteral(R"(\b(has)?[iI]mageNamed\s*\()"));
    static const QRegularExpression identifier(QStringLiteral(R"([A-Za-z_]\w*)"));
    QSet<QString> optionalIdentifiers;
    for (const SourceFile& file : files) {
        for (const QRegularExpressionMatch& m : imageCall.globalMatch(file.code)) {
            const qsizetype open = m.capturedEnd() - 1;
            const Range first = topLevelParts(file.code, open + 1, closingBracket(file.code, open)).first();
            const bool optional = !m.captured(1).isEmpty();
            for (const Literal& literal : file.literalsIn(first.begin, first.end)) {
                // A question takes all the literals of its first argument, while a plain call
                // takes those that stand for the name itself.
                if (optional) findings.optionalImages.insert(literal.text);
                else if (standsForItself(file, literal, first.begin)) addPicture(findings, file, literal, QStringLiteral("imageNamed"));
            }
            // The question may name a constant instead of a literal. Its identifiers are
            // remembered so that the constant's value is not demanded as a picture further down.
            if (optional) {
                for (const QRegularExpressionMatch& id : identifier.globalMatch(file.code.mid(first.begin, first.end - first.begin)))
                    optionalIdentifiers.insert(id.captured());
            }
        }
    }

    static const QRegularExpression pictureFile(QStringLiteral(R"(^[A-Z][A-Za-z0-9_]*\.(?:png|tiff?|icns|jpg)$)"));
    static const QRegularExpression byConvention(QStringLiteral(R"(^[A-Z][A-Za-z0-9]*(?:_[A-Za-z0-9]+)?Icon$)"));
    static const QRegularExpression imageField(QStringLiteral("icon|image"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression lambda(QStringLiteral(R"(\bauto\s+(\w+)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)[^{;]*\{)"));
    static const QRegularExpression function(QStringLiteral(
        R"(\b(\w+)\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>*&]+\s*)?\{)"));
    static const QRegularExpression constant(QStringLiteral(
        R"((?:QString|QLatin1String|QStringView|QStringList|char\s*\*|auto|>)\s*(?:const\s+)?(\w*(?:Image|Icon)\w*)\s*(?:\[\s*\w*\s*\])?\s*(=|\{|\())"));
    // Constants whose names end like this hold something other than a picture's name: kIconKey =
    // "icon" is the key of a map.
    static const QRegularExpression notAPictureName(
        QStringLiteral("(?:Key|Keys|Column|Role|Identifier|Notification|Size|Width|Height|Inset|Offset|Count|Index|Color|Mime|Type|Format)$"));

    QList<ImageSink> globalSinks;
    for (const SourceFile& file : files) {
        for (const Literal& literal : file.literals) {
            if (hasKeyShape(literal.text)) addSite(findings.keys, file, literal, QString());
            // The name is recorded with its extension. hasPictureFile() tries it without one as
            // well, so "DocIcon.icns" can be met by DocIcon.svg.
            if (pictureFile.match(literal.text).hasMatch() && !fileNamesThatAreNoPictures().contains(literal.text))
                addPicture(findings, file, literal, QStringLiteral("file name"));
            // The documented list is asked first, and the naming convention only when it does not
            // know the text, so one literal is not entered by both rules.
            if (documentedImages.contains(literal.text)) addPicture(findings, file, literal, QStringLiteral("listed in docs/images.md"));
            else if (byConvention.match(literal.text).hasMatch()) addPicture(findings, file, literal, QStringLiteral("…Icon"));
        }

        // Fields named for an icon or an image in the file's tables of structs.
        const QList<StructTable> structs = structsOf(file);
        // The bodies of all structs are collected before the first table is read, since rowsOf()
        // needs the complete set.
        QSet<qsizetype> bodies;
        for (const StructTable& table : structs) bodies.insert(table.bodyOpen);
        for (const StructTable& table : structs) {
            QStringList pictureFields;
            for (const QString& field : table.fields) {
                if (imageField.match(field).hasMatch()) pictureFields.append(field);
            }
            if (pictureFields.isEmpty()) continue;
            for (const TableRow& row : rowsOf(file, table, bodies)) {
                for (const QString& field : pictureFields) {
                    for (const Literal& literal : row.value(field))
                        addPicture(findings, file, literal, QStringLiteral("table %1.%2").arg(table.name, field));
                }
            }
        }

        // Constants named for an image or icon: their initial values.
        for (const QRegularExpressionMatch& m : constant.globalMatch(file.code)) {
            const QString name = m.captured(1);
            if (notAPictureName.match(name).hasMatch() || optionalIdentifiers.contains(name)) continue;
            // The range starts on the opening brace, so that the first listed value has a brace
            // before it and standsForItself() accepts it. In {"Low", "High"} the second value is
            // accepted for its comma. After an equals sign the start is moved to the first
            // character of the value instead.
            qsizetype from = m.capturedEnd(2) - 1;
            qsizetype to = 0;
            if (m.captured(2) == QLatin1String("=")) {
                from = m.capturedEnd(2);
                while (from < file.code.size() && file.code[from].isSpace()) ++from;
                // A braced list runs to its closing brace; its commas must not end it, as they
                // would in expressionEnd().
                to = from < file.code.size() && file.code[from] == u'{' ? closingBracket(file.code, from)
                                                                           : expressionEnd(file.code, from);
            } else {
                to = closingBracket(file.code, from);
            }
            for (const Literal& literal : file.literalsIn(from, to + 1)) {
                if (standsForItself(file, literal, from)) addPicture(findings, file, literal, QStringLiteral("constant ") + name);
            }
        }

        // Lambdas reach their callers in the same file; functions anywhere.
        for (const ImageSink& sink : imageSinks(file, lambda)) addSinkCalls(findings, file, sink);
        // Functions are only collected here. A file read earlier may call them, so the calls are
        // searched once all files have been seen.
        globalSinks += imageSinks(file, function);
    }
    for (const SourceFile& file : files) {
        for (const ImageSink& sink : std::as_const(globalSinks)) addSinkCalls(findings, file, sink);
    }
    return findings;
}

// ---------------------------------------------------------------- the resources

QList<SourceFile> productionSources()
{
    QList<SourceFile> files;
    const QDir root(sourceRoot());
    for (const QString& folder : {QStringLiteral("Classes"), QStringLiteral("OrvantaCore"), QStringLiteral("Platform")}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                // The failure is recorded in whichever test first asks for production(), and
                // reading goes on, so one unreadable file does not hide the findings in the
                // others.
                ADD_FAILURE() << "cannot read " << path.toStdString();
                continue;
            }
            files.append(readSource(root.relativeFilePath(path), QString::fromUtf8(file.readAll())));
        }
    }
    // The order in which a directory is listed is not fixed; sorting keeps the sites in failure
    // messages in the same order from run to run.
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

struct StringTables {
    // The tables are merged, so a key counts as present when any one of them has it. Which bundle
    // or language the text comes from is not recorded.
    QSet<QString> keys;        // of every table of every bundle
    QStringList problems;      // tables the application could not read as they stand
};

StringTables readStringTables()
{
    StringTables tables;
    QDirIterator it(resourcesRoot() + QStringLiteral("/strings"), {QStringLiteral("*.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(resourcesRoot()).relativeFilePath(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // Problems are collected rather than raised, because two tests read the tables and
            // only one of them is about their form. A table with such a problem adds no keys, so
            // its keys also turn up as missing in the other test.
            tables.problems.append(name + QStringLiteral(": cannot be read"));
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError) {
            tables.problems.append(name + QStringLiteral(": ") + error.errorString() + QStringLiteral(" at offset ")
                                   + QString::number(error.offset));
            continue;
        }
        if (!document.isObject()) {
            tables.problems.append(name + QStringLiteral(": the top level is not an object"));
            continue;
        }
        const QJsonObject object = document.object();
        for (auto entry = object.begin(); entry != object.end(); ++entry) {
            // An entry with another kind of value is reported and its key is not entered; the
            // remaining entries of the table are still read.
            if (!entry.value().isString()) tables.problems.append(name + QStringLiteral(": \"") + entry.key() + QStringLiteral("\" is not a text"));
            else tables.keys.insert(entry.key());
        }
    }
    return tables;
}

// The name resolved as Platform::Images does: <name>.svg or .png, the name
// as given first, then without its extension.
bool hasPictureFile(const QString& name)
{
    // Names with a folder part are refused, so the lookup stays within the images folder. An empty
    // name has no picture either.
    if (name.isEmpty() || name.contains(QLatin1String("..")) || name.contains(u'/')) return false;
    const QDir images(resourcesRoot() + QStringLiteral("/images"));
    QStringList bases{name};
    const qsizetype dot = name.lastIndexOf(u'.');
    // "DocIcon.icns" is tried as DocIcon.icns.svg, DocIcon.icns.png, DocIcon.svg and DocIcon.png.
    // A dot at the very start does not count as the beginning of an extension.
    if (dot > 0) bases.append(name.left(dot));
    for (const QString& base : std::as_const(bases)) {
        for (const char* extension : {".svg", ".png"}) {
            if (QFileInfo(images.filePath(base + QLatin1String(extension))).isFile()) return true;
        }
    }
    return false;
}

// A name made with a number filled in ("ToolbariCloudProgress%1") resolves
// when at least one picture has the name with some number there.
bool hasPictureFileForPattern(const QString& pattern)
{
    // Matches printf forms such as %d, %ld, %1$d and %@ as well as Qt's %1.
    static const QRegularExpression placeholder(QStringLiteral(R"(%(?:\d+\$)?l{0,2}[dui@]|%\d)"));
    QString expression;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(pattern)) {
        // The text between placeholders is escaped, so a dot in a name matches just a dot, and
        // each placeholder becomes one or more digits. "ToolbariCloudProgress%1" thus matches
        // ToolbariCloudProgress3.svg.
        expression += QRegularExpression::escape(pattern.mid(last, m.capturedStart() - last)) + QStringLiteral(R"(\d+)");
        last = m.capturedEnd();
    }
    expression += QRegularExpression::escape(pattern.mid(last));
    // The pattern must cover the whole file name, or a picture with a longer name that contains
    // this one would satisfy it.
    const QRegularExpression name(QRegularExpression::anchoredPattern(expression + QStringLiteral(R"(\.(?:svg|png))")));
    const QStringList files = QDir(resourcesRoot() + QStringLiteral("/images")).entryList(QDir::Files);
    return std::any_of(files.begin(), files.end(), [&](const QString& file) { return name.match(file).hasMatch(); });
}

// docs/images.md: each name of its table with its status ("drawn", "missing").
QMap<QString, QString> documentedImages()
{
    QMap<QString, QString> names;
    QFile file(sourceRoot() + QStringLiteral("/docs/images.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read docs/images.md";
        return names;
    }
    // A row needs the name in its first cell, at least one cell between, and the status in its
    // last. The header and the line of dashes have no status there and are passed over.
    static const QRegularExpression row(QStringLiteral(R"(^\|\s*([A-Za-z][A-Za-z0-9_]*)\s*\|.*\|\s*(drawn|missing)\s*\|\s*$)"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch m = row.match(line.trimmed());
        // A name listed twice keeps the status of its last row.
        if (m.hasMatch()) names.insert(m.captured(1), m.captured(2));
    }
    return names;
}

// The shipped history categories: name and picture.
QList<QPair<QString, QString>> historyCategories()
{
    QList<QPair<QString, QString>> categories;
    QFile file(resourcesRoot() + QStringLiteral("/history/HistoryEvents.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read Resources/history/HistoryEvents.json";
        return categories;
    }
    // Text that does not parse, or has no categories array, gives an empty list. A category
    // without an icon gives an empty picture name, which hasPictureFile() rejects, so it is
    // reported.
    const QJsonArray list = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("categories")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject category = value.toObject();
        categories.append({category.value(QStringLiteral("name")).toString(), category.value(QStringLiteral("icon")).toString()});
    }
    return categories;
}

struct Production {
    QList<SourceFile> files;
    QMap<QString, QString> documented;
    Findings findings;
};

const Production& production()
{
    // Built on the first call and kept for the rest of the run, so the tests share one walk. The
    // documented names must be read before walk(), which needs them.
    static const Production walked = [] {
        Production p;
        p.files = productionSources();
        p.documented = documentedImages();
        // Kept in a variable because the set is built from two iterators: calling keys() twice
        // would take begin and end from two different lists.
        const QStringList names = p.documented.keys();
        p.findings = walk(p.files, QSet<QString>(names.begin(), names.end()));
        return p;
    }();
    return walked;
}

// The path must be written as the walk stores it, relative to the source root. The pointer stays
// valid for the run, as it points into the static result. Nothing that builds that result may call
// this function, since it would enter production() again before it is finished.
const SourceFile* sourceNamed(const QString& path)
{
    for (const SourceFile& file : production().files) {
        if (file.path == path) return &file;
    }
    return nullptr;
}

// Keys the code completes at run time from a prefix, with what it completes
// them with. An empty list means the walk lost track of the code.
QStringList keyCompletions(const QString& prefix)
{
    QStringList keys;
    if (prefix == QLatin1String("_HDB_Category_")) {
        // HistoryCategory::localizedName: the prefix and a shipped category's name.
        for (const auto& category : historyCategories()) keys.append(prefix + category.first);
    } else if (prefix == QLatin1String("_PathPanePlaceholder_")) {
        // MainWindow::placeholderContentForCategory: prefix, a row's keyPart, one of two suffixes.
        if (const SourceFile* file = sourceNamed(QStringLiteral("Classes/Application/MainWindow.cpp"))) {
            // The rows are read again with the machinery walk() uses for picture tables, this time
            // for the field keyPart. If the file moves or the field is renamed, no keys come out
            // and the caller reports the prefix.
            const QList<StructTable> structs = structsOf(*file);
            QSet<qsizetype> bodies;
            for (const StructTable& table : structs) bodies.insert(table.bodyOpen);
            for (const StructTable& table : structs) {
                if (!table.fields.contains(QLatin1String("keyPart"))) continue;
                for (const TableRow& row : rowsOf(*file, table, bodies)) {
                    for (const Literal& part : row.value(QStringLiteral("keyPart"))) {
                        // Each row needs both texts: a keyPart of "Tree" gives
                        // "_PathPanePlaceholder_Tree_PersonsPresent" and
                        // "_PathPanePlaceholder_Tree_NoPersonsPresent".
                        keys.append(prefix + part.text + QStringLiteral("_PersonsPresent"));
                        keys.append(prefix + part.text + QStringLiteral("_NoPersonsPresent"));
                    }
                }
            }
        }
    }
    return keys;
}

QString describe(const QString& name, const QList<Site>& sites)
{
    QStringList where;
    for (const Site& site : sites) {
        where.append(QStringLiteral("%1:%2").arg(site.path).arg(site.line)
                     + (site.how.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(site.how)));
    }
    where.removeDuplicates();
    // Long lists are cut after duplicates have gone: of seven different places the first five are
    // shown, followed by "2 more".
    constexpr qsizetype shown = 5;
    const qsizetype more = where.size() - shown;
    if (more > 0) where = where.mid(0, shown) << QStringLiteral("%1 more").arg(more);
    // Both values go into one arg() call, which fills the places at once. With chained calls, a
    // name that itself contains %1, such as a numbered picture's, would take in the list of
    // places.
    return QStringLiteral("  \"%1\" used at %2").arg(name, where.join(QStringLiteral(", ")));
}

} // namespace ResourceNamesTestFile

using namespace ResourceNamesTestFile;

TEST(ResourceNames, EveryStringTableIsAFlatObjectOfTexts)
{
    // A table the lookup cannot read is treated as empty: every key in it
    // would silently show as itself.
    const StringTables tables = readStringTables();
    // With no tables there would be no problems either, and the check below would pass without
    // having looked at anything.
    ASSERT_FALSE(tables.keys.isEmpty()) << "no string tables found under " << resourcesRoot().toStdString();
    EXPECT_TRUE(tables.problems.isEmpty()) << tables.problems.join(u'\n').toStdString();
}

TEST(ResourceNames, EveryKeyTheCodeNamesHasAText)
{
    const Production& code = production();
    ASSERT_FALSE(code.files.isEmpty()) << "no sources found under " << sourceRoot().toStdString();
    const StringTables tables = readStringTables();

    QStringList missing;
    for (auto it = code.findings.keys.cbegin(); it != code.findings.keys.cend(); ++it) {
        const QString& key = it.key();
        // This must come before the test for a trailing underscore: "_f_" and the catalogue's
        // prefixes end in one and would otherwise be reported as prefixes nobody can complete.
        if (literalsThatAreNoKeys().contains(key) || prefixesCompletedByTheEventCatalogue().contains(key)) continue;
        if (key.endsWith(u'_')) {
            const QStringList completions = keyCompletions(key);
            // A new prefix in the code therefore fails the test until keyCompletions() can
            // complete it or it joins one of the lists of exceptions.
            if (completions.isEmpty()) {
                missing.append(describe(key, it.value())
                               + QStringLiteral(": a prefix completed at run time that this test does not know how to walk"));
            }
            for (const QString& completion : completions) {
                // The completed key is what gets reported, with the places where its prefix stands
                // in the code.
                if (!tables.keys.contains(completion))
                    missing.append(describe(completion, it.value()) + QStringLiteral(" (completing ") + key + QLatin1Char(')'));
            }
        } else if (!tables.keys.contains(key)) {
            missing.append(describe(key, it.value()));
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << "Keys with no text in any table of Resources/strings:\n"
                                   << missing.join(u'\n').toStdString();
}

TEST(ResourceNames, EveryPictureTheCodeNamesHasAFile)
{
    const Production& code = production();
    ASSERT_FALSE(code.files.isEmpty()) << "no sources found under " << sourceRoot().toStdString();

    QStringList missing;
    for (auto it = code.findings.images.cbegin(); it != code.findings.images.cend(); ++it) {
        const QString& name = it.key();
        // The code asks whether such a picture exists before it draws it, so a missing file is an
        // expected case. One question anywhere in the sources exempts the name everywhere.
        if (code.findings.optionalImages.contains(name)) continue;
        // The status in docs/images.md plays no part here: a picture listed there as missing still
        // fails once the code names it, unless it is optional.
        const bool found = name.contains(u'%') ? hasPictureFileForPattern(name) : hasPictureFile(name);
        if (!found) missing.append(describe(name, it.value()));
    }
    // The shipped history categories name their pictures in their data file.
    for (const auto& category : historyCategories()) {
        if (!hasPictureFile(category.second))
            missing.append(QStringLiteral("  \"%1\" named by the history category \"%2\" in Resources/history/HistoryEvents.json")
                               .arg(category.second, category.first));
    }
    EXPECT_TRUE(missing.isEmpty()) << "Pictures with no file in Resources/images (.svg or .png):\n"
                                   << missing.join(u'\n').toStdString();
}

TEST(ResourceNames, EveryPictureTheDocsCallDrawnHasAFile)
{
    const QMap<QString, QString> documented = production().documented;
    ASSERT_FALSE(documented.isEmpty()) << "docs/images.md lists no pictures";
    QStringList missing;
    for (auto it = documented.cbegin(); it != documented.cend(); ++it) {
        // Names with the status "missing" are expected to have no file and are not checked, so a
        // picture that has been added while its row still says "missing" goes unnoticed by this
        // test.
        if (it.value() == QLatin1String("drawn") && !hasPictureFile(it.key())) missing.append(it.key());
    }
    EXPECT_TRUE(missing.isEmpty()) << "docs/images.md calls these drawn, but Resources/images has no file:\n  "
                                   << missing.join(QStringLiteral("\n  ")).toStdString();
}

// The walk itself, on small sources in each form the code names things: a
// walk that goes blind would let every check above pass.
TEST(ResourceNames, TheWalkFindsNamesInEveryFormTheCodeUses)
{
    // optional has a default, so a case may leave it out; it then expects that no name is found to
    // be optional.
    struct Case {
        const char* what;
        QStringList sources;   // files a.cpp, b.cpp, ...
        QStringList images;    // expected picture names
        QStringList keys;      // expected key-shaped literals
        QStringList optional = {};
    };
    // Each case states its complete result. A name found but not listed fails it just like one
    // that is listed but not found, so a key-shaped text in a source must appear among the keys
    // even when the case is about pictures.
    const QList<Case> cases = {
        {"direct calls, wrapped or not, and both sides of a choice",
         {R"(void f() { Images::imageNamed(QStringLiteral("A")); VLDrawing_ImagesHelper::imageNamed("B", QSizeF(2, 2));
                       imageNamed(on ? QLatin1String("C") : QStringLiteral("D")); })"},
         {"A", "B", "C", "D"}, {}},
        {"only the name argument counts, and only as the value itself",
         {R"(void f() { Images::imageNamed(name, QStringLiteral("Size")); imageNamed(settings.value(QStringLiteral("key")).toString()); })"},
         {}, {}},
        {"comments and texts that look like code are no code",
         {R"(// Images::imageNamed("InComment") and "_Line_Comment"
             /* imageNamed("InBlock") "_Block_Comment" */
             void f() { log("imageNamed(\"Quoted\") // not a comment"); text(QStringLiteral("_Real_Key")); })"},
         {}, {"_Real_Key"}},
        {"raw strings and character literals keep their quotes to themselves",
         {R"cpp(void f() { auto s = R"x(imageNamed("Raw") ")x"; char q = '"'; int n = 1'000; imageNamed("After"); })cpp"},
         {"After"}, {}},
        {"adjacent literals are one",
         {R"(void f() { text("_Joined_" "Key"); })"}, {}, {"_Joined_Key"}},
        {"file names of pictures, with their extension, but no types or paths",
         {R"(void f() { setIcon(QStringLiteral("DocIcon.icns")); auto type = "public.png"; auto other = "a.b.png";
                        const QString qtImageMime = QStringLiteral("application/x-qt-image"); const char* kPlaceholderImage = "images/x";
                        Images::imageNamed("Name with spaces"); })"},
         {"DocIcon.icns"}, {}},
        {"names by convention and names the docs list",
         {R"(void f() { return QStringLiteral("BookChapterIcon"); return QStringLiteral("GenderMale"); return "bookIcon"; })"},
         {"BookChapterIcon", "GenderMale"}, {}},
        {"fields of tables named for an icon or image, by position and by designator",
         {R"(struct Outer::Function { const char* identifier; const char* nameKey; bool enabled() const { return true; } const char* icon; int height = 0; };
             void f() { static const Function functions[] = {{"Edit", "_Function_Edit", "EditIcon"}, {"View", "_Function_View", "ViewMask", 30}};
                        Function single{"One", "_Function_One", "OneMask"}; Function designated = {.icon = "Designated"}; })"},
         {"EditIcon", "ViewMask", "OneMask", "Designated"}, {"_Function_Edit", "_Function_View", "_Function_One"}},
        {"several declarators in one line",
         {R"(struct ParsedCategory { QString name, title, icon; };
             void f() { categories.append(ParsedCategory{name, text("_History_Title"), QStringLiteral("HistoryCategory_Custom")});
                        ParsedCategory c{o.value(QStringLiteral("name")).toString(), title, o.value(QStringLiteral("icon")).toString()}; })"},
         {"HistoryCategory_Custom"}, {"_History_Title"}},
        {"lambdas that hand a parameter on, in their own file only",
         {R"(void f() { const auto draw = [](const char* name, qreal alpha) { Drawing::drawImage(Images::imageNamed(QString::fromLatin1(name)), alpha); };
                        draw("PartialLeftShadow20", 0.5); })",
          R"(void g() { draw("NotAPicture", 1.0); })"},
         {"PartialLeftShadow20"}, {}},
        {"functions that hand a parameter on, called from anywhere",
         {R"(DatePickerJumpButton* makeJumpButton(const QRectF& frame, const QString& imageName, QObject* target) { button->setImage(Images::imageNamed(imageName)); })",
          R"(void g() { makeJumpButton(QRectF(), QStringLiteral("DatePickerBack"), this); other->makeJumpButton(r, "DatePickerForward", nullptr); })"},
         {"DatePickerBack", "DatePickerForward"}, {}},
        {"constants named for a picture, single or listed",
         {R"(constexpr const char* kDocIcon = "DocIcon"; static inline const QString TitleArtImageName = QStringLiteral("TitleArt");
             const std::array<const char*, 2> priorityIcons{"Low", "High"}; const QString kIconKey = QStringLiteral("icon");
             void f() { if (Images::hasImageNamed(TitleArtImageName)) draw(); })"},
         {"DocIcon", "Low", "High"}, {}, {}},
        {"names asked about first are optional",
         {R"(void f() { if (Images::hasImageNamed(QStringLiteral("Maybe"))) Images::imageNamed(QStringLiteral("Maybe")); })"},
         {"Maybe"}, {}, {"Maybe"}},
        {"the shapes of keys",
         {R"(void f() { a("_Common_OKButton"); a("_LDSTemple_"); a("_AfterSavingLabel"); a("_iCloudSheet_Title");
                        a("_PRIM_CUTOUT"); a("_EYES"); a("_modelVersion"); a("Common_OKButton"); a("_"); })"},
         {}, {"_Common_OKButton", "_LDSTemple_", "_AfterSavingLabel", "_iCloudSheet_Title"}},
    };
    // This name has neither an extension nor the ending Icon, so the list of documented names is
    // the only rule that can find it in the cases.
    const QSet<QString> documented = {QStringLiteral("GenderMale")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<SourceFile> files;
        for (qsizetype i = 0; i < c.sources.size(); ++i)
            files.append(readSource(QString(QChar(char16_t(u'a' + i))) + QStringLiteral(".cpp"), c.sources[i]));
        const Findings findings = walk(files, documented);
        QStringList images = findings.images.keys();
        QStringList keys = findings.keys.keys();
        QStringList optional(findings.optionalImages.begin(), findings.optionalImages.end());
        QStringList expectedImages = c.images, expectedKeys = c.keys, expectedOptional = c.optional;
        // The optional names come from a set without an order, and the expected lists are written
        // in reading order, so both sides are sorted before they are compared.
        for (QStringList* list : {&images, &keys, &optional, &expectedImages, &expectedKeys, &expectedOptional}) list->sort();
        EXPECT_EQ(images, expectedImages);
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(optional, expectedOptional);
    }

    // Each finding says where it stands.
    const Findings findings = walk({readSource(QStringLiteral("Classes/x.cpp"), QStringLiteral("\n\nvoid f() {\n imageNamed(\"Here\"); }"))}, {});
    ASSERT_EQ(findings.images.value(QStringLiteral("Here")).size(), 1);
    EXPECT_EQ(findings.images.value(QStringLiteral("Here")).first().path, QStringLiteral("Classes/x.cpp"));
    EXPECT_EQ(findings.images.value(QStringLiteral("Here")).first().line, 4);
}
