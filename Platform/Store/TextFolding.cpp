#include "Platform/Store/TextFolding.h"

#include <QStringView>
#include <algorithm>
#include <array>

namespace Platform {

namespace TextFoldingDetail {

// The full fold, for any text.
QString slowFold(const QString& s, unsigned options)
{
    QString d = s.normalized(QString::NormalizationForm_KD);
    if (options & FoldDiacritics) {
        QString kept;
        kept.reserve(d.size());
        const qsizetype n = d.size();
        for (qsizetype i = 0; i < n; ++i) {
            char32_t cp = d.at(i).unicode();
            qsizetype len = 1;
            if (QChar::isHighSurrogate(cp) && i + 1 < n && d.at(i + 1).isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(d.at(i), d.at(i + 1));
                len = 2;
            }
            if (QChar::category(cp) != QChar::Mark_NonSpacing) kept.append(QStringView(d).mid(i, len));
            i += len - 1;
        }
        d = kept;
    }
    if (options & FoldCase) {
        d = d.toCaseFolded();
        // Full folding of the sharp s (simple folding keeps it; ẞ became ß above).
        if (d.contains(QChar(0x00DF))) d.replace(QChar(0x00DF), QLatin1String("ss"));
    }
    return d;
}

// Folds of U+0080...U+024F (Latin-1 and Latin Extended A/B), computed once per
// option set: names are mostly made of these, and a table lookup per character
// avoids normalizing whole strings.
constexpr char16_t latinTableEnd = 0x250;

struct LatinTable {
    std::array<std::array<QString, latinTableEnd - 0x80>, 4> folds;
    LatinTable()
    {
        for (unsigned options = 1; options <= 3; ++options)
            for (char16_t c = 0x80; c < latinTableEnd; ++c)
                folds[options][c - 0x80] = slowFold(QString(QChar(c)), options);
    }
};

const LatinTable& latinTable()
{
    static const LatinTable table;
    return table;
}

inline int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace TextFoldingDetail

bool isAsciiText(const QString& s)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= 0x80) return false;
    return true;
}

QString foldString(const QString& s, unsigned options)
{
    using namespace TextFoldingDetail;
    options &= FoldAll;
    if (!options || s.isEmpty()) return s;
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    const bool foldCase = options & FoldCase;

    qsizetype i = 0;
    bool hasUpper = false;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x80) break;
        if (char16_t(c - u'A') < 26) hasUpper = true;
    }
    if (i == n) {
        if (!foldCase || !hasUpper) return s;
        QString out(n, Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (qsizetype j = 0; j < n; ++j) {
            const char16_t c = p[j];
            o[j] = char16_t(c - u'A') < 26 ? char16_t(c + 32) : c;
        }
        return out;
    }

    const LatinTable& table = latinTable();
    // Measured first, then written in place: no appending character by character.
    qsizetype length = 0;
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = p[j];
        if (c < 0x80) ++length;
        else if (c < latinTableEnd) length += table.folds[options][c - 0x80].size();
        else return slowFold(s, options);
    }
    QString out(length, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype j = 0; j < n; ++j) {
        const char16_t c = p[j];
        if (c < 0x80) {
            *o++ = foldCase && char16_t(c - u'A') < 26 ? char16_t(c + 32) : c;
        } else {
            const QString& fold = table.folds[options][c - 0x80];
            o = std::copy_n(reinterpret_cast<const char16_t*>(fold.constData()), fold.size(), o);
        }
    }
    return out;
}

int compareFolded(const QString& a, const QString& b, unsigned options)
{
    using namespace TextFoldingDetail;
    options &= FoldAll;
    if (!options) return sign(QStringView(a).compare(QStringView(b)));
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    const bool foldCase = options & FoldCase;
    qsizetype i = 0;
    for (const qsizetype n = qMin(na, nb); i < n; ++i) {
        char16_t ca = pa[i];
        char16_t cb = pb[i];
        if (ca >= 0x80 || cb >= 0x80) break;
        if (foldCase) {
            if (char16_t(ca - u'A') < 26) ca += 32;
            if (char16_t(cb - u'A') < 26) cb += 32;
        }
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (i == na && i == nb) return 0;
    // An ASCII character never folds away, so a string that ends against one is shorter.
    if (i == na && pb[i] < 0x80) return -1;
    if (i == nb && pa[i] < 0x80) return 1;
    // Everything before i was ASCII (base characters), so the rests fold independently.
    const QString fa = foldString(i ? a.mid(i) : a, options);
    const QString fb = foldString(i ? b.mid(i) : b, options);
    return sign(QStringView(fa).compare(QStringView(fb)));
}

} // namespace Platform
