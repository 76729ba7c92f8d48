#pragma once

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

#include "Application/TreePackageFixtures.h"

// The set-up of tests that run whole tree windows: the application's classes
// and windows registered, a document controller with its start-up chooser,
// and trees made in the local databases folder and opened there. Subclasses
// register their own pane classes in registerPanes().
class TreeDocumentFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
        Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
        registerBaseFunctionPaneControllerClass(registry);
        registerPanes(registry);
        PathPaneContainerController::registerNib();
        PathPaneDeferedWindowController::registerNib();
        StartupWindowController::registerNib();
        MainWindow::registerDocumentNib();
        DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
        controller = std::make_unique<MyDocumentController>();
        Platform::DocumentController::setSharedDocumentController(controller.get());
        startup = new StartupWindowController(controller.get());
        controller->setStartupWindowController(startup);
        // As at start-up: menu commands travel up to the document controller.
        Platform::ResponderChain::install();
        Platform::ResponderChain::setApplicationDelegate(controller.get());
    }

    void TearDown() override
    {
        for (Platform::Document* document : controller->documents())
            if (document) document->close();
        // The chooser (and a sheet on it) some tests bring up.
        if (Platform::Window* chooser = startup->startupWindow()) chooser->performClose();
        Testing::advance(1);
        controller.reset();
        Platform::DocumentController::setSharedDocumentController(nullptr);
        NibCache::removeAllNibs();
        Platform::ScriptedAnswerer& answerer = *Platform::ScriptedAnswerer::current();
        EXPECT_EQ(answerer.pendingExpectations(), 0)
            << answerer.pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    virtual void registerPanes(Platform::ClassRegistry& registry) { Q_UNUSED(registry); }

    // A nib whose content view is an empty 300-point square, for test panes.
    static void registerPlainPaneNib(const QString& name)
    {
        Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
            auto* content = nib.make<Platform::View>(QRectF(0, 0, 300, 300));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
    }

    // A click as the window system delivers it: a press and a release over
    // the middle of the widget.
    static void clickWithMouse(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        const QPointF at = QRectF(widget->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    static QString treePath(const QString& name)
    {
        return DatabasesManager::sharedDatabasesManager()->urlForLocalDatabaseName(name);
    }

    MyDocument* open(const QString& path, double settle = 0.5)
    {
        MyDocument* opened = nullptr;
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                                  [&](Platform::Document* document, bool, const Platform::Error*) {
                                                      opened = qobject_cast<MyDocument*>(document);
                                                  });
        Testing::advance(settle);
        return opened;
    }

    // A tree of the given persons in the local databases folder, opened.
    MyDocument* openTree(const QString& name, const QStringList& persons = {QStringLiteral("Anna")})
    {
        return open(TreePackageFixtures::makePackage(treePath(name), persons));
    }

    std::unique_ptr<MyDocumentController> controller;
    StartupWindowController* startup = nullptr;
};
