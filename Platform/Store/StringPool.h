#pragma once

#include <QString>
#include <QStringView>
#include <memory>

namespace Platform {

struct AttributeDescription;

// One copy of each text value that repeats among the objects of a context
// (last names, places, dates, event kinds), so that a hundred thousand
// persons share a few thousand strings. Attributes whose values do not repeat
// (full names, record IDs) are noticed after a sample and left out, so that
// the pool does not pay for strings nobody shares. Strings are implicitly
// shared: what an object holds stays valid when the pool is cleared.
// Used on the context's thread only.
class StringPool {
public:
    StringPool();
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    // The shared copy of text (never null; an empty text is the empty string).
    QString intern(const AttributeDescription* attribute, QStringView text);
    // The same for a string in hand: it becomes the shared copy when it is the first.
    QString intern(const AttributeDescription* attribute, const QString& text);

    qsizetype size() const;
    void clear();

    // Longer texts (notes, descriptions) seldom repeat and are not pooled.
    static constexpr qsizetype LongestPooled = 96;
    // Lookups of one attribute before the pool judges whether its values repeat.
    static constexpr quint32 Sample = 1024;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Platform
