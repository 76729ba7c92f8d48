#pragma once

#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Small trees on disk for the document tests.
namespace TreePackageFixtures {

// A tree package with the given persons, saved and closed.
inline QString makePackage(const QString& path, const QStringList& firstNames)
{
    CoreDataPackageController package(path);
    EXPECT_TRUE(package.open().isNull());
    for (const QString& name : firstNames)
        package.managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(name, QStringLiteral("firstName"));
    EXPECT_TRUE(package.save().isNull());
    package.close();
    return path;
}

// The first names of a tree's persons, sorted.
inline QStringList firstNames(Platform::ManagedObjectContext* context)
{
    QStringList names;
    if (!context) return names;
    for (const auto& person : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
        names << person->valueForKey(QStringLiteral("firstName")).toString();
    names.sort();
    return names;
}

} // namespace TreePackageFixtures
