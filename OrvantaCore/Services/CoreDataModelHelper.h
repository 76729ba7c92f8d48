#pragma once

#include "Platform/Store/ManagedObjectModel.h"

#include <QString>
#include <memory>

// Versions of the tree database.
//
// Two numbers are kept apart. The model version (OrvantaModelVersion) rises
// with every additive model change; such stores are upgraded silently when
// opened. The database version rises only when a tree needs a converter step
// (DatabaseConverter) and the user is asked before it runs. A package keeps
// its database version in the store's metadata under DatabaseVersionKey; a
// store without it counts as current.
class CoreDataModelHelper {
public:
    static constexpr int CurrentDatabaseVersion = 1;
    static inline const QString DatabaseVersionKey = QStringLiteral("databaseVersion");

    static int currentDatabaseVersion() { return CurrentDatabaseVersion; }
    // The model of every tree document's context.
    static std::shared_ptr<const Platform::ManagedObjectModel> mainCurrentDatabaseModel();
    // The model version of the current model.
    static int currentModelVersion();
};
