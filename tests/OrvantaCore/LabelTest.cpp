#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/UndoManager.h"
#include "support/TestSupport.h"

#include <QObject>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;

namespace LabelTestSupport {

class LabelTest : public TreeFixture {
protected:
    BaseObjectRef record(const char* entity)
    {
        BaseObjectRef r(dynamic_cast<BaseObject*>(context->insertNewObject(QLatin1String(entity)).get()));
        EXPECT_TRUE(r) << entity;
        return r;
    }
    LabelRef label(const QString& title, const QString& icon)
    {
        Error error;
        LabelRef l = ContextAdditions::createNewLabel(*context, title, icon, &error);
        EXPECT_TRUE(l) << error.description().toStdString();
        return l;
    }
};

TEST_F(LabelTest, EveryOfferedIconIsAnsweredAndOthersFallBackToTheDefault)
{
    const QStringList names = Label::availableIconNames();
    ASSERT_EQ(names.size(), 7);
    EXPECT_TRUE(names.contains(Label::defaultIconName()));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        LabelRef l = label(QStringLiteral("L"), name);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->icon(), name);
        EXPECT_EQ(l->valueForKey(QStringLiteral("icon")).toString(), name);
    }

    LabelRef l = label(QStringLiteral("Plain"), QString());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->iconName(), Label::defaultIconName()) << "no name given: the default";
    l->setIconName(QStringLiteral("SomethingRetired"));
    EXPECT_EQ(l->icon(), Label::defaultIconName()) << "a stored name no longer offered";

    // The editor writes "icon" by key: names of the set only.
    l->setValueForKey(QStringLiteral("LabelIcon_Blue"), QStringLiteral("icon"));
    EXPECT_EQ(l->iconName(), QStringLiteral("LabelIcon_Blue"));
    EXPECT_FALSE(l->setIcon(QStringLiteral("Nonsense")));
    l->setValueForKey(QStringLiteral("Nonsense"), QStringLiteral("icon"));
    EXPECT_EQ(l->iconName(), QStringLiteral("LabelIcon_Blue"));

    Error error;
    EXPECT_FALSE(ContextAdditions::createNewLabel(*context, QStringLiteral("Bad"), QStringLiteral("Nonsense"), &error));
    EXPECT_EQ(error.code(), ContextAdditions::LabelUnknownIconError);
}

TEST_F(LabelTest, ALabelMadeByInsertGetsTitleAndIconAndNotifiesIconChanges)
{
    auto* raw = dynamic_cast<Label*>(context->insertNewObject(QStringLiteral("Label")).get());
    LabelRef l(raw);
    ASSERT_TRUE(l) << "Label is registered as the model class";
    EXPECT_EQ(l->title(), QStringLiteral("New Label"));
    EXPECT_EQ(l->icon(), Label::defaultIconName());

    QObject owner;
    int notices = 0;
    l->addObserver(&owner, QStringLiteral("icon"), 0, [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++notices; });
    l->setIconName(QStringLiteral("LabelIcon_Red"));
    EXPECT_GE(notices, 1);
}

TEST_F(LabelTest, LabelImageShowsTheEmptyMarkOneIconOrTheSeveralLabelsImage)
{
    BaseObjectRef event = record("PersonEvent");
    LabelRef red = label(QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    LabelRef green = label(QStringLiteral("Green"), QStringLiteral("LabelIcon_Green"));
    ASSERT_TRUE(event && red && green);

    const QString image = QStringLiteral("labelImage");
    const QString excluding = QStringLiteral("labelImageExcludingEmptyMark");
    EXPECT_EQ(event->valueForKey(image).toString(), Label::emptyLabelImage());
    EXPECT_FALSE(event->valueForKey(excluding).isValid());

    event->addLabel(red.get());
    EXPECT_EQ(event->valueForKey(image).toString(), QStringLiteral("LabelIcon_Red"));
    EXPECT_EQ(event->valueForKey(excluding).toString(), QStringLiteral("LabelIcon_Red"));

    event->addLabel(green.get());
    EXPECT_EQ(event->valueForKey(image).toString(), Label::multipleLabelsImage());
    EXPECT_EQ(event->valueForKey(excluding).toString(), Label::multipleLabelsImage());

    event->removeLabel(red.get());
    EXPECT_EQ(event->valueForKey(image).toString(), QStringLiteral("LabelIcon_Green"));
}

TEST_F(LabelTest, LabelImageIsHeardWhenALabelIsAddedOrItsIconChanges)
{
    BaseObjectRef person = record("Person");
    LabelRef red = label(QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    ASSERT_TRUE(person && red);

    QObject owner;
    QStringList heard;
    for (const char* key : {"labelImage", "labelImageExcludingEmptyMark"})
        person->addObserver(&owner, QLatin1String(key), 0,
                            [&](KeyValueCoding*, const QString& path, const KeyValueChange&) { heard << path; });
    person->addLabel(red.get());
    EXPECT_TRUE(heard.contains(QStringLiteral("labelImage")));
    EXPECT_TRUE(heard.contains(QStringLiteral("labelImageExcludingEmptyMark")));

    heard.clear();
    red->setIconName(QStringLiteral("LabelIcon_Purple"));
    EXPECT_TRUE(heard.contains(QStringLiteral("labelImage"))) << "the label's icon is part of the image";
    EXPECT_EQ(person->valueForKey(QStringLiteral("labelImage")).toString(), QStringLiteral("LabelIcon_Purple"));

    // Lists of many records hear it through the per-entity observation.
    int entityNotices = 0;
    bool personListed = false;
    context->addEntityObserver(&owner, QStringLiteral("Person"), {QStringLiteral("labelImage")},
                               [&](const EntityChanges& changes) {
                                   ++entityNotices;
                                   for (const ManagedObjectRef& o : changes.objects)
                                       if (o.get() == person.get()) personListed = true;
                               });
    Testing::advance(0);
    entityNotices = 0;
    red->setIconName(QStringLiteral("LabelIcon_Orange"));
    Testing::advance(0);
    EXPECT_EQ(entityNotices, 1);
    EXPECT_TRUE(personListed);
}

TEST_F(LabelTest, NoteMarkFollowsNotes)
{
    BaseObjectRef source = record("Source");
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->valueForKey(QStringLiteral("hasNoteIcon")).isValid());

    QObject owner;
    int noteNotices = 0;
    source->addObserver(&owner, QStringLiteral("hasNoteIcon"), 0,
                        [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++noteNotices; });
    ASSERT_TRUE(source->createNote());
    EXPECT_GE(noteNotices, 1);
    EXPECT_EQ(source->valueForKey(QStringLiteral("hasNoteIcon")).toString(), QStringLiteral("HasNoteIcon"));
    ASSERT_TRUE(source->removeNote(source->notes().first().get()));
    EXPECT_FALSE(source->valueForKey(QStringLiteral("hasNoteIcon")).isValid());
}

TEST_F(LabelTest, RemovingALabelKeepsItsRecordsAndUndoRestoresIt)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    BaseObjectRef person = record("Person");
    BaseObjectRef note = record("Note");
    LabelRef red = label(QStringLiteral("Red"), QStringLiteral("LabelIcon_Red"));
    ASSERT_TRUE(person && note && red);
    person->addLabel(red.get());
    note->addLabel(red.get());
    EXPECT_EQ(red->numberOfObjects(), 2);
    Testing::advance(0);
    undo.removeAllActions();

    undo.beginUndoGrouping();
    ASSERT_TRUE(ContextAdditions::removeLabel(*context, red.get()));
    undo.endUndoGrouping();
    Testing::advance(0);
    EXPECT_TRUE(red->isDeleted());
    EXPECT_FALSE(person->isDeleted());
    EXPECT_FALSE(note->isDeleted());
    EXPECT_TRUE(person->labels().isEmpty());
    EXPECT_EQ(person->valueForKey(QStringLiteral("labelImage")).toString(), Label::emptyLabelImage());

    undo.undo();
    Testing::advance(0);
    EXPECT_FALSE(red->isDeleted());
    EXPECT_EQ(person->labels().size(), 1);
    EXPECT_EQ(red->numberOfObjects(), 2);

    Platform::ManagedObjectContext other(orvantaModel());
    ASSERT_TRUE(other.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("other.sqlite")),
                                Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    LabelRef foreign = ContextAdditions::createNewLabel(other, QStringLiteral("Elsewhere"));
    ASSERT_TRUE(foreign);
    Error error;
    EXPECT_FALSE(ContextAdditions::removeLabel(*context, foreign.get(), &error));
    EXPECT_EQ(error.code(), ContextAdditions::LabelWrongObjectError);
    EXPECT_FALSE(ContextAdditions::removeLabel(*context, person.get())) << "not a label";
    EXPECT_FALSE(ContextAdditions::removeLabel(*context, nullptr));
    EXPECT_FALSE(person->isDeleted());
}

TEST_F(LabelTest, StandardLabelsAreMadeOnceAndEverythingSurvivesReopening)
{
    const QList<LabelRef> made = ContextAdditions::addStandardLabels(*context);
    ASSERT_FALSE(made.isEmpty());
    QSet<QString> titles;
    for (const LabelRef& l : made) {
        EXPECT_FALSE(l->title().isEmpty());
        EXPECT_TRUE(Label::availableIconNames().contains(l->iconName()));
        titles.insert(l->title());
    }
    EXPECT_EQ(titles.size(), made.size()) << "distinct titles";
    EXPECT_TRUE(ContextAdditions::addStandardLabels(*context).isEmpty()) << "a second call adds nothing";

    BaseObjectRef person = record("Person");
    person->addLabel(made.first().get());
    const QString personID = person->objectIDString();
    const QString title = made.first()->title();
    const QString icon = made.first()->icon();
    person = nullptr;
    reopen();

    EXPECT_EQ(ContextAdditions::allLabelsInContext(*context).size(), made.size());
    ManagedObjectRef reopened = ContextAdditions::objectForID(*context, personID);
    ASSERT_TRUE(reopened);
    const QList<ManagedObjectRef> labels = reopened->objectsForKey(QStringLiteral("labels"));
    ASSERT_EQ(labels.size(), 1);
    auto* l = dynamic_cast<Label*>(labels.first().get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->title(), title);
    EXPECT_EQ(l->icon(), icon);
    EXPECT_EQ(reopened->valueForKey(QStringLiteral("labelImage")).toString(), icon);
    EXPECT_TRUE(ContextAdditions::addStandardLabels(*context).isEmpty()) << "a reopened tree still has them";
}

} // namespace LabelTestSupport
