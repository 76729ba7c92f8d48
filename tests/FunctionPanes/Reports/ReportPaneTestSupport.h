/*
 * Builds the ground that report pane tests stand on: a prepared document controller, small family
 * trees, and panes opened through the document's own pane container. Set-up changes state shared
 * by the whole process, the preferred scroller style and the handler for unexpected panels, and
 * teardown puts the scroller style back. Model objects are handed out as raw pointers while a list
 * in the fixture holds references to them. A test makes a tree first, then pushes a pane with one
 * of its objects as subject.
 */
#pragma once

// A document fixture for report panes: the report classes registered, the
// overlay scroller, unexpected panels failing the test, and small trees and
// panes made as a user would.

#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Reports/ReportView.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

class ReportPaneFixture : public TreeDocumentFixture {
protected:
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // ADD_FAILURE marks the test as failed without stopping it, so a panel nobody expected
        // shows up with its text while the test runs on.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        ReportView::setPreferredScrollerStyleForTesting(Platform::ScrollerStyle::Overlay);
    }

    void TearDown() override
    {
        // References go before the base fixture tears down, so this list keeps no model object
        // alive past that point.
        held.clear();
        // The style is held statically, so without this reset the overlay scroller would carry
        // over into later tests.
        ReportView::setPreferredScrollerStyleForTesting(std::nullopt);
        TreeDocumentFixture::TearDown();
    }

    // The sample tree as the application installs it for a new user.
    MyDocument* openSampleTree()
    {
        controller->setSampleTreeResourcePath(
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Sample Tree.qvzpkg")));
        controller->copySampleTreeIfNecessary();
        // The installed copy is named after the localized sample tree name, so the path is built
        // from the same text key and not from a fixed name.
        const QString copy = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL())
                                 .filePath(Platform::localizedString(QStringLiteral("_MyDocumentController_SampleTreeName")) +
                                           QStringLiteral(".qvzpkg"));
        // EXPECT is used because GoogleTest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QFileInfo(copy).isDir()) << "the sample tree was not installed";
        return open(copy);
    }

    // Anna Berg, her parents Carl Berg and Dora Lind, and Eva Zahn alone.
    struct Tree {
        // The pointers own nothing; they stay null when the document could not be opened, so tests
        // check document before using the others.
        MyDocument* document = nullptr;
        Person *anna = nullptr, *carl = nullptr, *dora = nullptr, *eva = nullptr;
        Family* parents = nullptr;
        Family* evasFamily = nullptr;
    };
    Tree makeTree(const QString& name)
    {
        Tree tree;
        tree.document = openTree(name, {});
        if (!tree.document) return tree;
        tree.anna = newPerson(tree.document, QStringLiteral("Anna"), QStringLiteral("Berg"), true);
        tree.carl = newPerson(tree.document, QStringLiteral("Carl"), QStringLiteral("Berg"));
        tree.dora = newPerson(tree.document, QStringLiteral("Dora"), QStringLiteral("Lind"), true);
        tree.eva = newPerson(tree.document, QStringLiteral("Eva"), QStringLiteral("Zahn"), true);
        tree.parents = newFamily(tree.document, tree.carl, tree.dora, {tree.anna});
        tree.evasFamily = newFamily(tree.document, nullptr, tree.eva, {});
        // Comes last, so that it covers the people and both families made above.
        tree.document->managedObjectContext()->processPendingChanges();
        return tree;
    }

    Person* newPerson(MyDocument* document, const QString& first, const QString& last, bool female = false)
    {
        const BaseObjectRef made = ContextAdditions::createNewPerson(*document->managedObjectContext());
        // The function returns a bare pointer, so this entry holds the object for the caller until
        // TearDown.
        held.append(made);
        auto* person = dynamic_cast<Person*>(made.get());
        person->setFirstName(first);
        person->setLastName(last);
        person->setIsFemale(female);
        return person;
    }

    Family* newFamily(MyDocument* document, Person* man, Person* woman, const QList<Person*>& children)
    {
        const BaseObjectRef made = ContextAdditions::createNewFamily(*document->managedObjectContext());
        held.append(made);
        auto* family = dynamic_cast<Family*>(made.get());
        // A null partner leaves that side unset; makeTree uses this for Eva's family, which has a
        // woman, no man and no children.
        if (man) family->setMan(man);
        if (woman) family->setWoman(woman);
        for (Person* child : children) family->addChildToFamily(child);
        return family;
    }

    static FunctionPaneDescriptionRef descriptionFor(MyDocument* document, const QString& paneName, const QString& key,
                                                     Platform::ManagedObject* object)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, document->managedObjectContext());
        // Without an object the key is ignored, and the description names the pane alone.
        if (object) description->setLocalFunctionPaneAttribute(key, Platform::toVariant(object));
        return description;
    }

    template <class T>
    T* pushPane(MyDocument* document, const QString& paneName, const QString& key = QString(),
                Platform::ManagedObject* object = nullptr)
    {
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
            descriptionFor(document, paneName, key, object));
        Testing::advance(0.5);
        // Gives null when the current pane is not a T, so callers assert the result before using
        // it.
        return qobject_cast<T*>(document->pathPaneContainerController()->currentPaneController());
    }

    QList<BaseObjectRef> held;
};
