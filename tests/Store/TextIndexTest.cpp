// The trigram index the store keeps of text-indexed attributes: searches
// through it answer what the predicate answers in memory, and it follows
// every change of the rows (saves, renames, deletes, undo, a reopened or an
// upgraded store).

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/PredicateSql.h"
#include "Platform/Store/SqliteStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace TextIndexTests {

using namespace Platform;

// Names searched by any part (one of them also through a to-many
// relationship), a code searched by its beginning, and a note without an
// index. indexed false: the same entities before the index came (and before
// the code was searchable at all).
std::shared_ptr<ManagedObjectModel> makeModel(bool indexed = true)
{
    auto model = std::make_shared<ManagedObjectModel>();
    auto text = [indexed](const char* name) {
        AttributeDescription a;
        a.name = QString::fromLatin1(name);
        a.textIndexed = indexed;
        return a;
    };
    model->addEntity(QStringLiteral("XName"))
        .addAttribute(text("name"))
        .addAttribute(text("code"))
        .addAttribute(QStringLiteral("note"), AttributeType::String)
        .addToMany(QStringLiteral("aliases"), QStringLiteral("XAlias"), QStringLiteral("owner"), DeleteRule::Cascade);
    model->addEntity(QStringLiteral("XAlias"))
        .addAttribute(text("name"))
        .addToOne(QStringLiteral("owner"), QStringLiteral("XName"), QStringLiteral("aliases"));
    QString problem;
    if (!model->finalize(&problem)) qFatal("text index model: %s", qPrintable(problem));
    return model;
}

// Names that fold in every way the store folds: diacritics, case, ß,
// ligatures, full-width letters, combining marks, and the characters that
// mean something to SQL's LIKE or to full-text queries.
const QStringList& names()
{
    static const QStringList list = {
        QStringLiteral("Lundström"),       QStringLiteral("LUNDSTROM"),        QStringLiteral("Ålund"),
        QStringLiteral("Straße"),          QStringLiteral("STRASSE"),          QStringLiteral("Kafﬁeld"),
        QStringLiteral("Ｌｕｎｄ"),        QStringLiteral("Lu\u0308nd"),       QStringLiteral("O'Brien"),
        QStringLiteral("say \"Lund\""),    QStringLiteral("100% Lund"),        QStringLiteral("50_50 Lund"),
        QStringLiteral("a%b_c"),           QStringLiteral("Ab"),               QStringLiteral("AND OR NOT"),
        QStringLiteral("Müller-Lüdenscheidt"), QStringLiteral("Nguyễn"),       QStringLiteral("Łukasz"),
        QString(),                         QStringLiteral(""),
    };
    return list;
}

const QStringList& codes()
{
    static const QStringList list = {QStringLiteral("I12"), QStringLiteral("i123"), QStringLiteral("Ｉ124"),
                                     QStringLiteral("İ125"), QStringLiteral("KWCJ-1"), QStringLiteral("kwcj-2"),
                                     QStringLiteral("%_1"), QStringLiteral("\"q\"1")};
    return list;
}

class TextIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = QDir(Testing::testRoot()).filePath(QStringLiteral("text.sqlite"));
        context = open(makeModel());
        ASSERT_TRUE(context);
    }

    std::unique_ptr<ManagedObjectContext> open(std::shared_ptr<ManagedObjectModel> model)
    {
        models.push_back(model); // objects kept by the test outlive their context, not their model
        auto c = std::make_unique<ManagedObjectContext>(model);
        if (!c->openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) return nullptr;
        return c;
    }

    void reopen(std::shared_ptr<ManagedObjectModel> model = makeModel())
    {
        context.reset();
        context = open(model);
        ASSERT_TRUE(context);
    }

    ManagedObjectRef add(const QString& name, const QString& code = QString(), const QString& alias = QString())
    {
        ManagedObjectRef o = context->insertNewObject(QStringLiteral("XName"));
        if (!name.isNull()) o->setValueForKey(name, QStringLiteral("name"));
        if (!code.isNull()) o->setValueForKey(code, QStringLiteral("code"));
        o->setValueForKey(name, QStringLiteral("note"));
        if (!alias.isNull()) {
            ManagedObjectRef a = context->insertNewObject(QStringLiteral("XAlias"));
            a->setValueForKey(alias, QStringLiteral("name"));
            a->setObjectForKey(o.get(), QStringLiteral("owner"));
        }
        return o;
    }

    void fill()
    {
        for (qsizetype i = 0; i < names().size(); ++i)
            add(names()[i], codes()[i % codes().size()], i % 3 == 0 ? names()[(i + 5) % names().size()] : QString());
        ASSERT_TRUE(context->save());
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // What the store answers, as "name|code" lines.
    QStringList found(const Predicate& predicate)
    {
        Error error;
        const QList<ManagedObjectRef> objects = context->executeFetchRequest(FetchRequest(QStringLiteral("XName"), predicate), &error);
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        QStringList lines;
        for (const ManagedObjectRef& o : objects)
            lines << o->valueForKey(QStringLiteral("name")).toString() + QLatin1Char('|') + o->valueForKey(QStringLiteral("code")).toString();
        return sorted(lines);
    }

    QStringList found(const QString& format, const QString& needle)
    {
        return found(Predicate::predicateWithFormat(format, {needle}));
    }

    // What the predicate answers in memory over every object.
    QStringList expected(const Predicate& predicate)
    {
        QStringList lines;
        for (const ManagedObjectRef& o : context->executeFetchRequest(FetchRequest(QStringLiteral("XName"), Predicate())))
            if (predicate.evaluateWithObject(static_cast<const KeyValueCoding*>(o.get())))
                lines << o->valueForKey(QStringLiteral("name")).toString() + QLatin1Char('|') + o->valueForKey(QStringLiteral("code")).toString();
        return sorted(lines);
    }

    bool usesIndex(const Predicate& predicate) const
    {
        const EntityDescription* e = context->model()->entity(QStringLiteral("XName"));
        return translatePredicateToSql(predicate, *context->store()->resolverForEntity(e)).textIndexed;
    }

    QString path;
    std::vector<std::shared_ptr<ManagedObjectModel>> models;
    std::unique_ptr<ManagedObjectContext> context;
};

TEST_F(TextIndexTest, SearchesAgreeWithThePredicateInMemory)
{
    fill();
    const QStringList formats = {
        QStringLiteral("name CONTAINS[cd] %@"),   QStringLiteral("name CONTAINS[c] %@"),  QStringLiteral("name CONTAINS[d] %@"),
        QStringLiteral("name CONTAINS %@"),       QStringLiteral("name BEGINSWITH[cd] %@"), QStringLiteral("name ENDSWITH[cd] %@"),
        QStringLiteral("code BEGINSWITH[c] %@"),  QStringLiteral("code BEGINSWITH[d] %@"),
        QStringLiteral("ANY aliases.name CONTAINS[cd] %@"),
        QStringLiteral("name CONTAINS[cd] %@ OR ANY aliases.name CONTAINS[cd] %@ OR code BEGINSWITH[c] %@"),
        QStringLiteral("NOT name CONTAINS[cd] %@"),
    };
    const QStringList needles = {
        QStringLiteral("lund"),  QStringLiteral("LUN"),  QStringLiteral("ünd"),  QStringLiteral("strass"), QStringLiteral("ß"),
        QStringLiteral("ffi"),   QStringLiteral("ｕｎｄ"), QStringLiteral("O'B"),  QStringLiteral("\"Lund\""), QStringLiteral("0% L"),
        QStringLiteral("%"),     QStringLiteral("_"),    QStringLiteral("a%b_"), QStringLiteral("0_5"),    QStringLiteral("AND"),
        QStringLiteral("\" OR"), QStringLiteral("lüd"),  QStringLiteral("nguyen"), QStringLiteral("łuk"),  QStringLiteral("i12"),
        QStringLiteral("kwcj"),  QStringLiteral("ı12"),  QStringLiteral("zzz"),  QStringLiteral("ab"),     QStringLiteral("i"),
    };
    int indexed = 0;
    for (const QString& format : formats) {
        for (const QString& needle : needles) {
            const Predicate predicate = Predicate::predicateWithFormat(format, {needle, needle, needle});
            EXPECT_EQ(found(predicate), expected(predicate)) << qPrintable(format) << " with " << qPrintable(needle);
            if (usesIndex(predicate)) ++indexed;
        }
    }
    // Needles of three characters and more go through the index, shorter ones read the rows.
    EXPECT_TRUE(usesIndex(Predicate::predicateWithFormat(QStringLiteral("name CONTAINS[cd] %@"), {QStringLiteral("und")})));
    EXPECT_FALSE(usesIndex(Predicate::predicateWithFormat(QStringLiteral("name CONTAINS[cd] %@"), {QStringLiteral("un")})));
    EXPECT_FALSE(usesIndex(Predicate::predicateWithFormat(QStringLiteral("note CONTAINS[cd] %@"), {QStringLiteral("und")})));
    EXPECT_GT(indexed, 0);
}

TEST_F(TextIndexTest, FollowsInsertsRenamesDeletesUndoAndReopening)
{
    fill();
    const QString contains = QStringLiteral("name CONTAINS[cd] %@");
    UndoManager undo;
    context->setUndoManager(&undo);

    // An insert, saved.
    ManagedObjectRef fresh = add(QStringLiteral("Zebulon Quist"), QStringLiteral("Q1"));
    RunLoop::main().flushEndOfPass();
    EXPECT_EQ(found(contains, QStringLiteral("zebul")), QStringList{QStringLiteral("Zebulon Quist|Q1")}); // unsaved, judged in memory
    ASSERT_TRUE(context->save());
    EXPECT_EQ(found(contains, QStringLiteral("zebul")), QStringList{QStringLiteral("Zebulon Quist|Q1")});

    // A rename: the old name is gone from the index, the new one is there.
    fresh->setValueForKey(QStringLiteral("Zacharias Quist"), QStringLiteral("name"));
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(found(contains, QStringLiteral("zebul")).isEmpty());
    EXPECT_EQ(found(contains, QStringLiteral("zachar")), QStringList{QStringLiteral("Zacharias Quist|Q1")});

    // Undo of the rename, saved.
    undo.undo();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(found(contains, QStringLiteral("zebul")), QStringList{QStringLiteral("Zebulon Quist|Q1")});
    EXPECT_TRUE(found(contains, QStringLiteral("zachar")).isEmpty());

    // A name that becomes nil and comes back.
    fresh->setValueForKey(QVariant(), QStringLiteral("name"));
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(found(contains, QStringLiteral("zebul")).isEmpty());
    undo.undo();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(found(contains, QStringLiteral("zebul")), QStringList{QStringLiteral("Zebulon Quist|Q1")});

    // A delete, saved, and its undo, saved.
    context->deleteObject(fresh.get());
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(found(contains, QStringLiteral("zebul")).isEmpty());
    undo.undo();
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(found(contains, QStringLiteral("quist")), QStringList{QStringLiteral("Zebulon Quist|Q1")});

    // An alias renamed: the owner is found by the new alias only.
    ManagedObjectRef owner = add(QStringLiteral("Owner"), QString(), QStringLiteral("Tobiasson"));
    ASSERT_TRUE(context->save());
    const QString anyAlias = QStringLiteral("ANY aliases.name CONTAINS[cd] %@");
    EXPECT_EQ(found(anyAlias, QStringLiteral("tobias")), QStringList{QStringLiteral("Owner|")});
    owner->objectsForKey(QStringLiteral("aliases")).value(0)->setValueForKey(QStringLiteral("Ravnsborg"), QStringLiteral("name"));
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_TRUE(found(anyAlias, QStringLiteral("tobias")).isEmpty());
    EXPECT_EQ(found(anyAlias, QStringLiteral("ravns")), QStringList{QStringLiteral("Owner|")});
    context->setUndoManager(nullptr);

    // A reopened tree answers the same, from objects read afresh.
    const Predicate all = Predicate::predicateWithFormat(QStringLiteral("name CONTAINS[cd] %@ OR code BEGINSWITH[c] %@"),
                                                         {QStringLiteral("lund"), QStringLiteral("kwc")});
    const QStringList before = found(all);
    reopen();
    EXPECT_EQ(found(all), before);
    EXPECT_EQ(found(all), expected(all));
    EXPECT_EQ(found(contains, QStringLiteral("zebul")), QStringList{QStringLiteral("Zebulon Quist|Q1")});
}

TEST_F(TextIndexTest, AnOlderStoreGainsItsIndexOnOpening)
{
    // Written by a model without the index, where the code was not even searchable.
    context.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    reopen(makeModel(false));
    fill();
    const Predicate predicate = Predicate::predicateWithFormat(QStringLiteral("name CONTAINS[cd] %@ OR code BEGINSWITH[c] %@"),
                                                               {QStringLiteral("lund"), QStringLiteral("kwc")});
    const QStringList before = found(predicate);
    ASSERT_FALSE(before.isEmpty());

    reopen(makeModel(true));
    EXPECT_TRUE(usesIndex(predicate));
    EXPECT_EQ(found(predicate), before);
    EXPECT_EQ(found(QStringLiteral("code BEGINSWITH[c] %@"), QStringLiteral("kwcj")),
              expected(Predicate::predicateWithFormat(QStringLiteral("code BEGINSWITH[c] %@"), {QStringLiteral("kwcj")})));
    // Opening again changes nothing and keeps the index in step.
    add(QStringLiteral("Lundquist"), QStringLiteral("KWCJ-9"));
    ASSERT_TRUE(context->save());
    reopen(makeModel(true));
    EXPECT_EQ(found(predicate), expected(predicate));
    EXPECT_EQ(found(predicate).size(), before.size() + 1);
}

TEST_F(TextIndexTest, ABulkLoadBuildsTheIndexAtItsEnd)
{
    // The load into empty tables builds the index once at its end; afterwards
    // the index follows every change again.
    context->store()->setBulkLoading(true, true);
    fill();
    context->store()->setBulkLoading(false);
    const Predicate predicate = Predicate::predicateWithFormat(QStringLiteral("name CONTAINS[cd] %@ OR ANY aliases.name CONTAINS[cd] %@"),
                                                               {QStringLiteral("lund"), QStringLiteral("lund")});
    ASSERT_TRUE(usesIndex(predicate));
    EXPECT_EQ(found(predicate), expected(predicate));
    EXPECT_FALSE(found(predicate).isEmpty());
    ManagedObjectRef renamed = context->executeFetchRequest(FetchRequest(QStringLiteral("XName"), predicate)).value(0);
    renamed->setValueForKey(QStringLiteral("Renamed"), QStringLiteral("name"));
    RunLoop::main().flushEndOfPass();
    ASSERT_TRUE(context->save());
    EXPECT_EQ(found(predicate), expected(predicate));
    reopen();
    EXPECT_EQ(found(predicate), expected(predicate));
}

} // namespace TextIndexTests
