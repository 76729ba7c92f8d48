// The settings file (see docs/settings-file.md) is one JSON object:
//
//   { "format": "orvanta-settings", "version": 1, "values": { "<key>": <tagged value>, ... } }
//
// Every value is tagged JSON as written by Platform::PropertyList, so that each
// type comes back exactly as stored.
//
// The registration domain is never written. The file is replaced atomically
// (QSaveFile); a damaged file is left alone until a value is set, and then
// copied to "<file>.damaged" before it is replaced.

#include "Platform/Base/UserDefaults.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/SafeFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <limits>

namespace Platform {

namespace UserDefaultsDetail {

// Written into each file, and the highest version readFile accepts.
constexpr int fileVersion = 1;
// Far above any settings file the application writes; a larger one is not ours.
constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
const QLatin1String formatName("orvanta-settings");

// ---------------------------------------------------------------- values

// Strict equality: same stored type and same value (NaN equals NaN), so that
// "did the visible value change" does not treat true and 1 as the same.
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    // QVariant's own comparison converts between number types, so the types are compared first:
    // the integer 1 and the double 1.0 differ here.
    if (a.metaType() != b.metaType()) return false;
    switch (a.metaType().id()) {
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        // The sign bit tells 0.0 from -0.0, which == treats as equal.
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    case QMetaType::Float: {
        const float x = a.toFloat(), y = b.toFloat();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        // Recursion applies the strict rules to elements too, so a list [1] differs from [true].
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i])) return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.size() != y.size()) return false;
        // QMap iterates in key order, so two maps of equal size can be walked side by side, and
        // the first differing key settles it.
        for (auto i = x.constBegin(), j = y.constBegin(); i != x.constEnd(); ++i, ++j)
            if (i.key() != j.key() || !sameValue(i.value(), j.value())) return false;
        return true;
    }
    case QMetaType::QDateTime:
        // Compares instants: one moment given in two time zones counts as the same value.
        return a.toDateTime() == b.toDateTime();
    default:
        return a == b;
    }
}

// The shortest text that reads back as the same float.
QString floatText(float f)
{
    // 64 characters are ample for the shortest form of a float, so result.ec needs no test. 0.1f
    // gives "0.1", where going through double would give "0.10000000149011612".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString doubleText(double d)
{
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// ---------------------------------------------------------------- Cocoa-like string conversions

qsizetype skipSpaces(const QString& s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace()) ++i;
    return i;
}

// YES on "Y", "y", "T", "t" or a digit 1-9 after spaces, an optional sign and zeros.
bool stringBoolValue(const QString& s)
{
    qsizetype i = skipSpaces(s, 0);
    if (i >= s.size()) return false;
    const QChar c = s.at(i);
    // Only this first character is looked at, so "Yes" and "table" are both true, while "no" goes
    // on to the digit test and ends as false.
    if (c == u'Y' || c == u'y' || c == u'T' || c == u't') return true;
    if (c == u'+' || c == u'-') ++i;
    while (i < s.size() && s.at(i) == u'0') ++i;
    // "-007" skips the sign and the zeros and stops at 7, which is true; "0.5" stops at the point,
    // which is false.
    return i < s.size() && s.at(i) >= u'1' && s.at(i) <= u'9';
}

// The leading decimal integer after spaces; 0 if none; clamped on overflow.
qint64 stringIntegerValue(const QString& s)
{
    qsizetype i = skipSpaces(s, 0);
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) negative = s.at(i++) == u'-';
    quint64 magnitude = 0;
    // The negative side reaches one further: 9223372036854775808 against 9223372036854775807.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    bool overflow = false;
    for (; i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9'; ++i) {
        const unsigned digit = s.at(i).unicode() - u'0';
        // Tests magnitude * 10 + digit against limit without computing a product that could wrap.
        // With the positive limit and magnitude 922337203685477580, digit 7 gives (limit - 7) / 10
        // = 922337203685477580 and passes, while digit 8 gives 922337203685477579 and overflows.
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (overflow) return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    // The negation is done unsigned, so a magnitude of 2^63 becomes the smallest qint64 without
    // signed overflow.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

// The leading decimal number after spaces (sign, digits, point, exponent); 0 if none.
double stringDoubleValue(const QString& s)
{
    qsizetype i = skipSpaces(s, 0);
    QByteArray text;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        if (s.at(i) == u'-') text += '-';
        ++i;
    }
    auto isDigit = [&s](qsizetype k) { return k < s.size() && s.at(k) >= u'0' && s.at(k) <= u'9'; };
    bool digits = false;
    for (; isDigit(i); ++i, digits = true) text += char(s.at(i).unicode());
    if (i < s.size() && s.at(i) == u'.') {
        text += '.';
        for (++i; isDigit(i); ++i, digits = true) text += char(s.at(i).unicode());
    }
    // A lone sign or point is not a number; "5." and ".5" each have a digit and go on.
    if (!digits) return 0.0;
    // The exponent is built apart and added only when a digit follows: "2e3x" gives 2000, while
    // "2em" gives 2.
    if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E')) {
        qsizetype k = i + 1;
        QByteArray exponent = "e";
        if (k < s.size() && (s.at(k) == u'+' || s.at(k) == u'-')) exponent += char(s.at(k++).unicode());
        if (isDigit(k)) {
            for (; isDigit(k); ++k) exponent += char(s.at(k).unicode());
            text += exponent;
        }
    }
    // Overflow gives an infinity, underflow 0, as strtod would.
    return text.toDouble();
}

// ---------------------------------------------------------------- the file

QByteArray encodeFile(const QVariantMap& values)
{
    // Each value is wrapped by PropertyList::encode, the counterpart of the decode call in
    // readFile, so the two have to change together.
    QJsonObject encodedValues;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) encodedValues.insert(it.key(), PropertyList::encode(it.value()));
    QJsonObject root;
    root.insert(QStringLiteral("format"), formatName);
    root.insert(QStringLiteral("version"), fileVersion);
    root.insert(QStringLiteral("values"), encodedValues);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// ---------------------------------------------------------------- the shared instance

struct StandardInstance {
    // Held while the members below are read or replaced.
    QMutex mutex;
    Ref<UserDefaults> defaults;
    bool postRoutineAdded = false;
};

StandardInstance& standardInstance()
{
    static StandardInstance* instance = new StandardInstance; // outlives every static destructor
    return *instance;
}

QString standardFilePath()
{
    return AppPaths::configurationDirectory() + QStringLiteral("/settings.json");
}

// Writes the shared instance when the application object goes away.
void dropStandardUserDefaultsAtExit()
{
    // Dropping the shared reference lets the destructor save pending changes, provided nobody else
    // still holds one.
    UserDefaults::resetStandardUserDefaults();
}

} // namespace UserDefaultsDetail

// ---------------------------------------------------------------- life

UserDefaults::UserDefaults(const QString& filePath)
    : filePath_(filePath), writeContext_(std::make_unique<QObject>())
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Pending changes may still wait for a queued write that will not run any more, so they are
    // saved here. The merge keeps what another writer stored meanwhile and notifies nobody, as the
    // object is going away.
    if (dirty_) {
        mergeFromFile(false);
        write();
    }
}

UserDefaults* UserDefaults::standardUserDefaults()
{
    UserDefaultsDetail::StandardInstance& s = UserDefaultsDetail::standardInstance();
    QMutexLocker lock(&s.mutex);
    if (!s.defaults) {
        s.defaults = make<UserDefaults>(UserDefaultsDetail::standardFilePath());
        // The routine needs an application object. The flag survives resetStandardUserDefaults, so
        // an instance created later does not add the routine a second time.
        if (!s.postRoutineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(UserDefaultsDetail::dropStandardUserDefaultsAtExit);
            s.postRoutineAdded = true;
        }
    }
    // The caller gets a plain pointer; the reference stays in StandardInstance until
    // resetStandardUserDefaults moves it out.
    return s.defaults.get();
}

void UserDefaults::resetStandardUserDefaults()
{
    Ref<UserDefaults> dropped;
    {
        UserDefaultsDetail::StandardInstance& s = UserDefaultsDetail::standardInstance();
        QMutexLocker lock(&s.mutex);
        dropped = std::move(s.defaults);
    }
    // Released outside the lock: the destructor writes and may log.
}

// ---------------------------------------------------------------- reading

QVariant UserDefaults::objectForKey(const QString& key) const
{
    QReadLocker lock(&lock_);
    // A stored value hides the registered one. With neither, the result is an invalid QVariant,
    // which the typed getters turn into false, 0 or an empty value.
    auto it = persistent_.constFind(key);
    if (it != persistent_.constEnd()) return it.value();
    return registration_.value(key);
}

bool UserDefaults::hasPersistentValueForKey(const QString& key) const
{
    QReadLocker lock(&lock_);
    return persistent_.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Conversion goes by the stored type. Lists, maps, bytes, dates and a missing key give false
    // without a log line.
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0;
    case QMetaType::Float: return value.toFloat() != 0;
    case QMetaType::QString: return UserDefaultsDetail::stringBoolValue(value.toString());
    default: return false;
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN would pass both range tests below, and converting it to an integer is undefined.
        if (std::isnan(d)) return 0;
        // Truncates toward zero, clamped to the 64-bit range.
        if (d >= 9223372036854775808.0) return std::numeric_limits<qint64>::max();
        // Both bounds are powers of two and therefore exact doubles. The largest qint64, 2^63 - 1,
        // is not, which is why the upper test compares with 2^63.
        if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    case QMetaType::QString: return UserDefaultsDetail::stringIntegerValue(value.toString());
    default: return 0;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong: return double(value.toLongLong());
    case QMetaType::Double: return value.toDouble();
    case QMetaType::Float: return double(value.toFloat());
    // A string is read as far as it forms a number, so "1.5 cm" gives 1.5 and "abc" gives 0.
    case QMetaType::QString: return UserDefaultsDetail::stringDoubleValue(value.toString());
    default: return 0.0;
    }
}

float UserDefaults::floatForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // A stored float comes back unchanged; other types are converted by doubleForKey and rounded
    // to float.
    if (value.metaType().id() == QMetaType::Float) return value.toFloat();
    return float(doubleForKey(key));
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.metaType().id()) {
    case QMetaType::QString: return value.toString();
    // Booleans read as "1" and "0", which boolForKey and integerForKey would turn back into the
    // same value if stored as text.
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double: return UserDefaultsDetail::doubleText(value.toDouble());
    case QMetaType::Float: return UserDefaultsDetail::floatText(value.toFloat());
    // Lists, maps, bytes, dates and a missing key give a null string, which differs from a stored
    // empty one.
    default: return QString();
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    // Nothing is converted: a string stored under the key gives empty bytes, just as a missing key
    // does.
    return value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QVariantList ? value.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    const QVariantList list = arrayForKey(key);
    QStringList strings;
    strings.reserve(list.size());
    for (const QVariant& element : list) {
        // One element of another type empties the whole result, so the caller does not get a list
        // with gaps.
        if (element.metaType().id() != QMetaType::QString) return {};
        strings.append(element.toString());
    }
    return strings;
}

QDateTime UserDefaults::dateForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    return value.metaType().id() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

QVariantMap UserDefaults::volatileRegistrationDomain() const
{
    QReadLocker lock(&lock_);
    return registration_;
}

QVariantMap UserDefaults::persistentDomain() const
{
    QReadLocker lock(&lock_);
    return persistent_;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QReadLocker lock(&lock_);
    // Starts from the registered defaults and lets stored values overwrite them, the same
    // precedence as in objectForKey.
    QVariantMap all = registration_;
    for (auto it = persistent_.constBegin(); it != persistent_.constEnd(); ++it) all.insert(it.key(), it.value());
    return all;
}

// ---------------------------------------------------------------- writing values

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    // Only a null key is refused; an empty key that is not null passes.
    if (key.isNull()) {
        log(QStringLiteral("UserDefaults: attempt to set a value for a null key; ignored"));
        return;
    }
    // A null value, such as a default-constructed QString, removes the stored one, so the
    // registered default shows again.
    if (!value.isValid() || value.isNull()) {
        removeObjectForKey(key);
        return;
    }
    QString why;
    // The value is checked before anything changes: if it cannot be stored, the old value stays
    // and no notification is sent.
    const QVariant stored = PropertyList::normalized(value, &why, PropertyList::LargeUnsigned::Refused);
    if (!stored.isValid()) {
        log(QStringLiteral("UserDefaults: not storing the value for key \"%1\": it is %2").arg(key, why));
        return;
    }
    // Both notifications are sent without lock_ held, because an observer that reads a setting
    // takes that lock. They are sent even when the new value equals the old one.
    willChangeValueForKey(key);
    {
        QWriteLocker lock(&lock_);
        persistent_.insert(key, stored);
    }
    // Comes before the did-change call, so an observer that calls synchronize() there gets this
    // change written.
    markDirty(key);
    didChangeValueForKey(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    // Without a stored value nothing would change, so neither a notification nor a write follows.
    if (!hasPersistentValueForKey(key)) return;
    willChangeValueForKey(key);
    {
        QWriteLocker lock(&lock_);
        persistent_.remove(key);
    }
    // A removal is recorded like a change: mergeFromFile finds a dirty key without a value and
    // takes it out of what the file holds.
    markDirty(key);
    didChangeValueForKey(key);
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setDouble(double value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setFloat(float value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QVariantMap accepted;
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        QString why;
        const QVariant stored = PropertyList::normalized(it.value(), &why, PropertyList::LargeUnsigned::Refused);
        if (!stored.isValid()) {
            log(QStringLiteral("UserDefaults: not registering a default for key \"%1\": it is %2").arg(it.key(), why));
            // A refused default is left out alone; the others are still registered.
            continue;
        }
        accepted.insert(it.key(), stored);
    }
    // Only keys whose visible value changes are announced: a persistent value hides the registered one.
    QStringList changed;
    {
        QReadLocker lock(&lock_);
        for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) {
            if (persistent_.contains(it.key())) continue;
            // A key registered for the first time has an invalid old value here, so it counts as
            // changed.
            if (!UserDefaultsDetail::sameValue(registration_.value(it.key()), it.value())) changed.append(it.key());
        }
    }
    for (const QString& key : std::as_const(changed)) willChangeValueForKey(key);
    {
        QWriteLocker lock(&lock_);
        // Inserts key by key, so defaults registered earlier under other keys remain. Nothing is
        // marked dirty, since these values are not saved.
        for (auto it = accepted.constBegin(); it != accepted.constEnd(); ++it) registration_.insert(it.key(), it.value());
    }
    // The reverse order nests the pairs: will a, will b, did b, did a.
    for (auto it = changed.crbegin(); it != changed.crend(); ++it) didChangeValueForKey(*it);
}

// ---------------------------------------------------------------- key-value coding

QVariant UserDefaults::valueForKey(const QString& key) const
{
    return objectForKey(key);
}

void UserDefaults::applyValueForKey(const QVariant& value, const QString& key)
{
    // Key-value coding takes the same path as the setters, including the checks, the notifications
    // and the scheduled write.
    setObject(value, key);
}

bool UserDefaults::automaticallyNotifiesObserversForKey(const QString& key) const
{
    Q_UNUSED(key);
    // The methods that change values call willChangeValueForKey and didChangeValueForKey
    // themselves.
    return false;
}

// ---------------------------------------------------------------- the file

UserDefaults::LoadResult UserDefaults::readFile(QVariantMap* values, QByteArray* digest, QString* problem) const
{
    // Outputs are cleared first, so Missing comes with no values and an empty digest.
    values->clear();
    digest->clear();
    if (!QFile::exists(filePath_)) return LoadResult::Missing;
    // A pipe or a device in the settings file's place must not hold up the start.
    bool ok = false;
    // The bound, 64 MiB, makes a larger file count as damaged without loading it.
    const QByteArray bytes = SafeFile::read(filePath_, {UserDefaultsDetail::maxFileBytes, QString(), true}, &ok, problem);
    if (!ok) {
        if (problem->endsWith(QLatin1Char('.'))) problem->chop(1); // the log line puts it in parentheses
        // Distinct from every content digest, so an unreadable file is reported once, not on each synchronize.
        *digest = QByteArrayLiteral("unreadable");
        return LoadResult::Damaged;
    }
    *digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        return LoadResult::Damaged;
    }
    // A document whose top level is an array gives an empty object here and is refused by the test
    // that follows.
    const QJsonObject root = document.object();
    if (!document.isObject() || root.value(QStringLiteral("format")).toString() != UserDefaultsDetail::formatName
        || !root.value(QStringLiteral("values")).isObject()) {
        *problem = QStringLiteral("not a settings file");
        return LoadResult::Damaged;
    }
    // A missing version becomes -1 and is refused, as is one above fileVersion. Either counts as
    // damage, so write() sets the file aside before replacing it.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > UserDefaultsDetail::fileVersion) {
        *problem = QStringLiteral("unsupported version %1").arg(root.value(QStringLiteral("version")).toVariant().toString());
        return LoadResult::Damaged;
    }
    // Good values are kept even when some are bad; the caller still treats the file as damaged.
    const QJsonObject encoded = root.value(QStringLiteral("values")).toObject();
    QStringList bad;
    for (auto it = encoded.begin(); it != encoded.end(); ++it) {
        QString why;
        const QVariant value = PropertyList::decode(it.value(), &why);
        if (value.isValid())
            values->insert(it.key(), value);
        else
            bad.append(QStringLiteral("\"%1\": %2").arg(it.key(), why));
    }
    if (!bad.isEmpty()) {
        *problem = QStringLiteral("unreadable values for %1").arg(bad.join(QStringLiteral("; ")));
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

void UserDefaults::load()
{
    QVariantMap values;
    QString problem;
    // The digest goes straight into fileDigest_, so the first mergeFromFile can tell whether the
    // file has been touched since.
    const LoadResult result = readFile(&values, &fileDigest_, &problem);
    if (result == LoadResult::Damaged) {
        damaged_ = true;
        log(QStringLiteral("UserDefaults: the settings file %1 is damaged (%2); %3. The file is left as it is until "
                               "a setting changes, then kept as %1.damaged")
                    .arg(filePath_, problem,
                         values.isEmpty() ? QStringLiteral("starting with no settings")
                                          : QStringLiteral("keeping the %1 readable values").arg(values.size())));
    }
    QWriteLocker lock(&lock_);
    // No change is announced: this runs from the constructor, before an observer can be attached.
    // Readable values from a damaged file are taken in as well.
    persistent_ = values;
}

// Takes in what another writer put in the file since this instance last read
// or wrote it. Keys changed here since the last write keep their values.
bool UserDefaults::mergeFromFile(bool notify)
{
    QVariantMap values;
    QByteArray digest;
    QString problem;
    const LoadResult result = readFile(&values, &digest, &problem);
    if (result == LoadResult::Missing) {
        fileDigest_.clear(); // removed meanwhile: the next write puts it back
        return true;
    }
    // The same bytes as at the last read or write hold nothing new. For a file already known as
    // damaged this also avoids a second log line and leaves damaged_ set.
    if (digest == fileDigest_) return true;
    fileDigest_ = digest;
    if (result == LoadResult::Loaded) damaged_ = false; // another writer replaced the damaged file
    if (result == LoadResult::Damaged) {
        damaged_ = true;
        log(QStringLiteral("UserDefaults: the settings file %1 was damaged by another writer (%2); "
                               "it is kept as %1.damaged before being replaced")
                    .arg(filePath_, problem));
        // With nothing readable in the file, the values in memory stay instead of being replaced
        // by an empty set.
        if (values.isEmpty()) return false;
    }
    QVariantMap merged = values;
    {
        QReadLocker lock(&lock_);
        // If the file holds a=1 and b=2, and here a was set to 5 and b removed since the last
        // write, merged ends up with a=5 and no b. Keys not touched here take the file's state.
        for (const QString& key : std::as_const(dirtyKeys_)) {
            auto it = persistent_.constFind(key);
            if (it != persistent_.constEnd())
                merged.insert(key, it.value());
            else
                merged.remove(key);
        }
    }
    // Called after the read lock is released, since it takes lock_ for writing.
    replacePersistentDomain(merged, notify);
    return result == LoadResult::Loaded;
}

void UserDefaults::replacePersistentDomain(const QVariantMap& values, bool notify)
{
    QStringList changed;
    if (notify) {
        QReadLocker lock(&lock_);
        // What objectForKey would return if the given map were the stored one, so changes are
        // judged as a reader sees them.
        auto visible = [this](const QVariantMap& persistent, const QString& key) {
            auto it = persistent.constFind(key);
            return it != persistent.constEnd() ? it.value() : registration_.value(key);
        };
        // Keys stored now: a key missing from the new values counts as changed unless its
        // registered default equals the old value.
        for (auto it = persistent_.constBegin(); it != persistent_.constEnd(); ++it)
            if (!UserDefaultsDetail::sameValue(it.value(), visible(values, it.key()))) changed.append(it.key());
        // Keys new to the store; those handled by the first loop are skipped, so no key is
        // announced twice.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            if (!persistent_.contains(it.key()) && !UserDefaultsDetail::sameValue(visible(persistent_, it.key()), it.value()))
                changed.append(it.key());
    }
    for (const QString& key : std::as_const(changed)) willChangeValueForKey(key);
    {
        QWriteLocker lock(&lock_);
        persistent_ = values;
    }
    for (auto it = changed.crbegin(); it != changed.crend(); ++it) didChangeValueForKey(*it);
}

void UserDefaults::markDirty(const QString& key)
{
    // dirtyKeys_ tells mergeFromFile which values win over the file; dirty_ tells synchronize and
    // the destructor that a write is due.
    dirtyKeys_.insert(key);
    dirty_ = true;
    scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    // One queued call covers the changes made until it runs, so ten setters in a row lead to one
    // write.
    if (writeScheduled_) return;
    writeScheduled_ = true;
    // Qt drops the queued call when its context object is destroyed. writeContext_ belongs to this
    // instance, so the lambda does not outlive the captured this.
    QMetaObject::invokeMethod(
        writeContext_.get(),
        [this] {
            // Cleared before synchronizing, so that a setting changed by an observer during the
            // merge can schedule another write.
            writeScheduled_ = false;
            if (dirty_) synchronize();
        },
        Qt::QueuedConnection);
}

bool UserDefaults::synchronize()
{
    // Merging comes first, or the write would wipe out what another writer stored. It also happens
    // with nothing to write, which is how outside changes are picked up.
    mergeFromFile(true);
    if (!dirty_) return true;
    return write();
}

bool UserDefaults::keepDamagedCopy()
{
    // No file means nothing to keep. exists() follows links and is false for a link with no
    // target, hence the separate link test.
    if (!QFile::exists(filePath_) && !QFileInfo(filePath_).isSymLink()) return true;
    const QString copy = filePath_ + QStringLiteral(".damaged");
    // SafeFile::copy does not replace anything, so an earlier copy has to go first; just the
    // latest damaged file is kept.
    if (QFile::exists(copy) || QFileInfo(copy).isSymLink()) QFile::remove(copy);
    // Renaming needs no read permission, so an unreadable file is kept too; a
    // pipe or a device is never read, only set aside.
    if (SafeFile::copy(filePath_, copy, {}) || QFile::rename(filePath_, copy)) return true;
    log(QStringLiteral("UserDefaults: could not keep a copy of the damaged settings file %1 as %2; "
                           "not replacing it, settings changes are not saved")
                .arg(filePath_, copy));
    // Makes write() give up, so the damaged file stays in place and the changes remain pending in
    // memory.
    return false;
}

bool UserDefaults::write()
{
    if (damaged_) {
        if (!keepDamagedCopy()) return false;
        // Cleared once the copy exists; if the write below fails, the next attempt does not
        // replace that copy.
        damaged_ = false;
    }
    // persistentDomain() takes a snapshot under the lock, so the slow file work runs without
    // holding up readers.
    const QByteArray bytes = UserDefaultsDetail::encodeFile(persistentDomain());
    const QString directory = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(directory)) {
        log(QStringLiteral("UserDefaults: could not create the folder %1 for the settings file").arg(directory));
        return false;
    }
    QSaveFile file(filePath_);
    // QSaveFile writes to a temporary file and puts it in place in commit(), so a failure in any
    // of the three steps leaves the old file as it was. dirty_ stays set, and a later
    // synchronize() or the destructor tries again.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        log(QStringLiteral("UserDefaults: could not write the settings file %1: %2").arg(filePath_, file.errorString()));
        return false;
    }
    // Remembers our own bytes, so the next mergeFromFile does not take this write for somebody
    // else's change.
    fileDigest_ = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    dirty_ = false;
    dirtyKeys_.clear();
    return true;
}

} // namespace Platform
