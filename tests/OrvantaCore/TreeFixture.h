#pragma once

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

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
