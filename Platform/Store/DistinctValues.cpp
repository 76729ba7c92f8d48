/*
 * Answers read queries on the columns of one entity by combining SQL over the store's tables with
 * the unsaved objects of a context. distinctStringsWithPrefix gathers values from unsaved objects
 * and from each concrete entity's table, then sorts, removes repeats and cuts the merged list
 * itself. countValuesInStore and readColumnsInStore see the saved rows alone and first let queued
 * background writes finish. readColumns chooses between the table and the context's objects. Model
 * names are quoted into the SQL text under the column prefixes a_ (value), f_ (folded copy) and r_
 * (to-one ID), while values are bound, and each prepared statement is finalized before its
 * function returns.
 */
#include "Platform/Store/DistinctValues.h"

#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"
#include "Platform/Store/TextFolding.h"

#include <QHash>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>

namespace Platform {

namespace DistinctValues {

// Table, column and index names cannot be bound as parameters, so they are quoted into the text. A
// quote inside the name is doubled, so a"b becomes "a""b". The copy is needed because replace()
// changes its string in place.
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The result is false whether or not an error object was given, so functions that return bool can
// end with "return fail(...)". Functions that return a list ignore it and return an empty list.
bool fail(Error* error, const QString& description)
{
    if (error) *error = Error(StoreErrorDomain, StoreFetchFailedError, description);
    return false;
}

// Shortest first, then by folded form, then by the value itself (a total order).
bool precedes(const QString& a, const QString& b)
{
    // size() counts UTF-16 units, so "tee" comes before "teapot" whatever the letters are. The
    // last comparison below lets only identical strings tie, which the removal of repeats in
    // distinctStringsWithPrefix relies on.
    if (a.size() != b.size()) return a.size() < b.size();
    const int folded = compareFolded(a, b, FoldAll);
    if (folded != 0) return folded < 0;
    return a < b;
}

// Every string that begins with p (in UTF-8 byte order, SQLite's BINARY
// collation) is >= p and < p + U+10FFFF, the largest code point.
QString upperBound(const QString& p)
{
    // With p = "ab" the range holds "ab" and "abz" but not "ac". The 1 counts code points; in the
    // QString this one takes two UTF-16 units.
    return p + QString::fromUcs4(U"\U0010FFFF", 1);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The copy is required because utf8
// is destroyed on return, before the statement is stepped. The length is in bytes of UTF-8, not in
// characters of the QString.
bool bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// The covering index of a folded column, made the first time it is needed
// (looking it up costs less than a statement's preparation). A store that
// cannot take it (read-only, inside a transaction) is still answered, only by
// a scan.
void ensureIndex(sqlite3* db, const EntityDescription* concrete, const QString& key)
{
    const QString name = QStringLiteral("i_") + concrete->name() + QStringLiteral("_f_") + key;
    sqlite3_stmt* lookup = nullptr;
    bool exists = false;
    // A lookup that fails leaves exists false, and the work goes on to the CREATE statement, whose
    // IF NOT EXISTS makes a second attempt harmless.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1", -1, &lookup, nullptr) == SQLITE_OK
        && bindText(lookup, 1, name))
        exists = sqlite3_step(lookup) == SQLITE_ROW;
    // Finalizing a null statement does nothing, so this also holds after a failed prepare.
    sqlite3_finalize(lookup);
    // Autocommit is off while a transaction is open. An index made then would belong to that
    // transaction and disappear if it were rolled back.
    if (exists || !sqlite3_get_autocommit(db)) return;
    // The folded column stands first because the prefix range is tested on it; the value stands
    // second so that it can be read from the index entry itself.
    const QByteArray sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4)")
                               .arg(quotedName(name), quotedName(concrete->tableName()), quotedName(QStringLiteral("f_") + key),
                                    quotedName(QStringLiteral("a_") + key))
                               .toUtf8();
    char* message = nullptr;
    // A failure is logged and not returned, since the query gives the same values without the
    // index.
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK)
        logf(QStringLiteral("The index %@ could not be made: %@"), name, QString::fromUtf8(message ? message : "unknown error"));
    // sqlite3_exec allocates the message, and the caller has to release it with sqlite3_free,
    // which accepts null.
    sqlite3_free(message);
}

// The saved values of one concrete entity's rows, leaving out the rows in
// `skip` (objects whose unsaved state counts instead).
bool selectSaved(SqliteStore* store, const EntityDescription* concrete, const EntityDescription::Property& property,
                 const QString& foldedPrefix, const QList<qint64>& skip, qint64 limit, QStringList* values, Error* error)
{
    const QString key = property.attribute->name;
    const bool searchable = property.attribute->searchable;
    sqlite3* db = store->db();
    // This comes before the SELECT is prepared, so that the query planner can already choose the
    // new index.
    if (searchable) ensureIndex(db, concrete, key);

    const QString value = quotedName(QStringLiteral("a_") + key);
    QString sql;
    if (searchable) {
        const QString folded = quotedName(QStringLiteral("f_") + key);
        // The arg() call with several arguments fills its markers in one pass, so a name that
        // itself contains %1 is not substituted a second time.
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ?1 AND %3 < ?2").arg(value, quotedName(concrete->tableName()), folded);
        // The IDs travel as one bound JSON array, so the statement has a single parameter for them
        // however many objects are unsaved.
        if (!skip.isEmpty()) sql += QStringLiteral(" AND id NOT IN (SELECT value FROM json_each(?3))");
        // Grouping by the value gives each value once. min() reduces the folded forms of a group
        // to one sort key. The order matters here because of the LIMIT: the cut must fall after
        // the shortest values, although the caller sorts the merged list again.
        sql += QStringLiteral(" GROUP BY %1 ORDER BY length(%1), min(%2), %1").arg(value, folded);
        // The explicit number keeps its place when ?3 is absent: a statement with only ?1, ?2 and
        // ?4 still takes the limit at index 4.
        if (limit > 0) sql += QStringLiteral(" LIMIT ?4");
    } else {
        // No folded copy: every distinct value is compared here.
        sql = QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL").arg(value, quotedName(concrete->tableName()));
        if (!skip.isEmpty()) sql += QStringLiteral(" AND id NOT IN (SELECT value FROM json_each(?3))");
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return fail(error, QStringLiteral("Values could not be read from the store."));
    }
    bool ok = true;
    // The bounds are already folded, as is the column they are compared with. Statements for
    // attributes that are not searchable have no such range.
    if (searchable) ok &= bindText(statement, 1, foldedPrefix) && bindText(statement, 2, upperBound(foldedPrefix));
    if (!skip.isEmpty()) {
        QStringList ids;
        ids.reserve(skip.size());
        // IDs 7 and 12 end up as the text [7,12], which json_each turns back into two rows.
        for (qint64 id : skip) ids << QString::number(id);
        ok &= bindText(statement, 3, QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'));
    }
    // The other form of the statement has no LIMIT, because its rows are still tested against the
    // prefix below and a limit would count values that are then dropped. Binding index 4 there
    // would fail as out of range.
    if (searchable && limit > 0) ok &= sqlite3_bind_int64(statement, 4, limit) == SQLITE_OK;
    // Starting from an error code makes a failed binding, which skips the loop, end in the failure
    // branch below.
    int rc = SQLITE_ERROR;
    if (ok) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            // The text is fetched before its byte count, so that the count is that of the UTF-8
            // form. The pointer holds only until the next step; fromUtf8 copies the bytes in time.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            if (!text) continue;
            const QString s = QString::fromUtf8(text, sqlite3_column_bytes(statement, 0));
            // The range has already selected the searchable rows; the others are folded and
            // compared one by one.
            if (searchable || foldString(s, FoldAll).startsWith(foldedPrefix)) values->append(s);
        }
    }
    sqlite3_finalize(statement);
    // The loop ends on any code other than a row, and only SQLITE_DONE means that the rows were
    // read to the end. Values appended before a failure stay in the list, which is why the caller
    // discards it.
    if (rc != SQLITE_DONE) return fail(error, QStringLiteral("Values could not be read from the store."));
    return true;
}

} // namespace DistinctValues

// Collects candidates from both sources without regard to order or repeats, and leaves both to the
// sort and the loop at the end. Without a store, the unsaved objects alone give the answer.
QStringList distinctStringsWithPrefix(ManagedObjectContext& context, const PrefixQuery& query, Error* error)
{
    using namespace DistinctValues;
    const EntityDescription* entity = context.entity(query.entityName);
    if (!entity) {
        fail(error, QStringLiteral("There is no entity named %1.").arg(query.entityName));
        return {};
    }
    const EntityDescription::Property* property = entity->property(query.key);
    // The kind is tested before property->attribute is used, so the order of these conditions
    // matters.
    if (!property || property->kind != EntityDescription::PropertyKind::Attribute
        || property->attribute->type != AttributeType::String) {
        fail(error, QStringLiteral("%1 is not a text attribute of %2.").arg(query.key, query.entityName));
        return {};
    }
    SqliteStore* store = context.store();
    // A running background write is answered with an error here, whereas countValuesInStore and
    // readColumnsInStore wait for the queue.
    if (store && store->isWritingInBackground()) {
        fail(error, QStringLiteral("The store is being filled."));
        return {};
    }
    // Folded once, with the same FoldAll that is applied to the values in memory, and passed on
    // for the SQL range.
    const QString foldedPrefix = foldString(query.prefix, FoldAll);
    const QSet<QString> omitted(query.omitting.cbegin(), query.omitting.cend());

    // Unsaved objects answer with their current values; their rows are skipped.
    QList<qint64> skip;
    QStringList candidates;
    // Matches subentities too, in line with the tables visited through selfAndSubentities below.
    auto isOurs = [entity](const ManagedObjectRef& o) { return o && o->entity()->isKindOfEntity(entity); };
    // The saved row of a changed object is out of date. If "Tea" was changed to "Coffee" and not
    // yet saved, a search for "te" would still find the old text unless the row is skipped.
    for (const QList<ManagedObjectRef>& changed : {context.updatedObjects(), context.deletedObjects()})
        for (const ManagedObjectRef& o : changed)
            if (isOurs(o)) skip << o->objectID();
    for (const QList<ManagedObjectRef>& live : {context.insertedObjects(), context.updatedObjects()})
        for (const ManagedObjectRef& o : live) {
            // An object can be marked deleted and still stand in one of these lists, so the flag
            // is tested as well.
            if (!isOurs(o) || o->isDeleted()) continue;
            const QVariant v = o->valueForKey(query.key);
            if (v.isNull() || !v.isValid()) continue;
            const QString s = v.toString();
            if (foldString(s, FoldAll).startsWith(foldedPrefix)) candidates << s;
        }

    if (store) {
        // Omitted values may take places in each entity's share, so ask for that many more.
        const qint64 perEntity = query.limit > 0 ? query.limit + omitted.size() : 0;
        // Each concrete entity is read from its own table, so the same value can arrive several
        // times.
        for (const EntityDescription* concrete : entity->selfAndSubentities()) {
            if (concrete->isAbstract()) continue;
            const EntityDescription::Property* p = concrete->property(query.key);
            // One failing table voids the whole answer, including the candidates already found.
            if (!selectSaved(store, concrete, *p, foldedPrefix, skip, perEntity, &candidates, error)) return {};
        }
    }

    std::sort(candidates.begin(), candidates.end(), precedes);
    QStringList result;
    for (const QString& s : std::as_const(candidates)) {
        // Sorting has put equal strings side by side, so comparing with the last result is enough.
        // "tea", "Tea", "tea" sorts to "Tea", "tea", "tea" and yields "Tea", "tea". Skipped
        // strings do not count towards the limit.
        if (omitted.contains(s) || (!result.isEmpty() && result.last() == s)) continue;
        result << s;
        if (query.limit > 0 && result.size() >= query.limit) break;
    }
    return result;
}

bool countValuesInStore(ManagedObjectContext& context, const ValueCountQuery& query, QList<QPair<QString, qint64>>* rows,
                        Error* error)
{
    using DistinctValues::fail;
    using DistinctValues::quotedName;
    // Cleared before the first check, so that every failure leaves the caller with no rows instead
    // of those of an earlier call.
    if (rows) rows->clear();
    SqliteStore* store = context.store();
    const EntityDescription* entity = context.entity(query.entityName);
    if (!store || !entity || entity->isAbstract() || entity->tableName().isEmpty())
        return fail(error, QStringLiteral("The entity cannot be counted in the store."));
    const auto isAttribute = [entity](const QString& key) {
        const EntityDescription::Property* property = entity->property(key);
        return property && property->kind == EntityDescription::PropertyKind::Attribute;
    };
    if (!isAttribute(query.key) || (!query.filterKey.isEmpty() && !isAttribute(query.filterKey)))
        return fail(error, QStringLiteral("The attribute cannot be counted in the store."));
    // Queued writes are completed first so that the count includes them. The checks above come
    // earlier, so an invalid query fails without waiting.
    if (store->isWritingInBackground() && !store->finishQueuedWrites(error)) return false;
    // Names of the model, never of the user, go into the statement; the
    // filter's value is bound.
    const QString value = quotedName(QStringLiteral("a_") + query.key);
    QString sql = QStringLiteral("SELECT %1, COUNT(*) FROM %2").arg(value, quotedName(entity->tableName()));
    if (!query.filterKey.isEmpty())
        sql += QStringLiteral(" WHERE COALESCE(%1, 0) = ?1").arg(quotedName(QStringLiteral("a_") + query.filterKey));
    // The 1 means the first result column, the value. SQL grouping puts all NULLs into one group,
    // so nil appears at most once.
    sql += QStringLiteral(" GROUP BY 1");
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(store->db(), utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return fail(error, QStringLiteral("Values could not be counted in the store."));
    }
    if (!query.filterKey.isEmpty()) sqlite3_bind_int(statement, 1, query.filterValue ? 1 : 0);
    QList<QPair<QString, qint64>> counted;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const int bytes = sqlite3_column_bytes(statement, 0);
        // The text form is taken whatever the column's type: a stored integer 42 is reported as
        // "42". NULL has no text and becomes a null string, distinct from an empty one.
        counted.append({text ? QString::fromUtf8(text, bytes) : QString(), sqlite3_column_int64(statement, 1)});
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return fail(error, QStringLiteral("Values could not be counted in the store."));
    // The pairs are handed over only after the last row was read without error, never as a partial
    // count.
    if (rows) *rows = std::move(counted);
    return true;
}

bool readColumnsInStore(ManagedObjectContext& context, const ColumnReadQuery& query,
                        const std::function<void(const QVariantList& row)>& visit, Error* error)
{
    using DistinctValues::fail;
    using DistinctValues::quotedName;
    SqliteStore* store = context.store();
    const EntityDescription* entity = context.entity(query.entityName);
    if (!store || !entity || entity->isAbstract() || entity->tableName().isEmpty())
        return fail(error, QStringLiteral("The entity cannot be read from the store."));
    // Names of the model, never of the user, go into the statement; the
    // filter's value is bound.
    QStringList columns{QStringLiteral("id")};
    for (const QString& key : query.keys) {
        const EntityDescription::Property* property = entity->property(key);
        if (property && property->kind == EntityDescription::PropertyKind::Attribute)
            columns.append(quotedName(QStringLiteral("a_") + key));
        else if (property && property->kind == EntityDescription::PropertyKind::ToOne)
            columns.append(quotedName(QStringLiteral("r_") + key));
        else
            return fail(error, QStringLiteral("The key cannot be read from the store."));
    }
    if (!query.filterKey.isEmpty()) {
        const EntityDescription::Property* property = entity->property(query.filterKey);
        if (!property || property->kind != EntityDescription::PropertyKind::Attribute)
            return fail(error, QStringLiteral("The filter cannot be read from the store."));
    }
    if (store->isWritingInBackground() && !store->finishQueuedWrites(error)) return false;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quotedName(entity->tableName()));
    if (!query.filterKey.isEmpty()) sql += QStringLiteral(" WHERE %1 = ?1").arg(quotedName(QStringLiteral("a_") + query.filterKey));
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(store->db(), utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return fail(error, QStringLiteral("Rows could not be read from the store."));
    }
    if (!query.filterKey.isEmpty()) sqlite3_bind_int64(statement, 1, query.filterValue);
    const int count = int(columns.size());
    // One list serves all rows. The loop overwrites each cell, nulls included, so nothing remains
    // from the row before; a visitor that wants to keep a row has to copy it.
    QVariantList row(count);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i) {
            // The type is asked for each cell, because SQLite stores it with the value and not
            // only with the column.
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER: row[i] = qint64(sqlite3_column_int64(statement, i)); break;
            case SQLITE_FLOAT: row[i] = sqlite3_column_double(statement, i); break;
            case SQLITE_TEXT:
                row[i] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                           sqlite3_column_bytes(statement, i));
                break;
            // NULL arrives here, and so does a blob, whose bytes are not handed on.
            default: row[i] = QVariant(); break;
            }
        }
        if (visit) visit(row);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) return fail(error, QStringLiteral("Rows could not be read from the store."));
    return true;
}

bool readColumns(ManagedObjectContext& context, const ColumnReadQuery& query, const std::function<void(const QVariantList& row)>& visit,
                 Error* error)
{
    // Unsaved objects of any entity count, not only those of the queried one.
    const bool unsaved = !context.insertedObjects().isEmpty() || !context.updatedObjects().isEmpty() || !context.deletedObjects().isEmpty();
    if (!unsaved && context.store() && readColumnsInStore(context, query, visit)) return true;
    FetchRequest request(query.entityName);
    // The store path reads the one table of this entity, so the fetch must leave out subentities
    // to give the same rows.
    request.includesSubentities = false;
    Error fetchError;
    const QList<ManagedObjectRef> objects = context.executeFetchRequest(request, &fetchError);
    // The error object decides, since an empty list is also a valid result.
    if (!fetchError.isNull()) {
        if (error) *error = fetchError;
        return false;
    }
    QVariantList row(query.keys.size() + 1);
    for (const ManagedObjectRef& object : objects) {
        if (!object || !object->entity()) continue;
        if (!query.filterKey.isEmpty() && object->valueForKey(query.filterKey).toLongLong() != query.filterValue) continue;
        row[0] = object->objectID();
        for (int i = 0; i < query.keys.size(); ++i) {
            const QString& key = query.keys[i];
            const EntityDescription::Property* property = object->entity()->property(key);
            QVariant value;
            // valueForKey would give the destination object itself, whereas the column holds an
            // ID. A relationship without a destination leaves the value null.
            if (property && property->kind == EntityDescription::PropertyKind::ToOne) {
                const ManagedObjectRef destination = object->objectForKey(key);
                if (destination) value = destination->objectID();
            } else {
                value = object->valueForKey(key);
                // Dates and booleans are brought into the form the columns have: one second after
                // the start of 1970 UTC becomes 1000, and true becomes 1. An invalid date becomes
                // null.
                if (value.typeId() == QMetaType::QDateTime)
                    value = value.toDateTime().isValid() ? QVariant(value.toDateTime().toMSecsSinceEpoch()) : QVariant();
                else if (value.typeId() == QMetaType::Bool)
                    value = qint64(value.toBool());
            }
            row[i + 1] = value;
        }
        visit(row);
    }
    return true;
}

} // namespace Platform
