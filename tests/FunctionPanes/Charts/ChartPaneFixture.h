/*
 * Shared base for tests that need a tree window with chart panes in it. SetUp makes the window
 * side ready, the helpers then fill a document with people and families, and pushPane opens a pane
 * on it and returns its controller. Objects made by the helpers are handed out as plain pointers
 * and kept alive by one list, which is emptied before the base class takes the documents down.
 */
#pragma once

#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UserDefaults.h"

#include <QTemporaryDir>

// Tree windows with the chart panes and generators registered. A pane is
// pushed onto a document's path by name, as the person panes do.
class ChartPaneFixture : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry&) override
    {
        registerAllClasses();
        registerOrvantaCoreChartsClasses();
        registerClassesChartsClasses();
    }

    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // A question that a test did not prepare an answer for is reported as a failure of that
        // test, with its text.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        ASSERT_TRUE(folder.isValid());
    }

    void TearDown() override
    {
        // The references go first, so no person or family is still held here while the base class
        // closes its documents.
        held.clear();
        TreeDocumentFixture::TearDown();
    }

    // Settings live in the shared user defaults under the pane's name, an underscore and the key,
    // so a value left by an earlier test would otherwise change the next chart.
    static void forgetSettings(const QString& paneName, const QStringList& keys)
    {
        for (const QString& key : keys)
            Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(paneName + QLatin1Char('_') + key);
    }

    // The keys for switching the backdrop on, its picture and its border are not in this list; a
    // test that changes those has to forget them itself.
    static QStringList chartSettingKeys()
    {
        using B = BaseDiagramFunctionPaneController;
        return {B::LocalizationIdentifierKey, B::ReformatDatesKey, B::BackdropPaddingKey, B::BackdropOpacityKey,
                B::BackdropTintColorKey, B::ConfigurationDictionariesKey};
    }

    template <class T>
    T* pushPane(MyDocument* document, const QString& paneName, Person* person = nullptr)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, document->managedObjectContext());
        // The person must be in the description before it is appended, since the pane builds its
        // chart when it is added.
        if (person) description->setLocalFunctionPaneAttribute(QStringLiteral("personObject"), Platform::toVariant(person));
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
        Testing::advance(0.5);
        // Gives null when the current pane is of another type, so callers check the result before
        // using it.
        return qobject_cast<T*>(document->pathPaneContainerController()->currentPaneController());
    }

    Person* newPerson(MyDocument* document, const QString& first, const QString& last, bool female = false)
    {
        const BaseObjectRef made = ContextAdditions::createNewPerson(*document->managedObjectContext());
        // The list owns the reference; without it the plain pointer returned below could outlive
        // its object.
        held.append(made);
        auto* person = dynamic_cast<Person*>(made.get());
        person->setFirstName(first);
        person->setLastName(last);
        person->setIsFemale(female);
        return person;
    }

    // Either parent may be null and is then left unset. Children are added in the order given.
    Family* newFamily(MyDocument* document, Person* man, Person* woman, const QList<Person*>& children)
    {
        const BaseObjectRef made = ContextAdditions::createNewFamily(*document->managedObjectContext());
        held.append(made);
        auto* family = dynamic_cast<Family*>(made.get());
        if (man) family->setMan(man);
        if (woman) family->setWoman(woman);
        for (Person* child : children) family->addChildToFamily(child);
        return family;
    }

    QString file(const QString& name) const { return folder.filePath(name); }

    QList<BaseObjectRef> held;
    QTemporaryDir folder;
};
