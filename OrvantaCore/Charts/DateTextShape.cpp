/*
 * Sorts a date text into a kind by trying anchored, case-insensitive patterns in turn, and cuts
 * out the date parts as plain text without checking that they are dates.
 */
#include "OrvantaCore/Charts/DateTextShape.h"

#include <QRegularExpression>

DateTextShape DateTextShape::of(const QString& dateText)
{
    DateTextShape shape;
    shape.text = dateText.simplified();
    // Blank input leaves here as Empty, so Single always has a non-empty first.
    if (shape.text.isEmpty()) return shape;
    // The lazy first group splits at the earliest "and": "between 1 and 2 and 3" gives "1" and "2
    // and 3".
    static const QRegularExpression between(QStringLiteral(R"(^(?:bet\.?|between)\s+(.+?)\s+and\s+(.+)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fromTo(QStringLiteral(R"(^from\s+(.+?)\s+to\s+(.+)$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression single(QStringLiteral(R"(^(from|to)\s+(.+)$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = between.match(shape.text); m.hasMatch()) {
        shape.kind = Kind::Between;
        shape.first = m.captured(1);
        shape.second = m.captured(2);
    } else if (const QRegularExpressionMatch m = fromTo.match(shape.text); m.hasMatch()) {
        shape.kind = Kind::FromTo;
        shape.first = m.captured(1);
        shape.second = m.captured(2);
    } else if (const QRegularExpressionMatch m = single.match(shape.text); m.hasMatch()) {
        shape.kind = m.captured(1).compare(QLatin1String("from"), Qt::CaseInsensitive) == 0 ? Kind::From : Kind::To;
        shape.first = m.captured(2);
    } else {
        shape.kind = Kind::Single;
        shape.first = shape.text;
    }
    return shape;
}
