#pragma once

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QMap>
#include <gtest/gtest.h>
#include <memory>

// How many objects of every concrete entity the tree holds (to show that an
// operation left a tree as it was).
inline QMap<QString, qint64> treeCensus(Platform::ManagedObjectContext& context)
{
    QMap<QString, qint64> counts;
    for (const Platform::EntityDescription* entity : context.model()->concreteEntities()) {
        Platform::FetchRequest request(entity->name());
        request.includesSubentities = false;
        counts.insert(entity->name(), context.countForFetchRequest(request));
    }
    return counts;
}

// A fresh tree file in the test's folder, with the model classes registered.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelClasses();
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(path(), Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    }

    static QString path() { return QDir(Testing::testRoot()).filePath(QStringLiteral("tree.sqlite")); }

    // Saves, closes and reopens the tree, so that values come from the file.
    void reopen()
    {
        ASSERT_TRUE(context->save());
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(path(), Platform::ManagedObjectContext::OpenMode::OpenExisting));
    }

    std::unique_ptr<Platform::ManagedObjectContext> context;
};
